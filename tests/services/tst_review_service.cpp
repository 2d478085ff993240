/*
 * Tests ReviewService and delayedReviewEvidence. Completed lessons' review questions go into a
 * per-student schedule in the Store, and answers move items along an interval ladder and update
 * running stats. Lesson assets come from a temporary directory set up once in initTestCase. The
 * clock is fixed at noon, so dueDay values can be compared with Clock::today. Each test that
 * touches the Store opens its own TempStore. prepare and recordAnswer are coroutines run to the
 * end with runTask, whose failed() flag reports a write the store refused.
 */
#include "helpers/asset_bundle.h"
#include "helpers/review_evidence.h"
#include "models/stored_values.h"
#include "services/game_progress_service.h"
#include "services/review_service.h"
#include "store/json_codec.h"
#include "support/task_outcome.h"
#include "support/temp_store.h"
#include "ui/clock.h"

#include <QTest>

namespace {
const QString kAma = QStringLiteral("Ama");
const QDateTime kNoon(QDate(2024, 5, 10), QTime(12, 0));

// Builds a full review question map with ten keys. An empty id or conceptId removes that key, to
// test questions the schedule must skip.
ValueMap question(const QString &id, const QString &conceptId, int difficulty = 1, bool eligible = true)
{
    ValueMap q{{"id", id}, {"question", "Q " + id}, {"options", QStringList{"a", "b"}}, {"correctAnswer", "a"},
               {"conceptId", conceptId}, {"level", "recall"}, {"difficulty", difficulty}, {"explanation", nullptr},
               {"misconceptionFeedback", ValueMap()}, {"reviewEligible", eligible}};
    if (id.isEmpty()) q.remove("id");
    if (conceptId.isEmpty()) q.remove("conceptId");
    return q;
}

// Writes a lesson asset with the given review questions to dir/lessons/<id>.json. A failed open
// ends the helper through QVERIFY.
void writeLesson(const QString &dir, const QString &id, const ValueList &reviewQuestions)
{
    const ValueMap lesson{{"id", id}, {"title", "Lesson " + id}, {"contentStandard", "cs"}, {"syllabusIndicator", "si"},
                          {"syllabusOutcome", "so"}, {"explanationText", "e"}, {"simulationFile", ""}, {"realLifeExamples", QStringList()},
                          {"quizQuestions", ValueList()}, {"reviewQuestions", reviewQuestions}};
    QDir().mkpath(dir + "/lessons");
    QFile f(dir + "/lessons/" + id + ".json");
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(store::toJson(lesson));
}

// With written false the indicator has no asset path, to test lessons without a file.
OutlineLearningIndicator lesson(const QString &id, bool written = true)
{
    return {id, "Lesson " + id, written ? std::optional<QString>("assets/lessons/" + id + ".json") : std::nullopt, false};
}

// Runs prepare for Ama and dereferences the result, so it is used only where prepare is expected
// to succeed.
ReviewQueueSnapshot prepare(const QList<OutlineLearningIndicator> &lessons, const QHash<QString, ValueMap> &progress)
{
    return *runTask(ReviewService::prepare(lessons, progress, kAma)).value;
}

// Wraps a task that returns nothing so runTask gets a value to hold and can still report whether
// the task failed.
QCoro::Task<bool> finished(QCoro::Task<> task)
{
    co_await task;
    co_return true;
}

ValueMap schedule() { return Store::get(ReviewService::scheduleKey(kAma)).toMap(); }

QStringList keysOf(const QList<ReviewQuestionEntry> &entries)
{
    QStringList out;
    for (const auto &e : entries) out.append(e.key);
    return out;
}

// Splits a key such as "L1::q1" into the lesson id "L1" and the question id "q1". It rebuilds that
// question with concept c1 and an empty lesson title.
ReviewQuestionEntry entryFor(const QString &key)
{
    QuizQuestion q = QuizQuestion::fromJson(question(key.section("::", 1), "c1"));
    return {key, key.section("::", 0, 0), "", q};
}
}

