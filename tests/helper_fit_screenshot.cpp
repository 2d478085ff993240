// Renders the pages that must fit a small window and the largest text into PNG files for review:
// helper_fit_screenshot <output folder>. Light and dark; each page at 460 x 480 and wide, at the default
// text size and at Extra large; the welcome page also at 700 wide, and the home page while the text size
// changes under it.

#include "helpers/student_identity.h"
#include "screens/assessment_screen.h"
#include "screens/class_selection_screen.h"
#include "screens/exam_setup_screen.h"
#include "screens/basic_computing_lesson_screen.h"
#include "screens/home_shell_screen.h"
#include "screens/splash_screen.h"
#include "screens/strand_selection_pages.h"
#include "screens/strand_selection_screen.h"
#include "screens/guided_learning_screen.h"
#include "screens/lesson_screen.h"
#include "screens/lock_screen.h"
#include "screens/subject_hub_screen.h"
#include "screens/teacher_exam_screen.h"
#include "screens/teacher_landing_screen.h"
#include "screens/teacher_welcome_tour_screen.h"
#include "screens/whiteboard_screen.h"
#include "services/exam_mode_service.h"
#include "services/lock_service.h"
#include "services/lucky_dip_service.h"
#include "services/streak_service.h"
#include "services/tour_service.h"
#include "services/xp_service.h"
#include "ui/clock.h"
#include "store/json_codec.h"
#include "store/store.h"
#include "support/screenshot_files.h"
#include "support/quiz_records.h"
#include "support/widget_finders.h"
#include "support/screenshot_session.h"
#include "theme/theme_preferences.h"
#include "ui/app_lifecycle.h"
#include "ui/navigator.h"
#include "ui/snack_bar.h"
#include "widgets/achievement_card.h"
#include "widgets/daily_quests_card.h"
#include "widgets/guided_empty_state.h"
#include "widgets/guided_tutor_look.h"
#include "widgets/quiz_step.h"
#include "widgets/simulation_view.h"
#include "widgets/simulation_view_parts.h"
#include "widgets/topic_path_cards.h"

#include "ui/scroll_into_view.h"
#include "widgets/basic_lesson_steps.h"

#include <QLineEdit>
#include <QTest>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace {

// Pops the top route and finishes its transition, so the next push starts on a settled stack.
void closeTop(KorvaniApp &app)
{
    app.navigator()->pop();
    app.navigator()->finishTransitions();
}

// Both sizes under one stem through saveWideAndSmall, with the same 100 that shootHub passes.
bool shootBoth(KorvaniApp &app, const QDir &out, const QString &name)
{
    return saveWideAndSmall(app, out.filePath(name), 100);
}

// At a laptop's 1280 x 720 and at the smallest window, as `<stem>_1280.png` and `<stem>_small.png`; `arrange`
// runs after each resize. Leaves the window wide.
bool shootLaptopAndSmall(KorvaniApp &app, const QDir &out, const QString &stem, const std::function<void()> &arrange = {})
{
    bool ok = true;
    for (const QSize size : {QSize(1280, 720), kSmallWindow}) {
        app.resize(size);
        settleFor(150);
        if (arrange) arrange();
        // The suffix is chosen by comparing the size with kSmallWindow; any other size is named
        // _1280.
        ok &= saveScreenshot(app, out.filePath(stem + (size == kSmallWindow ? QStringLiteral("_small.png") : QStringLiteral("_1280.png"))));
    }
    // Ends at kWideWindow rather than the 1280 x 720 it shot, so later pages start at the run's
    // own wide size.
    app.resize(kWideWindow);
    return ok;
}

// Pushes the page, waits until it says it is ready, pictures it small and wide, and closes it.
template <typename Ready>
bool shootPage(KorvaniApp &app, QWidget *page, const QDir &out, const QString &name, Ready ready)
{
    Navigator *navigator = app.navigator();
    navigator->push(page);
    navigator->finishTransitions();
    // Polls ready up to 100 times with 50 ms settles, about five seconds, then shoots whether or
    // not it came true.
    for (int i = 0; i < 100 && !ready(); ++i) settleFor(50);
    const bool ok = shootBoth(app, out, name);
    navigator->pop();
    navigator->finishTransitions();
    return ok;
}
// For pages that are ready as soon as they are pushed.
bool shootPage(KorvaniApp &app, QWidget *page, const QDir &out, const QString &name)
{
    return shootPage(app, page, out, name, [] { return true; });
}

