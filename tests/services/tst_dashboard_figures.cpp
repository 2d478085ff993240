/*
 * Exercises the figures a learner's dashboard shows and the badge rules built on them. Most slots
 * build a progress map under quiz keys, optionally a curriculum year from yearOf plus a list of
 * asset files, then construct DashboardFigures and check its counts, average, next lesson and
 * parent-facing text. The assessment and badge slots open a TempStore so that Store reads and
 * writes go to a throwaway store. The badge slot calls storeNewlyUnlocked in day order, because
 * each call is judged against the labels the previous call left stored.
 */
#include "services/badge_service.h"
#include "services/dashboard_figures.h"
#include "store/store.h"
#include "support/temp_store.h"
#include "ui/clock.h"

#include <QTest>

namespace {

const QString kAma = QStringLiteral("Ama");

// Builds one lesson whose title is "Lesson " followed by the id. The year slots pass a null asset
// to model a lesson that has no file.
OutlineLearningIndicator lesson(const QString &id, const QString &asset)
{
    OutlineLearningIndicator i;
    i.id = id;
    i.title = QStringLiteral("Lesson ") + id;
    // Only a null string skips the assignment, so QString() leaves the asset at its default while
    // an empty but non-null string would still be set.
    if (!asset.isNull()) i.asset = asset;
    return i;
}

// A year of one strand and sub-strand holding these lessons and, when given, an assessment.
CurriculumYear yearOf(const QList<OutlineLearningIndicator> &lessons, const QStringList &assessmentKeys = {})
{
    OutlineContentStandard standard;
    standard.learningIndicators = lessons;
    OutlineLearningOutcome outcome;
    outcome.contentStandards = {standard};
    CurriculumYear year;
    year.year = QStringLiteral("Year 1");
    OutlineStrand strand;
    // At least one sub-strand is built, and one per assessment key when there are more. Only the
    // first sub-strand holds the lessons. For example, two keys give "Sub 0" with the lessons and
    // a check, and "Sub 1" with only a check.
    for (qsizetype i = 0; i < std::max<qsizetype>(1, assessmentKeys.size()); ++i) {
        OutlineSubStrand sub;
        sub.title = QStringLiteral("Sub %1").arg(i);
        if (i == 0) sub.learningOutcomes = {outcome};
        // Sub-strand i carries the i-th assessment key; sub-strands past the key list get no
        // assessment.
        if (i < assessmentKeys.size()) sub.assessment = OutlineAssessment{QStringLiteral("Check"), {}, assessmentKeys[i], QStringLiteral("a.json")};
        strand.subStrands.append(sub);
    }
    year.strands = {strand};
    return year;
}

// Progress keys are "quiz_", the learner name, "_" and the lesson id; displayLessonId in a later
// slot strips this prefix off again.
QString key(const QString &lessonId) { return QStringLiteral("quiz_Ama_") + lessonId; }

} // namespace

class TestDashboardFigures : public QObject {
    Q_OBJECT
private slots:
    void withoutAYearEveryRecordCounts()
    {
        // Three records: one mastered with a full score, one only opened, and one completed with
        // fractional best and first-try scores.
        const QMap<QString, ValueMap> progress{
            {key("a"), {{"completed", true}, {"mastered", true}, {"bestScore", 5}, {"total", 5}}},
            {key("b"), {{"lessonId", "b"}, {"opened", true}}},
            {key("c"), {{"completed", true}, {"bestScore", 4.6}, {"total", 5}, {"bestFirstTryScore", 3.9}}},
        };
        // With no year there is no curriculum filter, so every record is a lesson: 3 in total and
        // 3 attempted, the opened-only record included.
        const DashboardFigures f(kAma, progress, std::nullopt, {});
        QVERIFY(!f.yearHasLessons());
        QCOMPARE(f.totalLessons(), 3);
        QCOMPARE(f.attemptedCount(), 3);
        QCOMPARE(f.completedCount(), 2);
        QCOMPARE(f.masteredCount(), 1);
        QCOMPARE(f.perfectCount(), 1);   // 4.6 of 5 is cut to 4: not perfect
        QCOMPARE(DashboardFigures::roundedPercent(*f.averagePercent()), 96);   // (100 + 92) / 2; the opened lesson counts nowhere
        // Without a year there is no outline order to pick a next lesson from.
        QVERIFY(!f.nextLesson());
        // The second line of the text names the year; with no year it reads "All years".
        QVERIFY(f.progressText("ICT").split('\n').at(1) == QStringLiteral("All years"));
    }