class TestReviewService : public QObject {
    Q_OBJECT
    QTemporaryDir m_assets;
private slots:
    // L1 holds five review questions: q1 and q2 are valid, one has no id, one has no concept, and
    // q5 is not review-eligible. Only q1 and q2 may be scheduled. BAD.json holds text that is not
    // JSON.
    void initTestCase()
    {
        writeLesson(m_assets.path(), "L1", {question("q1", "c1", 2), question("q2", "c2", 1), question("", "c1"),
                                            question("q4", ""), question("q5", "c1", 1, false)});
        QFile broken(m_assets.path() + "/lessons/BAD.json");
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("{ not json");
        AssetBundle::setDirectoryForTesting(m_assets.path());
    }
    void init() { Clock::setNowForTesting(kNoon); }
    void cleanup()
    {
        Clock::resetForTesting();
        ReviewService::resetForTesting();
    }

    // The first due day of a completed lesson's questions.
    void firstDueDay_data()
    {
        QTest::addColumn<QVariant>("record");   // the lesson progress record, as JSON text
        QTest::addColumn<bool>("weakC2");
        QTest::addColumn<int>("dueIn");
        QTest::newRow("mastered, last attempt yesterday") << QVariant(R"({"completed":true,"mastered":true,"lastAttempt":"2024-05-09T18:00:00.000"})") << false << 0;
        QTest::newRow("mastered, last attempt today") << QVariant(R"({"completed":true,"mastered":true,"lastAttempt":"2024-05-10T08:00:00.000"})") << false << 1;
        QTest::newRow("score 4 of 5, no date") << QVariant(R"({"completed":true,"bestFirstTryScore":4,"total":5})") << false << 1;
        QTest::newRow("score 3 of 5") << QVariant(R"({"completed":true,"bestFirstTryScore":3,"bestScore":5,"total":5})") << false << 0;
        QTest::newRow("best score when no first try") << QVariant(R"({"completed":true,"bestScore":5,"total":5.0})") << false << 1;
        QTest::newRow("weak concept in a mastered lesson") << QVariant(R"({"completed":true,"mastered":true})") << true << 0;
    }
    void firstDueDay()
    {
        QFETCH(QVariant, record);
        QFETCH(bool, weakC2);
        QFETCH(int, dueIn);
        TempStore store;
        if (weakC2)
            Store::put(GameProgressService::progressKey(kAma),
                       ValueMap{{"concepts", ValueMap{{"c2", ValueMap{{"correct", 9}, {"total", 10}, {"lastAccuracy", 0.5}}}}}});
        const ValueMap progress = store::parseJson(record.toString())->toMap();
        const ReviewQueueSnapshot s = prepare({lesson("L1")}, {{"L1", progress}});
        QCOMPARE(keysOf(s.all), (QStringList{"L1::q1", "L1::q2"}));
        const qint64 today = Clock::today();
        QCOMPARE(schedule().value("L1::q2")["dueDay"].toInt(), today + dueIn);
        QCOMPARE(schedule().value("L1::q2"), Value(ValueMap{{"lessonId", "L1"}, {"conceptId", "c2"}, {"dueDay", today + dueIn},
                                                            {"intervalIndex", 0}, {"attempts", 0}, {"correctAnswers", 0}}));
        // When q2 is due today, q1 is due as well, unless only c2 is weak. In that case q2 alone
        // is due.
        QCOMPARE(s.due.size(), dueIn == 0 ? (weakC2 ? 1 : 2) : 0);
    }

