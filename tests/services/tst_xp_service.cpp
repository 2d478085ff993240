/*
 * Checks the experience-point service: the level curve and rank names in XpLevels, how
 * XpService::add clamps and stores a student's total per subject label, and the XpNotifier objects
 * that cache each total and signal changes. Totals live in the store under keys built from the
 * student name and the label. cleanup resets the service's cached notifiers, so each test reads
 * its totals from the store afresh.
 */
#include "helpers/student_identity.h"
#include "services/xp_service.h"
#include "support/temp_store.h"

#include <QSignalSpy>
#include <QTest>

class TestXpService : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { XpService::resetForTesting(); }

    void levelCurve_data()
    {
        QTest::addColumn<qint64>("xp");
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("rank");
        // The rows fit level = floor(sqrt(xp / 100)) + 1: 4900 gives sqrt(49) = 7, so level 8,
        // while 19599 gives a root just under 14, so level 14.
        QTest::newRow("nothing yet") << qint64(0) << 1 << "Novice";
        QTest::newRow("last of level 1") << qint64(99) << 1 << "Novice";
        QTest::newRow("first of level 2") << qint64(100) << 2 << "Novice";
        QTest::newRow("last of level 2") << qint64(399) << 2 << "Novice";
        QTest::newRow("level 3 learner") << qint64(400) << 3 << "Learner";
        QTest::newRow("level 4 still learner") << qint64(1599) << 4 << "Learner";
        // Ranks change at levels 3, 5, 8, 11 and 15, and each rank covers every level up to the
        // next change.
        QTest::newRow("level 5 achiever") << qint64(1600) << 5 << "Achiever";
        QTest::newRow("level 7 still achiever") << qint64(4899) << 7 << "Achiever";
        QTest::newRow("level 8 scholar") << qint64(4900) << 8 << "Scholar";
        QTest::newRow("level 11 expert") << qint64(10000) << 11 << "Expert";
        QTest::newRow("just below 15") << qint64(19599) << 14 << "Expert";
        QTest::newRow("level 15 master") << qint64(19600) << 15 << "Korvani Master";
        // At the largest allowed total the curve reaches level 3277, which still gets the top
        // rank.
        QTest::newRow("the ceiling") << XpService::kMaxXp << 3277 << "Korvani Master";
    }
    void levelCurve()
    {
        QFETCH(qint64, xp);
        QFETCH(int, level);
        QFETCH(QString, rank);
        QCOMPARE(XpLevels::levelForXp(xp), level);
        QCOMPARE(XpLevels::rankForLevel(level), rank);
    }

    void infoForSplitsTheLevel()
    {
        const XpLevelInfo info = XpLevels::infoFor(150);
        QCOMPARE(info.level, 2);
        QCOMPARE(info.rank, QStringLiteral("Novice"));
        // For 150 xp, level 2 spans 100 to 399: 50 into the level out of a span of 400 - 100 =
        // 300, so progress is 50 / 300 = 1/6.
        QCOMPARE(info.xpIntoLevel, qint64(50));
        QCOMPARE(info.levelSpan, qint64(300));
        QCOMPARE(info.progress(), 1.0 / 6.0);
        // A level with a span of 0 reports its progress as full, not as a division by zero.
        QCOMPARE((XpLevelInfo{1, "Novice", 5, 0}.progress()), 1.0);
    }

    void addReportsLevelUpsAndStores()
    {
        TempStore store;
        Store::put(StoreKeys::kCurrentStudentName, "Ama K");
        // The key is "xp_", then the student name and the label with each space turned into an
        // underscore, then joined by underscores.
        Store::put("xp_Ama_K_General_Science", 95.7); // stored as a real: read truncated
        // 95.7 is read as 95, so adding 5 reaches exactly 100, the first total of level 2, and
        // leveledUp is set.
        XpChangeResult r = XpService::add("General Science", 5);
        QVERIFY(r.leveledUp);
        QCOMPARE(r.level, 2);
        QCOMPARE(r.rank, QStringLiteral("Novice"));
        r = XpService::add("General Science", 5);
        QVERIFY(!r.leveledUp);
        QCOMPARE(Store::get("xp_Ama_K_General_Science").toInt(), 105);

        // Reopening the store and dropping the cached notifiers checks that the total of 105 was
        // written to disk, not only kept in memory.
        store.reopen();
        XpService::resetForTesting();
        QCOMPARE(XpService::notifierFor("General Science")->value(), 105);
    }

    void totalStaysInRange_data()
    {
        QTest::addColumn<qint64>("start");
        QTest::addColumn<qint64>("amount");
        QTest::addColumn<qint64>("stored");
        // Totals are clamped to the range 0 to kMaxXp, so 20 - 50 is stored as 0.
        QTest::newRow("below zero") << qint64(20) << qint64(-50) << qint64(0);
        QTest::newRow("above the ceiling") << XpService::kMaxXp - 1 << qint64(10) << XpService::kMaxXp;
        // Even the largest and smallest qint64 amounts end at a bound without overflowing.
        QTest::newRow("huge amount") << qint64(0) << std::numeric_limits<qint64>::max() << XpService::kMaxXp;
        QTest::newRow("huge negative") << qint64(10) << std::numeric_limits<qint64>::min() << qint64(0);
    }
    void totalStaysInRange()
    {
        QFETCH(qint64, start);
        QFETCH(qint64, amount);
        QFETCH(qint64, stored);
        TempStore store;
        Store::put("xp_Kofi_ICT", start);
        XpService::add("ICT", amount, QStringLiteral("Kofi"));
        QCOMPARE(Store::get("xp_Kofi_ICT").toInt(), stored);
    }

    void oneNotifierPerStudentAndLabel()
    {
        TempStore store;
        Store::put(StoreKeys::kCurrentStudentName, "Ama");
        XpNotifier *forCurrent = XpService::notifierFor("ICT");
        // The name is trimmed before lookup, so "  Ama " gets the same notifier as the current
        // student "Ama".
        XpNotifier *byName = XpService::notifierFor("ICT", QStringLiteral("  Ama "));
        QCOMPARE(forCurrent, byName);
        QVERIFY(XpService::notifierFor("ICT", QStringLiteral("Kofi")) != forCurrent);
        QSignalSpy spy(forCurrent, &XpNotifier::changed);
        XpService::add("ICT", 7, QStringLiteral("Ama"));
        // One add sends exactly one changed signal on that student's notifier.
        QCOMPARE(spy.count(), 1);
        QCOMPARE(byName->value(), 7);
        // The cache is not reread: a store change behind its back stays unseen for the run.
        Store::put("xp_Ama_ICT", 500);
        QCOMPARE(XpService::notifierFor("ICT")->value(), 7);
    }
};

QTEST_GUILESS_MAIN(TestXpService)
#include "tst_xp_service.moc"
