/*
 * Checks QuizSession: how it samples and shuffles a lesson's questions, and how each selection
 * rewrites the lesson's progress record in the Store. It also covers the XP, combo milestones and
 * completion outcome a selection returns, and the review scheduling and daily quest triggered by
 * the first completion. The last tests check LessonProgress's rounding helpers. init gives each
 * test a fresh temporary store, a fixed clock, a fixed shuffle seed and the current student "Ama
 * Lee". Because of that, every draw, key and timestamp the assertions read is repeatable.
 */
#include "helpers/student_identity.h"
#include "services/daily_quest_service.h"
#include "services/lesson_progress.h"
#include "services/quiz_session.h"
#include "services/review_service.h"
#include "services/xp_service.h"
#include "store/store.h"
#include "support/temp_store.h"
#include "ui/clock.h"

#include <QTest>

namespace {

// The dotted id also shows, in the record-key test, that dots survive into the store key.
const QString kLessonId = QStringLiteral("2.1.1.LI.5");

// The correct answer is always the first option before shuffling, and concepts alternate between
// "odd" and "even" by question number. The id can be omitted to test records of questions without
// ids.
QuizQuestion question(int n, bool withId = true)
{
    QuizQuestion q;
    if (withId) q.id = QStringLiteral("q%1").arg(n);
    q.question = QStringLiteral("Question %1?").arg(n);
    q.options = {QStringLiteral("right %1").arg(n), QStringLiteral("wrong %1").arg(n), QStringLiteral("other %1").arg(n)};
    q.correctAnswer = q.options[0];
    q.conceptId = n % 2 ? QStringLiteral("odd") : QStringLiteral("even");
    return q;
}

LessonContent lessonWith(int questions, bool withIds = true)
{
    LessonContent l;
    l.id = kLessonId;
    l.title = QStringLiteral("Saving and printing");
    for (int i = 1; i <= questions; ++i) l.quizQuestions.append(question(i, withIds));
    return l;
}

// Takes p as a position in the session's own order, after sampling and shuffling, not as the
// lesson's question number.
QString right(const QuizSession &s, int p) { return s.questions()[p].correctAnswer; }
// Returns the first displayed option that is not the correct answer, or an empty string if there
// is none.
QString wrong(const QuizSession &s, int p)
{
    for (const QString &o : s.options()[p])
        if (o != right(s, p)) return o;
    return {};
}

// Reads the lesson's progress record under the current student's key, as the session saves it
// after each selection.
ValueMap record() { return Store::get(quizProgressKey(kLessonId)).toMap(); }
qint64 xp() { return XpService::notifierFor(QStringLiteral("ICT"))->value(); }

} // namespace

class TestQuizSession : public QObject {
    Q_OBJECT
private slots:
    // The clock's milliseconds are set on purpose: the record test expects them in lastAttempt as
    // ".123000". Seed 7 makes the question draw and option order the same in every run.
    void init()
    {
        m_store = std::make_unique<TempStore>();
        Store::put(QString::fromLatin1(StoreKeys::kCurrentStudentName), QStringLiteral("Ama Lee"));
        Clock::setNowForTesting(QDateTime(QDate(2025, 3, 4), QTime(10, 15, 30, 123)));
        QuizSession::setSeedForTesting(7);
    }
    // Undoes each override from init and clears the services' cached state. The temporary store is
    // dropped last.
    void cleanup()
    {
        QuizSession::setSeedForTesting(std::nullopt);
        XpService::resetForTesting();
        DailyQuestService::resetForTesting();
        ReviewService::resetForTesting();
        Clock::resetForTesting();
        m_store.reset();
    }