// The hub scrolled to its subject cards, without the day's lucky dip over it.
bool shootHub(KorvaniApp &app, const QDir &out, const QString &suffix)
{
    const QString student = QStringLiteral("Ama Mensah");
    // Naming the current student and marking today's dip claimed for that name is what keeps the
    // dip off the hub.
    Store::put(QString::fromLatin1(StoreKeys::kCurrentStudentName), student);
    Store::put(LuckyDipService::claimedKey(student, Clock::today()), true);
    Navigator *navigator = app.navigator();
    auto *hub = new SubjectSelectionScreen(student);
    navigator->push(hub);
    navigator->finishTransitions();
    // The arrange step scrolls the hub to its bottom, where the subject cards are pictured.
    const bool ok = saveWideAndSmall(app, out.filePath(QStringLiteral("fit_hub_subjects_") + suffix), 100, [hub] {
        hub->scrollArea()->verticalScrollBar()->setValue(hub->scrollArea()->verticalScrollBar()->maximum());
    });
    closeTop(app);
    return ok;
}

// Pushes a lesson page and waits until its lesson has loaded.
template <typename Lesson>
Lesson *openLesson(KorvaniApp &app, Lesson *lesson)
{
    app.navigator()->push(lesson);
    app.navigator()->finishTransitions();
    // Waits up to about five seconds and returns the lesson loaded or not; callers go on either
    // way.
    for (int i = 0; i < 100 && !lesson->isLoaded(); ++i) settleFor(50);
    return lesson;
}

bool shootLesson(KorvaniApp &app, const QDir &out, const QString &suffix)
{
    // The steps run goal preview, learn step, the bottom bar at laptop and small sizes, Try it,
    // its full-screen activity and the answered quiz; each acts on the same lesson page, so their
    // order matters.
    auto *lesson = openLesson(app, new LessonScreen(QStringLiteral("assets/content/ict_y1_s1_ss1_li_1.json")));
    bool ok = shootBoth(app, out, QStringLiteral("fit_lesson_goal_") + suffix);
    lesson->dismissGoalPreview();
    ok &= shootBoth(app, out, QStringLiteral("fit_lesson_learn_") + suffix);
    ok &= shootLaptopAndSmall(app, out, QStringLiteral("fit_lesson_bar_") + suffix);
    lesson->goToStep(LessonScreen::TryIt);
    ok &= shootBoth(app, out, QStringLiteral("fit_lesson_try_it_") + suffix);
    // Its activity on the full-screen page, once the activity is in (the small window keeps the page it has).
    app.resize(kWideWindow);
    settleFor(100);
    if (auto *view = lesson->findChild<SimulationView *>(); view && view->frame()) {
        // Waits up to 300 × 50 ms, about fifteen seconds, for a first injection, and expands even
        // if none arrived.
        for (int i = 0; i < 300 && view->frame()->injections() == 0; ++i) settleFor(50);
        view->expand();
        app.navigator()->finishTransitions();
        settleFor(500);
        ok &= shootBoth(app, out, QStringLiteral("fit_full_screen_activity_") + suffix);
        // Collapsed back so the quiz step below runs on the lesson page.
        view->collapse();
        app.navigator()->finishTransitions();
    }
    // The quiz answered with a tap at each size.
    lesson->goToStep(LessonScreen::Quiz);
    settleFor(300);
    int tap = 0;
    // shootLaptopAndSmall calls this after each resize; tap counts the calls, so the 1280 x 720
    // shot taps the first option and the small one the second, wrapping by the option count.
    const auto answer = [lesson, &tap] {
        auto *quiz = qobject_cast<QuizStep *>(lesson->currentStep());
        if (!quiz || !quiz->card()) return;
        // Where the page is, unless the options are out of sight there.
        const QList<QAbstractButton *> options = quiz->card()->optionButtons();
        const QWidget *nav = lesson->bottomNav();
        // Scrolls when the first option is not wholly in the viewport, or when the last option's
        // bottom edge, mapped into lesson coordinates, lies below the top of the bottom
        // navigation.
        if (!wholeInScrollViewport(options.first()) || options.last()->mapTo(lesson, QPoint(0, options.last()->height())).y() > nav->mapTo(lesson, QPoint()).y()) {
            QScrollBar *bar = lesson->scrollArea()->verticalScrollBar();
            // Brings the card's top to 24 px under the viewport's top: at value 300 with the card
            // 500 px down the viewport, the bar goes to 776.
            bar->setValue(bar->value() + quiz->card()->mapTo(lesson->scrollArea()->viewport(), QPoint()).y() - 24);
            settleFor(100);
        }
        QAbstractButton *option = options.at(tap++ % options.size());
        // The pointer is moved and then clicked, both 6 px in from the option's left at half its
        // height.
        QTest::mouseMove(option, QPoint(6, option->height() / 2));
        QTest::mouseClick(option, Qt::LeftButton, {}, QPoint(6, option->height() / 2));
        settleFor(300);
    };
    ok &= shootLaptopAndSmall(app, out, QStringLiteral("fit_lesson_quiz_answered_") + suffix, answer);
    closeTop(app);
    return ok;
}

