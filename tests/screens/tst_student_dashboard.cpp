/*
 * Tests the student dashboard screen against a throwaway store and asset folder. Each test seeds
 * quiz records, streaks, assessment results or badge lists, then opens the screen through the Open
 * helper. That helper pushes the screen onto a page host and waits until its daily review is
 * prepared, after which the test reads named labels, tiles and popups. init fixes the clock so
 * days, streaks and badge dates are repeatable, and cleanup resets the share, picture export,
 * review and clock hooks so no test leaks them into the next. Unlock dialogs raised by the badge
 * check are drained between steps so later checks see the page rather than a popup.
 */
#include "helpers/student_identity.h"
#include "platform/picture_export.h"
#include "screens/certificates_screen.h"
#include "screens/lesson_screen.h"
#include "screens/student_dashboard_screen.h"
#include "services/badge_service.h"
#include "services/review_service.h"
#include "services/streak_service.h"
#include "store/json_codec.h"
#include "store/store.h"
#include "support/page_host.h"
#include "support/popups.h"
#include "support/quiz_records.h"
#include "support/recording_share.h"
#include "support/temp_assets.h"
#include "support/temp_store.h"
#include "support/widget_finders.h"
#include "ui/clock.h"
#include "ui/haptics.h"
#include "ui/snack_bar.h"
#include "widgets/achievement_card.h"
#include "widgets/export_actions.h"

#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTest>

namespace {

// The student every test opens the page for; Open also stores this name as the current student.
const QString kAma = QStringLiteral("Ama");

// The asset path matches the file Open writes for each id, so the lesson can be loaded; the
// trailing false is the same for every lesson here.
OutlineLearningIndicator lesson(const QString &id)
{
    return {id, "Lesson " + id, QStringLiteral("assets/lessons/%1.json").arg(id), false};
}

// One strand, one sub-strand with these lessons and two assessments' sub-strands.
CurriculumYear threeLessonYear()
{
    OutlineContentStandard standard;
    standard.learningIndicators = {lesson("L1"), lesson("L2"), lesson("L3")};
    OutlineLearningOutcome outcome;
    outcome.contentStandards = {standard};
    OutlineSubStrand first;
    first.learningOutcomes = {outcome};
    // Only the first sub-strand holds lessons, but both carry an assessment, so the year has two
    // assessments: this is where the "1/2" count comes from.
    first.assessment = OutlineAssessment{"Basics check", {}, "a1", "assets/a1.json"};
    OutlineSubStrand second;
    second.assessment = OutlineAssessment{"More check", {}, "a2", "assets/a2.json"};
    OutlineStrand strand;
    strand.subStrands = {first, second};
    CurriculumYear year;
    year.year = "Year 1";
    year.strands = {strand};
    return year;
}

// A lesson file with one review question.
QByteArray lessonFile(const QString &id)
{
    // Its id, options, answer and concept match the QuizQuestion the sections test schedules as
    // missed. The quiz list stays empty, so only the review list has a question.
    const ValueMap question{{"id", "q"}, {"question", "Which?"}, {"options", QStringList{"a", "b"}}, {"correctAnswer", "a"},
                            {"conceptId", "c"}};
    return store::toJson(ValueMap{{"id", id}, {"title", "Lesson " + id}, {"contentStandard", "cs"}, {"syllabusIndicator", "si"},
                                  {"syllabusOutcome", "so"}, {"explanationText", "e"}, {"simulationFile", ""},
                                  {"realLifeExamples", QStringList()}, {"quizQuestions", ValueList()}, {"reviewQuestions", ValueList{question}}});
}

// Rebuilds the record map the screen constructor takes, keyed the way the store keys quiz
// progress. It reads the store only when called, so records put afterwards reach the page only
// through reload.
QMap<QString, ValueMap> recordsOf(const QString &student)
{
    QMap<QString, ValueMap> out;
    for (const StudentQuizRecord &r : studentQuizRecords(student)) out.insert(quizProgressKeyOf(studentKeyFor(student), r.lessonId), r.record);
    return out;
}

// Skips labels that would stay hidden even if root were shown, because several copies of a name
// can exist. Returns an empty string when none is visible.
QString labelNamed(const QWidget *root, const QString &name)
{
    for (QLabel *label : root->findChildren<QLabel *>(name))
        if (label->isVisibleTo(root)) return label->text();
    return {};
}

// Members are built before the constructor body runs, so the store and asset folder exist when the
// lesson files and current student are written. They are destroyed in reverse order, the host
// first.
struct Open {
    // Passing std::nullopt gives a page with no curriculum year at all.
    explicit Open(std::optional<CurriculumYear> year = threeLessonYear())
    {
        for (const QString &id : {"L1", "L2", "L3"}) assets.write(QStringLiteral("assets/lessons/%1.json").arg(id), lessonFile(id));
        Store::put(QString::fromLatin1(StoreKeys::kCurrentStudentName), kAma);
        this->year = std::move(year);
    }
    StudentDashboardScreen *show()
    {
        page = new StudentDashboardScreen(kAma, "ICT", recordsOf(kAma), year, {});
        host.navigator()->push(page);
        host.settle();
        // Stops the whole run if the review never finishes preparing, since every later check
        // depends on it.
        if (!QTest::qWaitFor([this] { return !page->isReviewLoading(); })) qFatal("review never prepared");
        return page;
    }
    // Closes every unlock dialog the page shows, in order, answering with their labels.
    QStringList closeUnlockDialogs()
    {
        QStringList seen;
        // Waits up to 300 ms for each next dialog. The loop ends when none appears in that time,
        // or when a dialog has no "Nice!" button, so an unexpected dialog cannot loop forever.
        while (QTest::qWaitFor([this] { return topPopupContent(*host.navigator(), Route::Kind::Dialog) != nullptr; }, 300)) {
            QWidget *dialog = topPopupContent(*host.navigator(), Route::Kind::Dialog);
            // The label is read before the click, because closing the dialog removes it.
            seen.append(labelNamed(dialog, "unlockedLabel"));
            if (!clickButton(dialog, "Nice!")) break;
            host.settle();
        }
        return seen;
    }
    TempStore store;
    TempAssets assets;
    PageHost host;
    std::optional<CurriculumYear> year;
    StudentDashboardScreen *page = nullptr;
};

} // namespace

