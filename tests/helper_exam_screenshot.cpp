// Renders the class exam pages into PNG files for review: helper_exam_screenshot <output folder>.
// Light and dark, wide and narrow, against a loopback fake backend with a signed-in test user.

#include "platform/hosted_auth_client.h"
#include "screens/account_screen.h"
#include "screens/join_class_screen.h"
#include "screens/subject_hub_screen.h"
#include "screens/teacher_exam_screen.h"
#include "services/api_config.h"
#include "store/json_codec.h"
#include "support/fake_backend.h"
#include "support/screenshot_files.h"
#include "support/screenshot_session.h"
#include "ui/clock.h"
#include "ui/navigator.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

namespace {

// Seven questions cycle through the three prompts: i % 3 == 2 (questions 2 and 5) makes a
// two-point short answer, and every other one a one-point choice among the same four options. At
// three per page that fills pages of 3, 3 and 1. Prompts are pasted in unescaped, so none may hold
// a double quote or a backslash.
QByteArray examJson()
{
    QByteArray questions;
    const char *prompts[] = {"Which part of a computer holds data only while it is switched on?",
                             "Explain in two sentences why a computer needs both hardware and software.",
                             "What does CPU stand for?"};
    for (int i = 1; i <= 7; ++i) {
        // A comma before every question but the first keeps the array free of a trailing comma.
        if (i > 1) questions += ',';
        const QByteArray prompt = prompts[(i - 1) % 3];
        questions += i % 3 == 2 ? R"({"id":)" + QByteArray::number(i) + R"(,"type":"short","points":2,"prompt":")" + prompt + "\"}"
                                : R"({"id":)" + QByteArray::number(i) + R"(,"points":1,"prompt":")" + prompt
                                      + R"(","options":["RAM","Hard disk","ROM","Central Processing Unit"]})";
    }
    // The start code here is the one shootExam types, in lower case there; its 61-second clock
    // step falls inside this two-minute duration.
    return R"({"id":41,"subject":"ICT","title":"Term 2 test: parts of a computer","durationMinutes":2,"startCode":"GO24",)"
           R"("exitCode":"END9","questionsPerPage":3,"questions":[)" + questions + "]}";
}

void serve(FakeBackend &backend)
{
    // Both dates come from the test clock when serve runs, once for all looks, so later clock
    // steps do not move them.
    const QString today = Clock::now().date().toString(Qt::ISODate);
    const QString tomorrow = Clock::now().date().addDays(1).toString(Qt::ISODate);
    // Two exams fall today and one tomorrow; 42 has no title, venue or question count and 43 no
    // venue or class, so the list is pictured with partial rows.
    backend.on("GET", "/api/me/exams", FakeBackend::json(200, QStringLiteral(R"({"exams":[
        {"id":41,"subject":"ICT","title":"Term 2 test","venue":"Computer lab","className":"JHS 2B","startTime":"%1T00:00:00","questionCount":7},
        {"id":42,"subject":"Computing","source":"app","className":"JHS 2B","startTime":"%1T00:30:00"},
        {"id":43,"subject":"Science","title":"Mock paper","startTime":"%2T14:07:00","questionCount":20}]})")
                                                                .arg(today, tomorrow).toUtf8()));
    // One result with its score, one held back until tomorrow with a null score.
    backend.on("GET", "/api/me/exam-results", FakeBackend::json(200, QStringLiteral(R"({"results":[
        {"examId":30,"subject":"ICT","title":"Quiz 1","score":7,"autoMarkedTotal":10},
        {"examId":31,"subject":"Mathematics","score":null,"resultsVisibleAt":"%1T14:07:00"}]})")
                                                                      .arg(tomorrow).toUtf8()));
    // One class in each status, the rejected one without a teacher.
    backend.on("GET", "/api/me/classes", FakeBackend::json(200, R"({"classes":[
        {"id":1,"name":"JHS 2B","teacher":"Mrs Owusu","status":"approved"},
        {"id":2,"name":"Coding club","teacher":"Mr Mensah","status":"pending"},
        {"id":3,"name":"JHS 3A","status":"rejected"}]})"));
    // A null score with a visibility time tomorrow, which the exam_held_back shots picture after
    // submit.
    backend.on("POST", "/api/me/exams/41/submit",
               FakeBackend::json(200, QStringLiteral(R"({"score":null,"autoMarkedTotal":5,"resultsVisibleAt":"%1T14:07:00"})").arg(tomorrow).toUtf8()));
}

