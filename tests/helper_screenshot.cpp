// Renders the app's screens into PNG files for review: helper_screenshot <output folder>.
// Each picture comes from the real start-up on a fresh temporary store, in light and in dark.

#include "main.h"
#include "helpers/asset_bundle.h"
#include "models/json_fields.h"
#include "screens/basic_computing_home_screen.h"
#include "screens/basic_computing_lesson_screen.h"
#include "screens/basic_computing_strand_screen.h"
#include "screens/basic_computing_year_screen.h"
#include "widgets/basic_lesson_steps.h"
#include "helpers/student_identity.h"
#include "platform/hosted_auth_client.h"
#include "screens/account_screen.h"
#include "services/progress_sync_service.h"
#include "screens/daily_review_screen.h"
#include "screens/glossary_screen.h"
#include "screens/whiteboard_screen.h"
#include "screens/assessment_screen.h"
#include "screens/exam_setup_screen.h"
#include "screens/login_screen.h"
#include "screens/splash_screen.h"
#include "screens/teacher_welcome_tour_screen.h"
#include "screens/teacher_landing_screen.h"
#include "screens/net/host_exam_screen.h"
#include "screens/net/join_local_exam_screen.h"
#include "services/api_config.h"
#include "services/net/lan_client.h"
#include "services/net/lan_discovery.h"
#include "services/net/lan_host_service.h"
#include "support/fake_backend.h"
#include "support/lan_fixture.h"
#include "screens/home_shell_screen.h"
#include "services/tour_service.h"
#include "widgets/spotlight_tour.h"
#include "screens/subject_hub_screen.h"
#include "services/lucky_dip_service.h"
#include "services/review_service.h"
#include "services/streak_service.h"
#include "services/xp_service.h"
#include "screens/class_selection_screen.h"
#include "screens/certificate_view_screen.h"
#include "screens/certificates_screen.h"
#include "screens/student_dashboard_screen.h"
#include "platform/picture_export.h"
#include "services/badge_service.h"
#include "services/certificate_service.h"
#include "services/game_progress_service.h"
#include "ui/async.h"
#include "widgets/achievement_card.h"
#include <QCheckBox>
#include "screens/strand_selection_pages.h"
#include "screens/strand_selection_screen.h"
#include "store/store.h"
#include "screens/lesson_screen.h"
#include "widgets/quiz_step.h"
#include "support/quiz_records.h"
#include "support/screenshot_session.h"
#include "theme/theme_preferences.h"
#include "ui/buttons.h"
#include "ui/card.h"
#include "ui/clock.h"
#include "ui/dialog_content.h"
#include "ui/navigator.h"
#include "ui/snack_bar.h"
#include "ui/text_field.h"
#include "screens/app_lock_settings_screen.h"
#include "screens/faq_screen.h"
#include "screens/help_support_screen.h"
#include "screens/notification_settings_screen.h"
#include "screens/profile_settings_screen.h"
#include "screens/settings_screen.h"
#include "services/api_config.h"
#include "services/app_update_service.h"
#include "services/lock_service.h"
#include "support/fake_backend.h"
#include "support/widget_finders.h"
#include "ui/async.h"
#include "widgets/student_profile_button.h"
#include "widgets/update_prompt.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QMenu>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

bool save(QWidget &window, const QString &path)
{
    // Pending layout and paint events are handled first, so the grab shows the state the caller
    // just set up rather than the one before it; without this a resize or a step change made just
    // before the call may not appear yet.
    QApplication::processEvents();
    // The window and all its children are rendered into one pixmap, and QPixmap::save picks the
    // image format from the path's suffix, here always .png. A failed write only makes this return
    // false, so the run carries on with the next picture.
    const bool ok = window.grab().save(path);
    // A written file is reported on stdout and a failure on stderr, one line each, so the run's
    // log lists every picture by path.
    std::fprintf(ok ? stdout : stderr, "%s %s\n", ok ? "wrote" : "could not write", qPrintable(path));
    return ok;
}

// A page that is not ready in time is still pictured; the run says which wait ran out.
template <typename Ready>
void settle(Ready ready, int timeoutMs, const char *what)
{
    // QTest::qWaitFor keeps processing events and polls `ready` until it returns true or
    // `timeoutMs` passes. A timeout only logs a warning, so unlike the `ok &= qWaitFor` checks
    // elsewhere it never fails the run.
    if (!QTest::qWaitFor(ready, timeoutMs)) qWarning("%s was not ready after %d ms", what, timeoutMs);
}

const Route *topPopupOf(KorvaniApp &app)
{
    // This is the navigator's top route, or null when nothing is pushed.
    const Route *route = app.navigator()->currentRoute();
    // Null also when the top route is a page, so callers can loop "while a popup is on top" and
    // stop at the first page.
    return route && route->isPopup() ? route : nullptr;
}

// Each picture starts clean: no snack bar or popup left over from the one before.
void clearOverlays(KorvaniApp &app)
{
    Navigator *navigator = app.navigator();
    // Snack bars go first; they are cleared directly, not popped as routes.
    navigator->snackBars()->clearAll();
    // This pops only while the top route is a popup. The `pop()` result ends the loop if a pop is
    // refused, and the loop stops at the first page, so pushed pages stay on the stack.
    while (navigator->currentRoute() && navigator->currentRoute()->isPopup() && navigator->pop()) {}
    // The pops are completed before the next picture, so it cannot catch a page half-way through a
    // transition.
    navigator->finishTransitions();
    // Any events the pops left pending are handled now.
    QApplication::processEvents();
}

// The kit's pieces over the first page: a card with buttons and a field, a snack bar, then a dialog.
void showKit(KorvaniApp &app)
{
    // The page and everything under it are parented through the layouts, and the page is handed to
    // the navigator by the push below.
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(32, 32, 32, 32);
    // A Card with its own layout holds the text field and the row of three buttons, one of each
    // button kind.
    auto *card = new Card;
    auto *cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(20, 20, 20, 20);
    cardLayout->addWidget(new TextField(QStringLiteral("Your name")));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(new FilledButton(QStringLiteral("Continue")));
    buttons->addWidget(new OutlinedButton(QStringLiteral("Sign in")));
    buttons->addWidget(new TextButton(QStringLiteral("Skip")));
    cardLayout->addLayout(buttons);
    layout->addWidget(card);
    layout->addStretch(1);
    // Order matters: the page is pushed first, then a snack bar and a dialog over it, so the one
    // picture main takes after this shows all three layered. The page stays pushed after
    // clearOverlays, and showLessonSteps pops it.
    app.navigator()->push(page);
    // This snack bar is still showing when main saves the kit picture.
    app.navigator()->snackBars()->show(QStringLiteral("Address filled in. Enter the session code, then Connect."));
    auto *dialog = new DialogContent(QStringLiteral("Signed out"), QStringLiteral("Sign in again to reconnect here."));
    dialog->addAction(QStringLiteral("OK"), DialogContent::ButtonKind::Filled, true);
    // The dialog is the top popup; clearOverlays in main removes it after the picture.
    app.navigator()->showDialog(dialog);
}

