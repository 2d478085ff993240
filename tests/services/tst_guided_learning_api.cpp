/*
 * Checks the guided learning client against a fake backend. Each test builds a BackendFixture,
 * registers canned replies for the ask or common-questions path, and runs the coroutine to
 * completion with QCoro::waitFor. It then checks the result and the requests the backend recorded.
 * The table-driven tests pair an HTTP status and body with the expected ok flag, answer, error
 * code and message, or with whether a question list comes back and how long it is. Other tests
 * cover refusals made before any request, the device sign-out reply, per-call deadlines, query
 * encoding of the lesson id, and the context text and starter prompts built from a lesson.
 */
#include "services/api_config.h"
#include "services/auth_service.h"
#include "services/guided_learning_api.h"
#include "store/json_codec.h"
#include "support/backend_fixture.h"

#include <QElapsedTimer>
#include <QTest>

namespace {
// The fake backend routes replies by these paths, and the same strings select the recorded
// requests afterwards.
const QString kAsk = QStringLiteral("/api/guided-learning/ask");
const QString kCommon = QStringLiteral("/api/guided-learning/common-questions");

// Builds an ask whose lesson id, context and lesson_qa mode are fixed and whose question text
// alone varies, so expected request bodies can be written out literally.
GuidedLearningAsk question(const QString &text = QStringLiteral("What is RAM?"))
{
    GuidedLearningAsk ask;
    ask.lessonId = QStringLiteral("1.1.1.LI.1");
    ask.lessonContext = QStringLiteral("Memory");
    ask.mode = QStringLiteral("lesson_qa");
    ask.question = text;
    return ask;
}

// A lesson with only id and title set, so the context and prompt tests can add fields one at a
// time and see each one's effect.
LessonContent lesson(const QString &title)
{
    LessonContent l;
    l.id = QStringLiteral("L1");
    l.title = title;
    return l;
}
} // namespace

