/*
 * Tests how AssessmentContent is read from JSON: which documents load and which throw
 * ContentError, which defaults fill absent fields, how auto-marked points are summed, and which
 * feedback text a choice gets. Most fixtures come from assessment(), which builds one valid
 * document and swaps, drops or adds a single top-level key. read() parses it and turns a thrown
 * ContentError into an empty result, so each data row only has to state whether the document
 * loads. question() builds one choice question with extra fields, for the defaults and feedback
 * tests.
 */
#include "models/assessment_models.h"
#include "models/content_error.h"
#include "store/json_codec.h"

#include <QTest>

namespace {

// A whole assessment; `replace` swaps one top-level key's JSON (an empty value drops the key).
QByteArray assessment(const QByteArray &key = {}, const QByteArray &value = {})
{
    // The base fixture: two auto-marked items worth 2 and 3 points and one theory question with no
    // points, so a whole read totals 5.
    QList<std::pair<QByteArray, QByteArray>> parts{
        {"id", R"("a1")"}, {"title", R"("Check")"}, {"subStrand", R"("Devices")"}, {"contentStandard", R"("CS")"},
        {"durationMinutes", "10"}, {"instructions", R"(["Read"])"},
        {"practicalTasks", R"([{"id":"p1","prompt":"P","options":["A","B"],"correctAnswer":"A","points":2}])"},
        {"multipleChoice", R"([{"id":"m1","question":"Q","options":["C","D"],"correctAnswer":"D","points":3}])"},
        {"theoryQuestions", R"([{"id":"t1","question":"Why?","rubric":["Because"]}])"}};
    QByteArray out = "{";
    bool found = false;
    for (auto &[k, v] : parts) {
        if (k == key) {
            found = true;
            // An empty value drops the key, so rows such as assessment("id") test a missing field.
            if (value.isEmpty()) continue;
            v = value;
        }
        // A size above 1 means something follows the opening brace, so this entry needs a
        // separating comma.
        if (out.size() > 1) out += ',';
        out += '"' + k + "\":" + v;
    }
    // A key outside the base list, such as "creationTasks", is appended at the end instead.
    if (!key.isEmpty() && !found) out += ",\"" + key + "\":" + value;
    return out + "}";
}

std::optional<AssessmentContent> read(const QByteArray &json)
{
    const auto v = store::parseJson(json);
    // A fixture that is not valid JSON or not an object stops the whole run, so a broken fixture
    // can never pass as a rejected document.
    if (!v || !v->isMap()) qFatal("bad fixture: %s", json.constData());
    try {
        return AssessmentContent::fromJson(v->toMap());
    } catch (const ContentError &) {
        return std::nullopt;
    }
}

AssessmentChoiceQuestion question(const QByteArray &extra)
{
    // The extra text goes after "points":1 and before the closing brace, so it must start with a
    // comma.
    const auto v = store::parseJson(R"({"id":"q","prompt":"P","options":["A","B","C"],"correctAnswer":"A","points":1)" + extra + "}");
    return AssessmentChoiceQuestion::fromJson(v->toMap());
}

} // namespace

