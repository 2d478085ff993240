// Renders the pages that must fit a small window and the largest text into PNG files for review:
// helper_fit_screenshot <output folder>. Light and dark; each page at 460 x 480 and wide, at the default
// text size and at Extra large.

#include "main.h"
#include "helpers/student_identity.h"
#include "screens/assessment_screen.h"
#include "screens/guided_learning_screen.h"
#include "screens/lesson_screen.h"
#include "screens/lock_screen.h"
#include "screens/subject_hub_screen.h"
#include "screens/teacher_landing_screen.h"
#include "screens/teacher_welcome_tour_screen.h"
#include "screens/whiteboard_screen.h"
#include "services/lock_service.h"
#include "services/lucky_dip_service.h"
#include "ui/clock.h"
#include "store/store.h"
#include "support/screenshot_files.h"
#include "support/screenshot_session.h"
#include "support/temp_store.h"
#include "theme/theme_preferences.h"
#include "ui/navigator.h"
#include "widgets/guided_learning_views.h"
#include "widgets/quiz_step.h"

#include <QApplication>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>

namespace {

const QSize kSmall(460, 480);
const QSize kWide(1280, 720);

bool shootBoth(KorvaniApp &app, const QDir &out, const QString &name)
{
    bool ok = true;
    for (const QSize &size : {kWide, kSmall}) {
        app.resize(size);
        settleFor(100);
        ok &= saveScreenshot(app, out.filePath(name + (size == kSmall ? QStringLiteral("_small.png") : QStringLiteral("_wide.png"))));
    }
    app.resize(kWide);
    return ok;
}

// Pushes the page, waits until it says it is ready, pictures it small and wide, and closes it.
template <typename Ready>
bool shootPage(KorvaniApp &app, QWidget *page, const QDir &out, const QString &name, Ready ready)
{
    Navigator *navigator = app.navigator();
    navigator->push(page);
    navigator->finishTransitions();
    for (int i = 0; i < 100 && !ready(); ++i) settleFor(50);
    const bool ok = shootBoth(app, out, name);
    navigator->pop();
    navigator->finishTransitions();
    return ok;
}
bool shootPage(KorvaniApp &app, QWidget *page, const QDir &out, const QString &name)
{
    return shootPage(app, page, out, name, [] { return true; });
}

// The hub scrolled to its subject cards, without the day's lucky dip over it.
bool shootHub(KorvaniApp &app, const QDir &out, const QString &suffix)
{
    const QString student = QStringLiteral("Ama Mensah");
    Store::put(QString::fromLatin1(StoreKeys::kCurrentStudentName), student);
    Store::put(LuckyDipService::claimedKey(student, Clock::today()), true);
    Navigator *navigator = app.navigator();
    auto *hub = new SubjectSelectionScreen(student);
    navigator->push(hub);
    navigator->finishTransitions();
    bool ok = true;
    for (const QSize &size : {kWide, kSmall}) {
        app.resize(size);
        settleFor(100);
        hub->scrollArea()->verticalScrollBar()->setValue(hub->scrollArea()->verticalScrollBar()->maximum());
        ok &= saveScreenshot(app, out.filePath(QStringLiteral("fit_hub_subjects_%1_%2.png").arg(suffix, size == kSmall ? "small" : "wide")));
    }
    app.resize(kWide);
    navigator->pop();
    navigator->finishTransitions();
    return ok;
}

bool shootLesson(KorvaniApp &app, const QDir &out, const QString &suffix)
{
    Navigator *navigator = app.navigator();
    auto *lesson = new LessonScreen(QStringLiteral("assets/content/ict_y1_s1_ss1_li_1.json"));
    navigator->push(lesson);
    navigator->finishTransitions();
    for (int i = 0; i < 100 && !lesson->isLoaded(); ++i) settleFor(50);
    lesson->dismissGoalPreview();
    bool ok = shootBoth(app, out, QStringLiteral("fit_lesson_learn_") + suffix);
    lesson->goToStep(LessonScreen::TryIt);
    ok &= shootBoth(app, out, QStringLiteral("fit_lesson_try_it_") + suffix);
    lesson->goToStep(LessonScreen::Quiz);
    lesson->answer(0, lesson->quizSession().questions()[0].correctAnswer);
    settleFor(100);
    ok &= shootBoth(app, out, QStringLiteral("fit_lesson_quiz_answered_") + suffix);
    navigator->pop();
    navigator->finishTransitions();
    return ok;
}

bool shootLock(KorvaniApp &app, const QDir &out, const QString &suffix)
{
    LockService::setPin(QStringLiteral("0123"));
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
    LockService::resetForTesting();
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    ScreenshotSession session(argc, argv, "helper_fit_screenshot");
    if (!session.ready()) return 2;
    const QDir &out = session.out;

    bool ok = true;
    for (const bool dark : {false, true}) {
        for (const double scale : {1.0, 1.3}) {
            const QString suffix = (dark ? QStringLiteral("dark") : QStringLiteral("light"))
                                   + (scale > 1.0 ? QStringLiteral("_xl") : QString());
            TempStore store;
            resetThemePreferencesForTesting();
            if (dark) toggleThemeMode();
            setFontScale(scale);
            Startup startup = QCoro::waitFor(startApplication());
            if (!startup.window) return 1;
            KorvaniApp &app = *startup.window;
            app.resize(kWide);
            app.show();
            ok &= shootHub(app, out, suffix);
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
            ok &= shootPage(app, new TeacherLandingScreen, out, QStringLiteral("fit_teacher_landing_") + suffix);
            ok &= shootPage(app, new TeacherWelcomeTourScreen, out, QStringLiteral("fit_teacher_tour_") + suffix);
            ok &= shootPage(app, new WhiteboardScreen, out, QStringLiteral("fit_whiteboard_") + suffix);
            ok &= shootLock(app, out, suffix);
        }
    }
    return ok ? 0 : 1;
}