// A student a few days in: some points, a streak to protect, two lessons done in Computing.
void seedStudent(const QString &student)
{
    // The points are reset first, so each look starts from the same total: 0 plus the 240 added
    // next.
    XpService::resetForTesting();
    XpService::add(QStringLiteral("ICT"), 240, student);
    // The streak's last day is yesterday (`Clock::today() - 1`), so today has not yet continued
    // it, while best stays above current.
    Store::put(StreakService::keyFor(student),
               ValueMap{{"current", 3}, {"best", 5}, {"lastDay", Clock::today() - 1}});
    // Today's lucky dip is already marked claimed for this student.
    Store::put(LuckyDipService::claimedKey(student, Clock::today()), true);
    scheduleSampleReview(student);
    // A lesson to resume, for the continue card.
    Store::put(QString::fromLatin1(StoreKeys::kCurrentStudentName), student);
    // The last-opened record points at the same lesson asset that showLessonSteps and
    // showLiveSwitch open, with subject, year, lesson id and title filled in.
    Store::put(lastOpenedKey(), ValueMap{{"subject", "ICT"}, {"year", "Year 1"}, {"lessonId", "1.1.2.LI.1"},
                                         {"title", "Input, Output and Storage Devices"},
                                         {"asset", "assets/content/ict_y1_s1_ss2_li_1.json"}});
}

void showHub(KorvaniApp &app, const QString &student)
{
    // This is the hub for the seeded student; main saves it and scrolls it afterwards.
    auto *hub = new SubjectSelectionScreen(student);
    app.navigator()->push(hub);
    // Transitions finish before the load, so the page is in place while its progress arrives.
    app.navigator()->finishTransitions();
    // QCoro::waitFor blocks here until the hub's progress load completes, so the picture taken
    // afterwards shows the seeded points and streak.
    QCoro::waitFor(hub->loadProgress());
}

void showReview(KorvaniApp &app, const QString &student)
{
    // The empty arguments match the review screen built the same way in the swipe helper.
    auto *review = new DailyReviewScreen(student, {}, {}, QStringLiteral("General"));
    app.navigator()->push(review);
    app.navigator()->finishTransitions();
    // The QPointer becomes null if the page is deleted while events run in the loop below, so the
    // code never calls into a deleted screen.
    QPointer<DailyReviewScreen> page(review);
    // Loading is waited out for at most 1000 passes of the event loop, not for a fixed time.
    for (int i = 0; i < 1000 && page && page->isLoading(); ++i) QApplication::processEvents();
    // If the page went away during loading there is nothing to answer.
    if (!page) return;
    // The first question is answered with this option, so the daily review picture shows a card
    // that has just been answered.
    review->choose(QStringLiteral("Hard disk"));
}

// The rest of the session answered, to its end view.
void finishReview(KorvaniApp &app)
{
    // This only works when the review page from showReview is still the current page; any other
    // page makes it do nothing.
    auto *review = qobject_cast<DailyReviewScreen *>(app.navigator()->currentPage());
    if (!review) return;
    // Each pass moves on and, unless that ended the session, answers the new question with its
    // correct answer. For three questions with the first already answered, the passes are: next to
    // the second and answer it, next to the third and answer it, then next to the end view.
    while (!review->isFinished()) {
        review->next();
        if (!review->isFinished()) review->choose(review->sessionQuestions()[review->currentIndex()].question.correctAnswer);
    }
    // Events are handled so the end view is laid out before main saves it.
    QApplication::processEvents();
}

// The first page of a fresh store is the role choice; then the welcome page, new and returning, and the
// sign-in page, wide and narrow.
bool showFirstRun(KorvaniApp &app, const QDir &out, const QString &look)
{
    Navigator *navigator = app.navigator();
    // Nothing has been pushed yet, so this is the root page of the fresh store.
    bool ok = save(app, out.filePath(QStringLiteral("role_choice_%1.png").arg(look)));
    // Two splash screens are stacked, one before the student name is stored and one after, giving
    // the new and the returning welcome.
    navigator->push(new SplashScreen);
    ok &= save(app, out.filePath(QStringLiteral("welcome_%1.png").arg(look)));
    // The name must be in the store before the second SplashScreen is built, since this is the
    // only change between the two splash pictures.
    Store::put(QString::fromLatin1(StoreKeys::kCurrentStudentName), Value(QStringLiteral("AMA MENSAH")));
    navigator->push(new SplashScreen);
    ok &= save(app, out.filePath(QStringLiteral("welcome_returning_%1.png").arg(look)));
    // The name is removed again, so the sign-in page and the later first-run pages see no current
    // student.
    Store::remove(QString::fromLatin1(StoreKeys::kCurrentStudentName));
    navigator->push(new LoginScreen(QStringLiteral("Sign in to keep your progress safe and carry on from any device.")));
    ok &= save(app, out.filePath(QStringLiteral("sign_in_%1.png").arg(look)));
    // The narrow sign-in picture uses 560×900.
    app.resize(560, 900);
    ok &= save(app, out.filePath(QStringLiteral("sign_in_narrow_%1.png").arg(look)));
    // The size goes back to 1280×720, the size each run starts at, which the other pictures
    // assume.
    app.resize(1280, 720);
    navigator->push(new TeacherWelcomeTourScreen);
    ok &= save(app, out.filePath(QStringLiteral("teacher_tour_%1.png").arg(look)));
    navigator->push(new TeacherLandingScreen);
    ok &= save(app, out.filePath(QStringLiteral("teacher_landing_%1.png").arg(look)));
    // The predicate never holds, so every route this pushed (three splash and sign-in pages, the
    // tour and the landing page) is popped.
    navigator->popUntil([](const Route &) { return false; });
    navigator->finishTransitions();
    return ok;
}

