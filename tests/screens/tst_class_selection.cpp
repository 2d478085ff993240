/*
 * Tests the screen that lists a subject's school years, plus its static helpers that turn
 * SubjectProgress into a status line and a mastered medal flag. The screen shows skeletons from
 * construction, loads each year's progress asynchronously, then shows a card or a per-year error
 * with a retry button. Clicking a card pushes StrandSelectionScreen and requests a selection
 * haptic. Progress comes from quiz records in a temporary store and from bundled or temporary
 * assets. cleanup resets the progress loader, asset bundle and haptics recorder so cached loads
 * and recorded haptics never carry over.
 */
#include "helpers/asset_bundle.h"
#include "helpers/student_identity.h"
#include "helpers/subject_progress.h"
#include "screens/class_selection_screen.h"
#include "screens/strand_selection_screen.h"
#include "store/store.h"
#include "support/quiz_records.h"
#include "support/temp_assets.h"
#include "support/temp_store.h"
#include "support/widget_finders.h"
#include "ui/app_bar.h"
#include "ui/haptics.h"
#include "ui/navigator.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {

// Records one lesson as completed for the student these screens are built for.
void complete(const QString &lessonId) { putQuizRecord(QStringLiteral("Ama"), lessonId, {{"completed", true}}); }

// Minimal outline: one year whose two indicators each point to a content asset, so Year 1 counts 2
// lessons once both assets exist.
const QByteArray kOutline = R"({"years":[{"year":"Year 1","strands":[{"title":"S","subStrands":[{"title":"SS","learningOutcomes":[
 {"id":"o","title":"o","contentStandards":[{"id":"c","title":"c","learningIndicators":[
  {"id":"A","title":"A","asset":"assets/content/a.json"},{"id":"B","title":"B","asset":"assets/content/b.json"}]}]}]}]}]}]})";

} // namespace

class TestClassSelection : public QObject {
    Q_OBJECT
private slots:
    void cleanup()
    {
        SubjectProgressLoader::resetForTesting();
        AssetBundle::resetForTesting();
        Haptics::resetForTesting();
    }

    // Percent is completed ÷ available, rounded half up: 3/8 = 37.5 gives 38 and 1/8 = 12.5 gives
    // 13. Mastery of every lesson wins even with fewer completed, zero completed shows "Ready to
    // start" whatever the mastered count, and zero lessons drops the count.
    void statusLine_data()
    {
        QTest::addColumn<int>("available");
        QTest::addColumn<int>("completed");
        QTest::addColumn<int>("mastered");
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("medal");
        QTest::newRow("started") << 8 << 3 << 0 << "38% · 3/8 lessons" << false;
        QTest::newRow("half rounds up") << 8 << 1 << 0 << "13% · 1/8 lessons" << false;
        QTest::newRow("all mastered") << 8 << 8 << 8 << "Mastered · 8 lessons" << true;
        QTest::newRow("mastered without completing") << 8 << 2 << 8 << "Mastered · 8 lessons" << true;
        QTest::newRow("not started") << 8 << 0 << 0 << "8 lessons · Ready to start" << false;
        QTest::newRow("some mastered, none completed") << 8 << 0 << 3 << "8 lessons · Ready to start" << false;
        QTest::newRow("no lessons") << 0 << 0 << 0 << "Ready to start" << false;
    }
    void statusLine()
    {
        QFETCH(int, available);
        QFETCH(int, completed);
        QFETCH(int, mastered);
        QFETCH(QString, line);
        QFETCH(bool, medal);
        const SubjectProgress progress{available, completed, mastered, {}};
        QCOMPARE(ClassSelectionScreen::statusLine(progress), line);
        QCOMPARE(ClassSelectionScreen::allMastered(progress), medal);
    }

    // No progress at all reads the same as a subject with zero lessons.
    void statusLineWithoutProgress() { QCOMPARE(ClassSelectionScreen::statusLine(std::nullopt), QStringLiteral("Ready to start")); }