class TestStudentDashboard : public QObject {
    Q_OBJECT
private slots:
    // Qt's test mode sends standard paths to test locations instead of the real user folders.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    // Every test starts at the same morning, so Clock::today(), streak days and the dates on badge
    // cards do not depend on when the run happens.
    void init() { Clock::setNowForTesting(QDateTime(QDate(2026, 3, 5), QTime(9, 0))); }
    void cleanup()
    {
        ShareService::setSystemShareForTesting(nullptr);
        PictureExport::resetForTesting();
        ReviewService::resetForTesting();
        Clock::resetForTesting();
    }

    // In a narrow window the latest result's title gives way, cut with "…"; its score always shows.
    void theLatestResultKeepsItsScoreWhenNarrow()
    {
        Open open;
        // The stored learner name is lower case, yet the test expects the result to appear for
        // Ama.
        Store::put("assessment_results", ValueList{ValueMap{{"learnerName", "ama"}, {"assessmentId", "a1"},
                                                            {"title", "Input, Output and Storage Devices: the whole sub-strand check"},
                                                            {"score", 7}, {"autoMarkedTotal", 10}, {"submittedAt", "2026-03-01T10:00:00"}}});
        StudentDashboardScreen *page = open.show();
        open.closeUnlockDialogs();
        // At 360 pixels the long title cannot fit, so it is cut with "…" while " - 7 / 10" stays
        // whole.
        open.host.window()->resize(360, 700);
        open.host.settle();
        auto *line = page->findChild<QLabel *>(QStringLiteral("latestLine"));
        QVERIFY(line);
        // QTRY is used because the text is recut only after the resize has been laid out.
        QTRY_VERIFY2(line->text().endsWith(QStringLiteral("… - 7 / 10")), qPrintable(line->text()));
        QVERIFY(line->text().startsWith(QStringLiteral("Latest: Input")));
        // Checks that the cut text really fits the label's contents rectangle, not just that it
        // ends with the ellipsis.
        QVERIFY2(line->fontMetrics().horizontalAdvance(line->text()) <= line->contentsRect().width(),
                 qPrintable(QStringLiteral("%1 in %2").arg(line->fontMetrics().horizontalAdvance(line->text())).arg(line->width())));
        // Wide again, the whole title is back.
        open.host.window()->resize(1000, 700);
        open.host.settle();
        QTRY_COMPARE(line->text(), QStringLiteral("Latest: Input, Output and Storage Devices: the whole sub-strand check - 7 / 10"));
    }