class TestAssessmentModels : public QObject {
    Q_OBJECT
private slots:
    void whatLoads_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("reads");
        QTest::newRow("whole") << assessment() << true;
        // A null list of creation tasks loads as no tasks, but a map in its place fails the whole
        // read.
        QTest::newRow("creationTasks null") << assessment("creationTasks", "null") << true;
        QTest::newRow("creationTasks a map") << assessment("creationTasks", "{}") << false;
        for (const char *key : {"practicalTasks", "multipleChoice", "theoryQuestions", "instructions", "contentStandard", "id", "durationMinutes"})
            QTest::newRow(key) << assessment(key) << false;
        QTest::newRow("practicalTasks null") << assessment("practicalTasks", "null") << false;
        // Whole-number fields reject reals even when the value is whole, such as 10.0 here and
        // points 2.0 below.
        QTest::newRow("durationMinutes real") << assessment("durationMinutes", "10.0") << false;
        QTest::newRow("instructions not text") << assessment("instructions", "[1]") << false;
        QTest::newRow("item not an object") << assessment("multipleChoice", "[[]]") << false;
        QTest::newRow("points real") << assessment("practicalTasks", R"([{"id":"p","prompt":"P","options":[],"correctAnswer":"A","points":2.0}])") << false;
        QTest::newRow("no prompt nor question") << assessment("practicalTasks", R"([{"id":"p","options":[],"correctAnswer":"A","points":2}])") << false;
        QTest::newRow("reviewEligible text") << assessment("practicalTasks", R"([{"id":"p","prompt":"P","options":[],"correctAnswer":"A","points":2,"reviewEligible":"yes"}])") << false;
        // Difficulty accepts real numbers, as fieldsAndDefaults shows, but not text.
        QTest::newRow("difficulty text") << assessment("theoryQuestions", R"([{"id":"t","question":"Q","rubric":[],"difficulty":"2"}])") << false;
        QTest::newRow("creation without checklist") << assessment("creationTasks", R"([{"id":"c","title":"T","prompt":"P"}])") << false;
    }
    void whatLoads()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, reads);
        QCOMPARE(read(json).has_value(), reads);
    }

    void fieldsAndDefaults()
    {
        const auto a = read(assessment("creationTasks", R"([{"id":"c","title":"T","prompt":"P","checklist":["x"],"simulationFile":"assets/simulations/s.html"}])"));
        QVERIFY(a);
        QCOMPARE(a->durationMinutes, 10);
        // The choice question in the fixture has only "question", and that key fills prompt.
        QCOMPARE(a->multipleChoice[0].prompt, QString("Q"));   // read from "question"
        // None of these fields is in the fixture, so each value here is a default, and the
        // defaults differ by kind of item.
        QCOMPARE(a->practicalTasks[0].level, QString("recall"));
        QCOMPARE(a->practicalTasks[0].difficulty, 1);
        QVERIFY(a->practicalTasks[0].reviewEligible);
        QCOMPARE(a->theoryQuestions[0].level, QString("explain"));
        QCOMPARE(a->theoryQuestions[0].difficulty, 2);
        QCOMPARE(a->creationTasks[0].level, QString("apply"));
        QCOMPARE(a->creationTasks[0].simulationFile, std::optional<QString>("assets/simulations/s.html"));
        // 2 points from the practical task plus 3 from the multiple-choice question; theory and
        // creation items add nothing.
        QCOMPARE(a->autoMarkedTotal(), 5);

        // When both keys are present, "prompt" wins over "question".
        QCOMPARE(question(R"(,"question":"Other")").prompt, QString("P"));
        // Real difficulties are truncated toward zero: 2.9 gives 2 and -1.5 gives -1.
        QCOMPARE(question(R"(,"difficulty":2.9)").difficulty, 2);
        QCOMPARE(question(R"(,"difficulty":-1.5)").difficulty, -1);
        // A list, a string or null in place of the map all give no entries, without failing the
        // read.
        for (const char *odd : {R"(,"misconceptionFeedback":["B"])", R"(,"misconceptionFeedback":"B")", R"(,"misconceptionFeedback":null)"})
            QVERIFY(question(odd).misconceptionFeedback.isEmpty());
        const auto mapped = question(R"(,"misconceptionFeedback":{"B":null,"C":3})").misconceptionFeedback;
        // Map values that are not text become their JSON spelling: null gives "null" and 3 gives
        // "3".
        QCOMPARE(mapped, (QList<std::pair<QString, QString>>{{"B", "null"}, {"C", "3"}}));

        // Both items get 0 points, because the replace also zeroes the practical task's 2 points,
        // so the total is 0 rather than 2.
        const auto zero = read(assessment("multipleChoice", R"([{"id":"m","prompt":"Q","options":[],"correctAnswer":"D","points":0}])")
                                   .replace(R"("points":2)", R"("points":0)"));
        QCOMPARE(zero->autoMarkedTotal(), 0);
    }

    void feedbackFor_data()
    {
        QTest::addColumn<QByteArray>("extra");
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("expected");   // "-" for nothing
        const QByteArray all = R"(,"feedback":"F","explanation":"E","misconceptionFeedback":{"B":"M","A":"MA"})";
        // For the right answer, the map entry for "A" is ignored and the explanation comes before
        // the feedback.
        QTest::newRow("right, explanation first") << all << "A" << "E";
        QTest::newRow("right, feedback without explanation") << QByteArray(R"(,"feedback":"F","misconceptionFeedback":{"A":"MA"})") << "A" << "F";
        QTest::newRow("right, nothing") << QByteArray() << "A" << "-";
        // For a wrong answer, its own map entry comes first, then the explanation, then the
        // feedback, and otherwise nothing.
        QTest::newRow("wrong with its entry") << all << "B" << "M";
        QTest::newRow("wrong without entry: explanation") << all << "C" << "E";
        QTest::newRow("wrong without entry: feedback") << QByteArray(R"(,"feedback":"F")") << "C" << "F";
        QTest::newRow("wrong, nothing") << QByteArray() << "C" << "-";
    }
    void feedbackFor()
    {
        QFETCH(QByteArray, extra);
        QFETCH(QString, choice);
        QFETCH(QString, expected);
        QCOMPARE(question(extra).feedbackFor(choice).value_or("-"), expected);
    }
};

QTEST_GUILESS_MAIN(TestAssessmentModels)
#include "tst_assessment_models.moc"