    // Mastery comes from a boolean flag or from the first-try score over the total: 4 of 5 counts
    // and 3.9 of 5 does not. A first-try score without a total, or a flag stored as the text
    // "true", does not count.
    void masteryByFlagOrFirstTryScore_data()
    {
        QTest::addColumn<ValueMap>("record");
        QTest::addColumn<bool>("mastered");
        QTest::newRow("flag") << ValueMap{{"mastered", true}} << true;
        QTest::newRow("four of five at the first try") << ValueMap{{"mastered", false}, {"bestFirstTryScore", 4}, {"total", 5}} << true;
        QTest::newRow("3.9 of five") << ValueMap{{"mastered", false}, {"bestFirstTryScore", 3.9}, {"total", 5}} << false;
        QTest::newRow("no total") << ValueMap{{"bestFirstTryScore", 4}} << false;
        QTest::newRow("flag as text") << ValueMap{{"mastered", "true"}} << false;
    }
    void masteryByFlagOrFirstTryScore()
    {
        QFETCH(ValueMap, record);
        QFETCH(bool, mastered);
        QCOMPARE(DashboardFigures::isMastered(&record), mastered);
        // A null record pointer reads as not mastered.
        QVERIFY(!DashboardFigures::isMastered(nullptr));
    }

    void yearFiguresFollowTheManifestAndOutlineOrder()
    {
        const CurriculumYear year = yearOf({lesson("1", "assets/l1.json"), lesson("2", "assets/l2.json"), lesson("3", QString()),
                                            lesson("4", "assets/missing.json")});
        const QMap<QString, ValueMap> progress{
            {key("1"), {{"completed", true}, {"bestScore", 2}, {"total", 4}}},
            {key("9"), {{"completed", true}, {"bestScore", 3}, {"total", 3}}},   // another year's lesson
        };
        // An empty asset list applies no manifest filter, so lessons 1, 2 and 4 count,
        // missing.json included. Lesson 3 has no asset and is left out.
        const DashboardFigures everything(kAma, progress, year, {});
        QCOMPARE(everything.totalLessons(), 3);   // a lesson without a file never counts
        // With a list, only lessons whose asset is listed count: 1 and 2. The record for lesson 9
        // is outside the year and adds neither to completed nor to attempted.
        const DashboardFigures listed(kAma, progress, year, {"assets/l1.json", "assets/l2.json"});
        QCOMPARE(listed.totalLessons(), 2);
        QCOMPARE(listed.completedCount(), 1);
        QCOMPARE(listed.attemptedCount(), 1);
        // The next lesson is the first in outline order that is not completed; lesson 1 is
        // completed, so lesson 2 comes next.
        QCOMPARE(listed.nextLesson()->id, QStringLiteral("2"));
        QCOMPARE(listed.perfectCount(), 1);   // every record, whatever the year
        // The average also takes every record: lesson 1 scored 2 of 4, which is 50%, and lesson 9
        // scored 3 of 3, which is 100%, giving a mean of 75.
        QCOMPARE(DashboardFigures::roundedPercent(*listed.averagePercent()), 75);
    }