    void sectionsComeInOrderWithTheirFigures()
    {
        Open open;
        // The best score of 3 out of a total of 4 gives the "75%" tile. This is the only attempted
        // lesson.
        putQuizRecord(kAma, "L1", {{"completed", true}, {"bestScore", 3}, {"bestFirstTryScore", 2}, {"total", 4}});
        // The last streak day is today, which adds the "!" to the title.
        Store::put(StreakService::keyFor(kAma), ValueMap{{"current", 3}, {"best", 3}, {"lastDay", Clock::today()}});
        // The result has no score, so the latest line leaves a blank before "/ 10".
        Store::put("assessment_results", ValueList{ValueMap{{"learnerName", "ama"}, {"assessmentId", "a1"}, {"title", "Basics check"},
                                                            {"autoMarkedTotal", 10}, {"submittedAt", "2026-03-01T10:00:00"}}});
        StudentDashboardScreen *page = open.show();
        // These figures earn no badge, so no unlock dialog appears.
        QCOMPARE(open.closeUnlockDialogs(), QStringList());
        QCOMPARE(page->sectionNames(), (QStringList{"headerCard", "streakCard", "dailyReviewCard", "continueCard", "statTiles", "masteryCard",
                                                     "certificatesProgressCard", "assessmentProgressCard", "achievementsSection"}));
        QCOMPARE(labelNamed(page, "attemptedLine"), QStringLiteral("1 lesson attempted"));
        QCOMPARE(labelNamed(page, "streakTitle"), QStringLiteral("3-day streak!"));
        // L1 is completed, so the next lesson is the first one not completed, L2.
        QCOMPARE(labelNamed(page, "nextLessonLine"), QStringLiteral("L2: Lesson L2"));
        QCOMPARE(labelNamed(page, "masteryLine"), QStringLiteral("1 of 3 lessons completed"));
        // One of the year's three lessons is completed, which shows as 33%.
        QCOMPARE(labelNamed(page, "masteryPercent"), QStringLiteral("33%"));
        // Only a1 has a result out of a1 and a2, giving 1/2 with one assessment pending.
        QCOMPARE(labelNamed(page, "assessmentCount"), QStringLiteral("1/2"));
        QCOMPARE(labelNamed(page, "assessmentStatus"), QStringLiteral("1 assessment still pending."));
        QCOMPARE(labelNamed(page, "latestLine"), QStringLiteral("Latest: Basics check -  / 10"));
        QCOMPARE(labelNamed(page, "certificatesSubtitle"), QStringLiteral("Master lessons and retention reviews to earn one"));
        QStringList tiles;
        for (QLabel *value : page->findChildren<QLabel *>("statValue")) tiles.append(value->text());
        QCOMPARE(tiles, (QStringList{"1", "75%", "0"}));

        // Yesterday's streak keeps its title without the mark; the review is due for the completed lesson.
        Store::put(StreakService::keyFor(kAma), ValueMap{{"current", 3}, {"best", 5}, {"lastDay", Clock::today() - 1}});
        QuizQuestion missed;
        missed.id = "q";
        missed.question = "Which?";
        missed.options = {"a", "b"};
        missed.correctAnswer = "a";
        missed.conceptId = "c";
        // Blocks until the schedule is written, so the review is due before reload reads the
        // store.
        QCoro::waitFor(ReviewService::scheduleQuizMisses("L1", "Lesson L1", {missed}, kAma));
        // Reload rereads the store and prepares the review again, hence the wait.
        page->reload();
        QTRY_VERIFY(!page->isReviewLoading());
        QCOMPARE(labelNamed(page, "streakTitle"), QStringLiteral("3-day streak"));
        QCOMPARE(labelNamed(page, "streakMessage"), QStringLiteral("Do one lesson today to keep your streak alive!"));
        QCOMPARE(labelNamed(page, "reviewTitle"), QStringLiteral("5-minute review"));
        QCOMPARE(labelNamed(page, "reviewMessage"), QStringLiteral("1 concept question due today"));
        QVERIFY(page->findChild<QPushButton *>("reviewButton"));
    }

