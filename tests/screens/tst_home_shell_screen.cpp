/*
 * Tests the home shell screen: the Review tab's caught-up, due and failed states with retry, the
 * Progress tab's level, streak and subject tiles, tab reselection, the switch from a bottom bar to
 * a side rail at 600 pixels, the welcome tour, and how the tabs update after a page pushed above
 * the shell is popped. Each test first seeds the store through the services or Store::put, then
 * builds a Shell, because the shell reads that state on its first load. init gives every test a
 * fresh temporary store and a fixed clock, and cleanup resets each service's test state so that no
 * test sees another's leftovers.
 */
#include "helpers/asset_bundle.h"
#include "helpers/subject_progress.h"
#include "screens/home_shell_screen.h"
#include "screens/subject_hub_screen.h"
#include "services/lucky_dip_service.h"
#include "services/review_service.h"
#include "services/tour_service.h"
#include "services/xp_service.h"
#include "support/fake_clock.h"
#include "support/motion.h"
#include "support/quiz_records.h"
#include "support/temp_store.h"
#include "ui/haptics.h"
#include "ui/navigator.h"
#include "ui/scroll_controller.h"
#include "widgets/hub_cards.h"
#include "widgets/spotlight_tour.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QLabel>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>
#include <QPushButton>

namespace {
// The student account passed to every service call and to the shell, so every seeded key and every
// shown figure belongs to the same learner.
const QString kAma = QStringLiteral("Ama");

// Builds a two-option question whose right answer is "a". Its text and concept id are derived from
// the id, so "q1" gives concept "concept-q1" and each id schedules a separate concept for review.
QuizQuestion missedQuestion(const QString &id)
{
    QuizQuestion q;
    q.id = id;
    q.question = QStringLiteral("Question ") + id;
    q.options = {QStringLiteral("a"), QStringLiteral("b")};
    q.correctAnswer = QStringLiteral("a");
    q.conceptId = QStringLiteral("concept-") + id;
    return q;
}

// Returns an empty string when the label is missing or hidden relative to root. A label from a
// state that is not shown therefore never matches the expected text, and a missing label gives a
// failed comparison instead of a null dereference.
QString labelText(const QWidget *root, const QString &objectName)
{
    const auto *label = root->findChild<QLabel *>(objectName);
    return label && label->isVisibleTo(root) ? label->text() : QString();
}

// Unlike labelText, this keeps hidden labels and follows findChildren order, so the expected lists
// must match the order in which the labels were created.
QStringList labelTexts(const QWidget *root, const QString &objectName)
{
    QStringList out;
    for (const QLabel *l : root->findChildren<QLabel *>(objectName)) out.append(l->text());
    return out;
}

// The shell inside a navigator, shown, with its first review load settled.
struct Shell {
    // Only the width varies between tests; the height is always 700. The transitions are finished
    // before settle so that the pushed shell is the current, laid-out page while the review load
    // runs.
    explicit Shell(int width = 1000)
    {
        navigator.resize(width, 700);
        shell = new HomeShellScreen(kAma);
        navigator.push(shell);
        navigator.show();
        QVERIFY(QTest::qWaitForWindowExposed(&navigator));
        navigator.finishTransitions();
        settle();
    }
    void settle()
    {
        // Waits, with QTRY's default timeout, until the first stacked widget under the review page
        // has left index 0, the page it starts on. If the review page held another QStackedWidget
        // earlier in child order, this would wait on that one instead.
        QTRY_VERIFY(shell->tabPage(HomeShellScreen::Review)->findChild<QStackedWidget *>()->currentIndex() != 0);
    }
    QWidget *review() const { return shell->tabPage(HomeShellScreen::Review); }
    QWidget *progress() const { return shell->tabPage(HomeShellScreen::Progress); }
    Navigator navigator;
    HomeShellScreen *shell = nullptr;
};
} // namespace

class TestHomeShell : public QObject {
    Q_OBJECT
private slots:
    // The clock is fixed at 10:00, so Clock::today() stays the same for the whole test and the
    // dueDay and lastDay arithmetic below is predictable.
    void init()
    {
        m_store = std::make_unique<TempStore>();
        m_clock = std::make_unique<FakeClock>(QDateTime(QDate(2024, 5, 10), QTime(10, 0)));
        TourService::markWelcomeTourSeen();   // the tour has its own tests
        // Today's lucky dip is taken, so no sheet opens over the hub and no points arrive meanwhile.
        Store::put(LuckyDipService::claimedKey(kAma, Clock::today()), true);
    }
    // Each service's static test state is cleared here, because a cached load or a queued haptic
    // from one test would otherwise show up in the next.
    void cleanup()
    {
        m_clock.reset();
        m_store.reset();
        ReviewService::resetForTesting();
        SubjectProgressLoader::resetForTesting();
        AssetBundle::resetForTesting();
        XpService::resetForTesting();
        Haptics::resetForTesting();
    }

