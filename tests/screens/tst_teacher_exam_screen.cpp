/*
 * Exercises TeacherExamScreen end to end through the Sitting fixture, which builds fake backend,
 * clock and lifecycle objects, then pushes the screen onto a page host's navigator above a plain
 * page. Each test builds an exam from JSON, usually made by examJson, and passes it through the
 * start gate. It drives the countdown by moving the fake clock and calling tick() by hand. It then
 * checks either the submit body the fake backend records at kSubmitPath or what a custom submit
 * action receives. The tests cover the start code, the clock, paging, submit retries, leaving the
 * app, and the exit code that guards leaving after submission.
 */
#include "screens/teacher_exam_screen.h"
#include "services/exam_api.h"
#include "services/secret_hash.h"
#include "store/json_codec.h"
#include "support/backend_fixture.h"
#include "support/fake_clock.h"
#include "support/fake_lifecycle.h"
#include "support/page_host.h"
#include "support/snack_bars.h"
#include "support/popups.h"
#include "support/widget_finders.h"
#include "ui/snack_bar.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

namespace {
// Every exam built here carries id 41, so every submit POST the tests inspect lands on this one
// path.
const QString kSubmitPath = QStringLiteral("/api/me/exams/41/submit");

// The optional returned by parseJson is dereferenced without a check, so callers must pass valid
// JSON.
ExamDetail examFrom(const QByteArray &json)
{
    return ExamDetail::fromJson(store::parseJson(json)->toMap());
}

// An exam of `count` questions: odd positions multiple choice, even ones written, each worth its position.
QByteArray examJson(int count, const QByteArray &extra = {})
{
    // Collects the question objects without the surrounding brackets; they are added when the full
    // exam text is built.
    QByteArray questions;
    for (int i = 1; i <= count; ++i) {
        // A comma goes before every entry but the first, which keeps the array valid JSON.
        if (i > 1) questions += ',';
        // An odd i picks the choice form, whose third option is a JSON number; an even i picks the
        // short written form. replace() swaps every %1, so count 3 gives ids 1, 2, 3 with points
        // 1, 2, 3, and question 2 is written.
        questions += i % 2 ? QByteArray(R"({"id":%1,"prompt":"P%1","points":%1,"options":["A","B & C",3]})").replace("%1", QByteArray::number(i))
                           : QByteArray(R"({"id":%1,"type":"short","prompt":"P%1","points":%1})").replace("%1", QByteArray::number(i));
    }
    // The extra text is spliced in after the title and before the questions, so it must begin with
    // a comma, as every caller's does.
    return R"({"id":41,"subject":"Science","title":"Term test")" + extra + R"(,"questions":[)" + questions + "]}";
}

ValueMap lastBody(const FakeBackend &backend)
{
    // The fake backend keeps its requests in arrival order, so last() is the most recent submit;
    // the tests always submit before calling this.
    return store::parseJson(backend.requests("POST", kSubmitPath).last().body)->toMap();
}

// Fakes are declared before the host, so they are built first; the constructor body runs only
// after all members exist, so the screen starts with the fakes in place.
struct Sitting {
    explicit Sitting(const ExamDetail &exam, ExamSubmitAction action = {})
    {
        // A plain page sits under the exam screen so that popping the screen has somewhere to go,
        // which closed() then observes.
        host.navigator()->push(new QWidget);
        // An empty action, the default, leaves submission to the fake backend.
        screen = new TeacherExamScreen(exam, std::move(action));
        host.navigator()->push(screen);
        // Lets the push finish before any test looks up widgets.
        host.settle();
    }
    void start()
    {
        // A failed QVERIFY returns only from start(); the failure is still recorded against the
        // running test.
        QPushButton *start = buttonWithText<QPushButton>(screen, "Start exam");
        QVERIFY(start);
        start->click();
        QTRY_VERIFY(screen->isStarted());
    }
    void submitAndWait()
    {
        // The spy exists before the click, so a signal emitted during the click itself is counted.
        QSignalSpy done(screen, &TeacherExamScreen::submitFinished);
        buttonWithText<QPushButton>(screen, "Submit exam")->click();
        // The spy is checked first because wait() would only see a signal emitted after it begins.
        QVERIFY(!done.isEmpty() || done.wait(3000));   // a submit action may answer at once
    }
    SnackBarHost *snacks() const { return host.navigator()->snackBars(); }
    QString takeSnack() const { return takeSnackBar(*host.navigator()); }
    // Returns null when no dialog is open, which the tests use to prove that no question was
    // asked.
    QWidget *dialog() const { return topPopupContent(*host.navigator(), Route::Kind::Dialog); }
    QStringList shownQuestionTops() const
    {
        // Gathers the header text of each question on the current page.
        QStringList tops;
        for (QLabel *l : screen->findChildren<QLabel *>("questionTop"))
            if (l->isVisibleTo(screen)) tops << l->text();
        return tops;
    }
    // True once the navigator's current page is anything but the exam screen.
    bool closed() const { return host.navigator()->currentPage() != screen; }