    // Lessons of up to eight questions are asked in full, larger ones are cut to eight, and an
    // empty lesson asks nothing.
    void sampling_data()
    {
        QTest::addColumn<int>("lessonSize");
        QTest::addColumn<int>("asked");
        QTest::newRow("5 questions ask all 5") << 5 << 5;
        QTest::newRow("8 questions ask all 8") << 8 << 8;
        QTest::newRow("20 questions ask 8") << 20 << 8;
        QTest::newRow("none") << 0 << 0;
    }
    // For each asked question the sorted shown options must equal its sorted original options, so
    // the shuffle only reorders them. Distinct ids rule out a question being drawn twice.
    // lessonQuestionCount must report the lesson's size, not the number asked.
    void sampling()
    {
        QFETCH(int, lessonSize);
        QFETCH(int, asked);
        QuizSession s;
        s.start(lessonWith(lessonSize), QStringLiteral("ICT"));
        QCOMPARE(s.questions().size(), asked);
        QCOMPARE(s.options().size(), asked);
        QSet<QString> ids;
        for (int p = 0; p < asked; ++p) {
            ids.insert(*s.questions()[p].id);
            QStringList shuffled = s.options()[p], original = s.questions()[p].options;
            shuffled.sort();
            original.sort();
            QCOMPARE(shuffled, original);
        }
        QCOMPARE(ids.size(), asked);
        QCOMPARE(s.lessonQuestionCount(), lessonSize);
    }

    // A selection in a session with no questions is not accepted, and no record is created.
    void anEmptySessionSavesNothing()
    {
        QuizSession s;
        s.start(lessonWith(0), QStringLiteral("ICT"));
        QVERIFY(!s.select(0, QStringLiteral("x")).accepted);
        QVERIFY(!Store::contains(quizProgressKey(kLessonId)));
    }

    void seedsDecideTheShuffle()
    {
        QuizSession a, b;
        a.start(lessonWith(20), QStringLiteral("ICT"));
        b.start(lessonWith(20), QStringLiteral("ICT"));
        QCOMPARE(a.questions(), b.questions());
        QCOMPARE(a.options(), b.options());

        // Equal seeds alone would pass with no shuffle at all: another seed must give another draw.
        QuizSession::setSeedForTesting(8);
        QuizSession c;
        c.start(lessonWith(20), QStringLiteral("ICT"));
        QVERIFY(c.questions() != a.questions());
        QVERIFY(c.options() != a.options());
    }

    // Answers 8 of a 20-question lesson and misses positions 1, 4 and 6. The retake must still ask
    // 8 questions and put those three first, in any order, which is why both lists are sorted
    // before comparing. It clears answers, combo and completion, but keeps the missed list.
    void aRetakeAsksTheMissedQuestionsFirst()
    {
        QuizSession s;
        s.start(lessonWith(20), QStringLiteral("ICT"));
        QStringList missed;
        for (int p = 0; p < 8; ++p) {
            const bool miss = p == 1 || p == 4 || p == 6;
            if (miss) missed.append(*s.questions()[p].id);
            s.select(p, miss ? wrong(s, p) : right(s, p));
        }
        QCOMPARE(s.missedQuestions().size(), 3);
        s.retake();
        QCOMPARE(s.questions().size(), 8);
        QStringList firstThree;
        for (int p = 0; p < 3; ++p) firstThree.append(*s.questions()[p].id);
        firstThree.sort();
        missed.sort();
        QCOMPARE(firstThree, missed);
        QVERIFY(s.selectedAnswers().isEmpty());
        QVERIFY(s.firstAnswers().isEmpty());
        QCOMPARE(s.combo(), 0);
        QVERIFY(!s.completionRecorded());
        QCOMPARE(s.missedQuestions().size(), 3);
    }

    // A 12-question lesson asks 8. Seven right first answers give 7 of 8, which is 87.5 % and
    // rounds to 88. That reaches mastery while one question is still open, so the record is
    // mastered but not completed. attemptCount stays 0 until a completion.
    void sevenCorrectFirstAnswersMasterBeforeCompletion()
    {
        QuizSession s;
        s.start(lessonWith(12), QStringLiteral("ICT"));
        for (int p = 0; p < 7; ++p) QVERIFY(!s.select(p, right(s, p)).completion);
        const ValueMap r = record();
        QCOMPARE(r.value("mastered"), Value(true));
        QCOMPARE(r.value("masteryPercent"), Value(88));
        QCOMPARE(r.value("completed"), Value(false));
        QCOMPARE(r.value("answered"), Value(7));
        QCOMPARE(r.value("total"), Value(8));
        QCOMPARE(r.value("attemptCount"), Value(0));
    }