    // With no schedule and no stats, accuracy reads "—" instead of a percentage of zero answers.
    // The badge is absent rather than set to 0, both on the shell and on the navigation bar.
    void newStudentIsCaughtUp()
    {
        Shell s;
        QCOMPARE(labelText(s.review(), "reviewHeading"), QStringLiteral("You are caught up!"));
        QCOMPARE(labelText(s.review(), "reviewExplanation"),
                 QStringLiteral("Finish some lessons and their concepts will return here for spaced review."));
        QCOMPARE(labelTexts(s.review(), "reviewStatValue"), (QStringList{"0", "0", "—", "0"}));
        QCOMPARE(labelTexts(s.review(), "reviewStatLabel"), (QStringList{"Points", "Answers", "Accuracy", "Best streak"}));
        QVERIFY(!s.shell->reviewBadge());
        QVERIFY(!s.shell->navigationBar()->badge(HomeShellScreen::Review));
    }

    // The three misses are scheduled before the Shell exists, so the first load already counts
    // them. Accuracy is 7 of 8 answers, 87.5%, and it shows as "88%".
    void dueConceptsShowTheirCountAndAccuracy()
    {
        QCoro::waitFor(ReviewService::scheduleQuizMisses("L1", "Lesson one", {missedQuestion("q1"), missedQuestion("q2"), missedQuestion("q3")}, kAma));
        ReviewStats stats;
        stats.points = 140;
        stats.answers = 8;
        stats.correct = 7;
        stats.bestStreak = 5;
        Store::put(ReviewService::statsKey(kAma), Value(stats.toMap()));
        Shell s;
        QCOMPARE(s.shell->reviewBadge(), std::optional<int>(3));
        QCOMPARE(s.shell->navigationBar()->badge(HomeShellScreen::Review), std::optional<int>(3));
        QCOMPARE(labelText(s.review(), "reviewHeading"), QStringLiteral("3 concepts due today"));
        QCOMPARE(labelText(s.review(), "reviewExplanation"), QStringLiteral("A short review session now locks these ideas into long-term memory."));
        QCOMPARE(labelTexts(s.review(), "reviewStatValue"), (QStringList{"140", "8", "88%", "5"}));
    }

    // Schedule entries are keyed as lesson id, "::", question id. Moving the entry's dueDay three
    // days ahead leaves a review scheduled but nothing due, which gives a different explanation
    // from the empty case.
    void nothingDueButScheduledSaysComeBack()
    {
        QCoro::waitFor(ReviewService::scheduleQuizMisses("L1", "Lesson one", {missedQuestion("q1")}, kAma));
        ValueMap schedule = Store::get(ReviewService::scheduleKey(kAma)).toMap();
        ValueMap item = schedule.value("L1::q1").toMap();
        item.insert("dueDay", Clock::today() + 3);
        schedule.insert("L1::q1", Value(item));
        Store::put(ReviewService::scheduleKey(kAma), Value(schedule));
        Shell s;
        QCOMPARE(labelText(s.review(), "reviewHeading"), QStringLiteral("You are caught up!"));
        QCOMPARE(labelText(s.review(), "reviewExplanation"), QStringLiteral("Nothing due right now. Come back when new reviews are scheduled."));
    }

    // Pointing the asset bundle at an empty temporary directory makes the review load fail. The
    // failure page replaces the spinner, and no badge is set. The retry restores the directory and
    // clears the loader's test state first, so it loads afresh.
    void failedLoadOffersRetryInsteadOfSpinning()
    {
        QCoro::waitFor(ReviewService::scheduleQuizMisses("L1", "Lesson one", {missedQuestion("q1")}, kAma));
        const QString assets = AssetBundle::directory();
        QTemporaryDir empty;
        AssetBundle::setDirectoryForTesting(empty.path());
        Shell s;
        auto *states = s.review()->findChild<QStackedWidget *>();
        QCOMPARE(states->currentWidget()->objectName(), QStringLiteral("reviewFailure"));
        QCOMPARE(labelText(s.review(), "reviewFailureText"), QStringLiteral("Could not load your review queue."));
        QVERIFY(!s.shell->reviewBadge());

        AssetBundle::setDirectoryForTesting(assets);
        SubjectProgressLoader::resetForTesting();
        QTest::mouseClick(s.review()->findChild<QAbstractButton *>("reviewFailureRetry"), Qt::LeftButton);
        QTRY_COMPARE(labelText(s.review(), "reviewHeading"), QStringLiteral("1 concepts due today"));
        QCOMPARE(s.shell->reviewBadge(), std::optional<int>(1));
    }