    void lessonIdsFromKeysAndTheLaterKeyWins()
    {
        // The learner name is matched after trimming, with its inner space runs joined by one
        // underscore, so "Ama  Lee " strips "quiz_Ama_Lee_". A key for another learner still loses
        // "quiz_" and its first segment, while a key without the quiz prefix is returned
        // unchanged.
        QCOMPARE(DashboardFigures::displayLessonId("quiz_Ama_Lee_1.1.1.LI.1", "Ama  Lee "), QStringLiteral("1.1.1.LI.1"));
        QCOMPARE(DashboardFigures::displayLessonId("quiz_Kofi_x_y", kAma), QStringLiteral("x_y"));
        QCOMPARE(DashboardFigures::displayLessonId("streak_Ama", kAma), QStringLiteral("streak_Ama"));
        // Both keys map to lesson L1, and the QMap visits "quiz_Zed_L1" after "quiz_Ama_L1". The
        // later record is therefore the one used, and it marks the lesson completed.
        const QMap<QString, ValueMap> progress{{"quiz_Ama_L1", {{"completed", false}}}, {"quiz_Zed_L1", {{"completed", true}}}};
        const DashboardFigures f(kAma, progress, yearOf({lesson("L1", "a.json")}), {});
        QCOMPARE(f.completedCount(), 1);
    }

    void progressTextForAParent()
    {
        QMap<QString, ValueMap> progress;
        // Three completed records, two of them mastered, each with a total of 0, so none of them
        // adds a score to the average.
        for (int i = 0; i < 3; ++i) progress.insert(key(QString::number(i)), {{"completed", true}, {"mastered", i < 2}, {"bestScore", 0}, {"total", 0}});
        // This is the only scored record, and its 72.5% is rounded to the 73 in the text.
        progress.insert(key("x"), {{"bestScore", 29}, {"total", 40}});   // 72.5 %
        QList<OutlineLearningIndicator> lessons;
        for (int i = 0; i < 10; ++i) lessons.append(lesson(QString::number(i), "l.json"));
        // Ten lessons with an asset and no manifest list give the denominator 10 in both count
        // lines.
        const DashboardFigures f(kAma, progress, yearOf(lessons), {});
        QCOMPARE(f.progressText("ICT"), QStringLiteral("Ama’s ICT progress\nYear 1\n3/10 lessons completed\n2/10 lessons mastered\n"
                                                       "Average score: 73%\n\nLearning with Korvani Learn"));
        // With no records and no year the text still has its header, year, count, blank and
        // closing lines.
        const DashboardFigures none(kAma, {}, std::nullopt, {});
        QCOMPARE(none.progressText("ICT").split('\n').size(), 6);   // no average line without a scored lesson
    }

    void assessmentResultsOfThisStudentLatestFirst()
    {
        TempStore store;
        // The stored list mixes a matching map with a padded lower-case name, a non-map entry, a
        // matching map with an empty assessment id, another learner's map and a map with no
        // learner name.
        Store::put("assessment_results",
                   ValueList{ValueMap{{"learnerName", " ama "}, {"assessmentId", "s1"}, {"submittedAt", "2026-01-01T10:00:00"}},
                             Value("not a map"),
                             ValueMap{{"learnerName", "Ama"}, {"assessmentId", ""}, {"submittedAt", "2026-02-01T10:00:00"}},
                             ValueMap{{"learnerName", "Kofi"}, {"assessmentId", "s2"}},
                             ValueMap{{"assessmentId", "s3"}}});
        // The query name is padded too; names match after trimming and with case ignored, so
        // exactly the two matching maps come back.
        const QList<ValueMap> results = DashboardFigures::loadAssessmentResults(" Ama");
        QCOMPARE(results.size(), 2);
        // Results are ordered latest submission first.
        QCOMPARE(results[0].value("submittedAt").toText(), QStringLiteral("2026-02-01T10:00:00"));
        // A result with an empty assessment id adds nothing to the id set.
        QCOMPARE(DashboardFigures::submittedAssessmentIds(results), QSet<QString>{"s1"});
        // A stored value that is not a list reads as no results, not as an error.
        Store::put("assessment_results", Value("broken"));
        QVERIFY(DashboardFigures::loadAssessmentResults(kAma).isEmpty());
    }

