// Every page follows a change of look and of text size while it shows: switched live between light and dark,
// each text that shows reads against the pixels painted behind it (4.5:1, sliders 3:1), on the fills that stay
// fixed in both looks too; in the dark look no track, disc, chip or tinted card stays a light patch; every
// scroll bar is the app's own; at the largest text size no text is cut or clipped.

#include "main.h"
#include "helpers/student_identity.h"
#include "platform/hosted_auth_client.h"
#include "screens/account_screen.h"
#include "screens/app_lock_settings_screen.h"
#include "screens/assessment_screen.h"
#include "screens/basic_computing_home_screen.h"
#include "screens/basic_computing_lesson_screen.h"
#include "screens/basic_computing_strand_screen.h"
#include "screens/basic_computing_year_screen.h"
#include "screens/certificates_screen.h"
#include "screens/class_selection_screen.h"
#include "screens/daily_review_screen.h"
#include "screens/exam_setup_screen.h"
#include "screens/faq_screen.h"
#include "screens/glossary_screen.h"
#include "screens/guided_learning_picker_screen.h"
#include "screens/guided_learning_screen.h"
#include "screens/help_support_screen.h"
#include "screens/home_shell_screen.h"
#include "screens/net/host_exam_screen.h"
#include "screens/net/join_local_exam_screen.h"
#include "screens/lesson_screen.h"
#include "screens/lock_screen.h"
#include "screens/login_screen.h"
#include "screens/notification_settings_screen.h"
#include "screens/profile_settings_screen.h"
#include "screens/settings_screen.h"
#include "screens/splash_screen.h"
#include "screens/strand_selection_screen.h"
#include "screens/student_dashboard_screen.h"
#include "screens/subject_hub_screen.h"
#include "screens/teacher_exam_screen.h"
#include "screens/teacher_landing_screen.h"
#include "screens/teacher_welcome_tour_screen.h"
#include "screens/whiteboard_screen.h"
#include "services/badge_service.h"
#include "services/guided_learning_stores.h"
#include "services/lock_service.h"
#include "services/lucky_dip_service.h"
#include "services/review_service.h"
#include "services/streak_service.h"
#include "services/tour_service.h"
#include "services/xp_service.h"
#include "store/json_codec.h"
#include "store/store.h"
#include "support/contrast.h"
#include "support/fake_secure_storage.h"
#include "support/motion.h"
#include "support/quiz_records.h"
#include "support/temp_store.h"
#include "support/widget_finders.h"
#include "theme/current_look.h"
#include "theme/text_scale.h"
#include "theme/theme_preferences.h"
#include "ui/async.h"
#include "ui/clock.h"
#include "ui/navigator.h"
#include "widgets/achievement_card.h"
#include "widgets/learn_step.h"
#include "widgets/narrated_text.h"
#include "widgets/quiz_step.h"
#include "widgets/card_kit.h"
#include "widgets/student_profile_button.h"

#include <QApplication>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

