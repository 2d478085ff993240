// Renders the pages whose fills stay fixed in both looks, each opened after a live change of look, into PNG
// files for review: helper_look_screenshot <output folder>. Light and dark, at 1366 x 800 and 460 x 480.

#include "main.h"
#include "helpers/student_identity.h"
#include "screens/basic_computing_home_screen.h"
#include "screens/basic_computing_lesson_screen.h"
#include "screens/basic_computing_strand_screen.h"
#include "screens/basic_computing_year_screen.h"
#include "screens/certificates_screen.h"
#include "screens/class_selection_screen.h"
#include "screens/lesson_screen.h"
#include "screens/lock_screen.h"
#include "screens/strand_selection_screen.h"
#include "screens/student_dashboard_screen.h"
#include "services/badge_service.h"
#include "services/lock_service.h"
#include "services/streak_service.h"
#include "store/store.h"
#include "support/quiz_records.h"
#include "support/screenshot_files.h"
#include "support/screenshot_session.h"
#include "theme/theme_preferences.h"
#include "ui/async.h"
#include "ui/clock.h"
#include "ui/navigator.h"
#include "widgets/achievement_card.h"
#include "widgets/learn_step.h"
#include "widgets/narrated_text.h"
#include "widgets/pin_field.h"
#include "widgets/quiz_step.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

namespace {

const QString kStudent = QStringLiteral("Ama");

// A student with some of Year 1 done, a streak, a review waiting and no certificate yet.
void seed()
{
    // Every page opened later reads its student from here, so this name and `kStudent` must stay
    // the same; the quiz records and the streak below are keyed by it too.
    Store::put(QString::fromLatin1(StoreKeys::kCurrentStudentName), kStudent);
    // Three lesson records at three stages: one completed and mastered with full marks, one
    // completed but not mastered, and one only opened.
    putQuizRecord(kStudent, QStringLiteral("1.1.1.LI.1"), {{"completed", true}, {"mastered", true}, {"bestScore", 5}, {"bestFirstTryScore", 5}, {"total", 5}});
    putQuizRecord(kStudent, QStringLiteral("1.1.1.LI.2"), {{"completed", true}, {"bestScore", 4}, {"bestFirstTryScore", 3}, {"total", 5}});
    putQuizRecord(kStudent, QStringLiteral("1.1.2.LI.2"), {{"opened", true}, {"bestScore", 2}, {"total", 5}});
    // The last opened lesson is the one only opened, with its title and asset left empty.
    Store::put(lastOpenedKey(), ValueMap{{"subject", "ICT"}, {"year", "Year 1"}, {"lessonId", "1.1.2.LI.2"}, {"title", ""}, {"asset", ""}});
    // The streak's last day is set to `Clock::today()`, so the stored day is the day the helper
    // runs rather than a fixed date.
    Store::put(StreakService::keyFor(kStudent), ValueMap{{"current", 3}, {"best", 8}, {"lastDay", Clock::today()}});
    // A Basic Computing lesson is marked opened under its own key, apart from the quiz records.
    Store::put(StoreKeys::basicOpened(QStringLiteral("B7.1.1.LI.1")), true);
}

// Collects every picture of one look: each file is named `look_<name>_<look>`, and `m_ok` stays
// false once any save fails, so `main` makes one `Shooter` per look and reads `ok()` at the end.
class Shooter {
public:
    Shooter(KorvaniApp &app, const QDir &out, const QString &look) : m_app(app), m_out(out), m_look(look) {}

    // Pictures what shows now, wide and small; `scroll` brings a scrolled page to its end first.
    void shoot(const QString &name, QScrollArea *scroll = nullptr)
    {
        // For example, `shoot("dashboard")` in the dark look writes files stemmed
        // `look_dashboard_dark`; the callback passed along sets the scroll bar to its maximum.
        m_ok &= saveWideAndSmall(m_app, m_out.filePath(QStringLiteral("look_%1_%2").arg(name, m_look)), 150, [scroll] {
            if (scroll) scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        });
    }