    // Selecting the right option a second time still brings XP, as the name says, but first-try
    // and correct counts for q0 stay at 1. A wrong selection returns no XP result at all.
    void pointsComeWithEverySelectionOfTheRightOption()
    {
        QuizSession s;
        s.start(lessonWith(3), QStringLiteral("ICT"));
        QCOMPARE(s.select(0, right(s, 0)).xp->leveledUp, false);
        QVERIFY(!s.select(0, wrong(s, 0)).xp);
        QVERIFY(s.select(0, right(s, 0)).correct);
        QCOMPARE(xp(), 10);
        const ValueMap r = record();
        QCOMPARE(r.value("firstTryCorrect"), Value(1));
        QCOMPARE(r.value("correct"), Value(1));

        // A wrong first answer later corrected counts for "correct" only and breaks the combo.
        s.select(1, wrong(s, 1));
        s.select(1, right(s, 1));
        QCOMPARE(xp(), 15);
        QCOMPARE(record().value("firstTryCorrect"), Value(1));
        QCOMPARE(record().value("correct"), Value(2));
        QCOMPARE(s.combo(), 0);
        QCOMPARE(s.firstAnswers().value(1), wrong(s, 1));
    }

    // Five right first answers in a row celebrate the milestones 3 and 5.
    void comboMilestonesAreCelebratedOncePerAttempt()
    {
        QuizSession s;
        s.start(lessonWith(8), QStringLiteral("ICT"));
        QList<int> celebrated;
        for (int p = 0; p < 5; ++p) {
            const QuizAnswerOutcome o = s.select(p, right(s, p));
            if (o.milestone) celebrated.append(*o.milestone);
        }
        QCOMPARE(celebrated, (QList<int>{3, 5}));
        QCOMPARE(s.combo(), 5);
        // Going back and answering again never celebrates the same milestone twice.
        s.select(2, wrong(s, 2));
        QVERIFY(!s.select(2, right(s, 2)).milestone);
        QVERIFY(!s.select(4, right(s, 4)).milestone);
        // The combo counts first answers only.
        QCOMPARE(s.combo(), 5);
        s.select(5, wrong(s, 5));
        QCOMPARE(s.combo(), 0);
    }

    // Five right then three wrong answers in an 8-question session. The completion comes only with
    // the eighth answer. It reports 5 correct and a best of 5, and the record counts one attempt.
    void theFirstCompletionSchedulesMissesAndMovesTheQuest()
    {
        QuizSession s;
        s.start(lessonWith(8), QStringLiteral("ICT"));
        std::optional<QuizCompletion> done;
        for (int p = 0; p < 8; ++p) {
            const QuizAnswerOutcome o = s.select(p, p < 5 ? right(s, p) : wrong(s, p));
            QCOMPARE(bool(o.completion), p == 7);
            if (o.completion) done = o.completion;
        }
        QCOMPARE(done->correct, 5);
        QCOMPARE(done->total, 8);
        QCOMPARE(done->firstTryCorrect, 5);
        QCOMPARE(done->bestScore, 5);
        // The previous best is the score before the completing answer. That answer was wrong, so
        // it is also 5.
        QCOMPARE(done->previousBestScore, 5);   // a wrong last answer shows no new best
        QVERIFY(!done->mastered);
        QCOMPARE(done->lessonTitle, QString("Saving and printing"));
        QCOMPARE(record().value("attemptCount"), Value(1));
        QCOMPARE(record().value("completed"), Value(true));

        // The three missed questions reach the review schedule, which QTRY waits for. The
        // lesson-completion quest moves by one.
        QTRY_COMPARE(Store::get(ReviewService::scheduleKey(QStringLiteral("Ama Lee"))).toMap().size(), 3);
        QCOMPARE(DailyQuestService::notifierFor(QStringLiteral("Ama Lee"))->value().value(QuestType::completeLesson).progress, 1);

        // Further selections still save but never complete again.
        QVERIFY(!s.select(7, right(s, 7)).completion);
        QCOMPARE(record().value("attemptCount"), Value(1));
        QCOMPARE(record().value("correct"), Value(6));
        QCOMPARE(DailyQuestService::notifierFor(QStringLiteral("Ama Lee"))->value().value(QuestType::completeLesson).progress, 1);
    }

