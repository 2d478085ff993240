/*
 * Tests how game sessions, bonus credits and spending update a learner's stored game record, and
 * how a session moves review items for weak concepts. record wraps GameProgressService::record for
 * one learner, and savedRecord reads the raw stored map so that slots can check fields the
 * snapshot does not show. init pins the clock to one fixed noon so day numbers such as
 * Clock::today stay stable, and cleanup restores it. Each slot opens its own TempStore.
 */
#include "models/stored_values.h"
#include "services/game_progress_service.h"
#include "services/review_service.h"
#include "support/task_outcome.h"
#include "support/temp_store.h"
#include "ui/clock.h"

#include <QCoroTask>
#include <QTest>

#include <limits>

namespace {
const QString kAma = QStringLiteral("Ama");
const QDateTime kNoon(QDate(2024, 5, 10), QTime(12, 0));

// The default game has two concepts, each with an id and a label; the concept slot expects the
// label to appear in the saved concept entry.
GameActivityConfig game(const QString &id = QStringLiteral("sort1"))
{
    return {id, "Sort the parts", "sort", {{"cpu", "The processor"}, {"ram", "Memory"}}, 2};
}

// Sets both score and pointsEarned to the earned figure, so one number drives both.
GameSessionResult session(const QString &id, qint64 earned, qint64 lost = 0, qint64 correct = 0, qint64 total = 0)
{
    GameSessionResult r;
    r.sessionId = id;
    r.score = earned;
    r.pointsEarned = earned;
    r.pointsLost = lost;
    r.correct = correct;
    r.total = total;
    return r;
}

GameRecordOutcome record(const GameSessionResult &r, const GameActivityConfig &config = game())
{
    return QCoro::waitFor(GameProgressService::record(config, r, kAma));
}

// creditBonusPoints yields no value here, so it is wrapped in a bool task that runTask can report
// as finished or failed.
QCoro::Task<bool> credited(qint64 amount)
{
    co_await GameProgressService::creditBonusPoints(kAma, amount);
    co_return true;
}

// The record is stored under "game_progress_" followed by the learner name.
ValueMap savedRecord() { return Store::get("game_progress_Ama").toMap(); }

}

class TestGameProgressService : public QObject {
    Q_OBJECT
private slots:
    void init() { Clock::setNowForTesting(kNoon); }
    void cleanup() { Clock::resetForTesting(); }

    void noRecordReadsAsZeros()
    {
        TempStore store;
        const GameProgressSnapshot s = GameProgressService::read(kAma);
        QCOMPARE(s.pointsBalance, 0);
        QCOMPARE(s.plays, 0);
        QVERIFY(s.concepts.isEmpty());
    }

    void repeatedSessionIsRefused()
    {
        TempStore store;
        const GameRecordOutcome first = record(session("s1", 12));
        QVERIFY(first.saved);
        // The delta is the change in balance: 12 points from an empty record.
        QCOMPARE(first.delta, 12);
        const ValueMap before = savedRecord();
        // The same game and session id is refused: the delta is 0, the balance is the one already
        // saved, and the stored map is left untouched.
        const GameRecordOutcome again = record(session("s1", 12));
        QVERIFY(!again.saved);
        QCOMPARE(again.delta, 0);
        QCOMPARE(again.snapshot.pointsBalance, 12);
        QCOMPARE(savedRecord(), before);
        // The same session id of another game is a different session.
        QVERIFY(record(session("s1", 1), game("other")).saved);
        // No id: never a repeat, never listed.
        QVERIFY(record(session("", 1)).saved);
        QVERIFY(record(session("", 1)).saved);
        // Recent entries read "game:session", and sessions without an id never appear in the list.
        QCOMPARE(stored::texts(savedRecord().value("recentResults")), (QStringList{"sort1:s1", "other:s1"}));
    }

    void keepsTheLatestThirtySessions()
    {
        TempStore store;
        // After 31 sessions the recent list holds 30 entries: the oldest, "1", is dropped, while
        // plays still counts all 31.
        for (int i = 1; i <= 31; ++i) QVERIFY(record(session(QString::number(i), 1)).saved);
        const QStringList recent = stored::texts(savedRecord().value("recentResults"));
        QCOMPARE(recent.size(), 30);
        QCOMPARE(recent.first(), QStringLiteral("sort1:2"));
        QCOMPARE(recent.last(), QStringLiteral("sort1:31"));
        QCOMPARE(GameProgressService::read(kAma).plays, 31);
    }