namespace {

// Opens each of the app's pages on a fresh store with a seeded student, measures it from a grab of
// the whole window, then switches the look while the page shows and measures again. pages() pairs
// each page name with a function that navigates there and returns the widget to measure, or
// nullptr when it did not appear; the data functions add rows by index into that list. open starts
// the application, sets the look before the page is built, seeds the student and calls the page's
// function. unreadableNow joins four kinds of finding, each empty when the page passes. cleanup
// resets sign-in, lock and theme state between rows, because these outlive a session.
const QString kStudent = QStringLiteral("Ama Mensah");

void settle()
{
    // Five rounds of event processing with 10 ms waits, about 50 ms a call. This gives queued
    // events, deferred layouts and short timers a chance to run before anything is measured.
    for (int i = 0; i < 5; ++i) {
        QApplication::processEvents();
        QTest::qWait(10);
    }
}

// A student a few days in, with a lesson to resume and a review waiting.
void seedStudent()
{
    Store::put(QString::fromLatin1(StoreKeys::kCurrentStudentName), kStudent);
    // Reset before adding, so the student's total is exactly 240 XP, whatever an earlier row left.
    XpService::resetForTesting();
    XpService::add(QStringLiteral("ICT"), 240, kStudent);
    // The streak is dated yesterday relative to the app's clock, so it reads as still running on
    // the day the page opens.
    Store::put(StreakService::keyFor(kStudent), ValueMap{{"current", 3}, {"best", 5}, {"lastDay", Clock::today() - 1}});
    // Today's lucky dip counts as claimed for this student.
    Store::put(LuckyDipService::claimedKey(kStudent, Clock::today()), true);
    putQuizRecord(kStudent, QStringLiteral("1.1.1.LI.1"), {{"completed", true}, {"bestScore", 4}, {"total", 5}});
    // Opened: the sub-strand's check and game are open on the topic path.
    putQuizRecord(kStudent, QStringLiteral("1.2.1.LI.1"), {{"opened", true}});
    // The same asset and lesson id that lessonAt and lessonReading open, so the resume entry and
    // the opened lesson agree.
    Store::put(lastOpenedKey(), ValueMap{{"subject", "ICT"}, {"year", "Year 1"}, {"lessonId", "1.1.2.LI.1"},
                                         {"title", "Input, Output and Storage Devices"},
                                         {"asset", "assets/content/ict_y1_s1_ss2_li_1.json"}});
    SavedGuidedChat chat;
    chat.messages = {{QStringLiteral("user"), QStringLiteral("Teach me this topic")},
                     {QStringLiteral("assistant"), QStringLiteral("Hardware is every part of a computer you can touch.")}};
    chat.suggestions = {QStringLiteral("RAM & ROM"), QStringLiteral("Quiz me")};
    // Stored under the lesson id and session key that tutor() opens, so the signed-in tutor shows
    // this history and its suggestion chips.
    GuidedLearningConversationStore::save(QStringLiteral("1.1.1.LI.1"), QStringLiteral("guided_session"), chat);
}

using Open = std::function<QWidget *(KorvaniApp &)>;

// Pushes a page and lets it settle; the page is what is measured.
QWidget *push(KorvaniApp &app, QWidget *page)
{
    // Finishing the transitions first keeps the grab from catching a page halfway through its
    // animation.
    app.navigator()->push(page);
    app.navigator()->finishTransitions();
    settle();
    return page;
}

// The popup over the current page, once it shows.
QWidget *topPopup(KorvaniApp &app)
{
    app.navigator()->finishTransitions();
    settle();
    // Only a popup route counts. A plain page on top gives nullptr, which the test reports as "the
    // page did not open".
    const Route *route = app.navigator()->currentRoute();
    return route && route->isPopup() ? route->widget() : nullptr;
}

QWidget *hub(KorvaniApp &app)
{
    auto *page = new SubjectSelectionScreen(kStudent);
    push(app, page);
    // Blocks until the hub's progress has loaded, so the measured page shows the seeded XP rather
    // than a loading state.
    QCoro::waitFor(page->loadProgress());
    settle();
    return page;
}

QWidget *lessonAt(KorvaniApp &app, int step)
{
    auto *lesson = new LessonScreen(QStringLiteral("assets/content/ict_y1_s1_ss2_li_1.json"));
    push(app, lesson);
    // A negative step measures only the goal card, without dismissing the goal preview.
    if (step < 0) return lesson->findChild<QWidget *>(QStringLiteral("lessonGoalCard"));
    lesson->dismissGoalPreview();
    lesson->goToStep(step);
    // The first question is answered with its correct answer, so the quiz step shows its answered
    // state when measured.
    if (step == LessonScreen::Quiz) lesson->answer(0, lesson->quizSession().questions()[0].correctAnswer);
    settle();
    return lesson;
}

QWidget *homeShellTab(KorvaniApp &app, int tab)
{
    // Marked as seen before the shell is built, so the welcome tour does not cover the tab.
    TourService::markWelcomeTourSeen();
    auto *shell = new HomeShellScreen(kStudent);
    push(app, shell);
    shell->selectDestination(tab);
    auto *reviewStates = shell->tabPage(HomeShellScreen::Review)->findChild<QStackedWidget *>();
    // Whichever tab is selected, this waits up to 10 s for the Review tab's stack to leave its
    // first page. A timeout is not checked and the shell is still returned.
    QTest::qWaitFor([&] { return reviewStates->currentIndex() != 0; }, 10000);
    settle();
    return shell;
}

QWidget *topicPath(KorvaniApp &app)
{
    auto *path = new StrandSelectionScreen(QStringLiteral("ICT"), QStringLiteral("Year 1"), kStudent);
    push(app, path);
    // Gives nullptr if the outline has not loaded within 10 s, and every case built on the topic
    // path then fails to open.
    return QTest::qWaitFor([path] { return path->isOutlineLoaded(); }, 10000) ? path : nullptr;
}

QWidget *dashboard(KorvaniApp &app)
{
    QWidget *path = topicPath(app);
    if (!path) return nullptr;
    // The dashboard is reached through the topic path's "myProgress" button, so it opens from the
    // navigator as a user would reach it.
    path->findChild<QToolButton *>(QStringLiteral("myProgress"))->click();
    app.navigator()->finishTransitions();
    auto *page = qobject_cast<StudentDashboardScreen *>(app.navigator()->currentPage());
    // Returns nullptr if the button did not bring up a StudentDashboardScreen, or if its review is
    // still loading after 10 s.
    if (!page || !QTest::qWaitFor([page] { return !page->isReviewLoading(); }, 10000)) return nullptr;
    // A badge earned on the way in shows over the page; the page is what is looked at here.
    while (topPopup(app)) app.navigator()->pop();
    settle();
    return page;
}

// The dashboard scrolled to its end: the achievements and their chips.
QWidget *dashboardEnd(KorvaniApp &app)
{
    QWidget *page = dashboard(app);
    if (!page) return nullptr;
    QScrollBar *bar = page->findChild<QScrollArea *>()->verticalScrollBar();
    // The maximum value scrolls the area to its end, where the achievement chips are.
    bar->setValue(bar->maximum());
    settle();
    return page;
}

QWidget *achievementShare(KorvaniApp &app)
{
    auto *page = qobject_cast<StudentDashboardScreen *>(dashboard(app));
    if (!page) return nullptr;
    // The badge at index 3 of a fixed computed list, with a fixed date, so the share card shows
    // the same content every run. The coroutine is not awaited; topPopup picks up the sheet it
    // shows.
    runWithoutWaiting(page->openShareBadge(BadgeService::compute(8, 1, 1, 10).at(3), QDateTime(QDate(2026, 3, 5), QTime(9, 0))));
    return topPopup(app);
}

// The lesson's explanation on the warm reading background, or with its paragraph marked in study mode.
QWidget *lessonReading(KorvaniApp &app, bool warm)
{
    // The paragraph at index 0 is stored as highlighted before the lesson is built, so the marked
    // paragraph shows from the start. The warm case stores nothing.
    if (!warm) Store::put(QStringLiteral("study_highlights_explanation_1.1.2.LI.1"), ValueList{0});
    auto *lesson = qobject_cast<LessonScreen *>(lessonAt(app, LessonScreen::Learn));
    auto *learn = lesson ? qobject_cast<LearnStep *>(lesson->currentStep()) : nullptr;
    // nullptr if the lesson did not reach a learn step with an explanation.
    if (!learn || !learn->explanation()) return nullptr;
    NarratedText::ReadingSettings settings = learn->explanation()->readingSettings();
    // Only the warm background flag changes; the other reading settings keep the values the
    // explanation already had.
    settings.warmBackground = warm;
    learn->explanation()->setReadingSettings(settings);
    settle();
    return lesson;
}

// The quiz's result: a perfect score, or a new best short of it.
QWidget *quizResult(KorvaniApp &app, bool perfect)
{
    // Two fixed completions with the same title: one all fives with its flag true, one lower with
    // its flag false. The sheet is shown directly rather than by finishing a quiz.
    const QuizCompletion result = perfect ? QuizCompletion{5, 5, 5, 3, 5, true, QStringLiteral("Input, Output and Storage Devices")}
                                          : QuizCompletion{3, 5, 3, 2, 2, false, QStringLiteral("Input, Output and Storage Devices")};
    SheetOptions options;
    options.isScrollControlled = true;
    runWithoutWaiting(app.navigator()->showBottomSheet(quizResultSheet(result, 3), options));
    return topPopup(app);
}

QWidget *basicPath(KorvaniApp &app)
{
    // The first JHS lesson is marked opened before the path is built, so the path shows an opened
    // lesson as well as unopened ones.
    Store::put(StoreKeys::basicOpened(QStringLiteral("B7.1.1.LI.1")), true);
    auto *years = new BasicComputingYearScreen(basicLevels().at(1));
    push(app, years);
    // The strand screen is built from the year screen's outline, so that outline has to load
    // first; after 10 s it gives up with nullptr.
    if (!QTest::qWaitFor([years] { return years->outline().has_value(); }, 10000)) return nullptr;
    return push(app, new BasicComputingStrandScreen(QStringLiteral("JHS"), *years->outline()->yearNamed(QStringLiteral("Basic 7"))));
}

// The basic-school lesson with its header opened, or scrolled down to its key words.
QWidget *basicLesson(KorvaniApp &app, bool keyWords)
{
    auto *lesson = new BasicComputingLessonScreen(QStringLiteral("assets/content/basic/basic7_s1_ss1_li_1.json"));
    push(app, lesson);
    if (!QTest::qWaitFor([lesson] { return lesson->isLoaded(); }, 10000)) return nullptr;
    lesson->dismissGoalPreview();
    settle();
    if (keyWords) {
        auto *chips = lesson->findChild<QWidget *>(QStringLiteral("keyWords"));
        if (!chips) return nullptr;
        // Scrolls the lesson's area until the key-word chips are in view.
        lesson->scrollArea()->ensureWidgetVisible(chips);
    } else if (auto *tile = lesson->findChild<QWidget *>(QStringLiteral("headerTile"))) {
        // Opens the header. Without the tile the lesson is still returned, with its header closed.
        QTest::mouseClick(tile, Qt::LeftButton);
    }
    settle();
    return lesson;
}

QWidget *newPinDialog(KorvaniApp &app)
{
    push(app, new AppLockSettingsScreen);
    // Finds the button by its text; without it the case fails to open.
    if (!clickButton(app.navigator()->currentPage(), QStringLiteral("Turn on app lock"))) return nullptr;
    QWidget *dialog = topPopup(app);
    if (!dialog) return nullptr;
    // The field being typed in shows its label in the focused colour.
    if (auto *field = dialog->findChild<QLineEdit *>()) {
        // The window is activated first because a widget shows focus only in an active window, and
        // the focused label colour is what is measured.
        app.activateWindow();
        field->setFocus();
    }
    settle();
    return dialog;
}

QWidget *lockScreen(KorvaniApp &app)
{
    hub(app);
    // A PIN is set and then the lock engages over the hub. The LockScreen is looked up among the
    // window's children rather than taken from the navigator.
    QCoro::waitFor(LockService::setPin(QStringLiteral("0123")));
    LockService::lockIfEnabled();
    settle();
    return app.findChild<LockScreen *>();
}

QWidget *tutor(KorvaniApp &app, bool signedIn)
{
    // Signs in a test user with token "t"; cleanup clears it so the next row starts signed out.
    if (signedIn)
        HostedAuthClient::setSignedInForTesting(AuthUser{QStringLiteral("uid"), QStringLiteral("ama@example.com"), {}}, QStringLiteral("t"));
    return push(app, new GuidedLearningScreen(QStringLiteral("1.1.1.LI.1"), QStringLiteral("Hardware and Software"),
                                              QStringLiteral("guided_session"), QStringLiteral("Hardware and Software"), {},
                                              {QStringLiteral("Say what hardware is.")}));
}

// An exam being sat, its first answer chosen.
QWidget *examSitting(KorvaniApp &app)
{
    // One multiple-choice question and one short-answer question.
    const QByteArray json = R"({"id":41,"subject":"Science","title":"Term test","questions":[
        {"id":1,"prompt":"Which part stores data when the power is off?","points":2,"options":["RAM","Hard disk","CPU"]},
        {"id":2,"type":"short","prompt":"Name one input device.","points":1}]})";
    auto *screen = new TeacherExamScreen(ExamDetail::fromJson(store::parseJson(json)->toMap()));
    push(app, screen);
    if (!clickButton(screen, QStringLiteral("Start exam"))) return nullptr;
    // Clicking only starts the exam; the sitting shows once isStarted() is true, within 5 s.
    if (!QTest::qWaitFor([screen] { return screen->isStarted(); }, 5000)) return nullptr;
    const auto rows = screen->findChildren<QRadioButton *>();
    if (rows.size() < 2) return nullptr;
    // The second radio button found is chosen, so one option shows in its selected state.
    rows[1]->click();
    settle();
    return screen;
}