    // Running prepare a second time on an unchanged schedule must not write. The hook counts
    // writes and fails them. The broken, missing and unwritten lessons are skipped without
    // failing.
    void preparingTwiceWritesOnce()
    {
        TempStore store;
        const QHash<QString, ValueMap> progress{{"L1", ValueMap{{"completed", true}}}};
        const QList<OutlineLearningIndicator> lessons{lesson("L1"), lesson("BAD"), lesson("MISSING"), lesson("L2", false)};
        prepare(lessons, progress);
        int writes = 0;
        store.engine()->setWriteHookForTesting([&writes](const char *, qint64) { ++writes; return qint64(-1); });
        const ReviewQueueSnapshot again = prepare(lessons, progress);
        store.engine()->setWriteHookForTesting({});
        QCOMPARE(writes, 0);
        // Due today, same day: the lower difficulty first.
        QCOMPARE(keysOf(again.due), (QStringList{"L1::q2", "L1::q1"}));
        // Everything scheduled is already due, so there is no later due date to report.
        QVERIFY(!again.nextDueDate);
        // Not completed: nothing scheduled.
        TempStore other;
        // The string "true" does not count as completed, so nothing is scheduled and no schedule
        // key is created.
        QVERIFY(prepare({lesson("L1")}, {{"L1", ValueMap{{"completed", "true"}}}}).all.isEmpty());
        QVERIFY(!Store::contains(ReviewService::scheduleKey(kAma)));
    }

    // m2 has no concept and m3 is not eligible, so only m1 is scheduled, due today. It keeps the
    // lesson title and a full copy of the question, which holds all ten of the helper's keys.
    void missedQuestionsAreDueToday()
    {
        TempStore store;
        const QList<QuizQuestion> missed{QuizQuestion::fromJson(question("m1", "c9", 3)), QuizQuestion::fromJson(question("m2", "")),
                                         QuizQuestion::fromJson(question("m3", "c9", 1, false))};
        QVERIFY(!runTask(finished(ReviewService::scheduleQuizMisses("L7", "Networks", missed, kAma))).failed());
        const ReviewQueueSnapshot s = prepare({lesson("L7", false)}, {});
        QCOMPARE(keysOf(s.due), QStringList{"L7::m1"});
        QCOMPARE(s.due[0].lessonTitle, QStringLiteral("Networks"));
        QCOMPARE(s.due[0].question, missed[0]);
        QCOMPARE(schedule().value("L7::m1")["question"].toMap().keys().size(), 10);

        // Missing it again resets the stage but keeps the counts.
        runTask(ReviewService::recordAnswer(kAma, s.due[0], true));
        runTask(finished(ReviewService::scheduleQuizMisses("L7", "Networks", {missed[0]}, kAma)));
        const ValueMap item = schedule().value("L7::m1").toMap();
        QCOMPARE(item.value("intervalIndex").toInt(), 0);
        QCOMPARE(item.value("dueDay").toInt(), Clock::today());
        QCOMPARE(item.value("attempts").toInt(), 1);
    }