    void withoutAYearEveryRecordCountsAndTheTextSaysAllYears()
    {
        Open open(std::nullopt);
        // X1 is in no curriculum, yet with no year it still counts as attempted.
        putQuizRecord(kAma, "X1", {{"opened", true}});
        auto share = std::make_shared<RecordingShare>();
        share->released.complete();
        // Tapping share then records the text and files instead of calling the system share;
        // cleanup removes it.
        ShareService::setSystemShareForTesting(share);
        StudentDashboardScreen *page = open.show();
        open.closeUnlockDialogs();
        QCOMPARE(labelNamed(page, "attemptedLine"), QStringLiteral("1 lesson attempted"));
        QCOMPARE(labelNamed(page, "bannerTitle"), QStringLiteral("Keep learning"));
        QCOMPARE(labelNamed(page, "assessmentStatus"), QStringLiteral("No assessments are registered for this year yet."));
        // The second tile, the score percentage, shows a dash because X1 was only opened and has
        // no score.
        QCOMPARE(page->findChildren<QLabel *>("statValue").at(1)->text(), QStringLiteral("—"));
        page->findChild<QToolButton *>("shareProgress")->click();
        QTRY_COMPARE(share->calls.size(), 1);
        // X1 is opened but neither completed nor mastered, hence "0/1" twice; "All years" replaces
        // the missing year name.
        QCOMPARE(share->calls[0].text, QStringLiteral("Ama’s ICT progress\nAll years\n0/1 lessons completed\n0/1 lessons mastered\n\nLearning with Korvani Learn"));
        QVERIFY(share->calls[0].files.isEmpty());
    }

    void newBadgesAreStoredThenAnnouncedInTableOrder()
    {
        Open open;
        // All three lessons are completed and mastered, which earns both badges at once.
        for (const QString &id : {"L1", "L2", "L3"}) putQuizRecord(kAma, id, {{"completed", true}, {"mastered", true}, {"total", 4}});
        // Clears earlier requests so the check below sees only what this page asked for.
        Haptics::resetForTesting();
        StudentDashboardScreen *page = open.show();
        QTRY_VERIFY(page->isBadgeCheckRunning());
        // Stored before the first dialog shows.
        QCOMPARE(Store::get(BadgeService::storageKey(kAma, "ICT")).toTextList(), (QStringList{"First mastery", "Subject champion"}));
        // The new badge is dated with the fixed clock's now.
        QCOMPARE(BadgeService::loadDates(kAma, "ICT").value("Subject champion"), Clock::now());
        QWidget *first = topPopupContent(*open.host.navigator(), Route::Kind::Dialog);
        QVERIFY(labelTexts(first).contains("Badge unlocked!"));
        QVERIFY(Haptics::requested().contains(Haptics::Kind::MediumImpact));
        QCOMPARE(open.closeUnlockDialogs(), (QStringList{"First mastery", "Subject champion"}));
        QTRY_VERIFY(!page->isBadgeCheckRunning());
        // Six badges exist in all; Mastery 5 is the next one named.
        QCOMPARE(labelNamed(page, "earnedCount"), QStringLiteral("2 of 6 earned"));
        QCOMPARE(labelNamed(page, "nextUp"), QStringLiteral("Next up: Mastery 5"));
        QCOMPARE(labelNamed(page, "bannerTitle"), QStringLiteral("All lessons complete!"));

        // Nothing new: no dialog at the next check.
        page->reload();
        QTRY_VERIFY(!page->isReviewLoading());
        QCOMPARE(open.closeUnlockDialogs(), QStringList());
    }