    void showsEachYearAndOpensItsPath()
    {
        TempStore store;
        // Stored as the current student before the screen loads.
        Store::put(QString::fromLatin1(StoreKeys::kCurrentStudentName), QStringLiteral("Ama"));
        complete(QStringLiteral("1.1.1.LI.1"));
        complete(QStringLiteral("1.1.2.LI.1"));
        complete(QStringLiteral("1.2.1.LI.1"));
        Navigator navigator;
        navigator.resize(600, 900);
        auto *screen = new ClassSelectionScreen(QStringLiteral("ICT"), QStringLiteral("Ama"));
        QCOMPARE(screen->appBar()->title(), QStringLiteral("Choose Your Class"));
        QCOMPARE(screen->appBar()->subtitle(), QStringLiteral("ICT"));
        // The skeleton exists straight after construction, before the screen is pushed or any
        // loading runs.
        QVERIFY(screen->findChild<QWidget *>(QStringLiteral("yearSkeleton1")));
        navigator.push(screen);
        navigator.show();
        QVERIFY(QTest::qWaitForWindowExposed(&navigator));
        navigator.finishTransitions();
        QTRY_VERIFY(!screen->isLoading());

        // The sample pack ships seven Year 1 lessons and none for Year 2.
        auto *year1 = screen->findChild<QWidget *>(QStringLiteral("yearCard1"));
        QVERIFY(year1);
        // Three completed lessons out of eight show as 38%.
        QVERIFY(labelTexts(year1, Among::All).contains("38% · 3/8 lessons"));
        QVERIFY(labelTexts(year1, Among::All).contains("SHS 1"));
        QVERIFY(labelTexts(year1, Among::All).contains("Year 1 curriculum"));
        QVERIFY(labelTexts(screen->findChild<QWidget *>(QStringLiteral("yearCard2")), Among::All).contains("Ready to start"));
        QVERIFY(screen->findChild<QWidget *>(QStringLiteral("subject-ICT")));
        QVERIFY(!screen->findChild<QWidget *>(QStringLiteral("yearError1")));

        // Year 2 opens even though it has no lessons; the strand screen receives the subject, year
        // label and student, and exactly one selection-click haptic is requested.
        QTest::mouseClick(screen->findChild<QWidget *>(QStringLiteral("yearCard2")), Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<StrandSelectionScreen *>(navigator.currentPage()));
        auto *path = static_cast<StrandSelectionScreen *>(navigator.currentPage());
        QCOMPARE(path->subject(), QStringLiteral("ICT"));
        QCOMPARE(path->year(), QStringLiteral("Year 2"));
        QCOMPARE(path->studentName(), QStringLiteral("Ama"));
        QCOMPARE(Haptics::requested(), QList<Haptics::Kind>{Haptics::Kind::SelectionClick});

        // Progress is read once: coming back shows the old numbers.
        complete(QStringLiteral("1.1.1.LI.2"));
        navigator.finishTransitions();
        navigator.pop();
        navigator.finishTransitions();
        QVERIFY(labelTexts(screen->findChild<QWidget *>(QStringLiteral("yearCard1")), Among::All).contains("38% · 3/8 lessons"));
    }

    // Only content file a is present, holding an empty object, and no outline is written, so every
    // year in kYears must fail.
    void aYearThatFailsToLoadOffersARetry()
    {
        TempStore store;
        TempAssets assets;
        assets.write(QStringLiteral("assets/content/a.json"), "{}");
        Navigator navigator;
        navigator.resize(600, 900);
        auto *screen = new ClassSelectionScreen(QStringLiteral("ICT"), QStringLiteral("Ama"));
        navigator.push(screen);
        navigator.show();
        QVERIFY(QTest::qWaitForWindowExposed(&navigator));
        QTRY_VERIFY(!screen->isLoading());
        for (int year : ClassSelectionScreen::kYears) {
            auto *error = screen->findChild<QWidget *>(QStringLiteral("yearError%1").arg(year));
            QVERIFY(error);
            QVERIFY(labelTexts(error, Among::All).contains("Could not load your progress for this year."));
        }
        QVERIFY(!screen->findChild<QWidget *>(QStringLiteral("yearCard1")));

        // With the outline and the second content file now present, retrying Year 1 reloads only
        // that year: yearShown fires once, the card counts 2 lessons, and Year 2 keeps its error.
        assets.write(QStringLiteral("assets/curriculum/ict_curriculum.json"), kOutline);
        assets.write(QStringLiteral("assets/content/b.json"), "{}");
        QSignalSpy shown(screen, &ClassSelectionScreen::yearShown);
        screen->findChild<QPushButton *>(QStringLiteral("retryYear1"))->click();
        QTRY_COMPARE(shown.size(), 1);
        QVERIFY(labelTexts(screen->findChild<QWidget *>(QStringLiteral("yearCard1")), Among::All).contains("2 lessons · Ready to start"));
        QVERIFY(screen->findChild<QWidget *>(QStringLiteral("yearError2")));
    }

    // An unknown subject borrows ICT's tagline and years but is still shown under its own name.
    void anUnknownSubjectLooksLikeIctUnderItsOwnName()
    {
        TempStore store;
        Navigator navigator;
        auto *screen = new ClassSelectionScreen(QStringLiteral("Robotics"), QStringLiteral("Ama"));
        navigator.push(screen);
        QTRY_VERIFY(!screen->isLoading());
        QVERIFY(labelTexts(screen, Among::All).contains("Digital skills for everyday life"));
        QVERIFY(labelTexts(screen, Among::All).contains("Robotics"));
        QVERIFY(screen->findChild<QWidget *>(QStringLiteral("yearCard1")));
    }
};

QTEST_MAIN(TestClassSelection)
#include "tst_class_selection.moc"
