/*
 * Tests the card that sums up a student's daily goals and the bottom sheet it opens. The card is
 * checked against progress recorded through DailyQuestService and against a day change under the
 * test clock. Through openSheet, the card is pushed on a navigator page and tapped until a
 * bottom-sheet route is current. The last test renders the open sheet in each look and measures
 * each open goal's ring against the sheet's fill. cleanup resets the clock, theme preferences and
 * the quest and XP services so records do not carry into the next test.
 */
#include "services/daily_quest_service.h"
#include "services/xp_service.h"
#include "support/applied_look.h"
#include "support/contrast.h"
#include "support/motion.h"
#include "support/temp_store.h"
#include "support/widget_finders.h"
#include "theme/theme_preferences.h"
#include "ui/clock.h"
#include "ui/navigator.h"
#include "widgets/daily_quests_card.h"

#include <QLabel>
#include <QLayout>
#include <QTest>

namespace {
const QString kAma = QStringLiteral("Ama");
}

class TestDailyQuestsCard : public QObject {
    Q_OBJECT
    // Opens the sheet from a card on a page, with `beforeTap` run once the card shows.
    static QWidget *openSheet(Navigator &navigator, const std::function<void()> &beforeTap = {})
    {
        auto *page = new QWidget;
        auto *card = new DailyQuestsCard(kAma, page);
        card->setGeometry(10, 10, 400, 90);
        navigator.push(page);
        navigator.show();
        if (!QTest::qWaitForWindowExposed(&navigator)) return nullptr;
        navigator.finishTransitions();
        if (beforeTap) beforeTap();
        QTest::mouseClick(card, Qt::LeftButton);
        // The sheet counts as open only once the current route is a bottom sheet, and that route's
        // widget is returned.
        if (!QTest::qWaitFor([&] { return navigator.currentRoute() && navigator.currentRoute()->kind() == Route::Kind::BottomSheet; }))
            return nullptr;
        return navigator.currentRoute()->widget();
    }

private slots:
    void init() { Clock::setNowForTesting(QDateTime(QDate(2024, 5, 10), QTime(10, 0))); }
    void cleanup()
    {
        Clock::resetForTesting();
        resetThemePreferencesForTesting();
        DailyQuestService::resetForTesting();
        XpService::resetForTesting();
    }

    void cardFollowsTheQuests()
    {
        TempStore store;
        DailyQuestsCard card(kAma);
        QCOMPARE(card.heading(), QStringLiteral("Today’s goals"));
        QCOMPARE(card.line(), QStringLiteral("0 of 3 completed · Tap to view"));
        // The three goals are a lesson, a review session and a game score. Here two are met, so
        // the line reads 2 of 3 and progress is exactly 2/3.
        DailyQuestService::recordLessonCompleted(kAma, "ICT");
        DailyQuestService::recordReviewSessionCompleted(kAma, "ICT");
        QCOMPARE(card.line(), QStringLiteral("2 of 3 completed · Tap to view"));
        QCOMPARE(card.progress(), 2.0 / 3.0);
        // This game result meets the third goal, so both the heading and the line switch to their
        // completed text.
        DailyQuestService::recordGameResult(5, kAma, "ICT", 5);
        QCOMPARE(card.heading(), QStringLiteral("Today’s goals complete"));
        QCOMPARE(card.line(), QStringLiteral("Excellent work — come back tomorrow."));
        QCOMPARE(card.progress(), 1.0);
    }