// The hub scrolled down: its floating "Continue learning" shows.
QWidget *hubScrolled(KorvaniApp &app)
{
    auto *page = qobject_cast<SubjectSelectionScreen *>(hub(app));
    if (!page) return nullptr;
    QScrollBar *bar = page->scrollArea()->verticalScrollBar();
    bar->setValue(bar->maximum());
    settle();
    // The floating button may show only after the scroll, so this waits up to 3 s for it before
    // measuring.
    return QTest::qWaitFor([page] { return page->continueButton()->isVisible(); }, 3000) ? page : nullptr;
}

// name becomes the data tag of each row. open builds the page on the started app and returns what
// to measure.
struct PageCase {
    const char *name;
    Open open;
};

const QList<PageCase> &pages()
{
    // Built once. Rows refer to entries by index, so both data functions must see this same order.
    // "role choice" measures the page already current after startup, without a push.
    static const QList<PageCase> all = {
        {"role choice", [](KorvaniApp &app) { return app.navigator()->currentPage(); }},
        {"welcome", [](KorvaniApp &app) { return push(app, new SplashScreen); }},
        {"sign in", [](KorvaniApp &app) { return push(app, new LoginScreen(QStringLiteral("Sign in to keep your progress safe."))); }},
        {"teacher tour", [](KorvaniApp &app) { return push(app, new TeacherWelcomeTourScreen); }},
        {"teacher landing", [](KorvaniApp &app) { return push(app, new TeacherLandingScreen); }},
        {"subject hub", hub},
        {"subject hub, scrolled", hubScrolled},
        {"profile menu",
         [](KorvaniApp &app) -> QWidget * {
             QWidget *page = hub(app);
             // The profile menu opens from the hub's profile button; without the button the case
             // fails.
             auto *menu = page->findChild<StudentProfileButton *>();
             if (!menu) return nullptr;
             menu->click();
             return topPopup(app);
         }},
        {"year picker",
         [](KorvaniApp &app) -> QWidget * {
             auto *years = new ClassSelectionScreen(QStringLiteral("ICT"), kStudent);
             push(app, years);
             // The year picker is measured only after it stops loading, within 10 s.
             return QTest::qWaitFor([years] { return !years->isLoading(); }, 10000) ? years : nullptr;
         }},
        {"topic path", topicPath},
        {"topic path, end",
         [](KorvaniApp &app) -> QWidget * {
             auto *path = qobject_cast<StrandSelectionScreen *>(topicPath(app));
             if (!path) return nullptr;
             // Scrolled to the end of the topic path, where its last strands show.
             path->scrollArea()->verticalScrollBar()->setValue(path->scrollArea()->verticalScrollBar()->maximum());
             settle();
             return path;
         }},
        {"progress dashboard", dashboard},
        {"progress dashboard, achievements", dashboardEnd},
        {"achievement share", achievementShare},
        {"certificates", [](KorvaniApp &app) { return push(app, new CertificatesScreen(kStudent)); }},
        {"lesson goal", [](KorvaniApp &app) { return lessonAt(app, -1); }},
        {"lesson learn", [](KorvaniApp &app) { return lessonAt(app, LessonScreen::Learn); }},
        {"lesson try it", [](KorvaniApp &app) { return lessonAt(app, LessonScreen::TryIt); }},
        {"lesson practice", [](KorvaniApp &app) { return lessonAt(app, LessonScreen::Practice); }},
        {"lesson quiz", [](KorvaniApp &app) { return lessonAt(app, LessonScreen::Quiz); }},
        {"lesson warm reading", [](KorvaniApp &app) { return lessonReading(app, true); }},
        {"lesson marked paragraph", [](KorvaniApp &app) { return lessonReading(app, false); }},
        {"quiz result, perfect", [](KorvaniApp &app) { return quizResult(app, true); }},
        {"quiz result, new best", [](KorvaniApp &app) { return quizResult(app, false); }},
        {"glossary",
         [](KorvaniApp &app) -> QWidget * {
             auto *glossary = new GlossaryScreen(QStringLiteral("ICT"));
             push(app, glossary);
             // The glossary's entries are measured only after loading finishes, within 10 s.
             return QTest::qWaitFor([glossary] { return !glossary->isLoading(); }, 10000) ? glossary : nullptr;
         }},
        {"whiteboard", [](KorvaniApp &app) { return push(app, new WhiteboardScreen); }},
        {"daily review",
         [](KorvaniApp &app) -> QWidget * {
             // The review is built with two empty arguments and the "General" label, and measured
             // once its loading ends.
             auto *review = new DailyReviewScreen(kStudent, {}, {}, QStringLiteral("General"));
             push(app, review);
             return QTest::qWaitFor([review] { return !review->isLoading(); }, 10000) ? review : nullptr;
         }},
        {"home review tab", [](KorvaniApp &app) { return homeShellTab(app, HomeShellScreen::Review); }},
        {"home progress tab", [](KorvaniApp &app) { return homeShellTab(app, HomeShellScreen::Progress); }},
        {"home account tab", [](KorvaniApp &app) { return homeShellTab(app, HomeShellScreen::Account); }},
        {"account", [](KorvaniApp &app) { return push(app, new AccountScreen); }},
        {"profile settings", [](KorvaniApp &app) { return push(app, new ProfileSettingsScreen(kStudent)); }},
        {"learning preferences", [](KorvaniApp &app) { return push(app, new SettingsScreen); }},
        {"reminders", [](KorvaniApp &app) { return push(app, new NotificationSettingsScreen); }},
        {"app lock", [](KorvaniApp &app) { return push(app, new AppLockSettingsScreen); }},
        {"set a PIN", newPinDialog},
        {"lock screen", lockScreen},
        {"help", [](KorvaniApp &app) { return push(app, new HelpSupportScreen); }},
        {"faq", [](KorvaniApp &app) { return push(app, new FaqScreen); }},
        {"assessment",
         [](KorvaniApp &app) -> QWidget * {
             auto *screen = new AssessmentScreen(QStringLiteral("assets/assessments/ict_y1_s2_ss1_assessment.json"));
             push(app, screen);
             // The assessment is read from its asset and measured once it has loaded.
             return QTest::qWaitFor([screen] { return screen->isLoaded(); }, 10000) ? screen : nullptr;
         }},
        {"exam setup", [](KorvaniApp &app) { return push(app, new ExamSetupScreen); }},
        {"exam sitting", examSitting},
        {"host exam", [](KorvaniApp &app) { return push(app, new HostExamScreen); }},
        {"join local exam", [](KorvaniApp &app) { return push(app, new JoinLocalExamScreen); }},
        {"basic school", [](KorvaniApp &app) { return push(app, new BasicComputingHomeScreen); }},
        {"basic school path", basicPath},
        {"basic school lesson", [](KorvaniApp &app) { return basicLesson(app, false); }},
        {"basic school key words", [](KorvaniApp &app) { return basicLesson(app, true); }},
        {"tutor signed out", [](KorvaniApp &app) { return tutor(app, false); }},
        {"tutor chat", [](KorvaniApp &app) { return tutor(app, true); }},
        {"tutor picker", [](KorvaniApp &app) { return push(app, new GuidedLearningPickerScreen); }},
    };
    // The same static list on every call, so the names and indices stay stable across rows.
    return all;
}