    void badgeRules_data()
    {
        QTest::addColumn<QList<qint64>>("numbers");   // best, mastered, perfect, total
        QTest::addColumn<QStringList>("unlocked");
        QTest::newRow("nothing yet, no lessons") << QList<qint64>{0, 0, 0, 0} << QStringList{};
        // Subject champion needs every lesson mastered and at least one lesson: all zeros unlocks
        // nothing, while 3 of 3 unlocks it.
        QTest::newRow("three of three mastered") << QList<qint64>{0, 3, 0, 3} << QStringList{"First mastery", "Subject champion"};
        QTest::newRow("a past week's streak") << QList<qint64>{7, 0, 0, 4} << QStringList{"Seven-day streak"};
        // Best 9, mastered 10, perfect 1 and total 10 clear every rule, so all six badges unlock.
        QTest::newRow("everything") << QList<qint64>{9, 10, 1, 10}
                                    << QStringList{"First mastery", "Mastery 5", "Mastery 10", "Seven-day streak", "Perfect score", "Subject champion"};
    }
    void badgeRules()
    {
        QFETCH(QList<qint64>, numbers);
        QFETCH(QStringList, unlocked);
        QStringList got;
        // compute returns the badges in a fixed order, and each expected list follows that order.
        for (const Badge &b : BadgeService::compute(numbers[0], numbers[1], numbers[2], numbers[3]))
            if (b.unlocked) got.append(b.label);
        QCOMPARE(got, unlocked);
    }

    void newBadgesAreStoredOnceWithTheirDate()
    {
        TempStore store;
        const QDateTime first(QDate(2026, 3, 5), QTime(9, 0));
        // The key trims the learner name, joins inner space runs with one underscore and appends
        // the subject with its spaces made underscores too.
        QCOMPARE(BadgeService::storageKey(" Ama  Mensah", "General Science"), QStringLiteral("earned_badges_Ama_Mensah_General_Science"));
        // Labels stored earlier that are not current badges: the next store replaces them instead
        // of merging.
        Store::put(BadgeService::storageKey(kAma, "ICT"), ValueList{Value("Old label"), Value(7)});
        // compute(0, 1, 0, 1) unlocks first mastery and, with 1 of 1 mastered, subject champion.
        // Both are new, so both are returned and dated.
        QList<Badge> fresh = BadgeService::storeNewlyUnlocked(kAma, "ICT", BadgeService::compute(0, 1, 0, 1), first);
        QCOMPARE(fresh.size(), 2);
        QCOMPARE(Store::get(BadgeService::storageKey(kAma, "ICT")).toTextList(), (QStringList{"First mastery", "Subject champion"}));
        QCOMPARE(BadgeService::loadDates(kAma, "ICT").value("First mastery"), first);
        // The same badges a day later are not new: nothing is returned, and the dates from the
        // first call stay.
        QVERIFY(BadgeService::storeNewlyUnlocked(kAma, "ICT", BadgeService::compute(0, 1, 0, 1), first.addDays(1)).isEmpty());

        // A rule that stops holding drops the label (the date stays); holding again announces it anew.
        QVERIFY(BadgeService::storeNewlyUnlocked(kAma, "ICT", BadgeService::compute(0, 1, 1, 2), first.addDays(2)).size() == 1);
        // With 1 of 2 mastered, champion stops holding and leaves the stored list, while perfect
        // score is new.
        QCOMPARE(Store::get(BadgeService::storageKey(kAma, "ICT")).toTextList(), (QStringList{"First mastery", "Perfect score"}));
        // With 2 of 2 mastered, champion holds again and is announced with this day's date, while
        // first mastery keeps its first date.
        fresh = BadgeService::storeNewlyUnlocked(kAma, "ICT", BadgeService::compute(0, 2, 1, 2), first.addDays(3));
        QCOMPARE(fresh.size(), 1);
        QCOMPARE(BadgeService::loadDates(kAma, "ICT").value("Subject champion"), first.addDays(3));
        QCOMPARE(BadgeService::loadDates(kAma, "ICT").value("First mastery"), first);

        // Dates are stored as text, and loadDates drops any entry that does not parse as a
        // date-time.
        Store::put(BadgeService::dateStorageKey(kAma, "ICT"), ValueMap{{"First mastery", "not a date"}, {"Perfect score", "2026-01-02T03:04:05.000"}});
        QCOMPARE(BadgeService::loadDates(kAma, "ICT").keys(), QStringList{"Perfect score"});
    }
};

QTEST_MAIN(TestDashboardFigures)
#include "tst_dashboard_figures.moc"
