#include "services/review_service.h"
#include "store/json_codec.h"
#include "support/temp_store.h"

#include <QtTest>

class TestReviewService : public QObject {
    Q_OBJECT
private slots:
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
        QVERIFY(Store::put("daily_review_schedule_Ama_Mensah", *schedule).ok);

        // Name as a caller passes it: trimmed, inner white space folded.
        const DelayedReviewEvidence e = ReviewService::delayedEvidence({"L1", "L2"}, QString(" Ama \t Mensah "));
        // scheduled: 3 of L1 + 2 of L2; retained: q1 and q3 of L1 (stage 3+, last right); q2 of L1 right-stage but wrong.
        QCOMPARE(e, (DelayedReviewEvidence{5, 2, 9, 5}));

        QCOMPARE(ReviewService::delayedEvidence({}, "Ama Mensah"), DelayedReviewEvidence{});
        QCOMPARE(ReviewService::delayedEvidence({"L1"}, "Kofi"), DelayedReviewEvidence{});
        QVERIFY(Store::keys() == QStringList{"daily_review_schedule_Ama_Mensah"});
    }

    void aScheduleThatIsNotAMapGivesNothing()
    {
        TempStore store;
        QVERIFY(Store::put("daily_review_schedule_Ama", Value(ValueList{Value(1)})).ok);
        QCOMPARE(ReviewService::delayedEvidence({"L1"}, "Ama"), DelayedReviewEvidence{});
    }
};

QTEST_GUILESS_MAIN(TestReviewService)
#include "tst_review_service.moc"