    void legacyImportCountsOncePerGame()
    {
        TempStore store;
        GameSessionResult legacy = session("legacy-best-v1", 40, 0, 0, 0);
        legacy.legacyImport = true;
        legacy.concepts = {{"cpu", {1, 1}}};
        const GameRecordOutcome first = record(legacy);
        QVERIFY(first.saved);
        // The imported points count as earned and as one play.
        QCOMPARE(first.snapshot.pointsBalance, 40);
        QCOMPARE(first.snapshot.totalEarned, 40);
        QCOMPARE(first.snapshot.plays, 1);
        // The concepts of an imported session are not recorded.
        QVERIFY(first.snapshot.concepts.isEmpty());
        // The imported score becomes the game's best score.
        QCOMPARE(savedRecord().value("games")["sort1"]["bestScore"].toInt(), 40);
        // migratedGames lists each game that has been imported, which is what lets the record
        // refuse a second import for it.
        QCOMPARE(stored::texts(savedRecord().value("migratedGames")), QStringList{"sort1"});

        legacy.sessionId = "another";
        // A second import for the same game is refused, even under another session id.
        QVERIFY(!record(legacy).saved);
        QVERIFY(record(session("s1", 1), game("g2")).saved);
        legacy.sessionId = "legacy-best-v1";
        // g2 has never been imported, yet after a normal session of g2 the import for it is
        // refused as well.
        QVERIFY(!record(legacy, game("g2")).saved);
    }

    void balanceNeverBelowZero()
    {
        TempStore store;
        QCoro::waitFor(GameProgressService::creditBonusPoints(kAma, 10));
        // The balance starts at 10 from the credit. Adding 5 and losing 40 would give -25, so it
        // stops at 0 and the delta is -10. totalEarned is 10 + 5 = 15, since the credit counts as
        // earned.
        const GameRecordOutcome r = record(session("s1", 5, 40));
        QCOMPARE(r.snapshot.pointsBalance, 0);
        QCOMPARE(r.delta, -10);
        QCOMPARE(r.snapshot.totalLost, 40);
        QCOMPARE(r.snapshot.totalEarned, 15);
    }

    // A restored record may hold any balance: sums stop at the ends of the range instead of wrapping.
    void restoredExtremeBalancesSaturate_data()
    {
        constexpr qint64 kMax = std::numeric_limits<qint64>::max();
        constexpr qint64 kMin = std::numeric_limits<qint64>::min();
        QTest::addColumn<qint64>("stored");
        QTest::addColumn<qint64>("earned");
        QTest::addColumn<qint64>("lost");
        QTest::addColumn<qint64>("balance");
        QTest::addColumn<qint64>("delta");
        // At the top, +5 stays at the maximum with delta 0. +5 and -40 apply as one net -35. From
        // the minimum, the balance floors at 0 and the delta itself stops at the maximum. Just
        // under the top, a net +7 is capped, giving delta 2.
        QTest::newRow("at the top, earning") << kMax << qint64(5) << qint64(0) << kMax << qint64(0);
        QTest::newRow("at the top, losing more") << kMax << qint64(5) << qint64(40) << kMax - 35 << qint64(-35);
        QTest::newRow("far below zero") << kMin << qint64(5) << qint64(0) << qint64(0) << kMax;
        QTest::newRow("just under the top") << kMax - 2 << qint64(10) << qint64(3) << kMax << qint64(2);
    }
    void restoredExtremeBalancesSaturate()
    {
        QFETCH(qint64, stored);
        QFETCH(qint64, earned);
        QFETCH(qint64, lost);
        QFETCH(qint64, balance);
        QFETCH(qint64, delta);
        TempStore store;
        // totalEarned starts at the maximum so that its own sum must also stop instead of
        // wrapping.
        Store::put("game_progress_Ama", ValueMap{{"pointsBalance", stored}, {"totalEarned", std::numeric_limits<qint64>::max()}});
        const GameRecordOutcome r = record(session("s1", earned, lost));
        QVERIFY(r.saved);
        QCOMPARE(r.snapshot.pointsBalance, balance);
        QCOMPARE(r.delta, delta);
        QCOMPARE(r.snapshot.totalEarned, std::numeric_limits<qint64>::max());
    }