    void withNoLessonsTheChampionStaysLocked()
    {
        // No year and no records, so nothing can be earned.
        Open open(std::nullopt);
        StudentDashboardScreen *page = open.show();
        QCOMPARE(open.closeUnlockDialogs(), QStringList());
        // A locked chip shares nothing: a tap on it opens no picture.
        const QList<QWidget *> chips = page->findChildren<QWidget *>("badgeChip");
        QVERIFY(!chips.isEmpty());
        for (QWidget *chip : chips) {
            // Taps each chip in its centre; none of them may open a popup.
            QTest::mouseClick(chip, Qt::LeftButton, {}, chip->rect().center());
            QVERIFY2(!topPopup(*open.host.navigator()), qPrintable(labelTexts(chip).join(u' ')));
        }
        QCOMPARE(labelNamed(page, "earnedCount"), QStringLiteral("0 of 6 earned"));
        // With nothing earned, the badge key is never written.
        QVERIFY(!Store::contains(BadgeService::storageKey(kAma, "ICT")));
    }

    void anUnlockedChipOpensItsSharePicture()
    {
        Open open;
        QTemporaryDir home;
        // Exports go to a Downloads folder inside a temporary directory; the second folder is left
        // empty.
        PictureExport::setFoldersForTesting(home.filePath("Downloads"), QString());
        // The badge is already in the stored list, so it shows as unlocked without a dialog even
        // though the current streak is 0.
        Store::put(StreakService::keyFor(kAma), ValueMap{{"current", 0}, {"best", 7}, {"lastDay", Clock::today() - 5}});
        Store::put(BadgeService::storageKey(kAma, "ICT"), ValueList{Value("Seven-day streak")});   // announced earlier, no date kept
        StudentDashboardScreen *page = open.show();
        QCOMPARE(open.closeUnlockDialogs(), QStringList());
        QWidget *chip = nullptr;
        // If several chips name the badge, the last one found is used.
        for (QWidget *each : page->findChildren<QWidget *>("badgeChip"))
            if (labelTexts(each).contains("Seven-day streak")) chip = each;
        QTest::mouseClick(chip, Qt::LeftButton, {}, chip->rect().center());
        QTRY_VERIFY(qobject_cast<AchievementShareDialog *>(topPopupContent(*open.host.navigator(), Route::Kind::Dialog)));
        auto *dialog = qobject_cast<AchievementShareDialog *>(topPopupContent(*open.host.navigator(), Route::Kind::Dialog));
        // The card shows a generic name instead of the student's.
        QCOMPARE(dialog->card()->displayName(), QStringLiteral("A Korvani learner"));
        QCOMPARE(dialog->card()->lines()[5], QStringLiteral("ICT  •  05.03.2026"));   // dated now
        QCoro::waitFor(dialog->actions()->download());
        // The file name is built from the badge name in lower case with underscores.
        const QString path = home.filePath("Downloads/korvani_seven_day_streak.png");
        QCOMPARE(open.host.navigator()->snackBars()->currentText(), "Achievement downloaded to " + path);
        // The saved picture is 1080 by 1920 pixels.
        QCOMPARE(QImage(path).size(), QSize(1080, 1920));
        QVERIFY(clickButton(dialog, "Close"));
        QTRY_VERIFY(!topPopup(*open.host.navigator()));
    }