QStringList describe(const QList<ContrastFinding> &found)
{
    // One line per finding. A ratio of 3.196 prints as "3.20:1", and only the first 40 characters
    // of the text are shown.
    QStringList lines;
    for (const ContrastFinding &f : found)
        lines << QStringLiteral("%1 \"%2\": %3 on %4, %5:1 (needs %6)")
                     .arg(f.widget, f.text.left(40), f.ink.name(), f.behind.name())
                     .arg(f.ratio, 0, 'f', 2)
                     .arg(f.needed);
    return lines;
}

// What follows the look rather than keeping a fill of its own: progress tracks, discs, chips and the cards
// tinted with a colour. In the dark look none of them is a light patch on the dark page.
const char *const kFollowsTheLook[] = {"yearDisc", "badgeChip", "keyWordChip", "streakCard", "dailyReviewCard", "basicPathCard",
                                       "lessonHeader"};

// Applies only in the dark look. Progress lines and the widgets named in kFollowsTheLook are
// sampled from the screenshot; every other widget is skipped.
QStringList lightPatches(QWidget *root, const QImage &shot)
{
    QStringList found;
    if (!viewIsDark()) return found;
    for (QWidget *widget : root->findChildren<QWidget *>()) {
        // A hidden widget or one fully covered has no pixels of its own in the shot.
        if (!widget->isVisible() || widget->visibleRegion().isEmpty()) continue;
        // Moved into window coordinates, because the shot is of the whole window.
        QRect area = widget->visibleRegion().boundingRect().translated(widget->mapTo(widget->window(), QPoint()));
        if (auto *line = qobject_cast<cardkit::ProgressLine *>(widget)) {
            // A full line shows no track, so there is nothing of the track to sample.
            if (line->fraction() >= 1) continue;
            // The track, just inside its far end.
            area = QRect(widget->mapTo(widget->window(), QPoint(widget->width() - 6, widget->height() / 2)), QSize(3, 1));
        } else if (std::none_of(std::cbegin(kFollowsTheLook), std::cend(kFollowsTheLook),
                                [widget](const char *name) { return widget->objectName() == QLatin1String(name); })) {
            continue;
        }
        const QColor shown = dominantColour(shot, area);
        // A dominant colour with luminance above 0.2 is reported as a light patch.
        if (luminance(shown) > 0.2)
            found << QStringLiteral("%1#%2 stays light in the dark look: %3").arg(QLatin1String(widget->metaObject()->className()), widget->objectName(), shown.name());
    }
    return found;
}

} // namespace