    // Waits for the transition and a further 100 ms of settling, so the page is fully shown before
    // any wait or picture that follows.
    QWidget *push(QWidget *page)
    {
        m_app.navigator()->push(page);
        m_app.navigator()->finishTransitions();
        settleFor(100);
        return page;
    }

    void closeAll()
    {
        // Pops until only the root page remains, then finishes the transitions, so the next page
        // opens from the same start.
        Navigator *navigator = m_app.navigator();
        while (navigator->canPop()) navigator->pop();
        navigator->finishTransitions();
    }

    bool ok() const { return m_ok; }
    KorvaniApp &app() { return m_app; }

private:
    KorvaniApp &m_app;
    QDir m_out;
    QString m_look;
    bool m_ok = true;
};

// Polls up to 200 times with 50 ms of settling each, about 10 s in all, and returns quietly even
// if `ready` never holds; the picture is then taken as things stand.
template <typename Ready>
void waitFor(Ready ready)
{
    for (int i = 0; i < 200 && !ready(); ++i) settleFor(50);
}

void lessonPages(Shooter &shots)
{
    auto *lesson = new LessonScreen(QStringLiteral("assets/content/ict_y1_s1_ss2_li_1.json"));
    shots.push(lesson);
    waitFor([lesson] { return lesson->isLoaded(); });
    lesson->dismissGoalPreview();
    // The goal preview is dismissed before the step is set; the warm background is then turned on
    // through a copy of the explanation's reading settings, set back.
    lesson->goToStep(LessonScreen::Learn);
    settleFor(100);
    if (auto *learn = qobject_cast<LearnStep *>(lesson->currentStep()); learn && learn->explanation()) {
        NarratedText::ReadingSettings warm = learn->explanation()->readingSettings();
        warm.warmBackground = true;
        learn->explanation()->setReadingSettings(warm);
    }
    shots.shoot(QStringLiteral("lesson_warm_reading"));
    shots.closeAll();

    // Two completions built field by field, one flagged true and one false, pictured as the
    // perfect result and the new best.
    QuizCompletion perfect{5, 5, 5, 3, 5, true, QStringLiteral("Input, Output and Storage Devices")};
    QuizCompletion better{3, 5, 3, 2, 2, false, QStringLiteral("Input, Output and Storage Devices")};
    for (const auto &[result, name] : {std::pair{perfect, u"quiz_result_perfect"_qs}, std::pair{better, u"quiz_result_new_best"_qs}}) {
        SheetOptions options;
        options.isScrollControlled = true;
        options.showDragHandle = true;
        // The sheet is shown without awaiting its result; `closeAll` pops it once it has been
        // pictured.
        runWithoutWaiting(shots.app().navigator()->showBottomSheet(quizResultSheet(result, 3), options));
        shots.app().navigator()->finishTransitions();
        shots.shoot(name);
        shots.closeAll();
    }
}

void pathPages(Shooter &shots)
{
    auto *years = new ClassSelectionScreen(QStringLiteral("ICT"), kStudent);
    shots.push(years);
    waitFor([years] { return !years->isLoading(); });
    shots.shoot(QStringLiteral("year_picker"));

    auto *path = new StrandSelectionScreen(QStringLiteral("ICT"), QStringLiteral("Year 1"), kStudent);
    shots.push(path);
    waitFor([path] { return path->isOutlineLoaded(); });
    // Scrolled to the top so the picture starts at the head of the path.
    path->scrollArea()->verticalScrollBar()->setValue(0);
    shots.shoot(QStringLiteral("topic_path"));

    // The progress button should lead to the dashboard; if the current page is something else, the
    // dashboard and share pictures are skipped.
    path->findChild<QToolButton *>(QStringLiteral("myProgress"))->click();
    shots.app().navigator()->finishTransitions();
    auto *dashboard = qobject_cast<StudentDashboardScreen *>(shots.app().navigator()->currentPage());
    if (dashboard) {
        // The badge earned on the way in shows its dialog first; the page is what is pictured.
        Navigator *navigator = shots.app().navigator();
        // One dialog per badge, each after the one before has gone.
        while (QTest::qWaitFor([&] { return navigator->currentRoute()->isPopup(); }, 1500)) {
            navigator->pop();
            navigator->finishTransitions();
        }
        waitFor([&] { return !dashboard->isReviewLoading(); });
        shots.shoot(QStringLiteral("dashboard"));
        shots.shoot(QStringLiteral("dashboard_end"), dashboard->findChild<QScrollArea *>());
        // The share picture takes the fourth badge of this list, so the list needs at least four;
        // the fixed date keeps the card the same on every run.
        const QList<Badge> badges = BadgeService::compute(8, 1, 1, 10);
        runWithoutWaiting(dashboard->openShareBadge(badges[3], QDateTime(QDate(2026, 3, 5), QTime(9, 0))));
        shots.app().navigator()->finishTransitions();
        shots.shoot(QStringLiteral("achievement_share"));
    }
    shots.closeAll();
    shots.push(new CertificatesScreen(kStudent));
    shots.shoot(QStringLiteral("certificates_sneak_peek"));
    shots.closeAll();
}

void basicPages(Shooter &shots)
{
    shots.push(new BasicComputingHomeScreen);
    shots.shoot(QStringLiteral("basic_home"));
    // The second Basic level; its strand page opens only if the outline loaded, and it expects a
    // year named "Basic 7" in it.
    auto *years = new BasicComputingYearScreen(basicLevels().at(1));
    shots.push(years);
    waitFor([years] { return years->outline().has_value(); });
    if (years->outline()) {
        shots.push(new BasicComputingStrandScreen(QStringLiteral("JHS"), *years->outline()->yearNamed(QStringLiteral("Basic 7"))));
        shots.shoot(QStringLiteral("basic_path"));
    }
    auto *lesson = new BasicComputingLessonScreen(QStringLiteral("assets/content/basic/basic7_s1_ss1_li_1.json"));
    shots.push(lesson);
    waitFor([lesson] { return lesson->isLoaded(); });
    lesson->dismissGoalPreview();
    settleFor(100);
    // The header tile is clicked, when there is one, before either picture.
    if (auto *tile = lesson->findChild<QWidget *>(QStringLiteral("headerTile"))) QTest::mouseClick(tile, Qt::LeftButton);
    shots.shoot(QStringLiteral("basic_lesson"));
    shots.shoot(QStringLiteral("basic_lesson_key_words"), lesson->scrollArea());
    shots.closeAll();
}

void lockPage(Shooter &shots)
{
    // The PIN is set and awaited before locking; the window is activated and the PIN field focused
    // so the lock screen is pictured with focus, then the lock is reset so it does not carry into
    // the next look.
    QCoro::waitFor(LockService::setPin(QStringLiteral("0123")));
    LockService::lockIfEnabled();
    settleFor(100);
    shots.app().activateWindow();
    if (auto *lock = shots.app().findChild<LockScreen *>()) lock->pinField()->setFocus();
    shots.shoot(QStringLiteral("lock_screen"));
    LockService::resetForTesting();
}

} // namespace

int main(int argc, char **argv)
{
    ScreenshotSession session(argc, argv, "helper_look_screenshot");
    if (!session.ready()) return 2;

    bool ok = true;
    for (const bool dark : {false, true}) {
        // Started in the other look and switched while it runs, so every page opens after the switch.
        ScreenshotRun run({.dark = !dark}, kWideWindow);
        if (!run.app()) return 1;
        KorvaniApp &app = *run.app();
        seed();
        settleFor(100);
        // The switch comes after seeding and settling, so the data is in place when the look
        // changes.
        toggleThemeMode();
        Shooter shots(app, session.out(), dark ? QStringLiteral("dark") : QStringLiteral("light"));
        lessonPages(shots);
        pathPages(shots);
        basicPages(shots);
        lockPage(shots);
        ok &= shots.ok();
    }
    return ok ? 0 : 1;
}
