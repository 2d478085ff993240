/*
 * Exercises the strand selection screen, which reads a subject's curriculum outline from assets,
 * flattens one year into rows of strands, sub-strands, lessons, assessments and games, and draws
 * them as a rail of cards under a progress card. Each test writes kOutline and its lesson files
 * into TempAssets, stores Ama as the current student in a TempStore, and opens the screen on a
 * Navigator, waiting until the outline has loaded. Progress is seeded as quiz records in the
 * Store. Opening a page from the path and returning rebuilds it from those records, which is how
 * the tests see icons, locks, counts, celebrations and scrolling change. Some tests replace the
 * TopicPathPages factories that build game and assessment pages, and the fixture resets them.
 */
#include "helpers/student_identity.h"
#include "screens/assessment_screen.h"
#include "widgets/topic_path_cards.h"
#include "screens/strand_selection_pages.h"
#include "screens/lesson_screen.h"
#include "screens/strand_selection_screen.h"
#include "screens/student_dashboard_screen.h"
#include "store/json_codec.h"
#include "store/store.h"
#include "support/motion.h"
#include "support/quiz_records.h"
#include "support/temp_assets.h"
#include "support/temp_store.h"
#include "support/widget_finders.h"
#include "ui/app_bar.h"
#include "ui/navigator.h"
#include "ui/snack_bar.h"
#include "widgets/confetti_burst.h"
#include "widgets/fade_slide_in.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVariantAnimation>
#include <QSignalSpy>
#include <QTest>

using namespace topicpath;
using Kind = StrandSelectionScreen::Kind;

namespace {

// The student name the fixture stores and the name every record helper in these tests uses.
const QString kAma = QStringLiteral("Ama");
// Full title of the first sub-strand; a celebrated sub-strand is stored under a key built from
// subject, year and this title.
const QString kSub1 = QStringLiteral("Sub-Strand 1: Organising, Managing and Presenting Information");

// ICT Year 1 of three sub-strands: the first has three lessons, an assessment whose key has a game and a
// title that has one; the second lists a lesson whose file does not ship. Year 2 has no strands.
const QByteArray kOutline = R"({"years":[
 {"year":"Year 1","strands":[
  {"title":"Strand 1: Basics","subStrands":[
   {"title":"Sub-Strand 1: Organising, Managing and Presenting Information",
    "assessment":{"title":"Check your basics","assessmentKey":"ict_y1_s1_ss2_assessment","asset":"assets/assessments/a1.json"},
    "learningOutcomes":[{"id":"o","title":"o","contentStandards":[{"id":"c","title":"c","learningIndicators":[
      {"id":"L1","title":"First lesson","asset":"assets/content/l1.json","experiment":true},
      {"id":"L2","title":"Second lesson","asset":"assets/content/l2.json"},
      {"id":"L3","title":"Third lesson","asset":"assets/content/l3.json"}]}]}]},
   {"title":"Sub-Strand 2: Extra","learningOutcomes":[{"id":"o","title":"o","contentStandards":[{"id":"c","title":"c","learningIndicators":[
      {"id":"L4","title":"Fourth lesson","asset":"assets/content/l4.json"},
      {"id":"L5","title":"Not written yet","asset":"assets/content/l5.json"}]}]}]}]},
  {"title":"Strand 2: More","subStrands":[
   {"title":"Sub-Strand 1: Next","learningOutcomes":[{"id":"o","title":"o","contentStandards":[{"id":"c","title":"c","learningIndicators":[
      {"id":"L6","title":"Sixth lesson","asset":"assets/content/l6.json"}]}]}]}]}]},
 {"year":"Year 2","strands":[]}]})";