bool shootLock(KorvaniApp &app, const QDir &out, const QString &suffix)
{
    // Sets a PIN and locks at once, so the lock page is what the first shots show.
    QCoro::waitFor(LockService::setPin(QStringLiteral("0123")));
    LockService::lockIfEnabled();
    bool ok = shootBoth(app, out, QStringLiteral("fit_lock_") + suffix);
    // Four wrong PINs: the error line and the wait under it.
    if (auto *lock = app.findChild<LockScreen *>())
        for (int i = 0; i < 4; ++i) {
            auto *field = lock->findChild<QLineEdit *>();
            field->setText(QStringLiteral("9999"));
            emit field->returnPressed();
        }
    ok &= shootBoth(app, out, QStringLiteral("fit_lock_wrong_") + suffix);
    // Lock state reset so later pages open unlocked.
    LockService::resetForTesting();
    return ok;
}


// A student a few days in: points, a streak, one ICT lesson mastered and one to resume.
void seedStudent(const QString &student)
{
    Store::put(QString::fromLatin1(StoreKeys::kCurrentStudentName), student);
    Store::put(LuckyDipService::claimedKey(student, Clock::today()), true);
    // XP reset before adding, so every seeding leaves the same 12480 however often a run opens the
    // home shell.
    XpService::resetForTesting();
    XpService::add(QStringLiteral("ICT"), 12480, student);
    Store::put(StreakService::keyFor(student), ValueMap{{"current", 3}, {"best", 5}, {"lastDay", Clock::today()}});
    putQuizRecord(student, QStringLiteral("1.1.1.LI.1"),
                  {{"completed", true}, {"mastered", true}, {"bestScore", 5}, {"bestFirstTryScore", 5}, {"total", 5}});
    // The last-opened record points at the next lesson, the one to resume.
    Store::put(lastOpenedKey(), ValueMap{{"subject", "ICT"}, {"year", "Year 1"}, {"lessonId", "1.1.2.LI.1"},
                                         {"title", "Input, Output and Storage Devices"},
                                         {"asset", "assets/content/ict_y1_s1_ss2_li_1.json"}});
    TourService::markWelcomeTourSeen();
}

HomeShellScreen *openHomeShell(KorvaniApp &app)
{
    const QString student = QStringLiteral("Ama Mensah");
    // Seeds the student again on every call, so each home-shell shot starts from the same record.
    seedStudent(student);
    auto *shell = new HomeShellScreen(student);
    app.navigator()->push(shell);
    app.navigator()->finishTransitions();
    return shell;
}