    // Same failure and retry on the Progress tab. A successful load always shows six subject
    // tiles.
    void progressFailureOffersRetry()
    {
        const QString assets = AssetBundle::directory();
        QTemporaryDir empty;
        AssetBundle::setDirectoryForTesting(empty.path());
        Shell s;
        QTRY_VERIFY(s.progress()->findChild<QWidget *>("progressFailure")->isVisibleTo(s.progress()));
        AssetBundle::setDirectoryForTesting(assets);
        SubjectProgressLoader::resetForTesting();
        QTest::mouseClick(s.progress()->findChild<QAbstractButton *>("progressFailureRetry"), Qt::LeftButton);
        QTRY_COMPARE(s.progress()->findChildren<QWidget *>("subjectTile").size(), 6);
    }

    // The two misses are added after the shell has loaded. Selecting Review, a different tab from
    // the one shown, makes one haptic request and reloads the review, so the heading becomes 2.
    void switchingTabsReloadsOnlyTheReview()
    {
        Shell s;
        QCOMPARE(labelText(s.review(), "reviewHeading"), QStringLiteral("You are caught up!"));
        QCoro::waitFor(ReviewService::scheduleQuizMisses("L1", "Lesson one", {missedQuestion("q1"), missedQuestion("q2")}, kAma));
        s.shell->selectDestination(HomeShellScreen::Review);
        QCOMPARE(Haptics::requested().size(), 1);
        QTRY_COMPARE(labelText(s.review(), "reviewHeading"), QStringLiteral("2 concepts due today"));

        // A third miss is scheduled, but moving to Progress must not reload the review. The 50 ms
        // wait gives a reload the chance to happen, and the badge staying at 2 shows it did not.
        QCoro::waitFor(ReviewService::scheduleQuizMisses("L1", "Lesson one", {missedQuestion("q3")}, kAma));
        s.shell->selectDestination(HomeShellScreen::Progress);
        QTest::qWait(50);
        QCOMPARE(s.shell->reviewBadge(), std::optional<int>(2));   // not reloaded
        QCOMPARE(s.shell->selectedIndex(), int(HomeShellScreen::Progress));
    }

    // The offset is compared straight after the reselect, so it must not be animated. Shrinking
    // the height to 300 makes the Progress content taller than its area, so the scroll bar gets a
    // maximum above 0.
    void reselectingScrollsToTopButAccountDoesNothing()
    {
        MotionSetting still(true);
        Shell s(1000);
        s.navigator.resize(1000, 300);
        s.shell->selectDestination(HomeShellScreen::Progress);
        QTRY_COMPARE(s.progress()->findChildren<QWidget *>("subjectTile").size(), 6);
        ScrollController *controller = s.shell->scrollController(HomeShellScreen::Progress);
        QTRY_VERIFY(controller->area()->verticalScrollBar()->maximum() > 0);
        controller->jumpTo(controller->area()->verticalScrollBar()->maximum());
        QVERIFY(controller->offset() > 0);
        Haptics::resetForTesting();
        s.shell->selectDestination(HomeShellScreen::Progress);
        QCOMPARE(controller->offset(), 0);
        QCOMPARE(Haptics::requested(), QList<Haptics::Kind>{Haptics::Kind::SelectionClick});

        // The first select moves to Account. Only the second select is a reselect, and it must
        // request no haptic, because Account has no scroll controller to reset.
        s.shell->selectDestination(HomeShellScreen::Account);
        Haptics::resetForTesting();
        s.shell->selectDestination(HomeShellScreen::Account);
        QVERIFY(Haptics::requested().isEmpty());
        QVERIFY(!s.shell->scrollController(HomeShellScreen::Account));
    }

