/*
 * Checks how a student's daily streak is recorded and read back, with the clock pinned to a fixed
 * noon so "today" is one known day number. Records are put straight into the store under the
 * student's key as maps of current, best and lastDay, then StreakService's answers are compared
 * with StreakInfo values. The last test covers how keys are built from student names.
 */
#include "services/streak_service.h"
#include "support/temp_store.h"
#include "ui/clock.h"

#include <QTest>

namespace {
const QDateTime kNoon(QDate(2024, 5, 10), QTime(12, 0));
}

class TestStreakService : public QObject {
    Q_OBJECT
private slots:
    // Every test runs against the same pinned day, and cleanup hands the real clock back so no
    // later test sees it.
    void init() { Clock::setNowForTesting(kNoon); }
    void cleanup() { Clock::resetForTesting(); }

    // A stored record (or none), activity today, then what reading shows.
    void recordActivity_data()
    {
        QTest::addColumn<QVariant>("stored"); // invalid: nothing stored; else {current, best, lastDay offset}
        QTest::addColumn<qint64>("current");
        QTest::addColumn<qint64>("best");
        // The offset is added to today's day number before storing, so -1 puts lastDay on
        // yesterday and 0 on today.
        const auto rec = [](int current, int best, int offset) { return QVariant::fromValue(QList<int>{current, best, offset}); };
        QTest::newRow("first activity ever") << QVariant() << qint64(1) << qint64(1);
        QTest::newRow("yesterday continues") << rec(1, 1, -1) << qint64(2) << qint64(2);
        QTest::newRow("same day changes nothing") << rec(4, 6, 0) << qint64(4) << qint64(6);
        // lastDay two days back means a day was missed: current falls from 5 to 1, while best
        // stays at 5 because the new run is lower.
        QTest::newRow("gap of a day restarts, best kept") << rec(5, 5, -2) << qint64(1) << qint64(5);
        // A lastDay four days ahead of today is not treated as a continuation either: the streak
        // restarts at 1 and best keeps 3.
        QTest::newRow("future last day restarts") << rec(3, 3, 4) << qint64(1) << qint64(3);
    }
    void recordActivity()
    {
        QFETCH(QVariant, stored);
        QFETCH(qint64, current);
        QFETCH(qint64, best);
        TempStore store;
        const qint64 today = Clock::today();
        if (stored.isValid()) {
            const QList<int> r = stored.value<QList<int>>();
            // best is stored as a real and an unrelated "shield" field is added, so the rows also
            // check that a real best is read and that recording keeps fields it does not use.
            Store::put("streak_Ama", ValueMap{{"current", r[0]}, {"best", double(r[1])}, {"lastDay", today + r[2]}, {"shield", "kept"}});
        }
        const StreakInfo info = StreakService::recordActivity(QStringLiteral("Ama"));
        QCOMPARE(info, (StreakInfo{current, best, true}));
        QCOMPARE(StreakService::read(QStringLiteral("Ama")), info);
        const ValueMap saved = Store::get("streak_Ama").toMap();
        // Whatever was stored before, recording moves lastDay to today's day number.
        QCOMPARE(saved.value("lastDay").toInt(), today);
        if (stored.isValid()) QCOMPARE(saved.value("shield").toText(), QStringLiteral("kept"));
    }

    void readAsDaysPass_data()
    {
        QTest::addColumn<int>("daysLater");
        QTest::addColumn<qint64>("current");
        QTest::addColumn<bool>("activeToday");
        QTest::newRow("same day") << 0 << qint64(3) << true;
        QTest::newRow("next day still alive") << 1 << qint64(3) << false;
        QTest::newRow("two days later broken") << 2 << qint64(0) << false;
        QTest::newRow("clock set back") << -3 << qint64(3) << false;
    }
    void readAsDaysPass()
    {
        QFETCH(int, daysLater);
        QFETCH(qint64, current);
        QFETCH(bool, activeToday);
        TempStore store;
        Store::put("streak_Ama", ValueMap{{"current", 3}, {"best", 7}, {"lastDay", Clock::today()}});
        // Whole days in milliseconds: 2 days moves the clock by 172,800,000 ms, and -3 moves it
        // back by 259,200,000 ms.
        Clock::advanceForTesting(qint64(daysLater) * 86400000);
        QCOMPARE(StreakService::read(QStringLiteral("Ama")), (StreakInfo{current, 7, activeToday}));
    }

    void oddRecordsReadLeniently()
    {
        TempStore store;
        // A list where a map is expected reads as a default StreakInfo instead of failing.
        Store::put("streak_Ama", ValueList{1, 2});
        QCOMPARE(StreakService::read(QStringLiteral("Ama")), StreakInfo{});
        // With no lastDay the streak reads as broken (current 0, not active), yet best is still
        // reported as 9.
        Store::put("streak_Ama", ValueMap{{"current", 4}, {"best", 9}});
        QCOMPARE(StreakService::read(QStringLiteral("Ama")), (StreakInfo{0, 9, false}));
    }

    void keyKeepsOuterSpaces()
    {
        TempStore store;
        // A name passed in is not trimmed: each run of spaces becomes one underscore, so the
        // leading space yields a double underscore after the prefix.
        QCOMPARE(StreakService::keyFor(QStringLiteral(" Ama  Lee")), QStringLiteral("streak__Ama_Lee"));
        QCOMPARE(StreakService::keyFor(QStringLiteral("Ama Lee")), QStringLiteral("streak_Ama_Lee"));
        Store::put("current_student_name", "  Ama Lee ");
        // With no name, the stored current student name is trimmed first, so its outer spaces
        // leave no underscores.
        QCOMPARE(StreakService::keyFor(), QStringLiteral("streak_Ama_Lee"));
    }
};

QTEST_GUILESS_MAIN(TestStreakService)
#include "tst_streak_service.moc"
