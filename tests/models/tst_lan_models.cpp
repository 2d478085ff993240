/*
 * Tests the LAN exam models: which JSON shapes LanPackage::fromJson accepts, and how questions
 * take defaults and what they show students. It also checks the fixed key order written for an
 * exam header and a submission, and how a stored submission reads when fields are missing or
 * malformed. Fixtures go through store::parseJson into each model's fromJson, and output goes back
 * through store::toJson so whole byte strings can be compared. The lenient-read test pins Clock so
 * that its fallback time can be compared, and resets it at the end.
 */
#include "models/content_error.h"
#include "models/lan_models.h"
#include "store/json_codec.h"
#include "ui/clock.h"

#include <QTest>

namespace {

// Maps ContentError to nullopt so a data row only states whether a package reads. A fixture that
// is not a JSON object stops the run with qFatal, so a broken fixture is never taken for a refused
// package.
std::optional<LanPackage> read(const QByteArray &json)
{
    const auto v = store::parseJson(json);
    if (!v || !v->isMap()) qFatal("bad fixture: %s", json.constData());
    try {
        return LanPackage::fromJson(v->toMap());
    } catch (const ContentError &) {
        return std::nullopt;
    }
}

// Dereferences the parse result without a check, so fixtures must be valid JSON.
ValueMap object(const QByteArray &json) { return store::parseJson(json)->toMap(); }

} // namespace

class TestLanModels : public QObject {
    Q_OBJECT
private slots:
    void whatAPackageNeeds_data()
    {
        // The rows set out the rules. An exam object with an id is the only required part. points
        // must be written as an integer, so 2.0 is refused. Each roster entry must be an object. A
        // null reads as absent, but a value of the wrong kind, such as a numeric title, is
        // refused.
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("reads");
        QTest::newRow("exam alone") << QByteArray(R"({"exam":{"id":1}})") << true;
        QTest::newRow("no exam") << QByteArray(R"({"questions":[]})") << false;
        QTest::newRow("exam without id") << QByteArray(R"({"exam":{"subject":"S"}})") << false;
        QTest::newRow("question without id") << QByteArray(R"({"exam":{"id":1},"questions":[{"prompt":"P"}]})") << false;
        QTest::newRow("points written 2.0") << QByteArray(R"({"exam":{"id":1},"questions":[{"id":1,"points":2.0}]})") << false;
        QTest::newRow("roster item not an object") << QByteArray(R"({"exam":{"id":1},"roster":[3]})") << false;
        QTest::newRow("nulls count as absent") << QByteArray(R"({"exam":{"id":1,"title":null},"questions":null,"roster":null})") << true;
        QTest::newRow("title a number") << QByteArray(R"({"exam":{"id":1,"title":5}})") << false;
    }