// The home shell: the hub's top, its subject cards, the Progress and Account tabs.
bool shootHomeShell(KorvaniApp &app, const QDir &out, const QString &suffix)
{
    HomeShellScreen *shell = openHomeShell(app);
    auto *hub = qobject_cast<SubjectSelectionScreen *>(shell->tabPage(HomeShellScreen::Home));
    bool ok = true;
    for (const QSize &size : {kWideWindow, kSmallWindow}) {
        const QString at = size == kSmallWindow ? QStringLiteral("small") : QStringLiteral("wide");
        app.resize(size);
        // Home is selected again on each pass, since the previous pass ended on the Account tab.
        shell->selectDestination(HomeShellScreen::Home);
        settleFor(200);
        QScrollBar *bar = hub->scrollArea()->verticalScrollBar();
        // Reset to the top because the previous pass left the hub a third down.
        bar->setValue(0);
        ok &= saveScreenshot(app, out.filePath(QStringLiteral("fit_home_%1_%2.png").arg(suffix, at)));
        // The continue card gone up under the title bar: the floating button shows.
        bar->setValue(bar->maximum() / 3);
        ok &= saveScreenshot(app, out.filePath(QStringLiteral("fit_home_featured_%1_%2.png").arg(suffix, at)));
        // Each tab is shot as it opens and, when it holds a scroll area, once more scrolled to its
        // end.
        for (const auto &[tab, name] : {std::pair{int(HomeShellScreen::Progress), QStringLiteral("progress")},
                                        std::pair{int(HomeShellScreen::Account), QStringLiteral("account")}}) {
            shell->selectDestination(tab);
            settleFor(200);
            ok &= saveScreenshot(app, out.filePath(QStringLiteral("fit_home_%1_%2_%3.png").arg(name, suffix, at)));
            if (auto *area = shell->tabPage(tab)->findChild<QScrollArea *>()) {
                area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
                ok &= saveScreenshot(app, out.filePath(QStringLiteral("fit_home_%1_end_%2_%3.png").arg(name, suffix, at)));
            }
        }
    }
    app.resize(kWideWindow);
    closeTop(app);
    return ok;
}

// The home page at the smallest window while the text size changes under it: Default, Extra large, Default,
// with no resize between.
bool shootHomeTextSizes(KorvaniApp &app, const QDir &out, const QString &look)
{
    HomeShellScreen *shell = openHomeShell(app);
    app.resize(kSmallWindow);
    settleFor(200);
    auto *hub = qobject_cast<SubjectSelectionScreen *>(shell->tabPage(HomeShellScreen::Home));
    QScrollBar *bar = hub->scrollArea()->verticalScrollBar();
    // Scrolled a third down once; the scale changes below neither resize nor scroll.
    bar->setValue(bar->maximum() / 3);
    bool ok = true;
    // 1.3 is the Extra large scale main also runs; the last step returns to 1.0, the scale of the
    // only runs that call this.
    const std::pair<double, const char *> steps[] = {{1.0, "default"}, {1.3, "xl"}, {1.0, "default_again"}};
    for (const auto &[scale, name] : steps) {
        setFontScale(scale);
        settleFor(200);
        ok &= saveScreenshot(app, out.filePath(QStringLiteral("fit_home_text_size_%1_%2.png").arg(QLatin1String(name), look)));
    }
    app.resize(kWideWindow);
    closeTop(app);
    return ok;
}

// The welcome page as a new student first sees it, also at 700 wide where its card turns narrow.
bool shootWelcome(KorvaniApp &app, const QDir &out, const QString &suffix)
{
    // No current student, so the welcome page shows as it does to someone new.
    Store::remove(QString::fromLatin1(StoreKeys::kCurrentStudentName));
    bool ok = shootPage(app, new SplashScreen, out, QStringLiteral("fit_welcome_") + suffix);
    // shootPage popped its splash, so a second one is pushed for the 700 x 800 shot.
    app.navigator()->push(new SplashScreen);
    app.navigator()->finishTransitions();
    app.resize(700, 800);
    ok &= saveScreenshot(app, out.filePath(QStringLiteral("fit_welcome_%1_700.png").arg(suffix)));
    app.resize(kWideWindow);
    closeTop(app);
    return ok;
}