// One sample lesson, each of its four steps; the quiz with two answers given.
bool showLessonSteps(KorvaniApp &app, const QDir &out, const QString &look)
{
    // This removes the kit page that main pushed with showKit; clearOverlays removed only its
    // popups.
    app.navigator()->pop();
    auto *screen = new LessonScreen(QStringLiteral("assets/content/ict_y1_s1_ss2_li_1.json"));
    app.navigator()->push(screen);
    app.navigator()->finishTransitions();
    QApplication::processEvents();
    bool ok = save(app, out.filePath(QStringLiteral("lesson_goal_%1.png").arg(look)));
    // The goal preview is dismissed after its picture, so the step pictures show the steps and not
    // the preview.
    screen->dismissGoalPreview();
    // `names` is indexed by step number, so kStepCount must not exceed its four entries.
    const char *names[] = {"learn", "try_it", "practice", "quiz"};
    for (int step = 0; step < LessonScreen::kStepCount; ++step) {
        screen->goToStep(step);
        if (step == LessonScreen::Quiz) {
            // The first question is answered twice: correctly, then with the first option that is
            // not the correct answer.
            const QuizSession &quiz = screen->quizSession();
            // The quiz picture then shows the state left by a correct answer followed by a wrong
            // one on the same question.
            screen->answer(0, quiz.questions()[0].correctAnswer);
            for (const QString &option : quiz.options()[0])
                if (option != quiz.questions()[0].correctAnswer) {
                    screen->answer(0, option);
                    break;
                }
        }
        QApplication::processEvents();
        // Files are named lesson_<step>_<look>.png, e.g. lesson_try_it_dark.png for step 1 in the
        // dark look.
        ok &= save(app, out.filePath(QStringLiteral("lesson_%1_%2.png").arg(QLatin1String(names[step]), look)));
        if (step == LessonScreen::Learn) {
            // The reading tools over the explanation, with one switch on.
            if (auto *tools = screen->currentStep()->findChild<QPushButton *>(QStringLiteral("readingToolsButton"))) {
                tools->click();
                app.navigator()->finishTransitions();
                // A fixed 300 ms wait follows the transitions before the tools picture is taken.
                QTest::qWait(300);
                ok &= save(app, out.filePath(QStringLiteral("lesson_reading_tools_%1.png").arg(look)));
                // The tools popup is closed before the next step is chosen.
                clearOverlays(app);
            }
        }
    }
    // The answered quiz at its largest text in a narrow window: options wrap, nothing runs off the side.
    const QSize wide = app.size();
    app.resize(420, 820);
    // After the loop the quiz is the current step. The increase button is found by its tooltip
    // text, so changing that text makes this picture use the default size.
    for (QToolButton *button : screen->currentStep()->findChildren<QToolButton *>())
        if (button->toolTip() == QStringLiteral("Increase quiz text size"))
            while (button->isEnabled()) button->click();
    QApplication::processEvents();
    // With zero margins, the quiz card is scrolled just into view inside the lesson's scroll area.
    // This happens only when the current step is a QuizStep.
    if (auto *quiz = qobject_cast<QuizStep *>(screen->currentStep())) screen->scrollArea()->ensureWidgetVisible(quiz->card(), 0, 0);
    ok &= save(app, out.filePath(QStringLiteral("lesson_quiz_largest_narrow_%1.png").arg(look)));
    app.resize(wide);
    // The lesson is popped, leaving the stack as it was before the kit page.
    app.navigator()->pop();
    app.navigator()->finishTransitions();
    return ok;
}

// The glossary of a subject with terms, of one without, a term's sheet; a whiteboard with some drawing.
bool showStudyAids(KorvaniApp &app, const QDir &out, const QString &look)
{
    Navigator *navigator = app.navigator();
    bool ok = true;
    auto *glossary = new GlossaryScreen(QStringLiteral("ICT"));
    navigator->push(glossary);
    navigator->finishTransitions();
    // A glossary still loading after 10 s fails the run, but the picture is still taken.
    ok &= QTest::qWaitFor([glossary] { return !glossary->isLoading(); }, 10000);
    ok &= save(app, out.filePath(QStringLiteral("glossary_%1.png").arg(look)));
    // Glossary narrow picture at 480×800, then back to 1280×720.
    app.resize(480, 800);
    ok &= save(app, out.filePath(QStringLiteral("glossary_narrow_%1.png").arg(look)));
    app.resize(1280, 720);
    // The first glossary tile is clicked 8 px in from its corner, which opens the term's sheet.
    // The sheet is popped after its picture, and nothing happens if no tile exists.
    if (auto *tile = glossary->findChild<QWidget *>(QStringLiteral("glossaryTile"))) {
        QTest::mouseClick(tile, Qt::LeftButton, Qt::NoModifier, QPoint(8, 8));
        navigator->finishTransitions();
        QTest::qWait(300);
        ok &= save(app, out.filePath(QStringLiteral("glossary_sheet_%1.png").arg(look)));
        navigator->pop();
    }
    // This pops the ICT glossary.
    navigator->pop();
    navigator->finishTransitions();
    // The Mathematics glossary gets no loading wait, only one pass of the event loop, before its
    // picture.
    navigator->push(new GlossaryScreen(QStringLiteral("Mathematics")));
    navigator->finishTransitions();
    QApplication::processEvents();
    ok &= save(app, out.filePath(QStringLiteral("glossary_empty_%1.png").arg(look)));
    navigator->pop();

    // A new whiteboard is saved blank first, then after the drawing below.
    auto *board = new WhiteboardScreen;
    navigator->push(board);
    navigator->finishTransitions();
    QApplication::processEvents();
    ok &= save(app, out.filePath(QStringLiteral("whiteboard_new_%1.png").arg(look)));
    // A stroke is a press at the first point, a move through every point (the first included), and
    // a release at the last, all in board coordinates.
    auto draw = [&](const QList<QPoint> &points) {
        QTest::mousePress(board->board(), Qt::LeftButton, Qt::NoModifier, points.first());
        for (const QPoint &p : points) QTest::mouseMove(board->board(), p);
        QTest::mouseRelease(board->board(), Qt::LeftButton, Qt::NoModifier, points.last());
    };
    QList<QPoint> wave;
    // From x 60 to 600 in steps of 12 there are 46 points. y is 160 plus 40·sin(x/40) cut to an
    // int, so it stays between 120 and 200; at x = 60 it is 160 + int(39.9) = 199.
    for (int x = 60; x <= 600; x += 12) wave.append(QPoint(x, 160 + int(40 * std::sin(x / 40.0))));
    draw(wave);
    // The background is switched to Grid by triggering the menu action whose text is exactly
    // "Grid".
    for (QAction *item : board->findChild<QToolButton *>(QStringLiteral("backgroundMenu"))->menu()->actions())
        if (item->text() == QLatin1String("Grid")) item->trigger();
    // Red and the Rectangle shape are chosen before the second stroke, so that stroke draws in
    // them.
    QTest::mouseClick(board->findChild<QAbstractButton *>(QStringLiteral("colourDotRed")), Qt::LeftButton);
    for (QAction *item : board->findChild<QToolButton *>(QStringLiteral("shapesMenu"))->menu()->actions())
        if (item->text() == QLatin1String("Rectangle")) item->trigger();
    // The second stroke goes from (700, 100) through (760, 150) to (1000, 300).
    draw({{700, 100}, {760, 150}, {1000, 300}});
    ok &= save(app, out.filePath(QStringLiteral("whiteboard_%1.png").arg(look)));
    app.resize(480, 800);
    ok &= save(app, out.filePath(QStringLiteral("whiteboard_narrow_%1.png").arg(look)));
    app.resize(1280, 720);
    // This pops the whiteboard.
    navigator->pop();
    navigator->finishTransitions();
    return ok;
}

