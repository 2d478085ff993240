/*
 * Checks AssessmentAttempt's static helpers against one fixed piece of content: turning typed
 * timer text into minutes, choosing and marking answers, totals per concept, the submitted record
 * with its keys in a set order, and saving that record. Cases that touch the Store open a
 * TempStore first. Saving is tried three ways: with a failing write, then two good writes of one
 * record, then with a results value that is not a list.
 */
#include "services/assessment_attempt.h"
#include "services/sync_queue_service.h"
#include "store/json_codec.h"
#include "support/fake_clock.h"
#include "support/task_outcome.h"
#include "support/temp_store.h"

#include <QTest>

namespace {

// The content every case marks against. Practical p1 is worth 2 on io. Multiple-choice m1 is worth
// 3 on io, m2 is worth 1 with an empty concept, and m3 is worth 4 on net and is not
// review-eligible. There is also one creation task and one theory question.
AssessmentContent content()
{
    const auto v = store::parseJson(QByteArray(R"({"id":"a1","title":"Check","subStrand":"Devices","contentStandard":"CS",
        "durationMinutes":15,"instructions":[],
        "practicalTasks":[{"id":"p1","prompt":"P1","options":["A","B"],"correctAnswer":"A","points":2,"conceptId":"io"}],
        "creationTasks":[{"id":"c1","title":"Make","prompt":"Do it","checklist":["x"],"conceptId":"make"}],
        "multipleChoice":[{"id":"m1","prompt":"M1","options":["C","D"],"correctAnswer":"D","points":3,"conceptId":"io"},
                          {"id":"m2","prompt":"M2","options":["E","F"],"correctAnswer":"E","points":1,"conceptId":""},
                          {"id":"m3","prompt":"M3","options":["G","H"],"correctAnswer":"G","points":4,"conceptId":"net","reviewEligible":false}],
        "theoryQuestions":[{"id":"t1","question":"Why?","rubric":["Because"]}]})"));
    return AssessmentContent::fromJson(v->toMap());
}

} // namespace