class TestLookSwitch : public QObject {
    Q_OBJECT

    // Starts the app on a fresh store in the given look, opens the page and hands back what to measure.
    struct Session {
        // A fresh store for each session, kept as long as the session lives.
        TempStore store;
        Startup startup;
        // Becomes null if the page is deleted, which the QVERIFY(session->root) checks after each
        // switch catch.
        QPointer<QWidget> root;
    };

    // Returns the session even when startup fails, with a null window; callers then report
    // startup.error.
    static std::unique_ptr<Session> open(int page, bool dark)
    {
        auto session = std::make_unique<Session>();
        // The theme preferences are cleared before startup, so no row starts in the look an
        // earlier row left.
        resetThemePreferencesForTesting();
        session->startup = QCoro::waitFor(startApplication());
        if (!session->startup.window) return session;
        // As after a restart in that look: the page is built in it.
        themeModeNotifier().setValue(dark ? ThemeMode::Dark : ThemeMode::Light);
        KorvaniApp &app = *session->startup.window;
        // A fixed 1280 by 720 window, so layouts, and with them the findings, repeat from run to
        // run.
        app.resize(1280, 720);
        app.show();
        // The student is seeded after the window shows but before the page is built, so the page
        // reads the seeded store.
        seedStudent();
        settle();
        session->root = pages().at(page).open(app);
        settle();
        return session;
    }