// A sample assessment with a creation task: its top, the result after a submit, a narrow window; then the
// exam-code form.
bool showAssessment(KorvaniApp &app, const QDir &out, const QString &look)
{
    auto *screen = new AssessmentScreen(QStringLiteral("assets/assessments/ict_y1_s2_ss1_assessment.json"));
    app.navigator()->push(screen);
    app.navigator()->finishTransitions();
    // A timeout on isLoaded only warns, so the top picture is taken either way.
    settle([screen] { return screen->isLoaded(); }, 3000, "the assessment");
    bool ok = save(app, out.filePath(QStringLiteral("assessment_top_%1.png").arg(look)));
    const QSize size = app.size();
    // The narrow picture uses a width of 600 with the height kept, then the saved size comes back.
    app.resize(600, size.height());
    QTest::qWait(100);
    ok &= save(app, out.filePath(QStringLiteral("assessment_narrow_%1.png").arg(look)));
    app.resize(size);
    // Submit is clicked only if a button named "submit" is found; otherwise the result pictures
    // show the unsubmitted page.
    if (auto *submit = screen->findChild<QPushButton *>(QStringLiteral("submit"))) submit->click();
    QTest::qWait(100);
    if (auto *scroll = screen->findChild<QScrollArea *>(QStringLiteral("assessmentScroll"))) {
        // A third of the way down gives the revealed picture, and the bottom gives the result
        // picture.
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum() / 3);
        ok &= save(app, out.filePath(QStringLiteral("assessment_revealed_%1.png").arg(look)));
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    }
    ok &= save(app, out.filePath(QStringLiteral("assessment_result_%1.png").arg(look)));
    // The assessment is popped, so the exam-setup page is pushed on top of what was below it.
    app.navigator()->pop();
    app.navigator()->push(new ExamSetupScreen);
    app.navigator()->finishTransitions();
    ok &= save(app, out.filePath(QStringLiteral("exam_setup_%1.png").arg(look)));
    app.navigator()->pop();
    app.navigator()->finishTransitions();
    return ok;
}

// The basic-school track: levels, JHS years, the Basic 7 path with one lesson opened, and a lesson's
// goal preview and steps (the check step with answers shown), wide and narrow.
bool showBasicTrack(KorvaniApp &app, const QDir &out, const QString &look)
{
    Navigator *navigator = app.navigator();
    // Snack bars left by earlier steps are cleared before the first basic-track picture.
    navigator->snackBars()->clearAll();
    // Files are named basic_<name>_<look>.png.
    auto shot = [&](const QString &name) { return save(app, out.filePath(QStringLiteral("basic_%1_%2.png").arg(name, look))); };
    navigator->push(new BasicComputingHomeScreen);
    navigator->finishTransitions();
    bool ok = shot(QStringLiteral("home"));
    // The second entry of basicLevels() is used.
    auto *years = new BasicComputingYearScreen(basicLevels().at(1));
    navigator->push(years);
    ok &= QTest::qWaitFor([years] { return years->outline().has_value(); }, 10000);
    navigator->finishTransitions();
    ok &= shot(QStringLiteral("years"));

    // One lesson is marked opened in the store before the strand page is built, so the path shows
    // a lesson in that state.
    Store::put(StoreKeys::basicOpened(QStringLiteral("B7.1.1.LI.1")), true);
    // The strand page is given the year named "Basic 7" from the loaded outline.
    navigator->push(new BasicComputingStrandScreen(QStringLiteral("JHS"), *years->outline()->yearNamed(QStringLiteral("Basic 7"))));
    navigator->finishTransitions();
    ok &= shot(QStringLiteral("path"));
    app.resize(480, 800);
    QTest::qWait(50);
    ok &= shot(QStringLiteral("path_narrow"));
    app.resize(1280, 720);

    auto *lesson = new BasicComputingLessonScreen(QStringLiteral("assets/content/basic/basic7_s1_ss1_li_1.json"));
    navigator->push(lesson);
    navigator->finishTransitions();
    // The goal preview picture waits until the lesson file has loaded.
    ok &= QTest::qWaitFor([lesson] { return lesson->isLoaded(); }, 10000);
    QApplication::processEvents();
    ok &= shot(QStringLiteral("lesson_goal"));
    lesson->dismissGoalPreview();
    const char *names[] = {"learn", "try_it", "practice", "check"};
    for (int step = 0; step < BasicComputingLessonScreen::kStepCount; ++step) {
        lesson->goToStep(step);
        if (step == BasicComputingLessonScreen::CheckYourself) {
            // On the check step the first and the last quiz tiles and the first theory tile are
            // toggled. With a single quiz tile, first and last are the same and it is toggled
            // twice.
            const auto tiles = lesson->currentStep()->findChildren<basictrack::QuizTile *>();
            for (basictrack::QuizTile *tile : {tiles.first(), tiles.last()}) tile->toggle()->click();
            lesson->currentStep()->findChildren<basictrack::TheoryTile *>().first()->toggle()->click();
        }
        QTest::qWait(50);
        ok &= shot(QStringLiteral("lesson_%1").arg(QLatin1String(names[step])));
    }
    // The loop leaves the check step current; it is scrolled to its bottom for one more picture,
    // then taken narrow.
    lesson->scrollArea()->verticalScrollBar()->setValue(lesson->scrollArea()->verticalScrollBar()->maximum());
    ok &= shot(QStringLiteral("lesson_check_end"));
    app.resize(480, 800);
    QTest::qWait(50);
    ok &= shot(QStringLiteral("lesson_check_narrow"));
    app.resize(1280, 720);
    // All basic-track routes are popped.
    navigator->popUntil([](const Route &) { return false; });
    navigator->finishTransitions();
    return ok;
}

// The year picker, then an ICT Year 1 path with every kind of row and lesson state.
bool showTopicPath(KorvaniApp &app, const QDir &out, const QString &look)
{
    const QString ama = QStringLiteral("Ama");
    // This lesson has the most states: mastered, completed with 4/5, opened with 2/5, opened only.
    // The rest of Year 1 has no record.
    Store::put(QString::fromLatin1(StoreKeys::kCurrentStudentName), ama);
    putQuizRecord(ama, QStringLiteral("1.1.1.LI.1"), {{"completed", true}, {"mastered", true}, {"bestScore", 5}, {"total", 5}});
    putQuizRecord(ama, QStringLiteral("1.1.1.LI.2"), {{"completed", true}, {"bestScore", 4}, {"total", 5}});
    putQuizRecord(ama, QStringLiteral("1.1.2.LI.2"), {{"opened", true}, {"bestScore", 2}, {"total", 5}});
    putQuizRecord(ama, QStringLiteral("1.2.1.LI.1"), {{"opened", true}});
    // The last-opened lesson is the one with 2/5, with an empty title and asset.
    Store::put(lastOpenedKey(), ValueMap{{"subject", "ICT"}, {"year", "Year 1"}, {"lessonId", "1.1.2.LI.2"}, {"title", ""}, {"asset", ""}});
    // The pages behind assessments and games are not part of this picture.
    TopicPathPages::assessment() = [](const QString &) { return new QWidget; };
    // The factories are reset at the end of this function, so later steps get the real pages
    // again.
    TopicPathPages::game() = [](const SubStrandGame &, const QString &, const QString &) { return new QWidget; };

    bool ok = true;
    auto *years = new ClassSelectionScreen(QStringLiteral("ICT"), QStringLiteral("Ama"));
    app.navigator()->push(years);
    // A year picker still loading after 10 s fails the run.
    ok &= QTest::qWaitFor([years] { return !years->isLoading(); }, 10000);
    app.navigator()->finishTransitions();
    ok &= save(app, out.filePath(QStringLiteral("year_picker_%1.png").arg(look)));

    auto *path = new StrandSelectionScreen(QStringLiteral("ICT"), QStringLiteral("Year 1"), QStringLiteral("Ama"));
    app.navigator()->push(path);
    // The path picture waits for its outline; a timeout fails the run.
    ok &= QTest::qWaitFor([path] { return path->isOutlineLoaded(); }, 10000);
    app.navigator()->finishTransitions();
    ok &= save(app, out.filePath(QStringLiteral("topic_path_%1.png").arg(look)));
    QScrollBar *bar = path->scrollArea()->verticalScrollBar();
    // This gives three pictures: top, half of the maximum scroll, and the bottom.
    bar->setValue(bar->maximum() / 2);
    ok &= save(app, out.filePath(QStringLiteral("topic_path_middle_%1.png").arg(look)));
    bar->setValue(bar->maximum());
    ok &= save(app, out.filePath(QStringLiteral("topic_path_end_%1.png").arg(look)));
    // Two pops remove the path and then the year picker.
    app.navigator()->pop();
    app.navigator()->pop();
    app.navigator()->finishTransitions();
    TopicPathPages::resetForTesting();
    return ok;
}