// Wide at 1280 x 720 and narrow at 420 x 820, as <name>_<look>.png and <name>_narrow_<look>.png;
// false if either save fails. It ends wide, so the next page starts from the same size.
bool both(KorvaniApp &app, const QDir &out, const QString &name, const QString &look)
{
    bool ok = true;
    app.resize(1280, 720);
    ok &= saveScreenshot(app, out.filePath(QStringLiteral("%1_%2.png").arg(name, look)));
    app.resize(420, 820);
    ok &= saveScreenshot(app, out.filePath(QStringLiteral("%1_narrow_%2.png").arg(name, look)));
    app.resize(1280, 720);
    return ok;
}

bool shootExam(KorvaniApp &app, const QDir &out, const QString &look)
{
    Navigator *navigator = app.navigator();
    // examJson must stay valid JSON: the parsed value is read directly.
    auto *screen = new TeacherExamScreen(ExamDetail::fromJson(store::parseJson(examJson())->toMap()));
    navigator->push(screen);
    navigator->finishTransitions();
    bool ok = both(app, out, QStringLiteral("exam_gate"), look);
    screen->findChild<QLineEdit *>(QStringLiteral("startCode"))->setText(QStringLiteral("go24"));
    // begin() and submit() are awaited to completion, so the shots after each see its outcome.
    QCoro::waitFor(screen->begin());
    screen->findChildren<QRadioButton *>().first()->click();
    // 61 s pass on the test clock, and one tick() lets the page follow it before the questions are
    // pictured.
    Clock::advanceForTesting(61'000);
    screen->tick();
    ok &= both(app, out, QStringLiteral("exam_questions"), look);
    QCoro::waitFor(screen->submit());
    ok &= both(app, out, QStringLiteral("exam_held_back"), look);
    // Removed by its route rather than popped, so the screen goes wherever it sits in the stack.
    navigator->removeRouteOf(screen);
    navigator->finishTransitions();
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    ScreenshotSession session(argc, argv, "helper_exam_screenshot");
    if (!session.ready()) return 2;
    const QDir &out = session.out();
    // One fake backend serves every look; each run points the API at it and resets that at its
    // end.
    FakeBackend backend;
    serve(backend);

    bool ok = true;
    for (const ScreenshotLook &scheme : ScreenshotLook::each()) {
        const QString look = scheme.suffix();
        ScreenshotRun run(scheme);
        if (!run.app()) return 1;
        KorvaniApp &app = *run.app();
        ApiConfig::setBaseUrlForTesting(backend.baseUrl());
        HostedAuthClient::setSignedInForTesting(AuthUser{QStringLiteral("uid"), QStringLiteral("ama@example.com"), {}}, QStringLiteral("t"));
        Navigator *navigator = app.navigator();

        auto *hub = new SubjectSelectionScreen(QStringLiteral("Ama"));
        navigator->push(hub);
        navigator->finishTransitions();
        settleFor(600);
        // Pops only when the top route is a popup, so the hub itself is never removed here.
        if (navigator->currentRoute()->isPopup()) navigator->pop();   // the day's lucky dip
        navigator->finishTransitions();
        // 220 px down for the shot named hub_exams.
        hub->scrollArea()->verticalScrollBar()->setValue(220);
        ok &= both(app, out, QStringLiteral("hub_exams"), look);
        navigator->removeRouteOf(hub);
        navigator->finishTransitions();

        navigator->push(new JoinClassScreen);
        navigator->finishTransitions();
        ok &= both(app, out, QStringLiteral("join_class"), look);
        navigator->pop();
        navigator->finishTransitions();

        navigator->push(new AccountScreen);
        navigator->finishTransitions();
        ok &= both(app, out, QStringLiteral("account_classes"), look);
        navigator->pop();
        navigator->finishTransitions();

        ok &= shootExam(app, out, look);
        // Sign-in, base URL and clock go back to their defaults so the next look starts as the
        // first did.
        HostedAuthClient::resetForTesting();
        ApiConfig::resetForTesting();
        Clock::resetForTesting();
    }
    return ok ? 0 : 1;
}