    void conceptsAndWeakReviews_data()
    {
        QTest::addColumn<qint64>("correct");
        QTest::addColumn<bool>("weak");
        // 7 of 10 correct marks the concept weak; 8 of 10 does not.
        QTest::newRow("7 of 10 is weak") << qint64(7) << true;
        QTest::newRow("8 of 10 is not") << qint64(8) << false;
    }
    void conceptsAndWeakReviews()
    {
        QFETCH(qint64, correct);
        QFETCH(bool, weak);
        TempStore store;
        const qint64 today = Clock::today();
        // Schedule entries are keyed "lesson::question" and name their concept; only the entry for
        // the "ram" concept is expected to move.
        const ValueMap item{{"lessonId", "L1"}, {"conceptId", "ram"}, {"dueDay", today + 20}, {"intervalIndex", 3}, {"attempts", 4}};
        const ValueMap other{{"lessonId", "L1"}, {"conceptId", "disk"}, {"dueDay", today + 20}, {"intervalIndex", 3}};
        Store::put(ReviewService::scheduleKey(kAma), ValueMap{{"L1::q1", item}, {"L1::q2", other}});

        GameSessionResult r = session("s1", 3, 0, correct, 10);
        // The concept "unlisted" is not among the game's concepts and is expected to be dropped.
        r.concepts = {{"cpu", {2, 2}}, {"unlisted", {0, 5}}};
        QVERIFY(record(r).saved);

        const ValueMap concepts = savedRecord().value("concepts").toMap();
        // The saved concepts are cpu and ram: ram carries the session's correct and total figures
        // and its label from the game config, while cpu's 2 of 2 gives a last accuracy of 1.0.
        QCOMPARE(concepts.keys(), (QStringList{"cpu", "ram"}));
        QCOMPARE(concepts.value("ram")["correct"].toInt(), correct);
        QCOMPARE(concepts.value("ram")["total"].toInt(), 10);
        QCOMPARE(concepts.value("ram")["label"].toText(), QStringLiteral("Memory"));
        QCOMPARE(concepts.value("cpu")["lastAccuracy"].toReal(), 1.0);

        const ValueMap schedule = Store::get(ReviewService::scheduleKey(kAma)).toMap();
        const ValueMap moved = schedule.value("L1::q1").toMap();
        // A weak result makes the ram item due today with its interval reset to 0; its attempts
        // and the other concept's item are left as they were.
        QCOMPARE(moved.value("dueDay").toInt(), weak ? today : today + 20);
        QCOMPARE(moved.value("intervalIndex").toInt(), weak ? 0 : 3);
        QCOMPARE(moved.value("attempts").toInt(), 4);
        QCOMPARE(schedule.value("L1::q2")["dueDay"].toInt(), today + 20);
    }

    void emptySessionTouchesNoConcept()
    {
        TempStore store;
        // A session with no questions adds no concept entry.
        QVERIFY(record(session("s1", 0, 0, 0, 0)).saved);
        QVERIFY(savedRecord().value("concepts").toMap().isEmpty());
    }

    void spendAndCredit()
    {
        TempStore store;
        // Spending 0 succeeds without creating a record.
        QVERIFY(QCoro::waitFor(GameProgressService::spend(kAma, 0)));
        QVERIFY(!store.engine()->contains(QStringLiteral("game_progress_Ama")));
        QCoro::waitFor(GameProgressService::creditBonusPoints(kAma, 20));
        // Spending more than the balance is refused and leaves the balance at 20.
        QVERIFY(!QCoro::waitFor(GameProgressService::spend(kAma, 21)));
        QCOMPARE(GameProgressService::read(kAma).pointsBalance, 20);
        QVERIFY(QCoro::waitFor(GameProgressService::spend(kAma, 15)));
        QCOMPARE(savedRecord().value("pointsBalance").toInt(), 5);
        QCOMPARE(savedRecord().value("totalSpent").toInt(), 15);
        QCOMPARE(savedRecord().value("totalEarned").toInt(), 20);
        // Spending updates totals only, and adds no plays field.
        QVERIFY(!savedRecord().contains("plays"));
    }