// The home shell of a student with some review history, one picture per tab, narrow and wide.
bool showHomeShell(KorvaniApp &app, const QDir &out, const QString &look)
{
    // Review stats are stored under the shell's student name, which differs from the name used by
    // the topic-path and rewards steps.
    Store::put(ReviewService::statsKey(QStringLiteral("Ama Mensah")), Value(ValueMap{{"points", 140}, {"answers", 8}, {"correct", 7},
                                                                      {"currentStreak", 2}, {"bestStreak", 5}}));
    // The tabs without the first-run tour over them; the tour has a picture of its own below.
    TourService::markWelcomeTourSeen();
    auto *shell = new HomeShellScreen(QStringLiteral("Ama Mensah"));
    // The shell is pushed with nullptr as the second argument.
    app.navigator()->pushAndRemoveUntil(shell, nullptr);
    app.navigator()->finishTransitions();
    // The first QStackedWidget in the review tab serves as its state. Index 0 is treated as the
    // state to wait past, both here and for each tab below.
    auto *reviewStates = shell->tabPage(HomeShellScreen::Review)->findChild<QStackedWidget *>();
    settle([&] { return reviewStates->currentIndex() != 0; }, 10000, "the review tab");
    QTest::qWait(200);
    bool ok = true;
    const QList<std::pair<int, QString>> tabs = {{HomeShellScreen::Review, QStringLiteral("review")},
                                                 {HomeShellScreen::Progress, QStringLiteral("progress")},
                                                 {HomeShellScreen::Account, QStringLiteral("account")}};
    // Each tab is selected in turn and saved as home_shell_<tab>_<look>.png, with the same
    // review-tab wait before each picture.
    for (const auto &[tab, name] : tabs) {
        shell->selectDestination(tab);
        settle([&] { return reviewStates->currentIndex() != 0; }, 10000, "the review tab");
        QTest::qWait(200);
        ok &= save(app, out.filePath(QStringLiteral("home_shell_%1_%2.png").arg(name, look)));
    }
    app.resize(480, 800);
    QTest::qWait(100);
    // The narrow picture is of the Progress tab at 480×800.
    shell->selectDestination(HomeShellScreen::Progress);
    QTest::qWait(100);
    ok &= save(app, out.filePath(QStringLiteral("home_shell_narrow_%1.png").arg(look)));
    app.resize(1280, 720);

    // The welcome tour is reset so the second shell, built after this, gets the tour that the
    // first one was built without.
    TourService::resetWelcomeTour();
    auto *touring = new HomeShellScreen(QStringLiteral("Ama Mensah"));
    app.navigator()->pushAndRemoveUntil(touring, nullptr);
    app.navigator()->finishTransitions();
    // The picture waits until the shell has a tour and that tour reports itself ready.
    settle([&] { return touring->tour() && touring->tour()->isReady(); }, 10000, "the home tour");
    ok &= save(app, out.filePath(QStringLiteral("home_tour_%1.png").arg(look)));
    return ok;
}

// The hub, the account tab and a lesson built in this look, then switched to the other one while they show
// (wide and narrow), and switched back.
bool showLiveSwitch(KorvaniApp &app, const QDir &out, const QString &look, const QString &student)
{
    Navigator *navigator = app.navigator();
    bool ok = true;
    // The other look is the one this run is not in: dark gives light, anything else gives dark.
    const QString other = look == u"dark" ? QStringLiteral("light") : QStringLiteral("dark");
    // Each page is built in the run's look, then the theme is toggled while it shows, saved wide
    // and narrow, toggled back and popped. Files are named <page>_built_<look>_shown_<other>.png.
    auto both = [&](QWidget *page, const QString &name) {
        navigator->push(page);
        navigator->finishTransitions();
        QTest::qWait(100);
        // Toggling after the push is what makes the picture show a page changing theme after it
        // was built.
        toggleThemeMode();
        QTest::qWait(50);
        ok &= save(app, out.filePath(QStringLiteral("%1_built_%2_shown_%3.png").arg(name, look, other)));
        app.resize(480, 800);
        QTest::qWait(50);
        ok &= save(app, out.filePath(QStringLiteral("%1_built_%2_shown_%3_narrow.png").arg(name, look, other)));
        app.resize(1280, 720);
        // The theme is toggled back before the pop, so the run's look holds for the next page and
        // the next step.
        toggleThemeMode();
        QTest::qWait(50);
        navigator->pop();
        navigator->finishTransitions();
    };
    auto *hub = new SubjectSelectionScreen(student);
    both(hub, QStringLiteral("hub"));
    both(new AccountScreen, QStringLiteral("account"));
    both(new LessonScreen(QStringLiteral("assets/content/ict_y1_s1_ss2_li_1.json")), QStringLiteral("lesson"));
    return ok;
}

// The account page after a sign-in that kept this computer's progress: the backup waits for the student.
bool showHeldBackup(KorvaniApp &app, const QDir &out, const QString &look)
{
    // A test user and token are set as signed in before the account page is built.
    HostedAuthClient::setSignedInForTesting(AuthUser{QStringLiteral("uid-shot"), QStringLiteral("ama@example.com"), QString()},
                                            QStringLiteral("token"));
    // Uploads are held for the same user id, so the account page shows the backup waiting.
    ProgressSyncService::holdUploadsFor(QStringLiteral("uid-shot"));
    app.navigator()->push(new AccountScreen);
    app.navigator()->finishTransitions();
    bool ok = save(app, out.filePath(QStringLiteral("account_backup_paused_%1.png").arg(look)));
    app.resize(480, 800);
    QTest::qWait(100);
    ok &= save(app, out.filePath(QStringLiteral("account_backup_paused_narrow_%1.png").arg(look)));
    app.resize(1280, 720);
    app.navigator()->pop();
    app.navigator()->finishTransitions();
    // The hold and the sign-in are both undone after the pictures, so the settings step that
    // follows starts signed out.
    ProgressSyncService::releaseHold();
    HostedAuthClient::resetForTesting();
    return ok;
}