    // Each row answers the first seven questions right up to rightAnswers, then wrong, then the
    // last as given. For example, "5 of 8, last right" has 4 right among the first seven and then
    // a right last answer: best 5, previous best 4.
    void theNewBestNamesTheBestBeforeTheCompletingAnswer_data()
    {
        QTest::addColumn<int>("rightAnswers");   // the first ones right, then wrong, then the last as below
        QTest::addColumn<bool>("lastRight");
        QTest::addColumn<int>("best");
        QTest::addColumn<int>("previous");
        QTest::newRow("5 of 8, last right") << 4 << true << 5 << 4;
        QTest::newRow("5 of 8, last wrong") << 5 << false << 5 << 5;
        QTest::newRow("perfect") << 7 << true << 8 << 7;
    }
    void theNewBestNamesTheBestBeforeTheCompletingAnswer()
    {
        QFETCH(int, rightAnswers);
        QFETCH(bool, lastRight);
        QFETCH(int, best);
        QFETCH(int, previous);
        QuizSession s;
        s.start(lessonWith(8), QStringLiteral("ICT"));
        for (int p = 0; p < 7; ++p) s.select(p, p < rightAnswers ? right(s, p) : wrong(s, p));
        const auto done = s.select(7, lastRight ? right(s, 7) : wrong(s, 7)).completion;
        QCOMPARE(done->bestScore, best);
        QCOMPARE(done->previousBestScore, previous);
    }

    // Completes with 7 of 8, retakes, and misses the first question. The per-attempt counts
    // restart, so answered is 1, correct 0 and completed false. The bests of 7, mastery at 88 %
    // and the attempt count of 1 are kept from the earlier attempt.
    void aRetakeKeepsBestsAndStartsTheCountsAgain()
    {
        QuizSession s;
        s.start(lessonWith(8), QStringLiteral("ICT"));
        for (int p = 0; p < 8; ++p) s.select(p, p < 7 ? right(s, p) : wrong(s, p));
        s.retake();
        QCOMPARE(s.questions().first().id, s.missedQuestions().first().id);
        s.select(0, wrong(s, 0));
        const ValueMap r = record();
        QCOMPARE(r.value("answered"), Value(1));
        QCOMPARE(r.value("completed"), Value(false));
        QCOMPARE(r.value("correct"), Value(0));
        QCOMPARE(r.value("bestScore"), Value(7));
        QCOMPARE(r.value("bestFirstTryScore"), Value(7));
        QCOMPARE(r.value("mastered"), Value(true));
        QCOMPARE(r.value("masteryPercent"), Value(88));
        QCOMPARE(r.value("attemptCount"), Value(1));
    }

    // The topic path's record keeps its keys first; the save's keys follow in their fixed order, and the
    // file holds whole numbers and reals as such.
    void theRecordsBytesKeepOrderAndKinds()
    {
        const QString key = quizProgressKey(kLessonId);
        // The space in "Ama Lee" becomes an underscore in the key. The dots in the lesson id are
        // kept.
        QCOMPARE(key, QString("quiz_Ama_Lee_2.1.1.LI.5"));
        Store::put(key, ValueMap{{"lessonId", kLessonId}, {"opened", true}});
        QuizSession s;
        s.start(lessonWith(2, false), QStringLiteral("ICT"));
        s.select(0, wrong(s, 0));

        const ValueMap r = m_store->reopen()->get(key).toMap();
        QCOMPARE(r.keys(), (QStringList{"lessonId", "opened", "answered", "correct", "total", "bestScore", "firstTryCorrect",
                                        "bestFirstTryScore", "completed", "mastered", "masteryThreshold", "masteryPercent",
                                        "attemptCount", "conceptScores", "questionResults", "lastAttempt"}));
        for (const QString &whole : {"answered", "correct", "total", "bestScore", "firstTryCorrect", "bestFirstTryScore",
                                     "masteryThreshold", "masteryPercent", "attemptCount"})
            QVERIFY2(r.value(whole).isInt(), qPrintable(whole));
        QCOMPARE(r.value("masteryThreshold"), Value(80));
        QCOMPARE(r.value("lastAttempt"), Value("2025-03-04T10:15:30.123000"));

        const ValueList results = r.value("questionResults").toList();
        QCOMPARE(results.size(), 2);
        const ValueMap first = results[0].toMap();
        QCOMPARE(first.keys(), (QStringList{"questionId", "conceptId", "level", "difficulty", "reviewEligible", "firstAnswer",
                                            "selectedAnswer", "correct"}));
        // The lesson's questions were built without ids, so the first result is recorded as the
        // lesson id plus "_q1".
        QCOMPARE(first.value("questionId"), Value(kLessonId + "_q1"));
        QVERIFY(first.value("difficulty").isInt());
        QCOMPARE(first.value("firstAnswer"), Value(wrong(s, 0)));
        // The second question was never answered, so its selected answer is stored as an empty
        // string.
        QCOMPARE(results[1].toMap().value("selectedAnswer"), Value(""));

        const ValueMap concepts = r.value("conceptScores").toMap();
        const ValueMap scores = concepts.value(*s.questions()[0].conceptId).toMap();
        QCOMPARE(scores.keys(), (QStringList{"answered", "correct", "total", "bestCorrect", "mastered"}));
        QCOMPARE(scores.value("answered"), Value(1));
        QCOMPARE(scores.value("total"), Value(1));
        QCOMPARE(scores.value("mastered"), Value(false));
    }