    // Each right answer moves one stage up and pushes the due day 3, 7, 21, then 45 days out. The
    // top stage stays at 4. A wrong answer drops to stage 0, due the next day.
    void ladder_data()
    {
        QTest::addColumn<int>("stage");
        QTest::addColumn<bool>("correct");
        QTest::addColumn<int>("newStage");
        QTest::addColumn<int>("dueIn");
        QTest::newRow("stage 0 right") << 0 << true << 1 << 3;
        QTest::newRow("stage 1 right") << 1 << true << 2 << 7;
        QTest::newRow("stage 2 right") << 2 << true << 3 << 21;
        QTest::newRow("stage 3 right") << 3 << true << 4 << 45;
        QTest::newRow("stage 4 right stays") << 4 << true << 4 << 45;
        QTest::newRow("stage 3 wrong") << 3 << false << 0 << 1;
        QTest::newRow("stage 0 wrong") << 0 << false << 0 << 1;
    }
    // The answer time is given explicitly, so due days are counted from 2024-06-01, not from the
    // fixed clock. The counts grow from 2 attempts and 1 right, and the stored lesson title
    // survives the update.
    void ladder()
    {
        QFETCH(int, stage);
        QFETCH(bool, correct);
        QFETCH(int, newStage);
        QFETCH(int, dueIn);
        TempStore store;
        Store::put(ReviewService::scheduleKey(kAma),
                   ValueMap{{"L1::q1", ValueMap{{"lessonId", "L1"}, {"intervalIndex", stage}, {"attempts", 2}, {"correctAnswers", 1}, {"lessonTitle", "T"}}}});
        const QDateTime when(QDate(2024, 6, 1), QTime(9, 0));
        QVERIFY(!runTask(ReviewService::recordAnswer(kAma, entryFor("L1::q1"), correct, when)).failed());
        const ValueMap item = schedule().value("L1::q1").toMap();
        const qint64 day = Clock::dayNumber(when.date());
        QCOMPARE(item.value("intervalIndex").toInt(), newStage);
        QCOMPARE(item.value("dueDay").toInt(), day + dueIn);
        QCOMPARE(item.value("attempts").toInt(), 3);
        QCOMPARE(item.value("correctAnswers").toInt(), correct ? 2 : 1);
        QCOMPARE(item.value("lastReviewedDay").toInt(), day);
        QCOMPARE(item.value("lastCorrect").toBool(), correct);
        QCOMPARE(item.value("lessonTitle").toText(), QStringLiteral("T"));
    }

    // Five right answers, then a wrong one on another question. Only the fourth stat drops, to 0,
    // while the fifth keeps 5. The stored map round-trips through fromMap.
    void totalsAndStreaks()
    {
        TempStore store;
        ReviewStats last;
        for (int i = 0; i < 5; ++i) last = *runTask(ReviewService::recordAnswer(kAma, entryFor("L1::q1"), true)).value;
        QCOMPARE(last, (ReviewStats{100, 5, 5, 5, 5}));
        last = *runTask(ReviewService::recordAnswer(kAma, entryFor("L1::q2"), false)).value;
        QCOMPARE(last, (ReviewStats{100, 6, 5, 0, 5}));
        QCOMPARE(ReviewStats::fromMap(Store::get(ReviewService::statsKey(kAma))), last);
        QCOMPARE(Store::get(ReviewService::statsKey(kAma)).toMap().keys(),
                 (QStringList{"points", "answers", "correct", "currentStreak", "bestStreak"}));
        // A stored value that is not a map reads as default stats.
        QCOMPARE(ReviewStats::fromMap(Value("odd")), ReviewStats{});
        // An answer for a question with no item makes one.
        QCOMPARE(schedule().value("L1::q2")["conceptId"].toText(), QStringLiteral("c1"));
    }

    // With nothing due, the next due date is the nearest future item: today plus 3 days,
    // 2024-05-13. The later schedule has an overdue item and one whose question has only an id.
    // The overdue item is due, and the broken one is dropped from both lists.
    void dueListAndNextDate()
    {
        TempStore store;
        const qint64 today = Clock::today();
        const auto saved = [](const QString &id, qint64 due, int difficulty) {
            return ValueMap{{"lessonId", "L9"}, {"dueDay", due}, {"question", question(id, "c", difficulty)}};
        };
        Store::put(ReviewService::scheduleKey(kAma), ValueMap{{"L9::a", saved("a", today + 10, 1)}, {"L9::b", saved("b", today + 3, 1)}});
        ReviewQueueSnapshot s = prepare({}, {});
        QVERIFY(s.due.isEmpty());
        QCOMPARE(s.nextDueDate, QDate(2024, 5, 13));

        Store::put(ReviewService::scheduleKey(kAma), ValueMap{{"L9::a", saved("a", today - 2, 1)},
                                                              {"L9::bad", ValueMap{{"question", ValueMap{{"id", "x"}}}}}});
        s = prepare({}, {});
        QCOMPARE(keysOf(s.due), QStringList{"L9::a"});
        QCOMPARE(keysOf(s.all), QStringList{"L9::a"});
        QVERIFY(!s.nextDueDate);
    }