// The profile menu and the settings pages, wide and narrow; the lock screen; the update banner and dialog
// from a loopback backend that offers a newer version.
bool showSettings(KorvaniApp &app, const QDir &out, const QString &look, const QString &student)
{
    Navigator *navigator = app.navigator();
    bool ok = true;
    // Every settings picture is taken twice: <name>_<look>.png at 1280×720 and
    // <name>_narrow_<look>.png at 480×800.
    auto shot = [&](const QString &name) {
        QTest::qWait(50);
        ok &= save(app, out.filePath(QStringLiteral("%1_%2.png").arg(name, look)));
        app.resize(480, 800);
        QTest::qWait(100);
        ok &= save(app, out.filePath(QStringLiteral("%1_narrow_%2.png").arg(name, look)));
        app.resize(1280, 720);
        QTest::qWait(50);
    };
    auto page = [&](QWidget *widget, const QString &name) {
        navigator->push(widget);
        navigator->finishTransitions();
        shot(name);
    };
    FakeBackend backend;
    // The loopback backend answers the version check with a latest Windows version of 1.1.0,
    // release notes and a download link.
    backend.on("GET", QStringLiteral("/api/app-version"),
               FakeBackend::json(200, R"({"windows":{"latest_version":"1.1.0","download_url":"https://downloads.example.com/setup.exe",)"
                                      R"("release_notes":"Faster quizzes and a new reminders page."}})"));
    // API calls go to the loopback backend until ApiConfig::resetForTesting at the end.
    ApiConfig::setBaseUrlForTesting(backend.baseUrl());
    // The update-prompt keys are set to version 1.1.0 and the current time before the hub is
    // built.
    Store::put(QString::fromLatin1(StoreKeys::kUpdatePromptVersion), QStringLiteral("1.1.0"));
    Store::put(QString::fromLatin1(StoreKeys::kUpdatePromptAt), Value(Clock::nowMs()));
    // The hub is pushed with nullptr as the second argument, and this function returns to it at
    // the end.
    navigator->pushAndRemoveUntil(new SubjectSelectionScreen(student), nullptr);
    navigator->finishTransitions();
    auto *hub = qobject_cast<SubjectSelectionScreen *>(navigator->currentPage());
    // Only the banner's appearance is waited for; a timeout warns but the picture is still taken.
    settle([&] { return hub->updateBanner() != nullptr; }, 5000, "the update banner");
    shot(QStringLiteral("hub_update_banner"));
    if (auto *button = hub->findChild<StudentProfileButton *>()) {
        button->click();
        navigator->finishTransitions();
        shot(QStringLiteral("profile_menu"));
        // The profile menu popup is closed before the settings pages are pushed.
        clearOverlays(app);
    }
    page(new ProfileSettingsScreen(student), QStringLiteral("profile_settings"));
    page(new SettingsScreen, QStringLiteral("learning_preferences"));
    page(new NotificationSettingsScreen, QStringLiteral("reminders"));
    // Of the three pushed pages, the reminders and preferences pages are popped and profile
    // settings stays under the app-lock page.
    navigator->pop();
    navigator->pop();
    navigator->finishTransitions();
    page(new AppLockSettingsScreen, QStringLiteral("app_lock_off"));
    // The button is found by its visible text; it opens the new-PIN popup pictured next.
    visibleButton(navigator->currentPage(), QStringLiteral("Turn on app lock"))->click();
    navigator->finishTransitions();
    shot(QStringLiteral("app_lock_new_pin"));
    clearOverlays(app);
    // The PIN is set directly through LockService, after the popup is cleared, so the page pushed
    // next shows the lock turned on.
    QCoro::waitFor(LockService::setPin(QStringLiteral("0123")));
    navigator->pop();
    page(new AppLockSettingsScreen, QStringLiteral("app_lock_on"));
    // The app is locked, pictured, then unlocked with the same PIN and the lock disabled, so no
    // later picture is behind the lock.
    LockService::lockIfEnabled();
    shot(QStringLiteral("lock_screen"));
    QCoro::waitFor(LockService::tryUnlock(QStringLiteral("0123")));
    LockService::disable();
    // This pops the app-lock page, leaving profile settings under the help page.
    navigator->pop();
    navigator->finishTransitions();
    page(new HelpSupportScreen, QStringLiteral("help"));
    auto *faq = new FaqScreen;
    navigator->push(faq);
    navigator->finishTransitions();
    // The second FAQ entry is found by its question text and expanded for the picture.
    visibleButton(faq, FaqScreen::entries().at(1).question)->click();
    shot(QStringLiteral("faq"));
    // The update dialog is fed with the offer fetched from the loopback backend and started
    // without waiting, so it stays open for the picture; clearOverlays closes it afterwards.
    runWithoutWaiting(showAppUpdateDialog(faq, *AppUpdateService::available().value()));
    navigator->finishTransitions();
    shot(QStringLiteral("update_dialog"));
    clearOverlays(app);
    // Routes are popped back to the hub page, then the API address and update state are reset.
    navigator->popUntil([](const Route &route) { return route.isPage() && qobject_cast<SubjectSelectionScreen *>(route.widget()); });
    navigator->finishTransitions();
    ApiConfig::resetForTesting();
    AppUpdateService::resetForTesting();
    return ok;
}

