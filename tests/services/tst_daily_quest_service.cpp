/*
 * Tests the daily quest service, which tracks three quests per user per day (complete a lesson,
 * score well in a game, finish a review). Each quest pays 10 XP once, into the XP notifier of the
 * subject label, when it is first claimed. Progress is stored under a key built from the user and
 * the day number. The clock is pinned to 23:30 on 10 May 2024, so an hour later crosses midnight,
 * and cleanup resets the clock and the quest and XP services between tests.
 */
#include "services/daily_quest_service.h"
#include "services/xp_service.h"
#include "support/temp_store.h"
#include "ui/clock.h"

#include <QSignalSpy>
#include <QTest>

namespace {
const QDateTime kEvening(QDate(2024, 5, 10), QTime(23, 30));
const QString kAma = QStringLiteral("Ama");

// Current XP held by the notifier for this subject label and Ama.
qint64 xp(const QString &label) { return XpService::notifierFor(label, kAma)->value(); }
}

class TestDailyQuestService : public QObject {
    Q_OBJECT
private slots:
    void init() { Clock::setNowForTesting(kEvening); }
    void cleanup()
    {
        Clock::resetForTesting();
        DailyQuestService::resetForTesting();
        XpService::resetForTesting();
    }

    // The first lesson of the day completes the quest and pays 10 XP; a second lesson that day
    // completes nothing and pays nothing.
    void lessonQuestPaysOncePerDay()
    {
        TempStore store;
        const QuestRecordResult first = DailyQuestService::recordLessonCompleted(kAma, "ICT");
        QVERIFY(first.completed);
        QCOMPARE(first.completed->title, QStringLiteral("Complete 1 lesson"));
        QCOMPARE(xp("ICT"), 10);
        QVERIFY(!DailyQuestService::recordLessonCompleted(kAma, "ICT").completed);
        QCOMPARE(xp("ICT"), 10);

        const ValueMap stored = Store::get(DailyQuestService::keyFor(kAma, Clock::today())).toMap();
        // The stored day always holds all three quests in this order, and untouched ones read as
        // progress 0, unclaimed.
        QCOMPARE(stored.keys(), (QStringList{"completeLesson", "goodGameScore", "dailyReview"}));
        QCOMPARE(stored.value("completeLesson"), Value(ValueMap{{"progress", 1}, {"claimed", true}}));
        QCOMPARE(stored.value("dailyReview"), Value(ValueMap{{"progress", 0}, {"claimed", false}}));
    }

    // The threshold is 80 percent: 4 of 5 passes, 3 of 4 fails, and an empty game of 0 of 0 never
    // counts.
    void gameScoreThreshold_data()
    {
        QTest::addColumn<qint64>("correct");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<bool>("completes");
        QTest::newRow("4 of 5 is 80%") << qint64(4) << qint64(5) << true;
        QTest::newRow("3 of 4 is 75%") << qint64(3) << qint64(4) << false;
        QTest::newRow("0 of 0") << qint64(0) << qint64(0) << false;
    }
    void gameScoreThreshold()
    {
        QFETCH(qint64, correct);
        QFETCH(qint64, total);
        QFETCH(bool, completes);
        TempStore store;
        // The correct count comes first, ahead of the name, label and total.
        const QuestRecordResult r = DailyQuestService::recordGameResult(correct, kAma, "General", total);
        QCOMPARE(bool(r.completed), completes);
        QCOMPARE(xp("General"), completes ? 10 : 0);
        QCOMPARE(DailyQuestService::notifierFor(kAma)->value().value(QuestType::goodGameScore).claimed, completes);
    }

    // A blank name records nothing, so the store stays without keys.
    void blankNameRecordsNothing()
    {
        TempStore store;
        QVERIFY(!DailyQuestService::recordReviewSessionCompleted(QString(), "ICT").completed);
        QVERIFY(Store::keys().isEmpty());
    }

    // A progress of 1.0 is accepted as 1. A non-map entry and a missing quest both fall back to
    // default progress, and the loaded state still has three entries.
    void storedDayLoadsLeniently()
    {
        TempStore store;
        Store::put(DailyQuestService::keyFor(kAma, Clock::today()),
                   ValueMap{{"dailyReview", ValueMap{{"progress", 1.0}, {"claimed", true}}}, {"goodGameScore", "odd"}});
        const QuestState state = DailyQuestService::notifierFor(kAma)->value();
        QCOMPARE(state.size(), 3);
        QCOMPARE(state.value(QuestType::dailyReview), (QuestProgress{1, true}));
        QCOMPARE(state.value(QuestType::completeLesson), QuestProgress{});
        QCOMPARE(state.value(QuestType::goodGameScore), QuestProgress{});
        // Claimed already: the review quest pays nothing again.
        QVERIFY(!DailyQuestService::recordReviewSessionCompleted(kAma, "ICT").completed);
    }

    // The notifier made before midnight stays the same object, sees the new day with a changed
    // signal, and pays again.
    void newDayStartsFresh()
    {
        TempStore store;
        QuestNotifier *notifier = DailyQuestService::notifierFor(kAma);
        QVERIFY(DailyQuestService::recordLessonCompleted(kAma, "ICT").completed);
        const qint64 yesterday = Clock::today();

        // Moving from 23:30 to 00:30 on 11 May starts a new day while the service keeps running.
        Clock::advanceForTesting(60 * 60 * 1000); // past midnight, still running
        QSignalSpy spy(notifier, &QuestNotifier::changed);
        const QuestRecordResult today = DailyQuestService::recordLessonCompleted(kAma, "ICT");
        QVERIFY(today.completed);
        QCOMPARE(xp("ICT"), 20);
        QVERIFY(spy.count() >= 1);
        QCOMPARE(DailyQuestService::notifierFor(kAma), notifier);

        // Clock::today is a day number, so yesterday + 1 is today's key.
        const ValueMap todays = Store::get(DailyQuestService::keyFor(kAma, yesterday + 1)).toMap();
        QCOMPARE(todays.value("completeLesson")["claimed"].toBool(), true);
        QCOMPARE(todays.value("goodGameScore")["claimed"].toBool(), false);
        // Yesterday's record is left as it was.
        QCOMPARE(Store::get(DailyQuestService::keyFor(kAma, yesterday))["completeLesson"]["claimed"].toBool(), true);
    }
};

QTEST_GUILESS_MAIN(TestDailyQuestService)
#include "tst_daily_quest_service.moc"