    BackendFixture f;
    FakeClock clock;
    FakeLifecycle lifecycle;
    PageHost host;
    TeacherExamScreen *screen = nullptr;
};
} // namespace

class TestTeacherExamScreen : public QObject {
    Q_OBJECT
private slots:
    // Each row sets the exam's raw startCode JSON and the text typed into the field.
    void startCodeGate_data()
    {
        QTest::addColumn<QByteArray>("startCode");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("hasField");
        QTest::addColumn<bool>("starts");
        // Blanks around the entry and the letter case are expected to be ignored.
        QTest::newRow("right code with blanks, any case") << QByteArray(R"("ab12")") << " AB12 " << true << true;
        QTest::newRow("wrong code") << QByteArray(R"("ab12")") << "AB13" << true << false;
        // An empty code is expected to show no field, so the test presses Start exam instead.
        QTest::newRow("empty code: no field") << QByteArray(R"("")") << "" << false << true;
        // A code of only spaces still shows a field, yet an empty entry is expected to start the
        // exam.
        QTest::newRow("only spaces: field, empty entry") << QByteArray(R"("  ")") << "" << true << true;
    }
    void startCodeGate()
    {
        QFETCH(QByteArray, startCode);
        QFETCH(QString, typed);
        QFETCH(bool, hasField);
        QFETCH(bool, starts);
        // A two-minute exam with three questions, so the summary can state both counts.
        Sitting s(examFrom(examJson(3, ",\"durationMinutes\":2,\"startCode\":" + startCode)));
        QCOMPARE(s.screen->findChild<QLabel *>("gateTitle")->text(), QStringLiteral("Term test"));
        QCOMPARE(s.screen->findChild<QLabel *>("gateSummary")->text(),
                 QStringLiteral("3 question(s). You have 2 minutes. Once you start, the screen stays locked to this app."));
        auto *field = s.screen->findChild<QLineEdit *>("startCode");
        QCOMPARE(field != nullptr, hasField);
        if (field) {
            // The start code is typed in the clear, unlike the exit code, which uses Password
            // echo.
            QVERIFY(field->echoMode() == QLineEdit::Normal);
            QTest::keyClicks(field, typed);
            // Return in the field submits the entry; no button is pressed in this branch.
            QTest::keyClick(field, Qt::Key_Return);
        } else {
            QVERIFY(clickButton(s.screen, "Start exam"));
        }
        if (starts) {
            QTRY_VERIFY(s.screen->isStarted());
            // A timed exam must have its countdown running once started.
            QVERIFY(s.screen->isCountdownRunning());
        } else {
            // A wrong code leaves a snack bar and keeps the gate up.
            QCOMPARE(s.takeSnack(), QStringLiteral("Incorrect start code. Ask your teacher."));
            QVERIFY(!s.screen->isStarted());
        }
    }

    void untimedExamHasNoClock()
    {
        // An empty title falls back to the subject followed by "exam", and a duration of 0 means
        // the exam is untimed.
        Sitting s(examFrom(R"({"id":41,"subject":"Maths","title":"","durationMinutes":0,"questions":[{"id":1}]})"));
        QCOMPARE(s.screen->findChild<QLabel *>("gateTitle")->text(), QStringLiteral("Maths exam"));
        QCOMPARE(s.screen->findChild<QLabel *>("gateSummary")->text(),
                 QStringLiteral("1 question(s). Once you start, the screen stays locked to this app."));
        s.start();
        QVERIFY(!s.screen->isCountdownRunning());
        QVERIFY(!s.screen->findChild<QWidget *>("examClock")->isVisibleTo(s.screen));
        // An hour passes and a tick runs by hand, yet nothing may submit because there is no
        // clock.
        s.clock.advance(3600 * 1000);
        s.screen->tick();
        QVERIFY(!s.screen->isSubmitting() && !s.screen->isSubmitted());
    }