// Members are built in declaration order, so the temporary store and assets exist before the
// navigator, and the navigator is destroyed first.
class Fixture {
public:
    Fixture()
    {
        // Only the ICT file is written, so subjects that map to other files fail to load, which
        // yearsWithoutTopicsAndUnreadableOutlines relies on.
        assets.write(QStringLiteral("assets/curriculum/ict_curriculum.json"), kOutline);
        // l5 is not written, so the L5 row has no file and shows as locked and coming soon.
        for (const char *id : {"l1", "l2", "l3", "l4", "l6"}) assets.write(QStringLiteral("assets/content/%1.json").arg(id), "{}");
        assets.write(QStringLiteral("assets/assessments/a1.json"), "{}");
        Store::put(QString::fromLatin1(StoreKeys::kCurrentStudentName), QStringLiteral("Ama"));
        // A tall window that fits most rows; the scroll tests shrink it to 420.
        navigator.resize(520, 900);
    }
    ~Fixture() { TopicPathPages::resetForTesting(); }

    // Pushes a new screen, shows the navigator, finishes the push transition and blocks until the
    // outline has loaded. A window that never shows or an outline that never loads aborts the
    // whole run through qFatal. Calling it again pushes a further screen on top.
    StrandSelectionScreen *open(const QString &year = QStringLiteral("Year 1"), const QString &subject = QStringLiteral("ICT"))
    {
        auto *screen = new StrandSelectionScreen(subject, year, QStringLiteral("Ama"));
        navigator.push(screen);
        navigator.show();
        if (!QTest::qWaitForWindowExposed(&navigator)) qFatal("navigator not shown");
        navigator.finishTransitions();
        if (!QTest::qWaitFor([screen] { return screen->isOutlineLoaded(); })) qFatal("outline never finished");
        return screen;
    }

    TempStore store;
    TempAssets assets;
    Navigator navigator;
};