    void whatAPackageNeeds()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, reads);
        QCOMPARE(read(json).has_value(), reads);
    }

    void questionsReadWithTheirDefaultsAndShowNoAnswer()
    {
        // The first question has no type, points or prompt, so it takes type mcq, 1 point and an
        // empty prompt; its number and boolean options are stored as text.
        const auto package = read(R"({"exam":{"id":1},"questions":[{"id":1,"options":[1,"B",true],"correctAnswer":"B"},
            {"id":2,"type":"MCQ","options":["x"],"correctAnswer":"x"}]})");
        QVERIFY(package);
        QVERIFY(package->roster.isEmpty());
        const LanQuestion &choice = package->questions[0];
        QVERIFY(choice.isChoice());
        QCOMPARE(choice.points, 1);
        QCOMPARE(choice.options, QStringList({"1", "B", "true"}));
        // The student form leaves out correctAnswer and writes its five keys in a fixed order.
        QCOMPARE(store::toJson(Value(choice.toStudentJson())),
                 QByteArray(R"({"id":1,"type":"mcq","prompt":"","points":1,"options":["1","B","true"]})"));
        // Only exactly "mcq" is a choice question.
        QVERIFY(!package->questions[1].isChoice());
        // A question that is not a choice writes null for options even when it has some.
        QCOMPARE(store::toJson(Value(package->questions[1].toStudentJson())),
                 QByteArray(R"({"id":2,"type":"MCQ","prompt":"","points":1,"options":null})"));
    }

    void theExamHeaderWritesAllEightKeys()
    {
        // Absent keys are written as null and allowExitWithoutCode as false, so the header always
        // has the same keys in the same order.
        const LanExamMeta exam = LanExamMeta::fromJson(object(R"({"id":9,"subject":"Maths","exitCode":"X"})"));
        QCOMPARE(store::toJson(Value(exam.toJson())),
                 QByteArray(R"({"id":9,"subject":"Maths","title":null,"durationMinutes":null,"startCode":null,)"
                            R"("exitCode":"X","allowExitWithoutCode":false,"questionsPerPage":null})"));
        // With no title, label() gives the subject plus " exam"; with both empty, only " exam" is
        // left.
        QCOMPARE(exam.label(), QStringLiteral("Maths exam"));
        QCOMPARE(lanExamLabel(QStringLiteral("Maths"), QStringLiteral("Test 1")), QStringLiteral("Maths — Test 1"));
        QCOMPARE(lanExamLabel(QString(), QString()), QStringLiteral(" exam"));
    }

    // Builds a submission with no indexNumber and an empty theoryReview to check how each is
    // written.
    void aSubmissionKeepsItsFormsApart()
    {
        LanSubmission s;
        s.clientSubmissionId = QStringLiteral("a_1");
        s.studentId = 7;
        s.studentName = QStringLiteral("Ama");
        s.score = 2;
        s.autoMarkedTotal = 3;
        s.timeUsedSeconds = 61;
        s.mcqReview = {Value(ValueMap{{QStringLiteral("prompt"), "P"}})};
        s.submittedAt = QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9, 120));
        // submittedAt is written with milliseconds and no zone suffix; an unset indexNumber is
        // written as null.
        const QByteArray stored = store::toJson(Value(s.toJson()));
        QCOMPARE(stored, QByteArray(R"({"clientSubmissionId":"a_1","studentId":7,"studentName":"Ama","indexNumber":null,)"
                                    R"("score":2,"autoMarkedTotal":3,"leftDuringExam":false,"timeUsedSeconds":61,)"
                                    R"("mcqReview":[{"prompt":"P"}],"theoryReview":[],"submittedAt":"2026-03-05T14:07:09.120"})"));
        QByteArray upload = store::toJson(Value(s.toUploadJson()));
        // Upload output differs from stored output only in the studentName key; the copy is needed
        // because replace edits the array in place.
        QCOMPARE(upload, QByteArray(stored).replace("\"studentName\"", "\"learnerName\""));

        // Reading toJson back and writing it again must give the same bytes.
        const LanSubmission back = LanSubmission::fromJson(s.toJson());
        QCOMPARE(store::toJson(Value(back.toJson())), stored);
        QVERIFY(!back.indexNumber);
    }

    void aStoredSubmissionReadsLeniently()
    {
        // An unreadable submittedAt falls back to Clock::now(), so the clock is pinned to make
        // that value comparable.
        Clock::setNowForTesting(QDateTime(QDate(2026, 1, 2), QTime(8, 0)));
        const LanSubmission s = LanSubmission::fromJson(object(R"({"submittedAt":"yesterday","indexNumber":"IX"})"));
        QCOMPARE(s.submittedAt, Clock::now());
        QCOMPARE(s.studentId, 0);
        QCOMPARE(s.indexNumber, std::optional<QString>(QStringLiteral("IX")));
        QVERIFY(s.mcqReview.isEmpty());
        // Missing fields take defaults, but an mcqReview item that is not an object still throws.
        QVERIFY_THROWS_EXCEPTION(ContentError, LanSubmission::fromJson(object(R"({"mcqReview":[1]})")));
        // Restores the real clock so later tests see the actual time.
        Clock::resetForTesting();
    }
};

QTEST_GUILESS_MAIN(TestLanModels)
#include "tst_lan_models.moc"