    // At 599 pixels the bar lies horizontally along the bottom. QRect::bottom() is top + height -
    // 1, so a bar flush with the bottom edge reads height() - 1.
    void railFromSixHundredKeepsTabAndPosition()
    {
        MotionSetting still(true);
        Shell s(599);
        QVERIFY(!s.shell->isRailShown());
        QVERIFY(!s.shell->navigationBar()->isVertical());
        QCOMPARE(s.shell->navigationBar()->geometry().bottom(), s.shell->height() - 1);
        QTest::mouseClick(s.shell->navigationBar()->button(HomeShellScreen::Progress), Qt::LeftButton);
        QCOMPARE(s.shell->selectedIndex(), int(HomeShellScreen::Progress));
        QTRY_COMPARE(s.progress()->findChildren<QWidget *>("subjectTile").size(), 6);
        s.navigator.resize(599, 300);
        ScrollController *controller = s.shell->scrollController(HomeShellScreen::Progress);
        // The maximum must exceed 40 first, otherwise jumpTo(40) would be clamped and the offset
        // check after the resize would prove nothing.
        QTRY_VERIFY(controller->area()->verticalScrollBar()->maximum() > 40);
        controller->jumpTo(40);

        // One pixel wider crosses the rail threshold. The rail sits at x 0, and the selected tab
        // and the scroll offset of 40 survive the relayout.
        s.navigator.resize(600, 300);
        QTRY_VERIFY(s.shell->isRailShown());
        QVERIFY(s.shell->navigationBar()->isVertical());
        QCOMPARE(s.shell->navigationBar()->geometry().left(), 0);
        QCOMPARE(s.shell->selectedIndex(), int(HomeShellScreen::Progress));
        QCOMPARE(controller->offset(), 40);
    }

    // A student with no XP and no streak sees level 1; the subject tiles always come in this fixed
    // order.
    void progressTabShowsLevelStreakAndSubjects()
    {
        Shell s;
        QTRY_COMPARE(s.progress()->findChildren<QWidget *>("subjectTile").size(), 6);
        QCOMPARE(labelTexts(s.progress(), "levelLine"), QStringList{"Level 1 · Novice"});
        QCOMPARE(labelTexts(s.progress(), "xpTotal"), QStringList{"0 XP"});
        QCOMPARE(labelTexts(s.progress(), "streakLine"), QStringList{"No streak yet — open a lesson today"});
        QStringList names;
        for (const QWidget *tile : s.progress()->findChildren<QWidget *>("subjectTile")) names.append(tile->findChild<QLabel *>("subjectName")->text());
        QCOMPARE(names, (QStringList{"ICT", "Computing", "Mathematics", "General Science", "Social Studies", "English Language"}));
    }

    // 250 + 50 = 300 XP across two subjects gives "Level 2 · Novice". A streak whose lastDay is
    // yesterday still reads as current (4 days) but asks the student to learn today.
    void levelLineFollowsPointsAndStreak()
    {
        XpService::add("ICT", 250, kAma);
        XpService::add("Mathematics", 50, kAma);
        Store::put("streak_Ama", Value(ValueMap{{"current", 4}, {"best", 4}, {"lastDay", Clock::today() - 1}}));
        Shell s;
        QCOMPARE(labelTexts(s.progress(), "levelLine"), QStringList{"Level 2 · Novice"});
        QCOMPARE(labelTexts(s.progress(), "xpTotal"), QStringList{"300 XP"});
        QCOMPARE(labelTexts(s.progress(), "streakLine"), QStringList{"4-day streak · learn today to keep it"});
    }