// An ICT Year 1 path with a lesson done, one started, and the rest to start.
bool shootTopicPath(KorvaniApp &app, const QDir &out, const QString &suffix)
{
    const QString ama = QStringLiteral("Ama");
    Store::put(QString::fromLatin1(StoreKeys::kCurrentStudentName), ama);
    // One lesson mastered and the next only opened at 2 of 5, giving a done row and a started row.
    putQuizRecord(ama, QStringLiteral("1.1.1.LI.1"), {{"completed", true}, {"mastered", true}, {"bestScore", 5}, {"total", 5}});
    putQuizRecord(ama, QStringLiteral("1.1.1.LI.2"), {{"opened", true}, {"bestScore", 2}, {"total", 5}});
    // The path's assessment and game pages become blank widgets for these shots, and are reset
    // after them.
    TopicPathPages::assessment() = [](const QString &) { return new QWidget; };
    TopicPathPages::game() = [](const SubStrandGame &, const QString &, const QString &) { return new QWidget; };
    auto *path = new StrandSelectionScreen(QStringLiteral("ICT"), QStringLiteral("Year 1"), ama);
    Navigator *navigator = app.navigator();
    navigator->push(path);
    navigator->finishTransitions();
    // Waits up to about five seconds for the outline before shooting.
    for (int i = 0; i < 100 && !path->isOutlineLoaded(); ++i) settleFor(50);
    bool ok = true;
    for (const QSize &size : {kWideWindow, kSmallWindow}) {
        app.resize(size);
        settleFor(100);
        QScrollBar *bar = path->scrollArea()->verticalScrollBar();
        bar->setValue(0);
        const QString at = size == kSmallWindow ? QStringLiteral("small") : QStringLiteral("wide");
        ok &= saveScreenshot(app, out.filePath(QStringLiteral("fit_topic_path_%1_%2.png").arg(suffix, at)));
        // A third down for the lessons shot; the bar goes back to 0 at the start of each size.
        bar->setValue(bar->maximum() / 3);
        ok &= saveScreenshot(app, out.filePath(QStringLiteral("fit_topic_path_lessons_%1_%2.png").arg(suffix, at)));
    }
    app.resize(kWideWindow);
    navigator->pop();
    navigator->finishTransitions();
    TopicPathPages::resetForTesting();
    return ok;
}

// ICT Year 3's first strand, whose lessons are still to come: its lessons, check and games on the path,
// locked; then its check tapped, the card and the snack bar naming the lessons left.
bool shootTopicPathToCome(KorvaniApp &app, const QDir &out, const QString &suffix)
{
    Store::put(QString::fromLatin1(StoreKeys::kCurrentStudentName), QStringLiteral("Ama"));
    auto *path = new StrandSelectionScreen(QStringLiteral("ICT"), QStringLiteral("Year 3"), QStringLiteral("Ama"));
    Navigator *navigator = app.navigator();
    navigator->push(path);
    navigator->finishTransitions();
    for (int i = 0; i < 100 && !path->isOutlineLoaded(); ++i) settleFor(50);
    bool ok = true;
    for (const QSize &size : {QSize(1280, 720), kSmallWindow}) {
        app.resize(size);
        settleFor(100);
        const QString at = size == kSmallWindow ? QStringLiteral("small") : QStringLiteral("wide");
        path->scrollArea()->verticalScrollBar()->setValue(0);
        ok &= saveScreenshot(app, out.filePath(QStringLiteral("fit_topic_path_year3_%1_%2.png").arg(suffix, at)));
        // The Year 3 check's row; without it the function returns false at once, before the pop
        // and resize below.
        topicpath::RailRow *check = path->rowFor(QStringLiteral("ict_y3_s1_ss1_assessment"));
        if (!check) return false;
        // Scrolls the row into view with 120 px to spare above and below, then taps the middle of
        // its card.
        path->scrollArea()->ensureWidgetVisible(check, 0, 120);
        settleFor(100);
        QTest::mouseClick(check->card(), Qt::LeftButton, {}, check->card()->rect().center());
        ok &= saveScreenshot(app, out.filePath(QStringLiteral("fit_topic_path_locked_check_%1_%2.png").arg(suffix, at)));
        // Snack bars cleared so the small-size shot starts without the wide one's.
        navigator->snackBars()->clearAll();
    }
    app.resize(kWideWindow);
    navigator->pop();
    navigator->finishTransitions();
    return ok;
}