    // Starts from a stored record with reals and a stale concept, then answers the lesson's only
    // question wrong. That answer completes the attempt.
    void storedValuesAreReadLeniently()
    {
        const QString key = quizProgressKey(kLessonId);
        // Reals cut toward zero; a stored best without a first-try best stands in for it; concepts of
        // another session are dropped and a concept's stored best is kept.
        Store::put(key, ValueMap{{"bestScore", 3.9}, {"attemptCount", 2.0}, {"mastered", false},
                                 {"conceptScores", ValueMap{{"odd", ValueMap{{"bestCorrect", 1}}}, {"gone", ValueMap{}}}}});
        QuizSession s;
        s.start(lessonWith(1), QStringLiteral("ICT"));
        s.select(0, wrong(s, 0));
        const ValueMap r = record();
        QCOMPARE(r.value("bestScore"), Value(3));
        QCOMPARE(r.value("bestFirstTryScore"), Value(3));
        // The stored 2.0 is read as 2, and the completion just made raises it to 3.
        QCOMPARE(r.value("attemptCount"), Value(3));
        // Mastery uses the kept best of 3 against a total of 1, which is above the 80 % threshold.
        QCOMPARE(r.value("mastered"), Value(true));   // 3 of 1 reaches 80 %
        // "gone" is not a concept of this session's question, so it is dropped. The stored
        // bestCorrect for "odd" is kept even though this answer was wrong.
        QCOMPARE(r.value("conceptScores").toMap().keys(), QStringList{"odd"});
        QCOMPARE(r.value("conceptScores").toMap().value("odd").toMap().value("bestCorrect"), Value(1));
    }

    // For eight questions the table gives one star from 2 right, two from 4 and three from 7. 1 of
    // 2 earns two stars, and 0 of 0 earns none.
    void stars_data()
    {
        QTest::addColumn<int>("correct");
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("stars");
        const int expected[] = {0, 0, 1, 1, 2, 2, 2, 3, 3};
        for (int c = 0; c <= 8; ++c) QTest::addRow("%d of 8", c) << c << 8 << expected[c];
        QTest::newRow("1 of 2 rounds half up") << 1 << 2 << 2;
        QTest::newRow("no questions") << 0 << 0 << 0;
    }
    void stars()
    {
        QFETCH(int, correct);
        QFETCH(int, total);
        QFETCH(int, stars);
        QCOMPARE(LessonProgress::stars(correct, total), stars);
    }

    // 7 of 8 is 87.5 % and 1 of 8 is 12.5 %, so halves round up to 88 and 13. 1 of 3 rounds down
    // to 33, and 0 of 0 gives 0 without dividing. Mastery accepts 4 of 5, which is 80 %, and
    // refuses 6 of 8, which is 75 %.
    void percentRoundsHalvesAway()
    {
        QCOMPARE(LessonProgress::percent(7, 8), 88);
        QCOMPARE(LessonProgress::percent(1, 8), 13);
        QCOMPARE(LessonProgress::percent(1, 3), 33);
        QCOMPARE(LessonProgress::percent(0, 0), 0);
        QVERIFY(LessonProgress::reachesMastery(4, 5));
        QVERIFY(!LessonProgress::reachesMastery(6, 8));
    }

private:
    // Recreated in init and dropped in cleanup. The record test reopens it to read what reached
    // the file.
    std::unique_ptr<TempStore> m_store;
};

QTEST_GUILESS_MAIN(TestQuizSession)
#include "tst_quiz_session.moc"