void click(QWidget *w)
{
    // Clicks at the centre of the widget with the left button.
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

// Taps the card of a row: the lesson card's tap area, or the assessment or game card.
void tapRow(StrandSelectionScreen *screen, const QString &id)
{
    RailRow *row = screen->rowFor(id);
    // On a missing row, QVERIFY2 records a failure naming the id and returns from this helper.
    QVERIFY2(row, qPrintable(id));
    // Lesson cards contain a child named lessonCardSurface whose parent is the tappable area;
    // assessment and game cards have no such child, so the card itself is clicked.
    QWidget *target = row->card()->findChild<QWidget *>(QStringLiteral("lessonCardSurface"));
    click(target ? target->parentWidget() : row->card());
}

// The icon name of the row's rail circle; an empty name means a plain dot.
QString circleIcon(StrandSelectionScreen *screen, const QString &id)
{
    return screen->rowFor(id)->rail()->circle()->look().icon;
}

// Opens a lesson from the path and comes back, so the path reloads its records.
void openAndLeave(Fixture &f, StrandSelectionScreen *screen, const QString &id)
{
    tapRow(screen, id);
    QTRY_VERIFY(qobject_cast<LessonScreen *>(f.navigator.currentPage()));
    f.navigator.finishTransitions();
    // The spy is created before the pop so it catches the rebuild caused by returning.
    QSignalSpy rebuilt(screen, &StrandSelectionScreen::rebuilt);
    f.navigator.pop();
    f.navigator.finishTransitions();
    QTRY_VERIFY(rebuilt.size() > 0);
    // Runs pending deferred deletes so the popped lesson page and any replaced widgets are gone
    // before the next lookup.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

class TestStrandSelection : public QObject {
    Q_OBJECT
private slots:
    void myProgressOpensTheDashboardWithWhatThePathLoaded()
    {
        Fixture f;
        putQuizRecord(kAma, "L1", {{"completed", true}});
        StrandSelectionScreen *screen = f.open();
        QToolButton *progress = screen->findChild<QToolButton *>("myProgress");
        QCOMPARE(progress->toolTip(), QStringLiteral("My progress"));
        click(progress);
        f.navigator.finishTransitions();
        auto *dashboard = qobject_cast<StudentDashboardScreen *>(f.navigator.currentPage());
        QVERIFY(dashboard);
        const DashboardFigures figures = dashboard->figures();
        QCOMPARE(figures.totalLessons(), 5);   // L5's file does not ship
        QCOMPARE(figures.completedCount(), 1);
        // L1 is completed, so the next lesson is L2.
        QCOMPARE(figures.nextLesson()->id, QStringLiteral("L2"));
        // The heading names the student with a typographic apostrophe, then the subject and the
        // year on its own line.
        QVERIFY(dashboard->progressText().startsWith(QStringLiteral("Ama’s ICT progress\nYear 1\n")));
    }

    void curriculumAssetFor_data()
    {
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("asset");
        QTest::newRow("Computing") << "Computing" << "assets/curriculum/computing_curriculum.json";
        QTest::newRow("General Science") << "General Science" << "assets/curriculum/general_science_curriculum.json";
        QTest::newRow("Social Studies") << "Social Studies" << "assets/curriculum/social_studies_curriculum.json";
        QTest::newRow("English Language") << "English Language" << "assets/curriculum/english_language_curriculum.json";
        QTest::newRow("Mathematics") << "Mathematics" << "assets/curriculum/mathematics_curriculum.json";
        QTest::newRow("ICT") << "ICT" << "assets/curriculum/ict_curriculum.json";
        // Matching is exact: a different case or a doubled space falls back to the ICT file.
        QTest::newRow("case counts") << "computing" << "assets/curriculum/ict_curriculum.json";
        QTest::newRow("spacing counts") << "General  Science" << "assets/curriculum/ict_curriculum.json";
    }
    void curriculumAssetFor()
    {
        QFETCH(QString, subject);
        QFETCH(QString, asset);
        QCOMPARE(StrandSelectionScreen::curriculumAssetFor(subject), asset);
    }

    void flattenListsEveryRowInOutlineOrder()
    {
        // Parses kOutline directly, with no screen or assets involved, so flatten is tested on its
        // own.
        const CurriculumOutline outline = CurriculumOutline::fromJson(store::parseJson(kOutline)->toMap());
        const auto rows = StrandSelectionScreen::flatten(*outline.yearNamed("Year 1"), "ICT", "Year 1");
        QList<Kind> kinds;
        QStringList names;
        for (const auto &r : rows) {
            kinds.append(r.kind);
            names.append(r.indicator ? r.indicator->id : r.assessment ? r.assessment->assessmentKey : r.game ? r.game->id : r.title);
        }
        // Fourteen rows: Strand 1, its first sub-strand, three lessons, the assessment and two
        // games, the second sub-strand with two lessons, then Strand 2 with its sub-strand and one
        // lesson.
        QCOMPARE(kinds, (QList<Kind>{Kind::Strand, Kind::Sub, Kind::Lesson, Kind::Lesson, Kind::Lesson, Kind::Assessment, Kind::Game,
                                     Kind::Game, Kind::Sub, Kind::Lesson, Kind::Lesson, Kind::Strand, Kind::Sub, Kind::Lesson}));
        // The assessment key's game before the title key's; a lesson without its file is still a row.
        QCOMPARE(names.mid(5, 3), (QStringList{"ict_y1_s1_ss2_assessment", "ict_y1_device_dash", "ict_y1_flip_match_hardware"}));
        QCOMPARE(names.at(10), QStringLiteral("L5"));
        // The assessment row and both game rows carry the ids of their sub-strand's lessons, which
        // their lock rules count; lesson rows carry none.
        for (int i : {5, 6, 7}) QCOMPARE(rows[i].lessonIds, (QStringList{"L1", "L2", "L3"}));
        QVERIFY(rows[2].lessonIds.isEmpty());
        // A year of another subject name finds no title-key game.
        QCOMPARE(StrandSelectionScreen::flatten(*outline.yearNamed("Year 1"), "Computing", "Year 1").size(), rows.size() - 1);
    }

    void freshPathOffersTheFirstLessonAndLocksTheRest()
    {
        Fixture f;
        TopicPathPages::assessment() = [](const QString &) { return new QWidget; };
        TopicPathPages::game() = [](const SubStrandGame &, const QString &, const QString &) { return new QWidget; };
        StrandSelectionScreen *screen = f.open();

        // With no records, the pill is empty, the bar is at zero and L1 is the next lesson.
        QVERIFY(screen->pathCard()->pillText().isEmpty());
        QVERIFY(!screen->pathCard()->barFraction());
        QCOMPARE(screen->nextLessonId(), std::optional<QString>(QStringLiteral("L1")));
        RailRow *first = screen->rowFor("L1");
        QVERIFY(first->rail()->glow());
        // The glow on the next lesson pulses with the fixed period kPeriodMs.
        QCOMPARE(first->rail()->glow()->controller()->duration(), PulsingGlow::kPeriodMs);
        QCOMPARE(first->rail()->circle()->look().icon, QStringLiteral("play"));
        QVERIFY(labelTexts(first->card()).contains("CONTINUE"));
        QCOMPARE(static_cast<LessonCard *>(first->card())->trailingText(), QStringLiteral("Start"));
        QCOMPARE(circleIcon(screen, "L5"), QStringLiteral("lock"));
        QCOMPARE(static_cast<LessonCard *>(screen->rowFor("L5")->card())->trailingText(), QStringLiteral("Coming soon"));
        QCOMPARE(circleIcon(screen, "L2"), QString());   // a plain dot

        // Rails join consecutive rows and break at labels.
        QVERIFY(!first->rail()->hasAbove() && first->rail()->hasBelow());
        // The last game row joins the row above but not the row below, because the next row is a
        // sub-strand label.
        QVERIFY(screen->rowFor("ict_y1_flip_match_hardware")->rail()->hasAbove());
        QVERIFY(!screen->rowFor("ict_y1_flip_match_hardware")->rail()->hasBelow());

        // With no lesson opened, the assessment and both games are locked and name the three
        // lessons still to open.
        for (const QString id : {"ict_y1_s1_ss2_assessment", "ict_y1_device_dash", "ict_y1_flip_match_hardware"}) {
            QCOMPARE(circleIcon(screen, id), QStringLiteral("lock"));
            QVERIFY(labelTexts(screen->rowFor(id)->card()).contains("Locked — open 3 lessons above first"));
        }
        SnackBarHost *snacks = f.navigator.snackBars();
        // Tapping a locked row shows a snack bar and leaves the path on screen.
        tapRow(screen, "ict_y1_s1_ss2_assessment");
        QCOMPARE(snacks->currentText(), QStringLiteral("Open all 3 lessons in this sub-strand before taking the assessment."));
        tapRow(screen, "ict_y1_device_dash");
        QTRY_COMPARE(snacks->currentText(), QStringLiteral("Open all 3 lessons in this sub-strand to unlock this game."));
        QCOMPARE(f.navigator.currentPage(), screen);

        // With L1 opened and L2 completed, only L3 remains unopened, so the lock text turns
        // singular. Opening L4 is only a way to return and trigger a rebuild.
        putQuizRecord(kAma, "L1", {{"opened", true}});
        putQuizRecord(kAma, "L2", {{"completed", true}});
        openAndLeave(f, screen, "L4");
        QVERIFY(labelTexts(screen->rowFor("ict_y1_s1_ss2_assessment")->card()).contains("Locked — open the lesson above first"));
        snacks->clearAll();
        tapRow(screen, "ict_y1_flip_match_hardware");
        QTRY_COMPARE(snacks->currentText(), QStringLiteral("Open the lesson in this sub-strand to unlock this game."));
    }

    void tappingALessonRecordsItThenOpensIt()
    {
        Fixture f;
        // L3 has a record with a score but no opened entry; it is used later to check that
        // existing entries and their order are kept.
        Store::put(quizProgressKey("L3"), ValueMap{{"bestScore", 2}, {"lessonId", "L3"}, {"total", 5}});
        StrandSelectionScreen *screen = f.open();

        tapRow(screen, "L2");
        QTRY_VERIFY(qobject_cast<LessonScreen *>(f.navigator.currentPage()));
        QCOMPARE(qobject_cast<LessonScreen *>(f.navigator.currentPage())->assetPath(), QStringLiteral("assets/content/l2.json"));
        // A first tap writes a minimal record holding only the lesson id and opened.
        QCOMPARE(Store::get(quizProgressKey("L2")).toMap().keys(), (QStringList{"lessonId", "opened"}));
        QCOMPARE(Store::get(quizProgressKey("L2"))["opened"], Value(true));
        const ValueMap last = Store::get(lastOpenedKey()).toMap();
        // The last-opened record holds these keys in this order.
        QCOMPARE(last.keys(), (QStringList{"subject", "year", "lessonId", "title", "asset"}));
        QCOMPARE(last.value("lessonId"), Value("L2"));
        QCOMPARE(last.value("title"), Value("Second lesson"));
        QCOMPARE(last.value("asset"), Value("assets/content/l2.json"));

        f.navigator.finishTransitions();
        f.navigator.pop();
        f.navigator.finishTransitions();
        // After returning, L2 shows the eye icon of an opened lesson together with the pill for
        // the most recently opened lesson.
        QTRY_COMPARE(circleIcon(screen, "L2"), QStringLiteral("eye"));
        QVERIFY(labelTexts(screen->rowFor("L2")->card()).contains("👋 You were just here"));
        // A switch animation is present exactly when animations are allowed.
        QCOMPARE(screen->rowFor("L2")->rail()->circle()->switchAnimation() != nullptr, !ReducedMotion::animationsDisabled());

        // A record keeps its entries and their places; "opened" comes last.
        openAndLeave(f, screen, "L3");
        QCOMPARE(Store::get(quizProgressKey("L3")).toMap().keys(), (QStringList{"bestScore", "lessonId", "total", "opened"}));
        // The trailing text shows best score over total, here 2/5.
        QCOMPARE(static_cast<LessonCard *>(screen->rowFor("L3")->card())->trailingText(), QStringLiteral("2/5"));

        // The next lesson stays next when left unfinished, without the "just here" pill.
        openAndLeave(f, screen, "L1");
        QCOMPARE(screen->nextLessonId(), std::optional<QString>(QStringLiteral("L1")));
        QCOMPARE(circleIcon(screen, "L1"), QStringLiteral("play"));
        QVERIFY(!labelTexts(screen->rowFor("L1")->card()).contains("👋 You were just here"));
    }

    void tappingAnUnavailableLessonDoesNothing()
    {
        Fixture f;
        StrandSelectionScreen *screen = f.open();
        tapRow(screen, "L5");
        // Nothing to wait for when the tap is ignored: give an opening push time to show.
        QTest::qWait(200);
        f.navigator.finishTransitions();
        QCOMPARE(f.navigator.currentPage(), screen);
        // A tap on an unavailable lesson writes neither a progress record nor the last-opened
        // record.
        QVERIFY(!Store::contains(quizProgressKey("L5")));
        QVERIFY(!Store::contains(lastOpenedKey()));
    }

    void aStoredValueThatIsNoRecordDoesNotBlockTheLesson()
    {
        Fixture f;
        Store::put(quizProgressKey("L2"), Value("not a record"));
        StrandSelectionScreen *screen = f.open();
        tapRow(screen, "L2");
        QTRY_VERIFY(qobject_cast<LessonScreen *>(f.navigator.currentPage()));
        // A stored value that is not a map is replaced by a fresh record instead of stopping the
        // lesson from opening.
        QCOMPARE(Store::get(quizProgressKey("L2")), Value(ValueMap{{"lessonId", "L2"}, {"opened", true}}));
    }

    void pathCardCountsEveryRecordOfThisStudentOnly()
    {
        Fixture f;
        // Ten records, three of them completed; together with M1 that makes 11 records and 3 done.
        for (int i = 0; i < 10; ++i) putQuizRecord(kAma, QStringLiteral("X%1").arg(i), {{"completed", i < 3}});
        putQuizRecord(kAma, "M1", {{"mastered", true}});                             // another subject: counts
        putQuizRecord(QStringLiteral("Ama Lee"), "Lee_X1", {{"completed", true}});   // another student: does not
        Store::put(quizProgressKey("Lee_X2"), ValueMap{{"lessonId", "X2"}, {"completed", true}});   // not this key's record
        // A value that is not a map is not counted.
        Store::put(quizProgressKey("Y"), Value(3));
        StrandSelectionScreen *screen = f.open();
        // 3 done out of the 11 counted records.
        QCOMPARE(screen->pathCard()->pillText(), QStringLiteral("3 / 11 done"));
        // M1 is the only mastered record.
        QVERIFY(labelTexts(screen->pathCard()).contains("1 mastered (80%+ on first try)"));
    }

    void finishedSubStrandsAreCelebratedOnePerLoad()
    {
        Fixture f;
        for (const char *id : {"L1", "L2", "L3", "L4", "L6"}) putQuizRecord(kAma, id, {{"completed", true}});
        StrandSelectionScreen *screen = f.open();
        // The first records load runs before the outline is there: nothing to celebrate yet.
        QVERIFY(Store::get(StoreKeys::celebratedSubstrands()).isNull());
        QVERIFY(screen->confetti()->particles().isEmpty());

        // All sub-strand lessons are completed, so the first return celebrates one finished
        // sub-strand, stores its key and fires confetti.
        openAndLeave(f, screen, "L1");
        QCOMPARE(Store::get(StoreKeys::celebratedSubstrands()).toTextList(), QStringList{"ICT|Year 1|" + kSub1});
        QVERIFY(!screen->confetti()->particles().isEmpty());
        // The second sub-strand counts only its shipped lesson.
        openAndLeave(f, screen, "L1");
        QCOMPARE(Store::get(StoreKeys::celebratedSubstrands()).toTextList(),
                 (QStringList{"ICT|Year 1|" + kSub1, "ICT|Year 1|Sub-Strand 2: Extra"}));
        // Two more returns add only the third sub-strand, the one in Strand 2, and then nothing
        // more, because each key is stored once.
        openAndLeave(f, screen, "L1");
        openAndLeave(f, screen, "L1");
        QCOMPARE(Store::get(StoreKeys::celebratedSubstrands()).toTextList().size(), 3);
    }

    void yearsWithoutTopicsAndUnreadableOutlines()
    {
        Fixture f;
        // Year 2 exists but has no strands and Year 3 does not exist; both show the same message.
        StrandSelectionScreen *empty = f.open(QStringLiteral("Year 2"));
        QVERIFY(labelTexts(empty).contains("Topics for this year are coming soon."));
        StrandSelectionScreen *missing = f.open(QStringLiteral("Year 3"));
        QVERIFY(labelTexts(missing).contains("Topics for this year are coming soon."));
        // Computing's outline file was never written, so loading fails; the error label appears
        // and the path card is still built.
        StrandSelectionScreen *broken = f.open(QStringLiteral("Year 1"), QStringLiteral("Computing"));
        auto *error = broken->findChild<QLabel *>(QStringLiteral("outlineError"));
        QVERIFY(error);
        QVERIFY(error->text().startsWith("Could not load topics: "));
        QVERIFY(broken->pathCard());
    }

    void entranceAnimatesOnceWithCappedDelays()
    {
        Fixture f;
        QByteArray lessons;
        for (int i = 1; i <= 20; ++i) {
            // Twenty lessons, N1 to N20, all pointing at l1.json, with a comma before every entry
            // after the first.
            lessons += QStringLiteral("%1{\"id\":\"N%2\",\"title\":\"Lesson %2\",\"asset\":\"assets/content/l1.json\"}")
                           .arg(i == 1 ? "" : ",").arg(i).toUtf8();
        }
        // Replaces the ICT outline with one strand holding one sub-strand of twenty lessons.
        f.assets.write(QStringLiteral("assets/curriculum/ict_curriculum.json"),
                       R"({"years":[{"year":"Year 1","strands":[{"title":"S","subStrands":[{"title":"SS","learningOutcomes":[{"id":"o",)"
                       R"("title":"o","contentStandards":[{"id":"c","title":"c","learningIndicators":[)" + lessons + "]}]}]}]}]}]}");
        StrandSelectionScreen *screen = f.open();
        auto *part = screen->findChild<QWidget *>(QStringLiteral("outlinePart"));
        const QList<FadeSlideIn *> rows = part->findChildren<FadeSlideIn *>(Qt::FindDirectChildrenOnly);
        // 22 rows: the strand, the sub-strand and 20 lessons, each wrapped in its own FadeSlideIn.
        QCOMPARE(rows.size(), 22);
        // Each row takes 420 ms plus 60 ms for each earlier row, capped at 14 steps: row 0 takes
        // 420 ms, and row 14 and every row after it take 1260 ms.
        for (int k = 0; k < rows.size(); ++k) QCOMPARE(rows[k]->totalMs(), 420 + 60 * std::min(k, 14));
        openAndLeave(f, screen, "N2");
        part = screen->findChild<QWidget *>(QStringLiteral("outlinePart"));
        // After a rebuild no row is wrapped again, so the entrance plays only on the first load.
        QVERIFY(part->findChildren<FadeSlideIn *>().isEmpty());
    }

    void returningScrollsTheLastLessonIntoView()
    {
        Fixture f;
        MotionSetting still(true);
        // A short window so that L6, near the end of the path, starts out below the visible area.
        f.navigator.resize(520, 420);
        StrandSelectionScreen *screen = f.open();
        openAndLeave(f, screen, "L6");
        QScrollArea *scroll = screen->scrollArea();
        QTRY_VERIFY(scroll->verticalScrollBar()->value() > 0);
        // Flushes pending layouts so positions are final before measuring.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        RailRow *row = screen->rowFor("L6");
        const int top = row->mapTo(scroll->widget(), QPoint(0, 0)).y();
        // The row's top is placed 35% of the spare viewport height below the top edge, then
        // clamped to the scroll range. For example, a 300 px viewport and an 80 px row at y 600
        // give 600 - 0.35 × 220 = 523.
        const int expected = std::clamp(int(std::lround(top - 0.35 * (scroll->viewport()->height() - row->height()))), 0,
                                        scroll->verticalScrollBar()->maximum());
        QVERIFY(expected > 0);
        QCOMPARE(scroll->verticalScrollBar()->value(), expected);
    }

    void aLastLessonOfAnotherYearIsNotVisited()
    {
        Fixture f;
        MotionSetting still(true);
        f.navigator.resize(520, 420);
        TopicPathPages::game() = [](const SubStrandGame &, const QString &, const QString &) { return new QWidget; };
        for (const char *id : {"L1", "L2", "L3", "L6"}) putQuizRecord(kAma, id, {{"opened", true}});
        // The last-opened record names L6 but in Year 2, so on this Year 1 path L6 gets no pill
        // and is not scrolled to.
        Store::put(lastOpenedKey(), ValueMap{{"subject", "ICT"}, {"year", "Year 2"}, {"lessonId", "L6"}, {"title", "t"}, {"asset", "a"}});
        StrandSelectionScreen *screen = f.open();
        // Leaving a game reloads the records without writing the last-opened record.
        tapRow(screen, "ict_y1_device_dash");
        QTRY_VERIFY(f.navigator.currentPage() != screen);
        f.navigator.finishTransitions();
        QSignalSpy rebuilt(screen, &StrandSelectionScreen::rebuilt);
        f.navigator.pop();
        f.navigator.finishTransitions();
        QTRY_VERIFY(rebuilt.size() > 0);
        // L6 still shows the eye icon from its own opened record.
        QCOMPARE(circleIcon(screen, "L6"), QStringLiteral("eye"));
        QVERIFY(!labelTexts(screen->rowFor("L6")->card()).contains("👋 You were just here"));
        QCoreApplication::processEvents();
        // No scroll happens for a lesson that belongs to another year.
        QCOMPARE(screen->scrollArea()->verticalScrollBar()->value(), 0);
    }

    void anOpenGameStartsItsPageAndReloadsAfterwards()
    {
        Fixture f;
        QString seen;
        // Records which game, student and subject the factory was given.
        TopicPathPages::game() = [&seen](const SubStrandGame &game, const QString &student, const QString &subject) {
            seen = game.id + '|' + student + '|' + subject;
            return new QWidget;
        };
        // All three lessons are opened, so the assessment and the games unlock.
        for (const char *id : {"L1", "L2", "L3"}) putQuizRecord(kAma, id, {{"opened", true}});
        StrandSelectionScreen *screen = f.open();
        QCOMPARE(circleIcon(screen, "ict_y1_device_dash"), QStringLiteral("gamepad"));
        QVERIFY(labelTexts(screen->rowFor("ict_y1_device_dash")->card()).contains("Correct decisions earn points · mistakes deduct points"));
        tapRow(screen, "ict_y1_device_dash");
        QTRY_COMPARE(seen, QStringLiteral("ict_y1_device_dash|Ama|ICT"));
        // A record written while the game is open takes effect on return: completed and mastered
        // give the star and Done, and L2 becomes the next lesson.
        putQuizRecord(kAma, "L1", {{"completed", true}, {"mastered", true}, {"bestScore", 5}, {"total", 5}});
        f.navigator.finishTransitions();
        f.navigator.pop();
        f.navigator.finishTransitions();
        QTRY_COMPARE(circleIcon(screen, "L1"), QStringLiteral("star"));
        QCOMPARE(static_cast<LessonCard *>(screen->rowFor("L1")->card())->trailingText(), QStringLiteral("Done"));
        QCOMPARE(screen->nextLessonId(), std::optional<QString>(QStringLiteral("L2")));
    }

    void anOpenAssessmentRowOpensTheAssessment()
    {
        Fixture f;
        for (const char *id : {"L1", "L2", "L3"}) putQuizRecord(kAma, id, {{"opened", true}});
        StrandSelectionScreen *screen = f.open();
        // With its lessons opened, the assessment shows a clipboard icon and opens its own asset.
        QCOMPARE(circleIcon(screen, "ict_y1_s1_ss2_assessment"), QStringLiteral("clipboard"));
        tapRow(screen, "ict_y1_s1_ss2_assessment");
        QTRY_VERIFY(qobject_cast<AssessmentScreen *>(f.navigator.currentPage()));
        QCOMPARE(qobject_cast<AssessmentScreen *>(f.navigator.currentPage())->asset(), QStringLiteral("assets/assessments/a1.json"));
    }

    void gamesKeepTheirRowsAndTheBarNamesThePath()
    {
        Fixture f;
        StrandSelectionScreen *screen = f.open();
        // Games have their page, so their rows stay and the rail runs on below the last lesson.
        QVERIFY(screen->rowFor("ict_y1_device_dash"));
        QVERIFY(screen->rowFor("L3")->rail()->hasBelow());
        // The bar title joins the subject and the year, and the subtitle greets the student.
        QCOMPARE(screen->appBar()->title(), QStringLiteral("Topics - ICT Year 1"));
        QCOMPARE(screen->appBar()->subtitle(), QStringLiteral("Hi, Ama"));
    }
};

QTEST_MAIN(TestStrandSelection)
#include "tst_strand_selection.moc"