    void aFailedReviewPreparationOffersARetry()
    {
        Open open;
        // L1 is mastered with a last attempt earlier today, so its review is not due yet.
        putQuizRecord(kAma, "L1", {{"completed", true}, {"mastered", true}, {"total", 4}, {"lastAttempt", "2026-03-05T08:00:00.000"}});
        // Storing First mastery beforehand keeps its unlock dialog from appearing.
        Store::put(BadgeService::storageKey(kAma, "ICT"), ValueList{Value("First mastery")});
        // Taken before the reset because recordsOf reads the store, which is empty afterwards.
        const QMap<QString, ValueMap> records = recordsOf(kAma);
        // The store goes away before the schedule can be written.
        Store::resetForTesting();
        // Built by hand instead of through show(), since show() would read records from the reset
        // store.
        auto *page = new StudentDashboardScreen(kAma, "ICT", records, open.year, {});
        open.host.navigator()->push(page);
        QTRY_VERIFY(!page->isReviewLoading());
        QVERIFY(page->reviewFailed());
        QCOMPARE(labelNamed(page, "reviewMessage"), QStringLiteral("The daily review could not be prepared."));
        // After a failure no spinner may stay visible.
        for (QWidget *spinner : page->findChildren<QWidget *>("reviewSpinner")) QVERIFY(!spinner->isVisibleTo(page));
        // The store is back before the retry, so the schedule can now be written.
        open.store.reopen();
        QVERIFY(clickButton(page, "Try again"));
        QTRY_VERIFY(!page->isReviewLoading());
        QVERIFY(!page->reviewFailed());
        QCOMPARE(labelNamed(page, "reviewTitle"), QStringLiteral("Daily review complete"));   // the lesson returns later
    }

    void reloadReadsThePagesOwnStudent()
    {
        Open open;
        StudentDashboardScreen *page = open.show();
        open.closeUnlockDialogs();
        // Another student becomes current and has their own completed L1.
        Store::put(QString::fromLatin1(StoreKeys::kCurrentStudentName), "Kofi");
        putQuizRecord("Kofi", "L1", {{"completed", true}});
        putQuizRecord(kAma, "L2", {{"completed", true}});
        page->reload();
        // Only Ama's L2 counts, so one lesson is completed and L1, not done by Ama, is next.
        QCOMPARE(page->figures().completedCount(), 1);
        QCOMPARE(page->figures().nextLesson()->id, QStringLiteral("L1"));
        // Drains any dialog the reload's badge check raises.
        open.closeUnlockDialogs();
    }

    void startLessonAndCertificatesOpenTheirPages()
    {
        Open open;
        StudentDashboardScreen *page = open.show();
        open.closeUnlockDialogs();
        // With no records, the start button opens the first lesson, L1.
        QVERIFY(clickButton(page, "Start lesson"));
        open.host.settle();
        auto *lessonPage = open.host.current<LessonScreen>();
        QVERIFY(lessonPage);
        QCOMPARE(lessonPage->assetPath(), QStringLiteral("assets/lessons/L1.json"));
        // The record is stored while the lesson page is open. When the dashboard returns it shows
        // L2 next, and QTRY waits for that refresh.
        putQuizRecord(kAma, "L1", {{"completed", true}});
        open.host.navigator()->pop();
        open.host.settle();
        QTRY_COMPARE(labelNamed(page, "nextLessonLine"), QStringLiteral("L2: Lesson L2"));

        QWidget *certificates = page->findChild<QWidget *>("certificatesProgressCard");
        // A tap anywhere on the card opens the certificates page; there is no separate button.
        QTest::mouseClick(certificates, Qt::LeftButton, {}, certificates->rect().center());
        open.host.settle();
        QVERIFY(open.host.current<CertificatesScreen>());
    }
};

// Creates the application and runs every private slot, with init and cleanup around each test.
QTEST_MAIN(TestStudentDashboard)
#include "tst_student_dashboard.moc"