    // What reads too faintly now, and in the dark look what stays a light patch.
    static QStringList unreadableNow(Session &session)
    {
        settle();
        // The whole window is grabbed, so popups and the lock screen over the page are in the same
        // shot.
        const QImage shot = session.startup.window->grab().toImage();
        // When LOOK_SWITCH_SHOTS names a folder, each grab is saved there under its data tag and
        // look.
        if (qEnvironmentVariableIsSet("LOOK_SWITCH_SHOTS"))
            shot.save(QStringLiteral("%1/%2_%3.png").arg(qEnvironmentVariable("LOOK_SWITCH_SHOTS"), QString::fromLatin1(QTest::currentDataTag()), viewIsDark() ? u"dark"_qs : u"light"_qs));
        // Contrast of texts, contrast of marks (the 3:1 sliders), light patches and scroll bars
        // out of the look, joined into one list that is empty on a pass.
        return describe(faintTexts(session.root, shot)) + describe(faintMarks(session.root, shot)) + lightPatches(session.root, shot)
            + scrollBarsOutOfTheLook(session.startup.window.get());
    }

private slots:
    // A platform scale of 1.0 leaves the text size to the app's own setting.
    void initTestCase() { TextScale::setPlatformScaleForTesting(1.0); }

    void cleanup()
    {
        HostedAuthClient::resetForTesting();
        LockService::resetForTesting();
        resetThemePreferencesForTesting();
    }