class TestAssessmentAttempt : public QObject {
    Q_OBJECT
private slots:
    // Each row pairs typed timer text with the minutes expected. Whole numbers from 1 to 180 are
    // taken after trimming, and larger ones are held at 180. Anything else falls back to the
    // content's 15-minute duration: blank, zero, negative, too large for an int, words or
    // decimals.
    void timerMinutes_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("minutes");
        QTest::newRow("blank") << "" << 15;
        QTest::newRow("45") << " 45 " << 45;
        QTest::newRow("1") << "1" << 1;
        QTest::newRow("180") << "180" << 180;
        QTest::newRow("500") << "500" << 180;
        // Twenty digits overflow the integer parse, so this counts as unreadable and falls back to
        // 15 instead of being clamped to 180.
        QTest::newRow("huge") << "99999999999999999999" << 15;
        QTest::newRow("0") << "0" << 15;
        QTest::newRow("-5") << "-5" << 15;
        QTest::newRow("letters") << "ten" << 15;
        QTest::newRow("real") << "2.5" << 15;
    }
    void timerMinutes()
    {
        QFETCH(QString, typed);
        QFETCH(int, minutes);
        QCOMPARE(AssessmentAttempt::timerMinutes(typed, content()), minutes);
    }

    void theTimerFieldStartsFromTheStoredDefault()
    {
        TempStore store;
        QCOMPARE(AssessmentAttempt::initialTimerText(content()), QString("15"));
        Store::put("teacher_default_timer_minutes", 25);
        QCOMPARE(AssessmentAttempt::initialTimerText(content()), QString("25"));
        // A billion minutes would be 60 billion seconds, beyond int range, so limitSeconds is
        // expected to saturate at the int maximum.
        QCOMPARE(AssessmentAttempt::limitSeconds(int(1e9)), std::numeric_limits<int>::max());
    }

    // Choosing m1 a second time replaces its answer where it stood, so the list keeps m1 first and
    // holds three entries.
    void markingAndConceptResults()
    {
        AssessmentAttempt::Answers answers;
        AssessmentAttempt::choose(answers, "m1", "C");
        AssessmentAttempt::choose(answers, "p1", "A");
        AssessmentAttempt::choose(answers, "m2", "E");
        AssessmentAttempt::choose(answers, "m1", "D");   // replaced in its first place
        QCOMPARE(answers.first(), (std::pair<QString, QString>{"m1", "D"}));
        QCOMPARE(answers.size(), 3);
        // The score traced: m1 D is right for 3, p1 A is right for 2 and m2 E is right for 1,
        // giving 6. The earlier wrong C for m1 no longer counts.
        QCOMPARE(AssessmentAttempt::totalScore(content(), answers), 6);
        const ValueMap concepts = AssessmentAttempt::conceptResults(content(), answers);
        QCOMPARE(concepts.keys(), (QStringList{"io", "net"}));   // the empty id counts nowhere
        // io gathers p1 and m1, both right, so 2 of 2 questions and 5 of 5 points. net has only
        // m3, unanswered, so 0 of 4. m2's point counts in the score but in no concept, and the
        // creation task's concept does not appear.
        QCOMPARE(store::toJsonText(concepts.value("io")), QString(R"({"questions":2,"correct":2,"pointsAwarded":5,"pointsAvailable":5})"));
        QCOMPARE(store::toJsonText(concepts.value("net")), QString(R"({"questions":1,"correct":0,"pointsAwarded":0,"pointsAvailable":4})"));
    }

    void theRecordHoldsItsKeysInOrder()
    {
        FakeClock clock(QDateTime(QDate(2025, 5, 6), QTime(10, 11, 12, 345)));
        AssessmentAttempt::Answers answers{{"m3", "H"}};
        AssessmentAttempt::Written written;
        written.learnerName = "  Ama  ";
        written.theoryAnswers.insert("t1", " because \n");
        written.realWorldDone.insert("c1", true);
        written.realWorldWhere.insert("c1", " lab ");
        const ValueMap r = AssessmentAttempt::buildRecord(content(), answers, written, {3, 1, 59, true, true}, "a1_x");
        QCOMPARE(r.keys(), (QStringList{"clientSubmissionId", "assessmentId", "title", "subStrand", "attempt", "learnerName",
                                        "indexNumber", "className", "score", "autoMarkedTotal", "theorySubmitted",
                                        "creationTasksSubmitted", "timeLimitMinutes", "timeUsedSeconds", "timedOut",
                                        "leftDuringExam", "syncStatus", "submittedAt", "answers", "conceptResults",
                                        "theoryAnswers", "creationResponses", "mcqReview", "theoryReview", "creationReview"}));
        QCOMPARE(r.value("learnerName").toText(), QString("Ama"));
        QCOMPARE(r.value("attempt").toInt(), 3);
        // autoMarkedTotal is every auto-marked point on offer, 2 + 3 + 1 + 4 = 10, whatever was
        // answered.
        QCOMPARE(r.value("autoMarkedTotal").toInt(), 10);
        QCOMPARE(r.value("timeUsedSeconds").toInt(), 59);
        QCOMPARE(r.value("submittedAt").toText(), QString("2025-05-06T10:11:12.345"));
        QCOMPARE(store::toJsonText(r.value("theoryAnswers")), QString(R"({"t1":"because"})"));
        QCOMPARE(store::toJsonText(r.value("creationResponses")), QString(R"({"c1":""})"));
        const ValueList mcq = r.value("mcqReview").toList();
        // There are four review rows: the practical task first, then the three multiple-choice
        // questions in content order. Unanswered rows show an empty selection and 0 awarded. A
        // missing level, difficulty or reviewEligible takes recall, 1 or true.
        QCOMPARE(mcq.size(), 4);
        QCOMPARE(store::toJsonText(mcq[0]), QString(R"({"prompt":"P1","selected":"","correct":"A","points":2,"awarded":0,"conceptId":"io","level":"recall","difficulty":1,"reviewEligible":true})"));
        QCOMPARE(store::toJsonText(mcq[2].toMap().value("conceptId")), QString(R"("")"));
        QCOMPARE(store::toJsonText(mcq[3]), QString(R"({"prompt":"M3","selected":"H","correct":"G","points":4,"awarded":0,"conceptId":"net","level":"recall","difficulty":1,"reviewEligible":false})"));
        QCOMPARE(store::toJsonText(r.value("theoryReview")), QString(R"([{"question":"Why?","answer":"because","rubric":["Because"],"level":"explain","difficulty":2}])"));
        QCOMPARE(store::toJsonText(r.value("creationReview")), QString(R"([{"title":"Make","prompt":"Do it","response":"","checklist":["x"],"conceptId":"make","level":"apply","difficulty":2,"realWorldDone":true,"realWorldWhere":"lab"}])"));
    }

    void aRetriedSaveStoresAndQueuesOnce()
    {
        TempStore store;
        const ValueMap record = AssessmentAttempt::buildRecord(content(), {}, {}, {}, "a1_1");
        // A write hook that reports -1 bytes makes store writes fail, so the first save reports
        // false. Clearing the hook restores normal writes.
        store.engine()->setWriteHookForTesting([](const char *, qint64) { return qint64(-1); });
        QVERIFY(!*runTask(AssessmentAttempt::save(record)).value);
        store.engine()->setWriteHookForTesting({});
        QVERIFY(*runTask(AssessmentAttempt::save(record)).value);
        // Saving the identical record again still reports success but adds neither a second result
        // nor a second queue item.
        QVERIFY(*runTask(AssessmentAttempt::save(record)).value);
        QCOMPARE(Store::get("assessment_results").toList().size(), 1);
        QCOMPARE(SyncQueueService::pendingItems().size(), 1);
        QCOMPARE(SyncQueueService::pendingItems()[0]["payload"], Value(record));

        // A results value that is not a list makes save report false and leaves that value as it
        // was.
        Store::put("assessment_results", QString("not a list"));
        QVERIFY(!*runTask(AssessmentAttempt::save(AssessmentAttempt::buildRecord(content(), {}, {}, {}, "a1_2"))).value);
        QCOMPARE(Store::get("assessment_results").toText(), QString("not a list"));
    }
};

QTEST_GUILESS_MAIN(TestAssessmentAttempt)
#include "tst_assessment_attempt.moc"