class TestGuidedLearningApi : public QObject {
    Q_OBJECT
private slots:
    // A null answer is expected to read as empty text and a numeric answer as its text form, and
    // unknown members such as extra are ignored. A body that is not an object, not JSON or nested
    // too deeply becomes bad_response with the generic message, whatever the status.
    void replies_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("message");
        const QString tutorDown = QStringLiteral("Could not reach the tutor right now.");
        const QString unexpected = QStringLiteral("Unexpected server response.");
        QTest::newRow("answer text") << 200 << QByteArray(R"({"answer":"RAM is memory.","extra":1})") << true << "RAM is memory." << "" << "";
        QTest::newRow("answer null") << 200 << QByteArray(R"({"answer":null})") << true << "" << "" << "";
        QTest::newRow("answer number") << 200 << QByteArray(R"({"answer":42})") << true << "42" << "" << "";
        QTest::newRow("200 array") << 200 << QByteArray("[1,2]") << false << "" << "bad_response" << unexpected;
        QTest::newRow("500 html") << 500 << QByteArray("<html><body>Oops</body></html>") << false << "" << "bad_response" << unexpected;
        // A 500 with only an error member keeps that error code, but the message falls back to the
        // tutor-down text. The 429 row below shows that a server-supplied message is kept.
        QTest::newRow("500 error only") << 500 << QByteArray(R"({"error":"x"})") << false << "" << "x" << tutorDown;
        QTest::newRow("429 both") << 429 << QByteArray(R"({"error":"rate_limited","message":"Slow down."})") << false << ""
                                  << "rate_limited" << "Slow down.";
        // A null error value falls back to the code "error" rather than an empty string.
        QTest::newRow("400 null error") << 400 << QByteArray(R"({"error":null})") << false << "" << "error" << tutorDown;
        // Three hundred opening brackets followed by as many closing ones is well-formed JSON, so
        // this row expects the nesting depth alone to make a status-200 reply count as
        // bad_response.
        QTest::newRow("too deep") << 200 << (QByteArray(300, '[') + QByteArray(300, ']')) << false << "" << "bad_response" << unexpected;
    }
    void replies()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, ok);
        QFETCH(QString, answer);
        QFETCH(QString, error);
        QFETCH(QString, message);
        // The default fixture is signed in, and the Authorization check at the end relies on that.
        BackendFixture f;
        f.backend.on("POST", kAsk, FakeBackend::json(status, body));
        const GuidedLearningResult result = QCoro::waitFor(GuidedLearningApi::ask(question()));
        QCOMPARE(result.ok, ok);
        QCOMPARE(result.answer, answer);
        QCOMPARE(result.error, error);
        QCOMPARE(result.message, message);
        // Every row, failures included, must have sent the signed-in fixture's bearer token on the
        // first recorded request.
        QCOMPARE(f.backend.requests("POST", kAsk).first().header("Authorization"), QByteArray("Bearer token-uid-1"));
    }

    // The first request sets every optional member. Its byte-exact body pins the member order and
    // shows that an objectiveCount of zero is still sent. The second request resets objectiveCount
    // and empties studentName, and both are expected to vanish from the body, so an empty name
    // counts as absent.
    void bodyKeepsItsOrderAndOptionalMembers()
    {
        BackendFixture f;
        f.backend.on("POST", kAsk, FakeBackend::json(200, R"({"answer":"ok"})"));
        GuidedLearningAsk ask = question(QStringLiteral("Next?"));
        ask.history = {{"user", "Hi"}, {"assistant", "Hello"}};
        ask.mode = QStringLiteral("guided_quiz");
        ask.objectiveCount = 0;
        ask.studentName = QStringLiteral("Ama");
        QVERIFY(QCoro::waitFor(GuidedLearningApi::ask(ask)).ok);
        ask.objectiveCount.reset();
        ask.studentName = QStringLiteral("");
        QVERIFY(QCoro::waitFor(GuidedLearningApi::ask(ask)).ok);
        const auto sent = f.backend.requests("POST", kAsk);
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent[0].body, QByteArray(R"({"lesson_id":"1.1.1.LI.1","lesson_context":"Memory","mode":"guided_quiz","question":"Next?",)"
                                          R"("history":[{"role":"user","content":"Hi"},{"role":"assistant","content":"Hello"}],)"
                                          R"("objective_count":0,"student_name":"Ama"})"));
        // Only the key list of the second body is compared. Its order matches the first body with
        // objective_count and student_name removed, while history is still sent.
        QCOMPARE(store::parseJson(sent[1].body)->toMap().keys(),
                 (QStringList{"lesson_id", "lesson_context", "mode", "question", "history"}));
        QCOMPARE(sent[0].header("Content-Type"), QByteArray("application/json"));
    }

    // Both blocks expect the API to answer locally without recording any request.
    void refusedBeforeAnyRequest()
    {
        {
            // BackendFixture(false) leaves no user signed in, so ask reports unauthenticated and
            // the common-questions fetch yields no value.
            BackendFixture f(false);
            QCOMPARE(QCoro::waitFor(GuidedLearningApi::ask(question())).error, QStringLiteral("unauthenticated"));
            QCOMPARE(QCoro::waitFor(GuidedLearningApi::ask(question())).message, QStringLiteral("Sign in first to use Guided Learning."));
            QVERIFY(!QCoro::waitFor(GuidedLearningApi::fetchCommonQuestions(QStringLiteral("L1"))));
            QVERIFY(f.backend.requests().isEmpty());
        }
        {
            BackendFixture f;
            // Pointing the base URL back at the built-in default counts as not configured. Ask
            // reports not_configured with some message, and nothing reaches the fake backend.
            ApiConfig::setBaseUrlForTesting(QString::fromLatin1(ApiConfig::kDefaultBaseUrl));
            const GuidedLearningResult result = QCoro::waitFor(GuidedLearningApi::ask(question()));
            QCOMPARE(result.error, QStringLiteral("not_configured"));
            QVERIFY(!result.message.isEmpty());
            QVERIFY(!QCoro::waitFor(GuidedLearningApi::fetchCommonQuestions(QStringLiteral("L1"))));
            QVERIFY(f.backend.requests().isEmpty());
        }
    }

    // A 401 whose error is device_signed_out must return exactly the deviceSignedOut result and
    // also clear the current user. QTRY_VERIFY keeps polling, so the sign-out may complete after
    // ask has returned.
    void deviceSignedOutSignsOut()
    {
        BackendFixture f;
        f.backend.on("POST", kAsk, FakeBackend::json(401, R"({"error":"device_signed_out"})"));
        const GuidedLearningResult result = QCoro::waitFor(GuidedLearningApi::ask(question()));
        QCOMPARE(result, GuidedLearningApi::deviceSignedOut());
        QTRY_VERIFY(!AuthService::currentUser());
    }

    // The backend never answers, so each call must give up at its own deadline, scaled by
    // BackendFixture::kDeadlineScale. Ask must end no more than 20 ms before its scaled deadline
    // and less than 2 s after it. The fetch must pass its own scaled deadline yet finish faster
    // than ask did, which requires kCommonQuestionsDeadline to be shorter than kAskDeadline.
    void silentBackendIsOfflineAtTheDeadline()
    {
        BackendFixture f;
        f.backend.on("POST", kAsk, FakeBackend::never());
        f.backend.on("GET", kCommon, FakeBackend::never());
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(QCoro::waitFor(GuidedLearningApi::ask(question())), GuidedLearningApi::offline());
        const qint64 askMs = timer.restart();
        QVERIFY(!QCoro::waitFor(GuidedLearningApi::fetchCommonQuestions(QStringLiteral("L1"))));
        const qint64 fetchMs = timer.elapsed();
        // Converts seconds to scaled milliseconds. For example, a 20 s deadline at a scale of 0.05
        // gives 1000 ms, so ask would have to end between 980 and 3000 ms.
        const auto scaled = [](std::chrono::seconds s) { return qint64(s.count() * 1000 * BackendFixture::kDeadlineScale); };
        QVERIFY2(askMs >= scaled(GuidedLearningApi::kAskDeadline) - 20 && askMs < scaled(GuidedLearningApi::kAskDeadline) + 2000,
                 qPrintable(QString::number(askMs)));
        QVERIFY2(fetchMs >= scaled(GuidedLearningApi::kCommonQuestionsDeadline) - 20 && fetchMs < askMs,
                 qPrintable(QString::number(fetchMs)));
    }

    // Any status-200 reply whose questions member is a list yields a value, even an empty one. A
    // missing, null or non-list member, a non-200 status or a non-JSON body yields none. Inside a
    // list, plain strings and pairs with an empty answer are skipped, and numbers are read as
    // text.
    void commonQuestions_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("answered");
        QTest::addColumn<int>("pairs");
        QTest::newRow("mixed items keep one pair")
            << 200 << QByteArray(R"({"questions":[{"question":"Q1","answer":""},"plain",{"question":"Q2","answer":"A2"}]})") << true << 1;
        QTest::newRow("empty list is an answer") << 200 << QByteArray(R"({"questions":[]})") << true << 0;
        QTest::newRow("numbers as text") << 200 << QByteArray(R"({"questions":[{"question":7,"answer":8}]})") << true << 1;
        QTest::newRow("missing list") << 200 << QByteArray(R"({})") << false << 0;
        QTest::newRow("null list") << 200 << QByteArray(R"({"questions":null})") << false << 0;
        QTest::newRow("not a list") << 200 << QByteArray(R"({"questions":{"a":1}})") << false << 0;
        QTest::newRow("server error") << 500 << QByteArray(R"({"questions":[]})") << false << 0;
        QTest::newRow("not json") << 200 << QByteArray("<html/>") << false << 0;
    }
    void commonQuestions()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, answered);
        QFETCH(int, pairs);
        BackendFixture f;
        f.backend.on("GET", kCommon, FakeBackend::json(status, body));
        const auto result = QCoro::waitFor(GuidedLearningApi::fetchCommonQuestions(QStringLiteral("L1")));
        QCOMPARE(result.has_value(), answered);
        // Only the mixed row is status 200 with one pair and Q2 in its body, so this check pins
        // that the surviving pair is the second object, not the first.
        if (result) QCOMPARE(result->size(), pairs);
        if (result && pairs == 1 && status == 200 && body.contains("Q2")) QCOMPARE(result->first(), (CommonQuestion{"Q2", "A2"}));
    }

    // A lesson id containing &, =, a space and # must travel as one lesson_id value. The expected
    // query shows each of these characters percent-encoded, so none can start a new parameter or a
    // fragment.
    void lessonIdIsOneQueryComponent()
    {
        BackendFixture f;
        f.backend.on("GET", kCommon, FakeBackend::json(200, R"({"questions":[]})"));
        QVERIFY(QCoro::waitFor(GuidedLearningApi::fetchCommonQuestions(QStringLiteral("a&b=c #1"))));
        const auto sent = f.backend.requests("GET", kCommon);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().query, QStringLiteral("lesson_id=a%26b%3Dc%20%231"));
    }

    // The title alone gives the trimmed title. With the other fields set, the title is followed by
    // a space and a newline, objectives and examples are joined with "; " and key terms with ", ".
    // An explanation of exactly 2000 characters is kept whole.
    void contextText()
    {
        LessonContent l = lesson(QStringLiteral("  Computer memory "));
        QCOMPARE(guidedLearningContextFrom(l), QStringLiteral("Computer memory"));
        l.topicObjectives = {"Name RAM", "Name ROM"};
        l.keyTerms = {"RAM", "ROM"};
        l.explanationText = QString(2000, QLatin1Char('x'));
        l.realLifeExamples = {"Phones", "Laptops"};
        QCOMPARE(guidedLearningContextFrom(l),
                 QStringLiteral("Computer memory \nObjectives: Name RAM; Name ROM\nKey terms: RAM, ROM\nExplanation: ") + QString(2000, 'x')
                     + QStringLiteral("\nExamples: Phones; Laptops"));
        // At 2001 characters the explanation is cut back to 2000 and followed by the QChar(0x2026)
        // marker before the next newline, so the trailing z never appears.
        l.explanationText = QString(2000, QLatin1Char('x')) + QLatin1Char('z');
        QVERIFY(guidedLearningContextFrom(l).contains(QStringLiteral("Explanation: ") + QString(2000, 'x') + QChar(0x2026) + QLatin1Char('\n')));
        QVERIFY(!guidedLearningContextFrom(l).contains(QLatin1Char('z')));
    }

    // Without key terms there are three prompts, the first quoting the title. Adding key terms
    // inserts a question about the first term at index 2, which brings the count to four.
    void starterPrompts()
    {
        LessonContent l = lesson(QStringLiteral("Input devices"));
        QCOMPARE(guidedLearningStarterPrompts(l), (QStringList{"Explain \"Input devices\" in simple terms", "Give me a Ghanaian example",
                                                               "Quiz me on this topic"}));
        l.keyTerms = {"Keyboard", "Mouse"};
        QCOMPARE(guidedLearningStarterPrompts(l).at(2), QStringLiteral("What does \"Keyboard\" mean?"));
        QCOMPARE(guidedLearningStarterPrompts(l).size(), 4);
    }
};

QTEST_MAIN(TestGuidedLearningApi)
#include "tst_guided_learning_api.moc"