    void everyPageFollowsTheLook_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<bool>("builtDark");
        for (int i = 0; i < pages().size(); ++i) {
            // Two rows per page, built light and built dark, so each look is checked both as built
            // and as switched to.
            QTest::addRow("%s, built light", pages().at(i).name) << i << false;
            QTest::addRow("%s, built dark", pages().at(i).name) << i << true;
        }
    }

    // Built in one look, switched to the other and back while it shows: every text reads in each, and none
    // is cut.
    void everyPageFollowsTheLook()
    {
        QFETCH(int, page);
        QFETCH(bool, builtDark);
        MotionSetting still(true);
        // Held for the whole row, so the app reads credentials from the fake rather than the
        // platform store.
        FakeSecureStorage credentials;
        auto session = open(page, builtDark);
        QVERIFY2(session->startup.window, qPrintable(session->startup.error));
        QVERIFY2(session->root, "the page did not open");
        const QStringList asBuilt = unreadableNow(*session);
        QVERIFY2(asBuilt.isEmpty(), qPrintable(QStringLiteral("as built:\n") + asBuilt.join(u'\n')));
        toggleThemeMode();
        // The toggle must land on the opposite look before the switched page is measured.
        QCOMPARE(viewIsDark(), !builtDark);
        QVERIFY(session->root);
        const QStringList switched = unreadableNow(*session);
        QVERIFY2(switched.isEmpty(), qPrintable(QStringLiteral("after the switch:\n") + switched.join(u'\n')));
        // Polished again in the new look, nothing gives up the room it had.
        const QStringList cut = clippedTexts(session->root);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u'\n')));
        // Switching back checks that nothing keeps colours from the look it passed through.
        toggleThemeMode();
        QVERIFY(session->root);
        const QStringList back = unreadableNow(*session);
        QVERIFY2(back.isEmpty(), qPrintable(QStringLiteral("switched back:\n") + back.join(u'\n')));
    }

    void largestTextSize_data()
    {
        QTest::addColumn<int>("page");
        for (int i = 0; i < pages().size(); ++i) QTest::addRow("%s", pages().at(i).name) << i;
    }

    // Raised to the largest size of the settings while it shows (and in the dark look): every text still
    // fits and reads.
    void largestTextSize()
    {
        QFETCH(int, page);
        MotionSetting still(true);
        FakeSecureStorage credentials;
        auto session = open(page, false);
        QVERIFY2(session->startup.window, qPrintable(session->startup.error));
        QVERIFY2(session->root, "the page did not open");
        // The last of the settings' text sizes. setFontScale must report success, or the row fails
        // before measuring.
        QVERIFY(setFontScale(SettingsScreen::textSizes().last().second));
        // The page was built light, so this turns to the dark look at the largest size.
        toggleThemeMode();
        settle();
        QVERIFY(session->root);
        const QStringList faint = unreadableNow(*session);
        // Both are collected before either is asserted, and a cut text is reported ahead of faint
        // ones.
        const QStringList cut = clippedTexts(session->root);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u'\n')));
        QVERIFY2(faint.isEmpty(), qPrintable(faint.join(u'\n')));
    }
};

// Widgets need a full QApplication, unlike the GUI-less main of the floor check.
QTEST_MAIN(TestLookSwitch)
#include "tst_look_switch.moc"