    // A hub left open past midnight, or shown again on a later day, shows that day's goals without waiting
    // for new progress.
    void theCardFollowsTheDay()
    {
        TempStore store;
        // At 23:59:59.700 midnight is only 300 ms away.
        Clock::setNowForTesting(QDateTime(QDate(2024, 5, 10), QTime(23, 59, 59, 700)));
        DailyQuestsCard card(kAma);
        card.show();
        DailyQuestService::recordLessonCompleted(kAma, "ICT");
        QCOMPARE(card.line(), QStringLiteral("1 of 3 completed · Tap to view"));

        // The card is shown when the day changes. QTRY_COMPARE lets the card notice the new day by
        // itself, and the line drops to 0 although yesterday's lesson is still recorded.
        Clock::setNowForTesting(QDateTime(QDate(2024, 5, 11), QTime(0, 0, 0, 100)));
        QTRY_COMPARE(card.line(), QStringLiteral("0 of 3 completed · Tap to view"));

        DailyQuestService::recordReviewSessionCompleted(kAma, "ICT");
        QCOMPARE(card.line(), QStringLiteral("1 of 3 completed · Tap to view"));
        // The clock jumps a day while the card is hidden. QCOMPARE rather than QTRY_COMPARE
        // requires the right count as soon as the card is shown again.
        card.hide();
        Clock::setNowForTesting(QDateTime(QDate(2024, 5, 12), QTime(8, 0)));
        card.show();
        QCOMPARE(card.line(), QStringLiteral("0 of 3 completed · Tap to view"));
    }

    void tapOpensTheSheetOfThatMoment()
    {
        TempStore store;
        Navigator navigator;
        navigator.resize(480, 800);
        // The review is recorded after the card shows and before the tap, so the sheet lists it as
        // Completed and the other goals as 0/1.
        const QWidget *sheet = openSheet(navigator, [] { DailyQuestService::recordReviewSessionCompleted(kAma, "ICT"); });
        QVERIFY(sheet);
        const QStringList texts = labelTexts(sheet, Among::All);
        // The first two labels are the sheet's title and subtitle. After them come three per goal:
        // its name, its progress and its reward.
        QCOMPARE(texts.mid(0, 2), (QStringList{"Today’s learning goals", "Small daily goals make learning easier to remember."}));
        QCOMPARE(texts.mid(2), (QStringList{"Complete 1 lesson", "0/1", "+10 XP", "Score 80%+ in a game", "0/1", "+10 XP",
                                           "Do your daily review", "Completed", "+10 XP"}));
    }

    void anOpenGoalsRingReadsOnTheSheet_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    // The empty ring of a goal not yet done stands out from the sheet as a control must (3:1), in both looks, and
    // follows a change of look on the open sheet.
    void anOpenGoalsRingReadsOnTheSheet()
    {
        QFETCH(bool, dark);
        TempStore store;
        MotionSetting still(true);
        // The test starts in the opposite look and switches only after the sheet is open, so the
        // check covers a change of look on the open sheet.
        themeModeNotifier().setValue(dark ? ThemeMode::Light : ThemeMode::Dark);
        AppliedLook look(1.0);
        Navigator navigator;
        navigator.resize(480, 800);
        QWidget *sheet = openSheet(navigator);
        QVERIFY(sheet);
        themeModeNotifier().setValue(dark ? ThemeMode::Dark : ThemeMode::Light);
        viewTheme().applyToApplication(1.0);
        // processEvents lets the new look reach the widgets before the grab.
        QCoreApplication::processEvents();
        const QImage shot = navigator.grab().toImage();
        const QList<QWidget *> rows = sheet->findChildren<QWidget *>("questRow");
        QCOMPARE(rows.size(), 3);
        for (QWidget *row : rows) {
            // The ring is taken to be the first item in each goal row's layout.
            QWidget *mark = row->layout()->itemAt(0)->widget();
            const QRect area(mark->mapTo(&navigator, QPoint()), mark->size());
            // What lies behind the ring, and beside it on the row: the sheet's fill.
            const QColor fill = dominantColour(shot, area);
            // The dominant colour must equal the pixel 2 px right of the ring's top-right corner,
            // so it is the sheet's fill and not the ring.
            QCOMPARE(fill.rgb(), shot.pixel(area.topRight() + QPoint(2, 0)));
            // The fill's luminance falls below 0.2 only in the dark look, which shows that the
            // switch of look took effect.
            QCOMPARE(luminance(fill) < 0.2, dark);
            const double shown = strongestContrast(shot, area, fill);
            QVERIFY2(shown >= 3.0, qPrintable(QStringLiteral("%1:1").arg(shown)));
        }
    }
};

QTEST_MAIN(TestDailyQuestsCard)
#include "tst_daily_quests_card.moc"