    // A lesson mastered on a page above the shell: back on top, the Progress tab reads what the hub reads.
    void progressTabReadsALessonTakenMeanwhile()
    {
        Shell s;
        s.shell->selectDestination(HomeShellScreen::Progress);
        QTRY_COMPARE(s.progress()->findChildren<QWidget *>("subjectTile").size(), 6);
        // Finds the ICT tile by its name label each time it is called, because a reload may
        // rebuild the tiles.
        auto ictTile = [&] {
            for (QWidget *tile : s.progress()->findChildren<QWidget *>("subjectTile"))
                if (tile->findChild<QLabel *>("subjectName")->text() == u"ICT") return tile;
            return static_cast<QWidget *>(nullptr);
        };
        // The lesson count comes from the same loader the shell uses, so the expected caption
        // tracks the bundled assets instead of a fixed number.
        const int available = QCoro::waitFor(SubjectProgressLoader::load(QStringLiteral("ICT"), kAma)).available;
        QVERIFY(available > 1);
        QCOMPARE(labelText(ictTile(), "subjectCaption"), QString::number(available) + QStringLiteral(" lessons · not started"));

        // A plain page covers the shell while the quiz record is written, so the shell sees the
        // change only when it is on top again after the pop.
        auto *lesson = new QWidget;
        s.navigator.push(lesson);
        s.navigator.finishTransitions();
        putQuizRecord(kAma, QStringLiteral("1.1.1.LI.1"), {{"completed", true}, {"mastered", true}, {"bestFirstTryScore", 5}, {"total", 5}});
        s.navigator.pop();
        s.navigator.finishTransitions();

        const SubjectProgress ict = QCoro::waitFor(SubjectProgressLoader::load(QStringLiteral("ICT"), kAma));
        const QString hubLine = hubcards::ModernSubjectCard::progressLine(ict);
        // The caption changes from "not started" to one lesson taken and one mastered. The percent
        // label must then be the start of the hub card's own progress line, "<percent> · 1/…", so
        // both screens read the same progress.
        QTRY_COMPARE(labelText(ictTile(), "subjectCaption"), QStringLiteral("1/%1 lessons · 1 mastered").arg(available));
        const QString percent = labelText(ictTile(), "subjectPercent");
        QVERIFY2(hubLine.startsWith(percent + QStringLiteral(" · 1/")), qPrintable(hubLine + " vs " + percent));
        QCOMPARE(s.shell->selectedIndex(), int(HomeShellScreen::Progress));
    }

    void welcomeTourRunsOnceUntilReset()
    {
        MotionSetting still(true);
        // Undoes init's mark, so this shell shows the tour. Each inner block destroys its Shell,
        // and its navigator with it, before the next one is built.
        TourService::resetWelcomeTour();
        {
            Shell s;
            SpotlightTour *tour = s.shell->tour();
            QVERIFY(tour);
            // The tour may still be preparing, or may already have moved past step 0; either state
            // counts as running.
            QTRY_VERIFY(tour->isReady() || tour->currentStep() > 0);
            QCOMPARE(tour->stepCount(), 5);
            QVERIFY(tour->geometry().contains(s.shell->navigationBar()->geometry()));   // the rail is covered too
            QTest::mouseClick(tour->skipButton(), Qt::LeftButton);
            QVERIFY(TourService::hasSeenWelcomeTour());
            QTRY_VERIFY(!s.shell->tour());
        }
        {
            // Skipping marked the tour seen, so a new shell shows none.
            Shell s;
            QVERIFY(!s.shell->tour());
        }
        // After another reset, a 500-pixel window starts the tour again from step 0, reading
        // "1/5".
        TourService::resetWelcomeTour();
        Shell s(500);
        QVERIFY(s.shell->tour());
        QCOMPARE(s.shell->tour()->currentStep(), 0);
        QCOMPARE(s.shell->tour()->progressLabel()->text(), QStringLiteral("1/5"));
        // Narrow: the bottom bar stays out from under the tour.
        QVERIFY(!s.shell->tour()->geometry().intersects(s.shell->navigationBar()->geometry()));
    }

    void startReviewOpensTheSessionThenReloads()
    {
        // The start button pushes the review session above the shell. A miss added while the
        // session is on top is counted when the session page is popped, so the heading reloads
        // from 1 to 2.
        QCoro::waitFor(ReviewService::scheduleQuizMisses("L1", "Lesson one", {missedQuestion("q1")}, kAma));
        Shell s;
        s.shell->selectDestination(HomeShellScreen::Review);
        QTRY_COMPARE(labelText(s.review(), "reviewHeading"), QStringLiteral("1 concepts due today"));
        QTest::mouseClick(s.review()->findChild<QAbstractButton *>("startReview"), Qt::LeftButton);
        QTRY_COMPARE(s.navigator.currentPage()->metaObject()->className(), "DailyReviewScreen");
        QCoro::waitFor(ReviewService::scheduleQuizMisses("L1", "Lesson one", {missedQuestion("q2")}, kAma));
        s.navigator.pop();
        QTRY_COMPARE(labelText(s.review(), "reviewHeading"), QStringLiteral("2 concepts due today"));
    }

private:
    // Held in unique_ptrs so that init builds new ones and cleanup can destroy them, the clock
    // before the store, before the services are reset.
    std::unique_ptr<TempStore> m_store;
    std::unique_ptr<FakeClock> m_clock;
};

QTEST_MAIN(TestHomeShell)
#include "tst_home_shell_screen.moc"