// A basic-school lesson: its goal preview, the learn step and the check step.
bool shootBasicLesson(KorvaniApp &app, const QDir &out, const QString &suffix)
{
    auto *lesson = openLesson(app, new BasicComputingLessonScreen(QStringLiteral("assets/content/basic/basic7_s1_ss1_li_1.json")));
    bool ok = shootBoth(app, out, QStringLiteral("fit_basic_lesson_goal_") + suffix);
    lesson->dismissGoalPreview();
    ok &= shootBoth(app, out, QStringLiteral("fit_basic_lesson_learn_") + suffix);
    // Jumps straight from the learn step to the check step.
    lesson->goToStep(BasicComputingLessonScreen::CheckYourself);
    ok &= shootBoth(app, out, QStringLiteral("fit_basic_lesson_check_") + suffix);
    // The first question's answer shown.
    if (auto *tile = lesson->findChild<basictrack::QuizTile *>()) {
        // Clicked once before both sizes, so both shots show the answer open; the arrange step
        // only brings the tile back into view.
        tile->toggle()->click();
        ok &= shootLaptopAndSmall(app, out, QStringLiteral("fit_basic_lesson_check_answer_") + suffix, [tile] {
            bringIntoView(tile);
            settleFor(200);
        });
    }
    closeTop(app);
    return ok;
}

// Mathematics' year picker: its banner, discs and arrows in the subject's own colour.
bool shootYearPicker(KorvaniApp &app, const QDir &out, const QString &suffix)
{
    auto *years = new ClassSelectionScreen(QStringLiteral("Mathematics"), QStringLiteral("Ama"));
    // Ready once the picker stops loading.
    return shootPage(app, years, out, QStringLiteral("fit_year_picker_") + suffix, [years] { return !years->isLoading(); });
}

// A perfect quiz's result sheet over its lesson.
bool shootQuizResult(KorvaniApp &app, const QDir &out, const QString &suffix)
{
    SheetOptions options;
    // A scroll-controlled sheet shown over the current stack, which closeTop then pops.
    options.isScrollControlled = true;
    app.navigator()->showBottomSheet(quizResultSheet({5, 5, 5, 4, 5, true, QStringLiteral("Input, Output and Storage Devices")}, 3), options);
    app.navigator()->finishTransitions();
    const bool ok = shootBoth(app, out, QStringLiteral("fit_quiz_result_") + suffix);
    closeTop(app);
    return ok;
}

// An exam being sat, its first answer chosen.
bool shootExamSitting(KorvaniApp &app, const QDir &out, const QString &suffix)
{
    const QByteArray json = R"({"id":41,"subject":"Science","title":"Term test","questions":[
        {"id":1,"prompt":"Which part keeps data when the power is off?","points":2,"options":["RAM","Hard disk","CPU"]},
        {"id":2,"type":"short","prompt":"Name one input device.","points":1}]})";
    auto *screen = new TeacherExamScreen(ExamDetail::fromJson(store::parseJson(json)->toMap()));
    app.navigator()->push(screen);
    app.navigator()->finishTransitions();
    // The exam is started through its Start exam button, found by its text.
    for (QPushButton *button : screen->findChildren<QPushButton *>())
        if (button->text() == u"Start exam") button->click();
    // Waits up to about five seconds for the sitting to begin.
    for (int i = 0; i < 100 && !screen->isStarted(); ++i) settleFor(50);
    const auto rows = screen->findChildren<QRadioButton *>();
    // Clicks the second radio button the page holds, only when it holds more than one.
    if (rows.size() > 1) rows[1]->click();
    const bool ok = shootBoth(app, out, QStringLiteral("fit_exam_sitting_") + suffix);
    closeTop(app);
    return ok;
}

