/*
 * Tests the class and exam API clients against a fake backend. It checks that nothing is sent
 * unless a user is signed in and a backend is configured, what the requests carry, and how each
 * status and body turns into ok, message and parsed fields. It also checks how lists and times are
 * read and how strictly exam details are parsed. BackendFixture signs a user in unless told not
 * to, and its FakeBackend serves canned replies registered per method and path through on() and
 * records what was sent for requests(). A 401 carrying device_signed_out calls the role-gate
 * callback set on RootReset, and cleanup resets that after each test.
 */
#include "services/class_api.h"
#include "services/exam_api.h"
#include "services/root_reset.h"
#include "store/json_codec.h"
#include "support/backend_fixture.h"
#include "support/fake_clock.h"

#include <QTest>

namespace {
// Reply body for a 401 meaning this device was signed out from elsewhere; every client maps it to
// "Signed out on this device."
const QString kSignedOutBody = QStringLiteral(R"({"error":"device_signed_out","message":"Elsewhere"})");

// Parses JSON text and takes its top-level object, the input ExamDetail::fromJson expects.
ValueMap object(const QByteArray &json) { return store::parseJson(json)->toMap(); }

// Shared submission whose field order and values are checked byte for byte in
// submitSendsItsBodyInOrder; the empty theory answer must still be sent.
ExamSubmission sampleSubmission()
{
    ExamSubmission s;
    s.answers = {{3, "Paris"}};
    s.theoryAnswers = {{7, ""}};
    s.leftDuringExam = true;
    s.timeUsedSeconds = 61;
    s.clientSubmissionId = "exam_41_abc";
    return s;
}
} // namespace