    void twoMinuteExamTurnsAmberAtOneMinuteAndSubmitsItselfAt120Seconds()
    {
        Sitting s(examFrom(examJson(2, ",\"durationMinutes\":2")));
        // Queues the reply for the automatic submit at the end.
        s.f.backend.on("POST", kSubmitPath, FakeBackend::json(200, R"({"score":1,"autoMarkedTotal":1})"));
        s.start();
        auto *clockText = s.screen->findChild<QLabel *>("examClockText");
        QVERIFY(clockText->isVisibleTo(s.screen));
        // The display starts at the full two minutes.
        QCOMPARE(clockText->text(), QStringLiteral("02:00"));
        QVERIFY(!clockText->styleSheet().contains("#ffc107"));
        s.clock.advance(59'000);
        s.screen->tick();
        // After 59 s, 61 s remain, so the display shows whole seconds left: 01:01.
        QCOMPARE(clockText->text(), QStringLiteral("01:01"));
        QVERIFY(!clockText->styleSheet().contains("#ffc107"));
        s.clock.advance(1'000);
        s.screen->tick();
        QCOMPARE(clockText->text(), QStringLiteral("01:00"));
        // At exactly 60 s left, the label's style gains #ffc107.
        QVERIFY(clockText->styleSheet().contains("#ffc107"));
        s.clock.advance(59'000);
        s.screen->tick();
        QCOMPARE(clockText->text(), QStringLiteral("00:01"));
        // One second before the end, nothing has been posted yet.
        QVERIFY(s.f.backend.requests("POST", kSubmitPath).isEmpty());
        QSignalSpy done(s.screen, &TeacherExamScreen::submitFinished);
        s.clock.advance(1'000);
        // This tick brings the remaining time to zero, which starts the automatic submit.
        s.screen->tick();
        QVERIFY(done.wait(3000));
        QVERIFY(s.screen->isSubmitted());
        // The full 120 s are reported as used.
        QCOMPARE(lastBody(s.f.backend).value("timeUsedSeconds").toInt(), 120);
    }

    void settingTheComputersClockNeitherStretchesNorEndsTheExam()
    {
        Sitting s(examFrom(examJson(1, ",\"durationMinutes\":2")));
        s.f.backend.on("POST", kSubmitPath, FakeBackend::json(200, R"({"score":1,"autoMarkedTotal":1})"));
        s.start();
        // The wall time just after the start, used as the anchor for the clock jumps below.
        const QDateTime startedAt = Clock::now();
        s.clock.advance(30'000);
        s.screen->tick();
        QCOMPARE(s.screen->clockText(), QStringLiteral("01:30"));
        // Setting the clock back an hour must leave the remaining time unchanged.
        s.clock.set(startedAt.addSecs(-3600));   // back an hour
        s.screen->tick();
        QCOMPARE(s.screen->clockText(), QStringLiteral("01:30"));
        // A jump a day ahead must not end the exam either; only advance() moves the countdown.
        s.clock.set(startedAt.addDays(1));   // on a day
        s.screen->tick();
        QCOMPARE(s.screen->clockText(), QStringLiteral("01:30"));
        QVERIFY(s.screen->isCountdownRunning() && !s.screen->isSubmitting());
        // 30 s plus 89 s is 119 s used, so one second is left.
        s.clock.advance(89'000);
        s.screen->tick();
        QCOMPARE(s.screen->clockText(), QStringLiteral("00:01"));
        QSignalSpy done(s.screen, &TeacherExamScreen::submitFinished);
        s.clock.advance(1'000);
        s.screen->tick();
        QVERIFY(done.wait(3000));
        // Only the advanced 120 s count; the two set() jumps add nothing.
        QCOMPARE(lastBody(s.f.backend).value("timeUsedSeconds").toInt(), 120);
    }

    // A laptop closed mid-exam: no tick comes while it sleeps, and the time asleep still counts.
    void sleepingCountsAgainstTheExam()
    {
        Sitting s(examFrom(examJson(1, ",\"durationMinutes\":2")));
        s.f.backend.on("POST", kSubmitPath, FakeBackend::json(200, R"({"score":1,"autoMarkedTotal":1})"));
        s.start();
        s.clock.advance(30'000);
        s.screen->tick();
        QCOMPARE(s.screen->clockText(), QStringLiteral("01:30"));
        // Sleeping counts: 30 s plus 60 s is 90 s used, leaving 00:30.
        s.clock.suspend(60'000);
        s.screen->tick();
        QCOMPARE(s.screen->clockText(), QStringLiteral("00:30"));
        QVERIFY(!s.screen->isSubmitting());
        // Asleep past the end: the first tick after waking hands in, with the whole time used.
        s.clock.suspend(45'000);
        QSignalSpy done(s.screen, &TeacherExamScreen::submitFinished);
        s.screen->tick();
        QVERIFY(done.wait(3000));
        QVERIFY(s.screen->isSubmitted());
        // The report is the real 135 s, not capped at the 120 s duration.
        QCOMPARE(lastBody(s.f.backend).value("timeUsedSeconds").toInt(), 135);
    }

    void longExamShowsAllItsMinutes()
    {
        Sitting s(examFrom(examJson(1, ",\"durationMinutes\":180")));
        s.start();
        // Minutes are not folded into hours, so 180 minutes shows as 180:00.
        QCOMPARE(s.screen->clockText(), QStringLiteral("180:00"));
    }

    void pagingShowsItsSliceOfQuestions_data()
    {
        QTest::addColumn<QByteArray>("perPage");
        QTest::addColumn<QStringList>("pageLines");
        QTest::addColumn<QList<int>>("firstShown");
        // 12 questions at 5 per page need 3 pages, starting at questions 1, 6 and 11.
        QTest::newRow("5 of 12: three pages") << QByteArray("5") << QStringList{"Page 1 of 3", "Page 2 of 3", "Page 3 of 3"}
                                                << QList<int>{1, 6, 11};
        // A page size equal to the question count gives one page, which is shown as unpaged.
        QTest::newRow("12 of 12: not paged") << QByteArray("12") << QStringList{} << QList<int>{1};
        // A page size of 0 turns paging off.
        QTest::newRow("0: not paged") << QByteArray("0") << QStringList{} << QList<int>{1};
    }
    void pagingShowsItsSliceOfQuestions()
    {
        QFETCH(QByteArray, perPage);
        QFETCH(QStringList, pageLines);
        QFETCH(QList<int>, firstShown);
        Sitting s(examFrom(examJson(12, ",\"questionsPerPage\":" + perPage)));
        s.start();
        auto *pageLine = s.screen->findChild<QLabel *>("pageLine");
        if (pageLines.isEmpty()) {
            // When unpaged, the page line is hidden, all 12 questions show, and there are no page
            // buttons.
            QVERIFY(!pageLine->isVisibleTo(s.screen));
            QCOMPARE(s.shownQuestionTops().size(), 12);
            QVERIFY(!buttonWithText(s.screen, "Next") && !buttonWithText(s.screen, "Previous"));
            return;
        }
        for (int p = 0; p < pageLines.size(); ++p) {
            QCOMPARE(pageLine->text(), pageLines[p]);
            const QStringList tops = s.shownQuestionTops();
            // Pages 1 and 2 hold 5 questions each; the last holds the remaining 12 - 10 = 2.
            QCOMPARE(tops.size(), p < 2 ? 5 : 2);
            // Headers begin with "Q", the number, then a dot with two spaces on each side.
            QVERIFY2(tops.first().startsWith(QStringLiteral("Q%1  ·  ").arg(firstShown[p])), qPrintable(tops.first()));
            // Previous appears after the first page and Next before the last; Submit appears on
            // every page.
            QCOMPARE(buttonWithText(s.screen, "Previous") != nullptr, p > 0);
            QCOMPARE(buttonWithText(s.screen, "Next") != nullptr, p < 2);
            QVERIFY(buttonWithText(s.screen, "Submit exam"));
            // The last page has no Next, so the loop ends here.
            if (p == 2) break;
            auto *scroll = s.screen->findChild<QScrollArea *>("questionsView");
            // The page must be tall enough to scroll; otherwise the reset to the top below could
            // not be seen.
            QVERIFY(scroll->verticalScrollBar()->maximum() > 0);
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
            QVERIFY(clickButton(s.screen, "Next"));
            QCOMPARE(scroll->verticalScrollBar()->value(), 0);   // the next page starts at its top
        }
        // From page 3, Previous goes back to page 2.
        QVERIFY(clickButton(s.screen, "Previous"));
        QCOMPARE(pageLine->text(), QStringLiteral("Page 2 of 3"));
    }

    void questionLinesCountPoints()
    {
        // Question 1 has no points field and is expected to count as 1 point.
        Sitting s(examFrom(R"({"id":41,"subject":"S","questions":[{"id":1},{"id":2,"points":2},{"id":3,"points":0}]})"));
        s.start();
        // One point takes the singular "pt"; both 2 and 0 take "pts".
        QCOMPARE(s.shownQuestionTops(), (QStringList{"Q1  ·  1 pt", "Q2  ·  2 pts", "Q3  ·  0 pts"}));
    }

    void submitSendsChoicesAndEveryWrittenAnswer()
    {
        // Seven questions: 1, 3, 5 and 7 are choices, and 2, 4 and 6 are written.
        Sitting s(examFrom(examJson(7)));
        s.f.backend.on("POST", kSubmitPath, FakeBackend::json(200, R"({"score":4,"autoMarkedTotal":9})"));
        s.start();
        QList<QRadioButton *> rows;
        // The test relies on findChildren returning the rows in question order.
        for (QRadioButton *r : s.screen->findChildren<QRadioButton *>()) rows << r;
        // Questions 1, 3, 5 and 7 have three rows each: rows 3 to 5 are question 3's; pick its "B & C",
        // which shows as written.
        QCOMPARE(shownText(rows[4]), QStringLiteral("B & C"));
        rows[4]->click();
        // Picking a row unchecks the other rows of the same question.
        QVERIFY(rows[4]->isChecked() && !rows[3]->isChecked());
        auto written = s.screen->findChildren<QPlainTextEdit *>("writtenAnswer");
        QCOMPARE(written.size(), 3);
        // Padded on purpose; the body is expected to carry it trimmed.
        written[0]->setPlainText("  my answer  ");
        // 95.5 s elapse; the fraction is dropped in timeUsedSeconds, giving 95.
        s.clock.advance(95'500);
        s.submitAndWait();
        const ValueMap body = lastBody(s.f.backend);
        // The body must have exactly these five keys, in this order.
        QCOMPARE(body.keys(), (QStringList{"clientSubmissionId", "answers", "theoryAnswers", "leftDuringExam", "timeUsedSeconds"}));
        // Only answered choice questions are sent, keyed by id as text, with the chosen option's
        // text as the value.
        QCOMPARE(store::toJsonText(body.value("answers")), QStringLiteral(R"({"3":"B & C"})"));
        // Every written question is sent, trimmed, and unanswered ones are sent as empty strings.
        QCOMPARE(store::toJsonText(body.value("theoryAnswers")), QStringLiteral(R"({"2":"my answer","4":"","6":""})"));
        // The default of true makes a missing key fail the check.
        QCOMPARE(body.value("leftDuringExam").toBool(true), false);
        QCOMPARE(body.value("timeUsedSeconds").toInt(), 95);
        QVERIFY(body.value("clientSubmissionId").toText().startsWith("exam_41_"));
        // With no exit code, the screen is released as soon as submission succeeds.
        QVERIFY(s.screen->isSubmitted() && s.screen->isReleased());
        QCOMPARE(s.screen->findChild<QLabel *>("scoreLine")->text(), QStringLiteral("Auto-marked score: 4 / 9"));
        // Done closes the screen.
        QVERIFY(clickButton(s.screen, "Done"));
        QTRY_VERIFY(s.closed());
    }

    void failedSubmitKeepsAnswersAndRepeatsTheSameIdentifier()
    {
        Sitting s(examFrom(examJson(1)));
        // Replies are served in order: first 500, then 204.
        s.f.backend.on("POST", kSubmitPath, QList<FakeBackend::Reply>{FakeBackend::json(500, "{}"), FakeBackend::json(204, "")});
        s.start();
        s.screen->findChildren<QRadioButton *>()[0]->click();
        s.submitAndWait();
        QCOMPARE(s.takeSnack(), QStringLiteral("Could not submit. Try again."));
        // A failed submit returns the screen to answering, and the chosen answer stays checked.
        QVERIFY(!s.screen->isSubmitted() && !s.screen->isSubmitting());
        QVERIFY(s.screen->findChildren<QRadioButton *>()[0]->isChecked());
        s.submitAndWait();
        const auto posts = s.f.backend.requests("POST", kSubmitPath);
        QCOMPARE(posts.size(), 2);
        // Identical bodies mean the retry reuses the clientSubmissionId, so the backend can tell
        // it is a repeat.
        QCOMPARE(posts[0].body, posts[1].body);
        // An accepted submit with an empty body is a success without a score.
        QVERIFY(s.screen->isSubmitted());
        // A 204 with no body has no score to show.
        QVERIFY(!s.screen->findChild<QLabel *>("scoreLine")->isVisibleTo(s.screen));
    }

    void failedAutomaticSubmitClosesTheAnswersAndOffersTheRetry()
    {
        Sitting s(examFrom(examJson(2, ",\"durationMinutes\":1")));
        s.f.backend.on("POST", kSubmitPath, QList<FakeBackend::Reply>{FakeBackend::json(503, "{}"), FakeBackend::json(200, "{}")});
        s.start();
        QSignalSpy done(s.screen, &TeacherExamScreen::submitFinished);
        // The full minute passes, so this tick starts the automatic submit, which gets the 503.
        s.clock.advance(60'000);
        s.screen->tick();
        QVERIFY(done.wait(3000));
        QCOMPARE(s.takeSnack(), QStringLiteral("Could not submit. Try again."));
        // After the failure the clock stays at zero and the time-up note shows.
        QCOMPARE(s.screen->clockText(), QStringLiteral("00:00"));
        QVERIFY(s.screen->findChild<QLabel *>("timeUpNote")->isVisibleTo(s.screen));
        auto *row = s.screen->findChildren<QRadioButton *>()[0];
        // Choice rows are disabled and written answers are read-only, so nothing can change before
        // the retry.
        QVERIFY(!row->isEnabled());
        QVERIFY(s.screen->findChild<QPlainTextEdit *>("writtenAnswer")->isReadOnly());
        // The Submit exam button still works as the retry.
        s.submitAndWait();
        const auto posts = s.f.backend.requests("POST", kSubmitPath);
        QCOMPARE(posts.size(), 2);
        QCOMPARE(posts[0].body, posts[1].body);
        QVERIFY(s.screen->isSubmitted());
    }

    void submitActionReplacesTheBackend()
    {
        QList<ExamSubmission> seen;
        // Stands in for the backend: it records each submission and fails only the first call.
        ExamSubmitAction action = [&seen](ExamSubmission submission) -> QCoro::Task<ExamSubmitResult> {
            seen.append(submission);
            ExamSubmitResult result;
            // The second call sees seen.size() of 2 and succeeds.
            result.ok = seen.size() > 1;
            if (!result.ok) result.message = QStringLiteral("Could not reach the exam host. Ask your teacher.");
            co_return result;
        };
        Sitting s(examFrom(examJson(2)), action);
        s.start();
        // Row index 2 is question 1's third option, the JSON number 3.
        s.screen->findChildren<QRadioButton *>()[2]->click();
        s.submitAndWait();
        // The action's own message is shown as the snack bar.
        QCOMPARE(s.takeSnack(), QStringLiteral("Could not reach the exam host. Ask your teacher."));
        s.submitAndWait();
        // The backend is never called when an action is given.
        QVERIFY(s.f.backend.requests().isEmpty());
        QCOMPARE(seen.size(), 2);
        // The numeric option is sent as the text "3".
        QCOMPARE(seen[0].answers, (ExamAnswers{{1, "3"}}));
        QCOMPARE(seen[0].theoryAnswers, (ExamAnswers{{2, ""}}));
        // Both attempts carry the same client identifier.
        QCOMPARE(seen[0].clientSubmissionId, seen[1].clientSubmissionId);
        QVERIFY(s.screen->isSubmitted());
        // The action's result carries no score, so no score line appears.
        QVERIFY(!s.screen->findChild<QLabel *>("scoreLine")->isVisibleTo(s.screen));
    }

    void minimisingDuringTheExamIsFlagged()
    {
        Sitting s(examFrom(examJson(1)));
        s.f.backend.on("POST", kSubmitPath, FakeBackend::json(200, "{}"));
        // A leave before the start is not recorded.
        s.lifecycle.moveTo(AppLifecycle::State::Hidden);   // before the start: nothing to flag
        s.lifecycle.moveTo(AppLifecycle::State::Resumed);
        s.start();
        QVERIFY(!s.screen->leftDuringExam());
        s.lifecycle.moveTo(AppLifecycle::State::Inactive);   // losing the focus alone is no leave
        s.lifecycle.moveTo(AppLifecycle::State::Resumed);
        QVERIFY(!s.screen->leftDuringExam());
        auto *banner = s.screen->findChild<QLabel *>("examBannerText");
        QCOMPARE(banner->text(), QStringLiteral("Exam mode: stay in the app until you submit."));
        // Being hidden during the exam is a leave; after resuming, the flag is set and the banner
        // changes.
        s.lifecycle.moveTo(AppLifecycle::State::Hidden);
        s.lifecycle.moveTo(AppLifecycle::State::Resumed);
        QVERIFY(s.screen->leftDuringExam());
        QCOMPARE(banner->text(), QStringLiteral("You left the app during the exam. This has been flagged."));
        s.submitAndWait();
        // The flag travels in the submit body.
        QCOMPARE(lastBody(s.f.backend).value("leftDuringExam").toBool(), true);
    }

    void exitCodeGuardsLeaving_data()
    {
        QTest::addColumn<QByteArray>("code");
        // The backend sends the plain code.
        QTest::newRow("the code itself, from the backend") << QByteArray(R"(,"exitCode":"end9")");
        // A host on the local network sends only a salted hash of the code upper-cased.
        QTest::newRow("a hash of it, from a local host")
            << (R"(,"exitCode":null,"exitCodeHash":")" + SecretHash::hash(QStringLiteral("END9")).toUtf8() + R"(")");
    }
    // Each row guards leaving with the same code, sent either plain or as a hash.
    void exitCodeGuardsLeaving()
    {
        QFETCH(QByteArray, code);
        Sitting s(examFrom(examJson(1, code)));
        s.f.backend.on("POST", kSubmitPath,
                       FakeBackend::json(200, R"({"score":null,"autoMarkedTotal":10,"resultsVisibleAt":"2024-03-05T14:07:00Z"})"));
        s.start();
        s.submitAndWait();
        // An exit code keeps the screen from being released after submission.
        QVERIFY(!s.screen->isReleased());
        // The expected time is formatted by the same function, from the UTC instant converted to
        // local time.
        const QString when = TeacherExamScreen::formatResultsTime(QDateTime(QDate(2024, 3, 5), QTime(14, 7), Qt::UTC).toLocalTime());
        QCOMPARE(s.screen->findChild<QLabel *>("scoreLine")->text(),
                 QStringLiteral("Your teacher has held back results — check back after %1.").arg(when));
        // Back asks for the code as the button does; a wrong one keeps the screen.
        QVERIFY(s.host.navigator()->maybePop());
        QTRY_VERIFY(s.dialog());
        auto *field = s.dialog()->findChild<QLineEdit *>("exitCode");
        // The exit code is masked, unlike the start code.
        QCOMPARE(field->echoMode(), QLineEdit::Password);
        QTest::keyClicks(field, "END8");
        QTest::keyClick(field, Qt::Key_Return);
        // A wrong code leaves a snack bar and keeps the screen open.
        QCOMPARE(s.takeSnack(), QStringLiteral("Incorrect exit code."));
        QVERIFY(!s.closed());
        QVERIFY(clickButton(s.screen, "Enter exit code to leave"));
        QTRY_VERIFY(s.dialog());
        // Lower case with blanks passes, so the entry is trimmed and upper-cased before it is
        // compared.
        QTest::keyClicks(s.dialog()->findChild<QLineEdit *>("exitCode"), " end9 ");
        QVERIFY(clickButton(s.dialog(), "Submit"));
        QTRY_VERIFY(s.closed());
    }

    // The code is checked away from the window's thread: a press meanwhile asks nothing more.
    void aPressWhileTheCodeIsCheckedIsIgnored()
    {
        // Only the hash is given, so checking an entry needs the off-thread check.
        Sitting s(examFrom(examJson(1, R"(,"exitCode":null,"exitCodeHash":")" + SecretHash::hash(QStringLiteral("END9")).toUtf8() + R"(")")));
        s.f.backend.on("POST", kSubmitPath, FakeBackend::json(200, R"({"score":1,"autoMarkedTotal":1})"));
        s.start();
        s.submitAndWait();
        QVERIFY(clickButton(s.screen, "Enter exit code to leave"));
        QTRY_VERIFY(s.dialog());
        QWidget *first = s.dialog();
        QTest::keyClicks(first->findChild<QLineEdit *>("exitCode"), "END9");
        // Starts the off-thread check with the right code.
        QVERIFY(clickButton(first, "Submit"));
        // Presses again while the check may still be running.
        QVERIFY(clickButton(s.screen, "Enter exit code to leave"));
        QTRY_VERIFY(s.closed());
        // Gives any late second dialog time to appear.
        QTest::qWait(100);
        QWidget *left = s.dialog();
        // The first dialog may still be closing, so its presence alone does not fail the test.
        QVERIFY2(!left || left == first, "a second exit-code question was asked");
        QVERIFY(s.closed());
    }

    // A hash that asks for more rounds than the app writes is a broken code: the right code does not
    // match it, and the student stays until the teacher sees to it.
    void anExitCodeHashOfTooManyRoundsKeepsTheStudent()
    {
        QString hash = SecretHash::hash(QStringLiteral("END9"));
        // Raises the rounds field in the hash above SecretHash::kIterations.
        hash.replace(QStringLiteral("$%1$").arg(SecretHash::kIterations), QStringLiteral("$1000000$"));
        Sitting s(examFrom(examJson(1, R"(,"exitCode":null,"exitCodeHash":")" + hash.toUtf8() + R"(")")));
        s.f.backend.on("POST", kSubmitPath, FakeBackend::json(200, R"({"score":1,"autoMarkedTotal":1})"));
        s.start();
        s.submitAndWait();
        QVERIFY(!s.screen->isReleased());
        QVERIFY(clickButton(s.screen, "Enter exit code to leave"));
        QTRY_VERIFY(s.dialog());
        QTest::keyClicks(s.dialog()->findChild<QLineEdit *>("exitCode"), "END9");
        QVERIFY(clickButton(s.dialog(), "Submit"));
        // Even the right code is rejected against this hash.
        QCOMPARE(s.takeSnack(), QStringLiteral("Incorrect exit code."));
        QVERIFY(!s.closed());
        QVERIFY(!s.screen->isReleased());
    }

    void leavingWithoutAnExitCode_data()
    {
        QTest::addColumn<QByteArray>("extra");
        // allowExitWithoutCode overrides the exit code that is also sent.
        QTest::newRow("exit code not needed") << QByteArray(R"(,"exitCode":"X1","allowExitWithoutCode":true)");
        QTest::newRow("no exit code") << QByteArray();
    }
    void leavingWithoutAnExitCode()
    {
        QFETCH(QByteArray, extra);
        // A timed exam, so the test can check that the countdown keeps running after Stay.
        Sitting s(examFrom(examJson(1, ",\"durationMinutes\":5" + extra)));
        s.start();
        // Back during the exam asks whether to leave instead of popping.
        QVERIFY(s.host.navigator()->maybePop());
        QTRY_VERIFY(s.dialog());
        QCOMPARE(s.dialog()->findChild<QLabel *>("dialogTitle")->text(), QStringLiteral("Leave exam?"));
        // Stay closes the dialog and leaves the exam running.
        QVERIFY(clickButton(s.dialog(), "Stay"));
        QTRY_VERIFY(!s.dialog());
        QVERIFY(!s.closed());
        QVERIFY(s.screen->isCountdownRunning());
        QVERIFY(s.host.navigator()->maybePop());
        QTRY_VERIFY(s.dialog());
        // Leave closes the screen without any submit; the backend sees no request.
        QVERIFY(clickButton(s.dialog(), "Leave"));
        QTRY_VERIFY(s.closed());
        QVERIFY(s.f.backend.requests().isEmpty());
    }

    void allowedExitEndsReleasedAndBackOnTheGateClosesAtOnce()
    {
        {
            // Scoped so that this sitting is destroyed before the next one is built.
            Sitting s(examFrom(examJson(1, R"(,"exitCode":"X1","allowExitWithoutCode":true)")));
            // A 201 also counts as success.
            s.f.backend.on("POST", kSubmitPath, FakeBackend::json(201, R"({"score":2,"autoMarkedTotal":3})"));
            s.start();
            s.submitAndWait();
            // An allowed exit releases the screen after submission, offers Done, and back closes
            // it with no dialog.
            QVERIFY(s.screen->isReleased());
            QVERIFY(buttonWithText(s.screen, "Done"));
            QVERIFY(s.host.navigator()->maybePop());
            QTRY_VERIFY(s.closed());
            QVERIFY(!s.dialog());
        }
        // Never started: back on the gate closes at once, despite the exit code.
        Sitting gate(examFrom(examJson(1, R"(,"exitCode":"X1")")));
        QVERIFY(gate.host.navigator()->maybePop());
        QTRY_VERIFY(gate.closed());
        QVERIFY(!gate.dialog());
    }

    void resultsTimeReadsInTwelveHours_data()
    {
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QString>("expected");
        // Afternoon hours drop by 12 and take PM.
        QTest::newRow("afternoon") << QTime(14, 7) << "5 Mar, 2:07 PM";
        // Hour 0 shows as 12 AM, and hour 12 shows as 12 PM.
        QTest::newRow("just after midnight") << QTime(0, 5) << "5 Mar, 12:05 AM";
        QTest::newRow("just after noon") << QTime(12, 5) << "5 Mar, 12:05 PM";
    }
    void resultsTimeReadsInTwelveHours()
    {
        QFETCH(QTime, time);
        QFETCH(QString, expected);
        // The QDateTime is built in local time and passed without conversion.
        QCOMPARE(TeacherExamScreen::formatResultsTime(QDateTime(QDate(2024, 3, 5), time)), expected);
    }
};

// QTEST_MAIN builds the application and runs each private slot, feeding each _data slot's rows to
// the test of the same name; the moc include is needed because the Q_OBJECT class lives in this
// .cpp.
QTEST_MAIN(TestTeacherExamScreen)
#include "tst_teacher_exam_screen.moc"