// An assessment just after its first answer: the exam banner in, the answered question where it was.
bool shootAnsweredAssessment(KorvaniApp &app, const QDir &out, const QString &suffix)
{
    auto *assessment = new AssessmentScreen(QStringLiteral("assets/assessments/ict_y1_s2_ss1_assessment.json"));
    app.navigator()->push(assessment);
    app.navigator()->finishTransitions();
    for (int i = 0; i < 100 && !assessment->isLoaded(); ++i) settleFor(50);
    // Stays false when the assessment shows no option, so the run fails.
    bool ok = false;
    const QList<QWidget *> options = assessment->findChildren<QWidget *>(QStringLiteral("option"));
    if (!options.isEmpty()) {
        QWidget *option = options.first();
        // Wide at 1280 x 720 before the tap, so the answer is given at the laptop size.
        app.resize(1280, 720);
        bringIntoView(option);
        settleFor(300);
        QTest::mouseMove(option, option->rect().center());
        QTest::mouseClick(option, Qt::LeftButton, {}, option->rect().center());
        // Waits up to about five seconds for isStarted after the tap.
        for (int i = 0; i < 100 && !assessment->isStarted(); ++i) settleFor(50);
        // At each size the answered option is brought back into view, so it is pictured where it
        // was.
        ok = shootLaptopAndSmall(app, out, QStringLiteral("fit_assessment_answered_") + suffix, [option] {
            bringIntoView(option);
            settleFor(200);
        });
    }
    closeTop(app);
    return ok;
}

// Today's goals, opened from the home page's card.
bool shootDailyGoals(KorvaniApp &app, const QDir &out, const QString &suffix)
{
    HomeShellScreen *shell = openHomeShell(app);
    settleFor(200);
    bool ok = false;
    // Without the card, ok stays false and only the shell is closed; with it, the goals page and
    // then the shell.
    if (auto *card = shell->findChild<DailyQuestsCard *>()) {
        bringIntoView(card);
        settleFor(100);
        QTest::mouseClick(card, Qt::LeftButton, {}, card->rect().center());
        app.navigator()->finishTransitions();
        ok = shootBoth(app, out, QStringLiteral("fit_daily_goals_") + suffix);
        closeTop(app);
    }
    closeTop(app);
    return ok;
}

// An exam behind its start code, then running after the student left the app: the padlock and the red banner.
bool shootExamGateAndFlag(KorvaniApp &app, const QDir &out, const QString &suffix)
{
    // A start code and no exit code gate the assessment; the code is typed below in upper case
    // against the lower case set here.
    QCoro::waitFor(ExamModeService::setCodes(QStringLiteral("go24"), QString()));
    auto *assessment = new AssessmentScreen(QStringLiteral("assets/assessments/ict_y1_s2_ss1_assessment.json"));
    app.navigator()->push(assessment);
    app.navigator()->finishTransitions();
    for (int i = 0; i < 100 && !assessment->isLoaded(); ++i) settleFor(50);
    bool ok = shootBoth(app, out, QStringLiteral("fit_exam_gate_") + suffix);
    if (auto *code = assessment->findChild<QLineEdit *>(QStringLiteral("startCode"))) {
        code->setText(QStringLiteral("GO24"));
        Q_EMIT code->returnPressed();
    }
    for (int i = 0; i < 100 && !assessment->isStarted(); ++i) settleFor(50);
    // Drives the app's lifecycle to Inactive and back to Resumed, as when the student leaves
    // during the exam, then hands it back.
    AppLifecycle::instance().takeOverForTesting();
    AppLifecycle::instance().driveForTesting(AppLifecycle::State::Inactive);
    AppLifecycle::instance().driveForTesting(AppLifecycle::State::Resumed);
    AppLifecycle::instance().releaseForTesting();
    // The flagged shot is taken only when the page reports leaving during the exam; otherwise ok
    // turns false without it.
    ok &= assessment->leftDuringExam() && shootBoth(app, out, QStringLiteral("fit_exam_flagged_") + suffix);
    closeTop(app);
    // Codes cleared so pages shot after this one are not gated.
    QCoro::waitFor(ExamModeService::setCodes(QString(), QString()));
    return ok;
}