    // While every write fails, both prepare and recordAnswer report failure and no schedule
    // reaches the store.
    void failedWriteFails()
    {
        TempStore store;
        store.engine()->setWriteHookForTesting([](const char *, qint64) { return qint64(-1); });
        QVERIFY(runTask(ReviewService::prepare({lesson("L1")}, {{"L1", ValueMap{{"completed", true}}}}, kAma)).failed());
        QVERIFY(runTask(ReviewService::recordAnswer(kAma, entryFor("L1::q1"), true)).failed());
        store.engine()->setWriteHookForTesting({});
        QVERIFY(!Store::contains(ReviewService::scheduleKey(kAma)));
    }
    // Only L1 and L2 count. That gives five scheduled items: three of L1 and two of L2. L3 is not
    // asked for and "odd" is not a map. The last two figures, 9 and 5, equal the attempts
    // (4+2+2+1) and right answers (3+1+1) summed over those five items. The L1 reals count as
    // whole numbers, and L2::q2, which has no counts, adds nothing.
    void delayedEvidenceCountsTheGivenLessons()
    {
        TempStore store;
        const auto schedule = store::parseJson(QByteArray(R"({
            "L1::q1": {"lessonId":"L1","conceptId":"c","dueDay":10,"intervalIndex":3,"attempts":4,"correctAnswers":3,"lastCorrect":true},
            "L1::q2": {"lessonId":"L1","conceptId":"c","dueDay":10,"intervalIndex":3,"attempts":2,"correctAnswers":1,"lastCorrect":false},
            "L1::q3": {"lessonId":"L1","conceptId":"c","intervalIndex":4.0,"attempts":2.0,"lastCorrect":true},
            "L2::q1": {"lessonId":"L2","conceptId":"c","intervalIndex":2,"attempts":1,"correctAnswers":1,"lastCorrect":true},
            "L3::q1": {"lessonId":"L3","intervalIndex":4,"attempts":9,"correctAnswers":9,"lastCorrect":true},
            "L2::q2": {"lessonId":"L2","intervalIndex":3,"lastCorrect":"true"},
            "odd": "not a map"})"));
        QVERIFY(schedule);
        // The schedule is stored directly under the key for "Ama Mensah", to check that a caller's
        // untidy spelling of the name finds it.
        QVERIFY(Store::put("daily_review_schedule_Ama_Mensah", *schedule).ok);

        // Name as a caller passes it: trimmed, inner white space folded.
        const DelayedReviewEvidence e = delayedReviewEvidence({"L1", "L2"}, QString(" Ama \t Mensah "));
        // scheduled: 3 of L1 + 2 of L2; retained: q1 and q3 of L1 (stage 3+, last right); q2 of L1 right-stage but wrong.
        QCOMPARE(e, (DelayedReviewEvidence{5, 2, 9, 5}));

        // No lessons, or a student with no schedule, gives empty evidence. Reading must not create
        // any key.
        QCOMPARE(delayedReviewEvidence({}, "Ama Mensah"), DelayedReviewEvidence{});
        QCOMPARE(delayedReviewEvidence({"L1"}, "Kofi"), DelayedReviewEvidence{});
        QVERIFY(Store::keys() == QStringList{"daily_review_schedule_Ama_Mensah"});
    }

    // A schedule stored as a list gives empty evidence rather than failing.
    void aScheduleThatIsNotAMapGivesNothing()
    {
        TempStore store;
        QVERIFY(Store::put("daily_review_schedule_Ama", Value(ValueList{Value(1)})).ok);
        QCOMPARE(delayedReviewEvidence({"L1"}, "Ama"), DelayedReviewEvidence{});
    }
};

QTEST_GUILESS_MAIN(TestReviewService)
#include "tst_review_service.moc"