// The rewards pages: the progress page from the topic path (with its unlock dialog), the certificates and
// one certificate, and a badge's share picture; wide and narrow.
bool showRewards(KorvaniApp &app, const QDir &out, const QString &look)
{
    const QString ama = QStringLiteral("Ama");
    Store::put(QString::fromLatin1(StoreKeys::kCurrentStudentName), ama);
    // Two lessons are done with first-try scores, one is opened, and a streak with best 8 and its
    // last day today is stored.
    putQuizRecord(ama, QStringLiteral("1.1.1.LI.1"), {{"completed", true}, {"mastered", true}, {"bestScore", 5}, {"bestFirstTryScore", 5}, {"total", 5}});
    putQuizRecord(ama, QStringLiteral("1.1.1.LI.2"), {{"completed", true}, {"bestScore", 4}, {"bestFirstTryScore", 3}, {"total", 5}});
    putQuizRecord(ama, QStringLiteral("1.1.2.LI.1"), {{"opened", true}});
    Store::put(StreakService::keyFor(ama), ValueMap{{"current", 3}, {"best", 8}, {"lastDay", Clock::today()}});
    // Game progress holds a balance, totals and two concepts with correct/total counts.
    Store::put(GameProgressService::progressKey(ama),
               ValueMap{{"pointsBalance", 45}, {"totalEarned", 60}, {"totalLost", 15}, {"plays", 4},
                        {"concepts", ValueMap{{"memory", ValueMap{{"label", "Memory"}, {"correct", 9}, {"total", 10}}},
                                              {"cpu", ValueMap{{"label", "CPU"}, {"correct", 2}, {"total", 6}}}}}});
    // One mastery certificate is stored; it is removed before the empty-certificates picture
    // below.
    Store::put(CertificateService::certificatesKey(ama),
               ValueList{ValueMap{{"subject", "General Science"}, {"earnedAt", "2026-03-05T10:00:00.000"}, {"certificateId", "KVN-M7Q2XA-0K4ZP1"},
                                  {"kind", "mastery"}}});
    Store::put(QStringLiteral("assessment_results"),
               ValueList{ValueMap{{"learnerName", "Ama"}, {"assessmentId", "ict_y1_s1_ss1"}, {"title", "Computer parts check"}, {"score", 7},
                                  {"autoMarkedTotal", 10}, {"submittedAt", "2026-03-04T09:00:00"}}});

    bool ok = true;
    auto *path = new StrandSelectionScreen(QStringLiteral("ICT"), QStringLiteral("Year 1"), ama);
    app.navigator()->push(path);
    settle([path] { return path->isOutlineLoaded(); }, 10000, "the topic path");
    app.navigator()->finishTransitions();
    // The progress page is opened from the topic path's myProgress button and must become the
    // current page, or the step fails.
    path->findChild<QToolButton *>(QStringLiteral("myProgress"))->click();
    app.navigator()->finishTransitions();
    auto *dashboard = qobject_cast<StudentDashboardScreen *>(app.navigator()->currentPage());
    if (!dashboard) return false;
    // The badge dialog is waited for as the top popup, then given another 700 ms before its
    // picture.
    settle([&] { return topPopupOf(app) != nullptr; }, 5000, "the badge dialog");
    QTest::qWait(700);
    ok &= save(app, out.filePath(QStringLiteral("badge_unlocked_%1.png").arg(look)));
    // Every popup is popped, 50 ms apart, before the progress page is pictured.
    while (topPopupOf(app)) {
        app.navigator()->pop();
        QTest::qWait(50);
    }
    settle([&] { return !dashboard->isReviewLoading(); }, 10000, "the progress page's review");
    ok &= save(app, out.filePath(QStringLiteral("dashboard_%1.png").arg(look)));
    // The progress page is saved at its top and bottom, wide and then at 480×900.
    QScrollBar *bar = dashboard->findChild<QScrollArea *>()->verticalScrollBar();
    bar->setValue(bar->maximum());
    ok &= save(app, out.filePath(QStringLiteral("dashboard_end_%1.png").arg(look)));
    app.resize(480, 900);
    QTest::qWait(100);
    bar->setValue(0);
    ok &= save(app, out.filePath(QStringLiteral("dashboard_narrow_%1.png").arg(look)));
    bar->setValue(bar->maximum());
    ok &= save(app, out.filePath(QStringLiteral("dashboard_narrow_end_%1.png").arg(look)));
    app.resize(1280, 720);

    const QList<Badge> badges = BadgeService::compute(8, 1, 1, 10);
    // badges[3], the fourth badge computed, is opened for sharing with a fixed time, so the
    // picture does not depend on the clock.
    runWithoutWaiting(dashboard->openShareBadge(badges[3], QDateTime(QDate(2026, 3, 5), QTime(9, 0))));
    QTest::qWait(100);
    ok &= save(app, out.filePath(QStringLiteral("achievement_share_%1.png").arg(look)));
    // If the share dialog is found, its first-name switch is turned on and the card alone is
    // rendered at the export ratio into a separate file.
    if (auto *dialog = app.window()->findChild<AchievementShareDialog *>()) {
        dialog->firstNameSwitch()->setChecked(true);
        ok &= dialog->card()->render(AchievementCard::kExportRatio).save(out.filePath(QStringLiteral("achievement_card_%1.png").arg(look)));
    }
    app.navigator()->pop();
    QTest::qWait(50);

    app.navigator()->push(new CertificatesScreen(ama));
    app.navigator()->finishTransitions();
    QTest::qWait(100);
    ok &= save(app, out.filePath(QStringLiteral("certificates_%1.png").arg(look)));
    auto *view = new CertificateViewScreen(ama, QStringLiteral("General Science"), QDateTime(QDate(2026, 3, 5), QTime(10, 0)),
                                           QStringLiteral("KVN-M7Q2XA-0K4ZP1"), QStringLiteral("mastery"));
    app.navigator()->push(view);
    app.navigator()->finishTransitions();
    ok &= save(app, out.filePath(QStringLiteral("certificate_view_%1.png").arg(look)));
    // renderPng returns PNG bytes; they are decoded and saved again as the certificate's exported
    // picture.
    ok &= QImage::fromData(PictureExport::renderPng(view->captureArea(), CertificateViewScreen::kExportRatio))
              .save(out.filePath(QStringLiteral("certificate_picture_%1.png").arg(look)));
    // The certificate view is saved narrow at 480×900; the window stays at that size for the empty
    // list below.
    app.resize(480, 900);
    QTest::qWait(100);
    ok &= save(app, out.filePath(QStringLiteral("certificate_view_narrow_%1.png").arg(look)));
    app.navigator()->pop();
    app.navigator()->finishTransitions();
    // With the certificates key removed, the certificates page is hidden and shown again before
    // the empty narrow picture.
    Store::remove(CertificateService::certificatesKey(ama));
    app.navigator()->currentPage()->hide();
    app.navigator()->currentPage()->show();
    QTest::qWait(100);
    ok &= save(app, out.filePath(QStringLiteral("certificates_empty_narrow_%1.png").arg(look)));
    app.resize(1280, 720);
    while (app.navigator()->canPop()) app.navigator()->pop();
    app.navigator()->finishTransitions();
    return ok;
}

