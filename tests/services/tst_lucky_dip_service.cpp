/*
 * Checks the daily lucky dip: a draw from 0 to 99 picks one of four rewards, a claim succeeds once
 * per name per day and credits game points or XP, and a blank name or a failed store write leaves
 * nothing credited. Each case fixes the clock in init and fixes the random draw through
 * drawAlways. cleanup clears the clock, the random source and XP state so that later cases start
 * fresh. Claims run synchronously by waiting on the coroutine task.
 */
#include "models/stored_values.h"
#include "services/game_progress_service.h"
#include "services/lucky_dip_service.h"
#include "services/xp_service.h"
#include "support/task_outcome.h"
#include "support/temp_store.h"
#include "ui/clock.h"

#include <QCoroTask>
#include <QTest>

namespace {
const QString kAma = QStringLiteral("Ama");
// Waits on the coroutine so a case can check the store and balances as soon as the claim returns;
// an empty optional means nothing was claimed.
std::optional<LuckyDipReward> claim(const QString &name = kAma)
{
    return QCoro::waitFor(LuckyDipService::claimIfAvailable(name, QStringLiteral("Computing")));
}
void drawAlways(int draw)
{
    // The assert ties the service's bound to the 100-wide table, so any other bound fails the case
    // instead of drawing from another range.
    LuckyDipService::setRandomSourceForTesting([draw](int bound) {
        Q_ASSERT(bound == 100);
        return draw;
    });
}
}

class TestLuckyDipService : public QObject {
    Q_OBJECT
private slots:
    void init() { Clock::setNowForTesting(QDateTime(QDate(2024, 5, 10), QTime(9, 0))); }
    void cleanup()
    {
        Clock::resetForTesting();
        LuckyDipService::setRandomSourceForTesting({});
        XpService::resetForTesting();
    }

    // Rows sit on both edges of each band, so the table splits as 0–44, 45–79, 80–94 and 95–99;
    // moving any boundary breaks one of these rows.
    void weightedTable_data()
    {
        QTest::addColumn<int>("draw");
        QTest::addColumn<QString>("label");
        QTest::newRow("0") << 0 << "+1 XP";
        QTest::newRow("44") << 44 << "+1 XP";
        QTest::newRow("45") << 45 << "+1 game points";
        QTest::newRow("79") << 79 << "+1 game points";
        QTest::newRow("80") << 80 << "+2 XP";
        QTest::newRow("94") << 94 << "+2 XP";
        QTest::newRow("95") << 95 << "+2 game points";
        QTest::newRow("99") << 99 << "+2 game points";
    }
    void weightedTable()
    {
        QFETCH(int, draw);
        QFETCH(QString, label);
        QCOMPARE(LuckyDipService::roll([draw](int) { return draw; }).label(), label);
    }

    // Draw 95 gives two game points, and a second claim on the same day returns nothing and leaves
    // the balance at 2. Advancing the clock one day (86,400,000 ms) allows a new claim, and draw
    // 80 then credits two XP to the Computing notifier.
    void oncePerDayAndCredited()
    {
        TempStore store;
        drawAlways(95);
        const auto first = claim();
        QVERIFY(first);
        QCOMPARE(*first, (LuckyDipReward{LuckyDipKind::points, 2}));
        QCOMPARE(first->label(), QStringLiteral("+2 game points"));
        QCOMPARE(Store::get(LuckyDipService::claimedKey(kAma, Clock::today())), Value(true));
        QCOMPARE(GameProgressService::read(kAma).pointsBalance, 2);
        QVERIFY(!claim());
        QCOMPARE(GameProgressService::read(kAma).pointsBalance, 2);

        Clock::advanceForTesting(24 * 3600 * 1000);
        drawAlways(80);
        QCOMPARE(claim(), (std::optional<LuckyDipReward>{{LuckyDipKind::xp, 2}}));
        QCOMPARE(XpService::notifierFor("Computing", kAma)->value(), 2);
    }

    void blankNameNeverClaims()
    {
        TempStore store;
        QVERIFY(!claim(QStringLiteral("   ")));
        QVERIFY(Store::keys().isEmpty());
    }

    // A write hook returning -1 makes the store write fail, so the task fails and neither the
    // claimed flag nor any XP is recorded. The hook is cleared before the checks run.
    void failedFlagWriteCreditsNothing()
    {
        TempStore store;
        drawAlways(0);
        store.engine()->setWriteHookForTesting([](const char *, qint64) { return qint64(-1); });
        QVERIFY(runTask(LuckyDipService::claimIfAvailable(kAma, "Computing")).failed());
        store.engine()->setWriteHookForTesting({});
        QVERIFY(!Store::contains(LuckyDipService::claimedKey(kAma, Clock::today())));
        QCOMPARE(XpService::notifierFor("Computing", kAma)->value(), 0);
    }
};

QTEST_GUILESS_MAIN(TestLuckyDipService)
#include "tst_lucky_dip_service.moc"