// The share dialog of an achievement.
bool shootShareDialog(KorvaniApp &app, const QDir &out, const QString &suffix)
{
    // Shown through the navigator, so closeTop's pop closes it.
    app.navigator()->showDialog(new AchievementShareDialog(QStringLiteral("Ama Mensah"),
                                                           {QStringLiteral("ICT"), QStringLiteral("Seven-day streak"),
                                                            QStringLiteral("built a 7-day learning streak"), QString(),
                                                            QStringLiteral("flame"), 0xFFEF6C00, QDate(2026, 3, 5)}));
    app.navigator()->finishTransitions();
    const bool ok = shootBoth(app, out, QStringLiteral("fit_share_dialog_") + suffix);
    closeTop(app);
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    // Exits 2 when the session cannot start, 1 when a run has no app, and 1 when any shot fails.
    ScreenshotSession session(argc, argv, "helper_fit_screenshot");
    if (!session.ready()) return 2;
    const QDir &out = session.out();

    bool ok = true;
    // Runs over the looks each gives for font scales 1.0 and 1.3; each run builds its own app at
    // kWideWindow.
    for (const ScreenshotLook &look : ScreenshotLook::each({1.0, 1.3})) {
        const QString suffix = look.suffix();
        ScreenshotRun run(look, kWideWindow);
        if (!run.app()) return 1;
        KorvaniApp &app = *run.app();
        // Every shot is attempted whatever came before; ok only gathers the failures.
        ok &= shootHub(app, out, suffix);
        ok &= shootHomeShell(app, out, suffix);
        ok &= shootWelcome(app, out, suffix);
        ok &= shootTopicPath(app, out, suffix);
        ok &= shootTopicPathToCome(app, out, suffix);
        ok &= shootBasicLesson(app, out, suffix);
        ok &= shootPage(app,
                        new GuidedLearningScreen(QStringLiteral("1.1.1.LI.1"), QStringLiteral("Hardware and Software"),
                                                 QStringLiteral("lesson_qa"), QStringLiteral("Hardware and Software"), {}, {}),
                        out, QStringLiteral("fit_tutor_sign_in_") + suffix);
        // The tutor's start for a lesson, with the prompts its title and first key term give.
        ok &= shootPage(app,
                        new guided::EmptyState({guided::kLessonQa,
                                                {QStringLiteral("Explain \"Input, Output and Storage Devices\" in simple terms"),
                                                 QStringLiteral("Give me a Ghanaian example"), QStringLiteral("What does \"RAM & ROM\" mean?"),
                                                 QStringLiteral("Quiz me on this topic")},
                                                {}, [](const QString &) {}, {}, {}, {}, {}}),
                        out, QStringLiteral("fit_tutor_prompts_") + suffix);
        ok &= shootLesson(app, out, suffix);
        auto *assessment = new AssessmentScreen(QStringLiteral("assets/assessments/ict_y1_s2_ss1_assessment.json"));
        ok &= shootPage(app, assessment, out, QStringLiteral("fit_assessment_") + suffix, [assessment] { return assessment->isLoaded(); });
        ok &= shootAnsweredAssessment(app, out, suffix);
        ok &= shootExamGateAndFlag(app, out, suffix);
        ok &= shootDailyGoals(app, out, suffix);
        ok &= shootPage(app, new ExamSetupScreen, out, QStringLiteral("fit_exam_setup_") + suffix);
        ok &= shootPage(app, new TeacherLandingScreen, out, QStringLiteral("fit_teacher_landing_") + suffix);
        ok &= shootPage(app, new TeacherWelcomeTourScreen, out, QStringLiteral("fit_teacher_tour_") + suffix);
        ok &= shootPage(app, new WhiteboardScreen, out, QStringLiteral("fit_whiteboard_") + suffix);
        ok &= shootYearPicker(app, out, suffix);
        ok &= shootQuizResult(app, out, suffix);
        ok &= shootExamSitting(app, out, suffix);
        ok &= shootShareDialog(app, out, suffix);
        ok &= shootLock(app, out, suffix);
        // Only in the 1.0 runs, since the text-size pass ends at 1.0.
        if (look.fontScale == 1.0) ok &= shootHomeTextSizes(app, out, suffix);
    }
    return ok ? 0 : 1;
}