    void unknownKeysSurvive()
    {
        TempStore store;
        // Keys the service does not use, at the top level and inside a game entry, must survive
        // every kind of update.
        Store::put("game_progress_Ama", ValueMap{{"pointsBalance", 50}, {"future", "kept"},
                                                 {"games", ValueMap{{"sort1", ValueMap{{"note", 1}}}}}});
        QVERIFY(record(session("s1", 1)).saved);
        QVERIFY(QCoro::waitFor(GameProgressService::spend(kAma, 5)));
        QCoro::waitFor(GameProgressService::creditBonusPoints(kAma, 1));
        QCOMPARE(savedRecord().value("future").toText(), QStringLiteral("kept"));
        QCOMPARE(savedRecord().value("games")["sort1"]["note"].toInt(), 1);
        // 50 + 1 from the session - 5 spent + 1 credited = 47.
        QCOMPARE(savedRecord().value("pointsBalance").toInt(), 47);
    }

    void textWhereANumberBelongsReadsAsZero()
    {
        TempStore store;
        // Text "12" where a number belongs reads as 0, 2.9 plays is cut to 2, a concept whose
        // correct count is text gets 0, and a concept stored as a plain number is skipped.
        Store::put("game_progress_Ama", ValueMap{{"pointsBalance", "12"}, {"plays", 2.9},
                                                 {"concepts", ValueMap{{"cpu", ValueMap{{"correct", "x"}, {"total", 4}}}, {"bad", 3}}}});
        const GameProgressSnapshot s = GameProgressService::read(kAma);
        QCOMPARE(s.pointsBalance, 0);
        QCOMPARE(s.plays, 2);
        QCOMPARE(s.concepts.size(), 1);
        QCOMPARE(s.concepts[0].second, (GameConceptMastery{0, 4, std::nullopt}));
        // Later calls keep working on such a record.
        QVERIFY(record(session("s1", 3)).saved);
        // Recording on top of such a record starts from the 0 balance: 0 + 3.
        QCOMPARE(GameProgressService::read(kAma).pointsBalance, 3);
    }

    void failedReviewWriteStillReportsSaved()
    {
        TempStore store;
        Store::put(ReviewService::scheduleKey(kAma), ValueMap{{"L1::q1", ValueMap{{"conceptId", "ram"}, {"dueDay", 9999}}}});
        // Fail only the schedule write, after the record has been written.
        int writes = 0;
        const QString path = store.engine()->storeFilePath();
        store.engine()->setWriteHookForTesting([&writes, path](const char *data, qint64 size) {
            if (++writes > 1) return qint64(-1);
            QFile f(path);
            f.open(QIODevice::Append);
            return f.write(data, size);
        });
        GameSessionResult r = session("s1", 3, 0, 1, 10);
        const GameRecordOutcome outcome = record(r);
        store.engine()->setWriteHookForTesting({});
        QVERIFY(outcome.saved);
        QCOMPARE(outcome.snapshot.pointsBalance, 3);
        // The schedule keeps its old due day, yet the session is still reported saved with its new
        // balance.
        QCOMPARE(Store::get(ReviewService::scheduleKey(kAma))["L1::q1"]["dueDay"].toInt(), 9999);
    }

    void failedRecordWriteFails()
    {
        TempStore store;
        store.engine()->setWriteHookForTesting([](const char *, qint64) { return qint64(-1); });
        // With every write failing, recording and crediting fail their tasks, while spending 0
        // writes nothing and succeeds.
        QVERIFY(runTask(GameProgressService::record(game(), session("s1", 3), kAma)).failed());
        QVERIFY(runTask(credited(2)).failed());
        QVERIFY(runTask(GameProgressService::spend(kAma, 0)).value.value_or(false));
        store.engine()->setWriteHookForTesting({});
        // Nothing was stored, so the balance still reads 0.
        QCOMPARE(GameProgressService::read(kAma).pointsBalance, 0);
    }
};

QTEST_GUILESS_MAIN(TestGameProgressService)
#include "tst_game_progress_service.moc"