// The teacher's hosting page before and while it runs (on 127.0.0.1, two students handed in), and the
// student's joining page connected to it, wide and narrow.
bool showLocalExam(KorvaniApp &app, const QDir &out, const QString &look)
{
    LanHostNetwork network;   // loopback only, on ports the system picks
    network.httpAddress = QHostAddress::LocalHost;
    // Port 0 lets the system pick the HTTP port; LanHostService::port() reads it back below.
    network.httpPorts = {0};
    network.discoveryAddress = QHostAddress::LocalHost;
    // The discovery port is a free UDP port, and discovery is aimed at the same loopback address
    // and port, so the join page finds this host.
    network.discoveryPort = LanFixture::freeUdpPort();
    LanHostService::setNetworkForTesting(network);
    LanDiscoveryTarget target;
    target.probeAddress = QHostAddress::LocalHost;
    target.probePort = network.discoveryPort;
    target.bindAddress = QHostAddress::LocalHost;
    LanDiscovery::setTargetForTesting(target);
    // The address the hosting page lists is overridden for the picture; joining still uses
    // loopback.
    LanHostService::setLocalAddressesForTesting(QStringList{QStringLiteral("192.168.43.1")});
    FakeBackend backend;
    // The package for exam code MOCK1 is served from samplePackageJson(28).
    backend.on("GET", QStringLiteral("/api/host/exams/MOCK1/package"),
               FakeBackend::json(200, "{\"package\":" + samplePackageJson(28) + "}"));
    ApiConfig::setBaseUrlForTesting(backend.baseUrl());
    Navigator *navigator = app.navigator();
    auto *hosting = new HostExamScreen;
    navigator->push(hosting);
    navigator->finishTransitions();
    // The code is typed in lowercase, and the package is then downloaded for MOCK1.
    QTest::keyClicks(hosting->findChild<QLineEdit *>("hostCodeField"), "mock1");
    bool ok = save(app, out.filePath(QStringLiteral("host_exam_download_%1.png").arg(look)));
    // The download and the session start are each awaited, so the session code and port exist when
    // they are read below.
    QCoro::waitFor(hosting->download());
    QCoro::waitFor(hosting->startSession());
    const QString address = QStringLiteral("127.0.0.1:%1").arg(LanHostService::port());
    const QString code = LanHostService::sessionCode();
    // Students 7 and 8 each hand in an answer to question "1" through the client, with choices B
    // and A.
    for (const auto &[id, choice] : {std::pair<qint64, const char *>{7, "B"}, {8, "A"}}) {
        const ValueMap body{{QStringLiteral("studentId"), id}, {QStringLiteral("answers"), ValueMap{{QStringLiteral("1"), choice}}}};
        QCoro::waitFor(LanClient::submit(address, code, body));
    }
    // A classmate hands in under Ama from another computer: listed under her, not counted.
    LanFixture::post(QStringLiteral("/submit?code=") + code, R"({"clientSubmissionId":"other","studentId":7,"answers":{"1":"A"}})",
                     "application/json", QHostAddress(QStringLiteral("127.0.0.3")));
    QTest::qWait(50);
    ok &= save(app, out.filePath(QStringLiteral("host_exam_running_%1.png").arg(look)));
    app.resize(480, 900);
    ok &= save(app, out.filePath(QStringLiteral("host_exam_running_narrow_%1.png").arg(look)));
    app.resize(1280, 720);

    auto *joining = new JoinLocalExamScreen;
    navigator->push(joining);
    navigator->finishTransitions();
    // Hosts are found first, then the address and code are typed and the connection awaited.
    QCoro::waitFor(joining->findHosts());
    QTest::keyClicks(joining->findChild<QLineEdit *>("hostAddressField"), address);
    QTest::keyClicks(joining->findChild<QLineEdit *>("sessionCodeField"), code);
    QCoro::waitFor(joining->connectToHost());
    QTest::qWait(50);
    // Snack bars raised while connecting are cleared before the join picture.
    navigator->snackBars()->clearAll();
    ok &= save(app, out.filePath(QStringLiteral("join_local_exam_%1.png").arg(look)));
    app.resize(480, 900);
    ok &= save(app, out.filePath(QStringLiteral("join_local_exam_narrow_%1.png").arg(look)));
    app.resize(1280, 720);
    // After popping every route, the network, discovery and API overrides are reset so later steps
    // use the defaults.
    navigator->popUntil([](const Route &) { return false; });
    navigator->finishTransitions();
    LanHostService::resetForTesting();
    LanDiscovery::resetForTesting();
    ApiConfig::resetForTesting();
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    // The session reads the output folder from the arguments; if it is not ready the tool exits
    // with 2.
    ScreenshotSession session(argc, argv, "helper_screenshot");
    if (!session.ready()) return 2;
    const QDir &out = session.out();

    bool ok = true;
    // Every look gets its own ScreenshotRun at 1280×720, and each file name ends in the look's
    // suffix.
    for (const ScreenshotLook &scheme : ScreenshotLook::each()) {
        const QString look = scheme.suffix();
        ScreenshotRun run(scheme, QSize(1280, 720));
        if (!run.app()) return 1;
        KorvaniApp &app = *run.app();
        // The untouched root page is saved before any step changes the store.
        ok &= save(app, out.filePath(QStringLiteral("root_%1.png").arg(look)));
        clearOverlays(app);
        // This runs first among the steps, since later ones write a current student and other
        // records into the store.
        ok &= showFirstRun(app, out, look);
        clearOverlays(app);
        ok &= showTopicPath(app, out, look);
        clearOverlays(app);
        ok &= showRewards(app, out, look);
        clearOverlays(app);
        // The kit page stays pushed after this picture; showLessonSteps pops it as its first step.
        showKit(app);
        ok &= save(app, out.filePath(QStringLiteral("ui_kit_%1.png").arg(look)));
        clearOverlays(app);
        ok &= showLessonSteps(app, out, look);
        clearOverlays(app);
        ok &= showStudyAids(app, out, look);
        clearOverlays(app);
        ok &= showAssessment(app, out, look);
        clearOverlays(app);
        ok &= showBasicTrack(app, out, look);
        clearOverlays(app);
        ok &= showLocalExam(app, out, look);

        // A fresh root view for the student's pages.
        KorvaniApp *student = run.startAgain(QSize(1280, 720));
        if (!student) return 1;
        const QString name = QStringLiteral("Ama Mensah");
        // The student is seeded before the hub is built, so the hub loads the seeded points,
        // streak and review.
        seedStudent(name);
        showHub(*student, name);
        QTest::qWait(100);
        ok &= save(*student, out.filePath(QStringLiteral("hub_%1.png").arg(look)));
        if (auto *hub = qobject_cast<SubjectSelectionScreen *>(student->navigator()->currentPage())) {
            QScrollBar *bar = hub->scrollArea()->verticalScrollBar();
            // Part way: the greeting and the level bar pass under the pinned title.
            bar->setValue(110);
            ok &= save(*student, out.filePath(QStringLiteral("hub_scrolled_%1.png").arg(look)));
            bar->setValue(bar->maximum());
            ok &= save(*student, out.filePath(QStringLiteral("hub_subjects_%1.png").arg(look)));
            bar->setValue(0);
            student->resize(480, 900);
            QTest::qWait(50);
            ok &= save(*student, out.filePath(QStringLiteral("hub_narrow_%1.png").arg(look)));
            bar->setValue(150);
            ok &= save(*student, out.filePath(QStringLiteral("hub_narrow_scrolled_%1.png").arg(look)));
            bar->setValue(0);
            // The narrowest picture uses the window's minimum width.
            student->resize(KorvaniApp::kMinimumWidth, 800);
            QTest::qWait(50);
            ok &= save(*student, out.filePath(QStringLiteral("hub_narrowest_%1.png").arg(look)));
        }
        student->resize(1280, 720);
        clearOverlays(*student);
        // The review opens with its first answer given, is saved, then answered to its end and
        // saved wide and narrow.
        showReview(*student, name);
        ok &= save(*student, out.filePath(QStringLiteral("daily_review_%1.png").arg(look)));
        finishReview(*student);
        ok &= save(*student, out.filePath(QStringLiteral("daily_review_end_%1.png").arg(look)));
        student->resize(480, 800);
        QTest::qWait(50);
        ok &= save(*student, out.filePath(QStringLiteral("daily_review_end_narrow_%1.png").arg(look)));
        student->resize(1280, 720);
        clearOverlays(*student);
        ok &= showLiveSwitch(*student, out, look, name);
        clearOverlays(*student);
        ok &= showHomeShell(*student, out, look);
        // The held-backup step runs directly after the home shell, with no clearOverlays between
        // them.
        ok &= showHeldBackup(*student, out, look);
        clearOverlays(*student);
        ok &= showSettings(*student, out, look, name);
    }
    // Any failed save or failed check in either look makes the exit code 1.
    return ok ? 0 : 1;
}