class TestClassExamApi : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { RootReset::resetForTesting(); }

    // Two rows: nobody signed in, and signed in while the backend is not configured.
    void nothingIsSentWithoutASignedInConfiguredBackend_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::newRow("nobody signed in") << false;
        QTest::newRow("backend not configured") << true;
    }
    void nothingIsSentWithoutASignedInConfiguredBackend()
    {
        QFETCH(bool, signedIn);
        BackendFixture f(signedIn);
        // Signs in and then removes the backend configuration, so only the configuration check can
        // refuse.
        if (signedIn) f.unconfigure();
        // List calls come back empty, and single calls come back with the sign-in message.
        QVERIFY(QCoro::waitFor(ClassApi::myClasses()).isEmpty());
        QVERIFY(QCoro::waitFor(ExamApi::myExams()).isEmpty());
        QVERIFY(QCoro::waitFor(ExamApi::myResults()).isEmpty());
        QCOMPARE(QCoro::waitFor(ClassApi::join("abc123")).message, QString("Please sign in first."));
        QCOMPARE(QCoro::waitFor(ExamApi::fetchExam(41)).message, QString("Please sign in first."));
        const ExamSubmitResult submitted = QCoro::waitFor(ExamApi::submitExam(41, sampleSubmission()));
        QVERIFY(!submitted.ok);
        QCOMPARE(submitted.message, QString("Please sign in first."));
        // No request reaches the backend, so both checks run before anything is sent.
        QVERIFY(f.backend.requests().isEmpty());
    }

    // " abc123 " is sent as "ABC123" with the fixture user's bearer token, and the class name is
    // read from the nested class object.
    void joinSendsTheCodeTrimmedInCapitals()
    {
        BackendFixture f;
        f.backend.on("POST", "/api/me/classes/join", FakeBackend::json(200, R"({"status":"approved","class":{"name":"7B"}})"));
        const JoinResult joined = QCoro::waitFor(ClassApi::join(" abc123 "));
        const auto posts = f.backend.requests("POST", "/api/me/classes/join");
        QCOMPARE(posts.size(), 1);
        QCOMPARE(posts[0].body, QByteArray(R"({"code":"ABC123"})"));
        QCOMPARE(posts[0].header("Authorization"), QByteArray("Bearer token-uid-1"));
        QVERIFY(joined.ok);
        QCOMPARE(joined.status, QString("approved"));
        QCOMPARE(joined.className, QString("7B"));
    }

    // Maps the join reply status and body to the result. A 201 succeeds, and a refusal shows the
    // server message only when it is text. A body that is not JSON, or a class that is not an
    // object, counts as a network error even with status 200.
    void joinAnswers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("className");
        QTest::newRow("pending, no class") << 201 << QByteArray(R"({"status":"pending"})") << true << "" << "";
        QTest::newRow("refused with a message") << 422 << QByteArray(R"({"message":"That code has expired."})") << false
                                                << "That code has expired." << "";
        QTest::newRow("refused, message not text") << 404 << QByteArray(R"({"message":5})") << false << "Could not join that class." << "";
        QTest::newRow("refused, not JSON") << 404 << QByteArray("<html>") << false
                                           << "Network error. Check your connection and try again." << "";
        QTest::newRow("class of the wrong kind") << 200 << QByteArray(R"({"status":"approved","class":"7B"})") << false
                                                 << "Network error. Check your connection and try again." << "";
        QTest::newRow("signed out elsewhere") << 401 << kSignedOutBody.toUtf8() << false << "Signed out on this device." << "";
    }
    void joinAnswers()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, ok);
        QFETCH(QString, message);
        QFETCH(QString, className);
        BackendFixture f;
        int resets = 0;
        // Counts role-gate calls; QTRY_COMPARE below keeps the event loop running, so a reset that
        // arrives after join returns is still counted.
        RootReset::setToRoleGate([&] { ++resets; });
        f.backend.on("POST", "/api/me/classes/join", FakeBackend::json(status, body));
        const JoinResult joined = QCoro::waitFor(ClassApi::join("ABC123"));
        QCOMPARE(joined.ok, ok);
        // Absent optionals compare as empty strings, so rows can use "" for "no message" or "no
        // class".
        QCOMPARE(joined.message.value_or(QString()), message);
        QCOMPARE(joined.className.value_or(QString()), className);
        if (status == 401) QTRY_COMPARE(resets, 1);
    }

    // With no reply at all, each call reports a network error, and submitting uses its own shorter
    // wording.
    void aLostConnectionIsANetworkError()
    {
        BackendFixture f;
        f.backend.on("POST", "/api/me/classes/join", FakeBackend::never());
        f.backend.on("GET", "/api/me/exams/41", FakeBackend::never());
        f.backend.on("POST", "/api/me/exams/41/submit", FakeBackend::never());
        QCOMPARE(QCoro::waitFor(ClassApi::join("ABC123")).message, QString("Network error. Check your connection and try again."));
        QCOMPARE(QCoro::waitFor(ExamApi::fetchExam(41)).message, QString("Network error. Check your connection and try again."));
        QCOMPARE(QCoro::waitFor(ExamApi::submitExam(41, sampleSubmission())).message, QString("Network error. Please try again."));
    }

    // Status 425 means the exam has not started and gives no message. A 403 gets a fixed message.
    // A null exam, or an exam whose id is 4.0 rather than an integer, counts as a network error.
    void fetchingAnExam_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("notStarted");
        QTest::addColumn<bool>("hasExam");
        QTest::addColumn<QString>("message");
        QTest::newRow("not started") << 425 << QByteArray("{}") << true << false << "";
        QTest::newRow("forbidden") << 403 << QByteArray("{}") << false << false << "Could not open the exam.";
        QTest::newRow("no exam object") << 200 << QByteArray(R"({"exam":null})") << false << false
                                        << "Network error. Check your connection and try again.";
        QTest::newRow("exam that fails its parse") << 200 << QByteArray(R"({"exam":{"id":4.0}})") << false << false
                                                   << "Network error. Check your connection and try again.";
        QTest::newRow("an exam") << 200 << QByteArray(R"({"exam":{"id":41,"subject":"Science","questions":[{"id":1}]}})") << false
                                 << true << "";
        QTest::newRow("signed out elsewhere") << 401 << kSignedOutBody.toUtf8() << false << false << "Signed out on this device.";
    }
    void fetchingAnExam()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, notStarted);
        QFETCH(bool, hasExam);
        QFETCH(QString, message);
        BackendFixture f;
        // A no-op role gate keeps the 401 row from running any other reset callback.
        RootReset::setToRoleGate([] {});
        f.backend.on("GET", "/api/me/exams/41", FakeBackend::json(status, body));
        const ExamFetchResult fetched = QCoro::waitFor(ExamApi::fetchExam(41));
        // Each fetch sends exactly one GET, whatever the reply.
        QCOMPARE(f.backend.requests("GET", "/api/me/exams/41").size(), 1);
        QCOMPARE(fetched.notStarted, notStarted);
        QCOMPARE(fetched.exam.has_value(), hasExam);
        QCOMPARE(fetched.message.value_or(QString()), message);
        if (hasExam) QCOMPARE(fetched.exam->questions.first().id, 1);
    }

    // Only status 200 gives a list: 201 and a null results field give empty lists.
    void listsCountOnlyAPlainOk()
    {
        BackendFixture f;
        FakeClock clock(QDateTime(QDate(2024, 3, 5), QTime(9, 0)));
        // The two replies are served in turn, one per myClasses call.
        f.backend.on("GET", "/api/me/classes",
                     QList<FakeBackend::Reply>{FakeBackend::json(200, R"({"classes":[{"id":1,"name":"7B","teacher":null},{"id":2}]})"),
                                               FakeBackend::json(200, R"({"classes":[{"id":1},{"name":"no id"}]})")});
        f.backend.on("GET", "/api/me/exams", FakeBackend::json(201, R"({"exams":[{"id":1}]})"));
        f.backend.on("GET", "/api/me/exam-results", FakeBackend::json(200, R"({"results":null})"));
        const QList<JoinedClass> classes = QCoro::waitFor(ClassApi::myClasses());
        QCOMPARE(classes.size(), 2);
        QCOMPARE(classes[0].name, QString("7B"));
        // A null teacher reads as absent, and an item without a status reads as "pending".
        QVERIFY(!classes[0].teacher);
        QCOMPARE(classes[1].status, QString("pending"));
        QVERIFY(QCoro::waitFor(ClassApi::myClasses()).isEmpty());   // one item without an id empties the list
        QVERIFY(QCoro::waitFor(ExamApi::myExams()).isEmpty());      // 201 is not the list
        QVERIFY(QCoro::waitFor(ExamApi::myResults()).isEmpty());
    }

    // Unreadable start times and missing sources take defaults. Whether an exam can be taken
    // depends on having questions and on its start time relative to the pinned 09:00 clock.
    void upcomingExamsReadTheirDefaultsAndTakeability()
    {
        BackendFixture f;
        FakeClock clock(QDateTime(QDate(2024, 3, 5), QTime(9, 0)));
        f.backend.on("GET", "/api/me/exams", FakeBackend::json(200, R"({"exams":[
            {"id":1,"startTime":"soon"},
            {"id":2,"source":"app","startTime":"2024-03-05T08:00:00"},
            {"id":3,"source":"own","questionCount":0},
            {"id":4,"questionCount":5,"startTime":"2024-03-06T09:00:00Z"},
            {"id":5,"questionCount":5,"startTime":"2024-03-05T07:59:00.000000Z"}]})"));
        const QList<UpcomingExam> exams = QCoro::waitFor(ExamApi::myExams());
        QCOMPARE(exams.size(), 5);
        // The unreadable "soon" falls back to the current clock time.
        QCOMPARE(exams[0].startTime, Clock::now());
        QCOMPARE(exams[0].source, QString("own"));
        QVERIFY(!exams[0].isTakeable());                     // nothing to answer
        // "app" source with a start an hour before now counts as takeable even without
        // questionCount.
        QVERIFY(exams[1].usesAppAssessment() && exams[1].isTakeable());
        QVERIFY(!exams[2].isTakeable());
        QVERIFY(!exams[3].isTakeable());                     // tomorrow
        // A "Z" suffix with six fractional digits is read as UTC and converted to local time.
        QCOMPARE(exams[4].startTime, QDateTime(QDate(2024, 3, 5), QTime(7, 59), Qt::UTC).toLocalTime());
        QVERIFY(exams[4].isTakeable());
    }

    // A null score alongside a readable visibility time reads as held back. An unreadable time
    // leaves resultsVisibleAt empty and the result not held back, and an unreadable submittedAt
    // does not drop the row.
    void resultsHoldBackUntilTheirTime()
    {
        BackendFixture f;
        f.backend.on("GET", "/api/me/exam-results", FakeBackend::json(200, R"({"results":[
            {"examId":1,"subject":"Maths","score":7,"autoMarkedTotal":10,"submittedAt":"x"},
            {"examId":2,"subject":"Science","score":null,"resultsVisibleAt":"2024-03-05T14:07:00Z"},
            {"examId":3,"resultsVisibleAt":"later"}]})"));
        const QList<ExamResultSummary> results = QCoro::waitFor(ExamApi::myResults());
        QCOMPARE(results.size(), 3);
        QVERIFY(!results[0].isHeldBack());
        QVERIFY(results[1].isHeldBack());
        QCOMPARE(*results[1].resultsVisibleAt, QDateTime(QDate(2024, 3, 5), QTime(14, 7), Qt::UTC).toLocalTime());
        QVERIFY(!results[2].resultsVisibleAt && !results[2].isHeldBack());
    }

    // The body puts clientSubmissionId first, then answers, theoryAnswers, leftDuringExam and
    // timeUsedSeconds, with integer question ids written as string keys.
    void submitSendsItsBodyInOrder()
    {
        BackendFixture f;
        f.backend.on("POST", "/api/me/exams/41/submit",
                     FakeBackend::json(200, R"({"score":null,"autoMarkedTotal":10,"resultsVisibleAt":"2024-03-05T14:07:00Z"})"));
        const ExamSubmitResult result = QCoro::waitFor(ExamApi::submitExam(41, sampleSubmission()));
        QCOMPARE(f.backend.requests("POST", "/api/me/exams/41/submit").first().body,
                 QByteArray(R"({"clientSubmissionId":"exam_41_abc","answers":{"3":"Paris"},"theoryAnswers":{"7":""},)"
                            R"("leftDuringExam":true,"timeUsedSeconds":61})"));
        QVERIFY(result.ok);
        // A JSON null score becomes an empty optional rather than zero.
        QVERIFY(!result.score);
        QCOMPARE(result.autoMarkedTotal, 10);
        QCOMPARE(*result.resultsVisibleAt, QDateTime(QDate(2024, 3, 5), QTime(14, 7), Qt::UTC).toLocalTime());
        QVERIFY(!result.message);
    }

    // A 204 with no body and a 200 with a whitespace-only body both count as accepted. A refusal
    // uses fixed text and ignores the server message. A 200 body that is not JSON, or a score of
    // 7.0, is a network error.
    void submitAnswers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("message");
        QTest::newRow("accepted without a body") << 204 << QByteArray() << true << "";
        QTest::newRow("accepted with an empty body") << 200 << QByteArray("  ") << true << "";
        QTest::newRow("refused") << 500 << QByteArray(R"({"message":"x"})") << false << "Could not submit. Try again.";
        QTest::newRow("accepted, body not JSON") << 200 << QByteArray("ok") << false << "Network error. Please try again.";
        QTest::newRow("score not an integer") << 200 << QByteArray(R"({"score":7.0})") << false << "Network error. Please try again.";
        QTest::newRow("signed out elsewhere") << 401 << kSignedOutBody.toUtf8() << false << "Signed out on this device.";
    }
    void submitAnswers()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, ok);
        QFETCH(QString, message);
        BackendFixture f;
        RootReset::setToRoleGate([] {});
        f.backend.on("POST", "/api/me/exams/41/submit", FakeBackend::json(status, body));
        const ExamSubmitResult result = QCoro::waitFor(ExamApi::submitExam(41, sampleSubmission()));
        QCOMPARE(result.ok, ok);
        QCOMPARE(result.message.value_or(QString()), message);
        // No row yields a score: the accepted rows carry none, and the others fail.
        QVERIFY(!result.score);
    }

    // Missing points default to 1, and non-text options are turned into text. Any field of the
    // wrong type throws ContentError: a non-integer id or points, a non-text title, or a
    // non-boolean flag.
    void examRecordsReadTheirDefaultsStrictly()
    {
        const ExamDetail exam = ExamDetail::fromJson(object(R"({"id":41,"exitCode":" ","questions":[
            {"id":1,"options":[1,"B"]},{"id":2,"type":"short","points":3}]})"));
        // A question with options and no type counts as multiple choice; the "short" one does not.
        QVERIFY(exam.questions[0].isMcq());
        QCOMPARE(exam.questions[0].points, 1);
        QCOMPARE(exam.questions[0].options, (QStringList{"1", "B"}));
        QVERIFY(!exam.questions[1].isMcq());
        // A whitespace-only exitCode still counts as present and is required to leave unless
        // allowExitWithoutCode is true.
        QVERIFY(exam.hasExitCode() && exam.requiresExitCodeToLeave());
        QVERIFY(!ExamDetail::fromJson(object(R"({"id":1,"exitCode":"X","allowExitWithoutCode":true})")).requiresExitCodeToLeave());
        QVERIFY(!ExamDetail::fromJson(object(R"({"id":1})")).hasExitCode());
        for (const QByteArray &bad : {QByteArray(R"({"id":3.0})"), QByteArray(R"({"id":1,"questions":[{"id":1,"points":2.0}]})"),
                                      QByteArray(R"({"id":1,"title":5})"), QByteArray(R"({"id":1,"allowExitWithoutCode":"yes"})")})
            QVERIFY_THROWS_EXCEPTION(ContentError, ExamDetail::fromJson(object(bad)));
    }
};

QTEST_MAIN(TestClassExamApi)
#include "tst_class_exam_api.moc"
