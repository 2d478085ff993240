/*
 * Drives the Basic School Computing screens end to end under Qt Test: the level home, the year
 * list, the lesson path of a year, and the lesson screen with its four steps. Before each test
 * slot, init builds a fresh narration fixture, temporary assets and motion setting, and writes
 * twelve lesson files whose names match the basic7 curriculum built here in memory. Tests push
 * screens through a Navigator that push creates lazily. They then check the widgets and the Store
 * keys the screens leave behind. cleanup removes the navigator first and then the fixtures, in the
 * reverse of the order init made them.
 */
#include "helpers/asset_bundle.h"
#include "helpers/student_identity.h"
#include "screens/basic_computing_home_screen.h"
#include "screens/basic_computing_lesson_screen.h"
#include "screens/basic_computing_strand_screen.h"
#include "screens/basic_computing_year_screen.h"
#include "widgets/topic_path_cards.h"
#include "services/narration_service.h"
#include "store/json_codec.h"
#include "store/store.h"
#include "support/applied_look.h"
#include "support/contrast.h"
#include "support/narration_fixture.h"
#include "support/motion.h"
#include "support/temp_assets.h"
#include "support/widget_finders.h"
#include "ui/app_bar.h"
#include "ui/async.h"
#include "ui/haptics.h"
#include "ui/navigator.h"
#include "ui/snack_bar.h"
#include "widgets/basic_lesson_steps.h"
#include "widgets/basic_track_kit.h"
#include "widgets/fade_slide_in.h"
#include "widgets/lesson_sections.h"
#include "widgets/narrated_text.h"
#include "widgets/read_along_text_view.h"
#include "widgets/simulation_view.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVariantAnimation>
#include <QSignalSpy>
#include <QTest>

using namespace topicpath;
using basictrack::Panel;
using Kind = BasicComputingStrandScreen::Kind;

namespace {

// Path of the JHS outline file. The outline tests write their own bytes here through the temporary
// assets before the year screen reads it.
const QString kJhs = QStringLiteral("assets/curriculum/jhs_computing_curriculum.json");

// Serialises a fixture with the store's own codec, so files written into the temporary assets are
// in the encoding that codec produces.
QByteArray json(const Value &value)
{
    return store::toJson(value);
}

// Builds one learning indicator titled "Lesson <id>". The "asset" key is added only for a
// non-empty path, so indicator("L8") names no file, while indicator("L1", p) gives {id: L1, title:
// "Lesson L1", asset: p}.
ValueMap indicator(const QString &id, const QString &asset = {})
{
    ValueMap m{{"id", id}, {"title", QStringLiteral("Lesson ") + id}};
    if (!asset.isEmpty()) m.insert("asset", asset);
    return m;
}

// Each inner list of indicators becomes one content standard with id and title "c", and all of
// them sit under a single learning outcome "o". Every sub-strand also carries an assessment entry,
// which lets flatten be checked for leaving assessments out.
ValueMap subStrand(const QString &title, const QList<ValueList> &standards)
{
    ValueList cs;
    for (const ValueList &indicators : standards) cs.append(ValueMap{{"id", "c"}, {"title", "c"}, {"learningIndicators", indicators}});
    return ValueMap{{"title", title},
                    {"assessment", ValueMap{{"title", "End test"}, {"assessmentKey", "k"}, {"asset", "assets/assessments/x.json"}}},
                    {"learningOutcomes", ValueList{ValueMap{{"id", "o"}, {"title", "o"}, {"contentStandards", cs}}}}};
}

// Lower-cases the id, so "L10" maps to "assets/content/basic/l10.json". init uses the same
// function to write the files and basic7 uses it to name them, so the two always agree.
QString lessonPath(const QString &id)
{
    return QStringLiteral("assets/content/basic/%1.json").arg(id.toLower());
}

// Basic 7 of fourteen rows of lessons: L6's file does not ship and L8 names none, so twelve are available.
// L3 and L4 stand in two content standards of one sub-strand.
CurriculumYear basic7()
{
    // With named false the indicator gets no asset path. This is how L8 becomes a lesson that
    // names no file.
    auto li = [](const QString &id, bool named = true) { return Value(indicator(id, named ? lessonPath(id) : QString())); };
    const ValueMap year{
        {"year", "Basic 7"},
        {"strands", ValueList{
            ValueMap{{"title", "Strand 1: Computing Basics"},
                     {"subStrands", ValueList{subStrand("Sub-Strand 1: Data", {{li("L1"), li("L2"), li("L3")}, {li("L4")}}),
                                              subStrand("Sub-Strand 2: Safety", {{li("L5"), li("L6"), li("L7")}})}}},
            ValueMap{{"title", "Strand 2: Making Things"},
                     {"subStrands", ValueList{subStrand("Sub-Strand 1: Algorithms",
                                                        {{li("L8", false), li("L9"), li("L10"), li("L11"), li("L12"), li("L13"), li("L14")}})}}}}}};
    // Parses the map the way the screens parse a real outline, so flatten and the path see the
    // same structure a loaded year would give them.
    return CurriculumYear::fromJson(year);
}

// A complete lesson with every field the screens read. lessonOutcomes is empty so the goals come
// from topicObjectives, and quizQuestions is empty so Check yourself shows its empty text unless a
// test adds questions.
ValueMap lessonJson(const QString &id, const ValueMap &changes = {})
{
    ValueMap l{{"id", id},
               {"title", "Data and Information"},
               {"contentStandard", "B7.1.1.CS"},
               {"syllabusIndicator", "B7.1.1.LI.1: Explain data and information."},
               {"syllabusOutcome", "Explain data and information."},
               {"topicObjectives", QStringList{"Say what data is.", "Say what information is.", "Turn data into information."}},
               {"lessonOutcomes", QStringList{}},
               {"explanationText", "Data are raw facts. Information is processed data."},
               {"simulationFile", "assets/simulations/basic_data_information.html"},
               {"keyTerms", QStringList{"Data", "Information"}},
               {"keyPoints", ValueList{ValueMap{{"title", "Data"}, {"description", "Raw facts."}}}},
               {"realLifeExamples", QStringList{"A weather forecast."}},
               {"quizQuestions", ValueList{}}};
    // Each entry in changes replaces the baseline value under the same key, or adds a new key.
    // This is how tests blank one field, such as keyTerms, or add another, such as
    // theoryQuestions.
    for (const auto &[key, value] : changes.entries()) l.insert(key.toText(), value);
    return l;
}

// One multiple-choice question. correctAnswer is matched against the options by exact text, which
// the case-only mismatch in the Check yourself test relies on.
ValueMap question(const QString &text, const QStringList &options, const QString &answer)
{
    return ValueMap{{"question", text}, {"options", options}, {"correctAnswer", answer}};
}

// Collects the titles of the panels visible under root, in findChildren order. Panels hidden
// relative to root are skipped, so a section with nothing to show drops out of the list.
QStringList panelTitles(const QWidget *root)
{
    QStringList titles;
    for (const Panel *panel : root->findChildren<Panel *>())
        if (panel->isVisibleTo(root)) titles.append(panel->title());
    return titles;
}

// Sends a left click to the widget's centre, which is where its tap area is sure to be.
void click(QWidget *w)
{
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

// Taps a lesson card of the path (its tap area is the bouncy card around the surface).
void tapLesson(RailRow *row)
{
    // The click goes to the parent of "lessonCardSurface" because that parent, not the surface,
    // takes the tap.
    click(row->card()->findChild<QWidget *>(QStringLiteral("lessonCardSurface"))->parentWidget());
}

// The rows of `area` in which something is drawn on `background`, each as a run from its first to its last row:
// a tick's mark, a text's lines.
QList<std::pair<int, int>> inkBands(const QImage &image, const QRect &area, const QColor &background)
{
    // A row counts as ink when any pixel in area contrasts with background at 1.5 or more. The
    // inner loop stops at the first such pixel. Consecutive ink rows merge into one band, so ink
    // on rows 10 to 12 and 14 gives [(10,12), (14,14)].
    QList<std::pair<int, int>> bands;
    bool inBand = false;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        bool ink = false;
        for (int x = area.left(); x <= area.right() && !ink; ++x) ink = contrast(image.pixelColor(x, y), background) >= 1.5;
        // A new band opens only on the step from a blank row to an ink row. Later ink rows just
        // move the band's end.
        if (ink && !inBand) bands.append({y, y});
        if (ink) bands.last().second = y;
        inBand = ink;
    }
    return bands;
}

// What a quiz tile's options show, in order: the letter beside each (none on a pill), its text, and which
// carry the answer's tick.
struct ShownOptions {
    // Parallel lists with one entry per option frame, in findChildren order.
    QStringList letters, texts;
    QList<bool> ticked;
};
// For each "quizOption" frame, gathers the texts of its labels other than the tick. When there are
// two or more, the first is the letter and the last is the option text. A pill has one label, so
// its letter is empty. texts.value(-1) returns an empty string when no label is found.
ShownOptions shownOptions(const QWidget *tile)
{
    ShownOptions out;
    for (const QFrame *option : tile->findChildren<QFrame *>(QStringLiteral("quizOption"))) {
        QStringList texts;
        for (const QLabel *label : option->findChildren<QLabel *>())
            if (label->objectName() != u"answerTick") texts.append(label->text());
        // Example: labels "A" and "Yes" give the letter "A" and the text "Yes", while a pill
        // labelled "True" gives the letter "" and the text "True".
        out.letters.append(texts.size() > 1 ? texts.first() : QString());
        out.texts.append(texts.value(texts.size() - 1));
        out.ticked.append(option->findChild<QLabel *>(QStringLiteral("answerTick")) != nullptr);
    }
    return out;
}

// The icon name drawn in the row's rail circle. The tests read "play", "tick" and "lock", and an
// empty name means a plain dot.
QString circleIcon(RailRow *row)
{
    return row->rail()->circle()->look().icon;
}

} // namespace

// Qt Test case. Each private slot is a test, and the pointers below are rebuilt by init and
// released by cleanup around every slot, so no widget or fixture carries over from one test to the
// next.
class TestBasicComputing : public QObject {
    Q_OBJECT
    std::unique_ptr<NarrationFixture> m_narration;
    // Temporary asset files that the screens read. Some tests reset it to read the shipped assets
    // or an empty set instead.
    std::unique_ptr<TempAssets> m_assets;
    std::unique_ptr<Navigator> m_nav;
    std::unique_ptr<MotionSetting> m_motion;

    // On the first call, creates a 900 by 900 Navigator and pushes a blank page under everything,
    // so popping the first real page still leaves a current page. Pushes are not awaited;
    // finishTransitions completes the animation so the page is current on return.
    template <class Page>
    Page *push(Page *page)
    {
        if (!m_nav) {
            m_nav = std::make_unique<Navigator>();
            m_nav->resize(900, 900);
            m_nav->show();
            runWithoutWaiting(m_nav->push(new QWidget));
        }
        runWithoutWaiting(m_nav->push(page));
        m_nav->finishTransitions();
        return page;
    }
    QWidget *current() const { return m_nav->currentPage(); }

    // Opens the path of a year at the given level. It defaults to the in-memory Basic 7 curriculum
    // at JHS.
    BasicComputingStrandScreen *openPath(const CurriculumYear &year = basic7(), const QString &level = QStringLiteral("JHS"))
    {
        return push(new BasicComputingStrandScreen(level, year));
    }

    // Writes the lesson under assets/content/basic/, by default always to lesson.json, so a later
    // call overwrites the earlier file. It then opens that file.
    BasicComputingLessonScreen *openLesson(const ValueMap &lesson, const QString &file = QStringLiteral("lesson.json"))
    {
        const QString path = QStringLiteral("assets/content/basic/") + file;
        m_assets->write(path, json(lesson));
        return openLessonAt(path);
    }
    // The spy exists before the push, so a loadFinished emitted during the push is still caught.
    // The wait, capped at three seconds, runs only when nothing has arrived yet and the body still
    // reports loading.
    BasicComputingLessonScreen *openLessonAt(const QString &path)
    {
        auto *screen = new BasicComputingLessonScreen(path);
        QSignalSpy loaded(screen, &BasicComputingLessonScreen::loadFinished);
        push(screen);
        if (loaded.isEmpty() && screen->body()->isLoading()) loaded.wait(3000);
        return screen;
    }
    // Dismisses the goal preview so a test can move straight between steps.
    BasicComputingLessonScreen *openStarted(const ValueMap &lesson)
    {
        BasicComputingLessonScreen *screen = openLesson(lesson);
        screen->dismissGoalPreview();
        return screen;
    }
    // Moves to the step at index and casts it to Step. The result is null when that step is of
    // another type.
    template <class Step>
    Step *stepOf(BasicComputingLessonScreen *screen, int index)
    {
        screen->goToStep(index);
        return qobject_cast<Step *>(screen->currentStep());
    }

private slots:
    // The twelve ids exclude L6 and L8, so L6 has no file and L8 names none, and twelve of the
    // fourteen rows are available. The haptics record is reset so a test sees only the feedback it
    // caused.
    void init()
    {
        m_narration = std::make_unique<NarrationFixture>();
        m_assets = std::make_unique<TempAssets>();
        m_motion = std::make_unique<MotionSetting>(true);
        for (const QString id : {"L1", "L2", "L3", "L4", "L5", "L7", "L9", "L10", "L11", "L12", "L13", "L14"})
            m_assets->write(lessonPath(id), json(lessonJson(id)));
        Haptics::resetForTesting();
    }
    // The navigator goes first, so its pages are destroyed before the motion setting, assets and
    // narration fixture. Those follow in the reverse of the order init made them.
    void cleanup()
    {
        m_nav.reset();
        m_motion.reset();
        m_assets.reset();
        m_narration.reset();
    }

    // --- Levels and years

    void theHomeLeadsThroughALevelToItsYears()
    {
        // The outline lists Basic 8 (two strands, no sub-strands) before Basic 7 (no strands) and
        // leaves out Basic 9. Each year card's status is derived from its strand count: two gives
        // "2 strand(s) available", while zero or a missing year gives "Content coming soon".
        m_assets->write(kJhs, json(ValueMap{{"years", ValueList{ValueMap{{"year", "Basic 8"}, {"strands", ValueList{
            ValueMap{{"title", "S1"}, {"subStrands", ValueList{}}}, ValueMap{{"title", "S2"}, {"subStrands", ValueList{}}}}}},
                                                                ValueMap{{"year", "Basic 7"}, {"strands", ValueList{}}}}}}));
        auto *home = push(new BasicComputingHomeScreen);
        QCOMPARE(home->findChild<AppBar *>()->title(), QStringLiteral("Basic School Computing"));
        const QStringList texts = labelTexts(home);
        QVERIFY(texts.contains("COMPUTING — Primary") && texts.contains("Basic 4, 5 and 6"));
        QVERIFY(texts.contains("COMPUTING — JHS") && texts.contains("Basic 7, 8 and 9"));
        QCOMPARE(basicLevels().at(0).accent(), QColor(0xFF2E7D32));
        QCOMPARE(basicLevels().at(1).accent(), QColor(0xFF1A237E));

        // The year screen loads the outline asynchronously, so its transition is finished and the
        // test waits until the outline is present before reading any card.
        click(home->levelCard("JHS"));
        auto *years = qobject_cast<BasicComputingYearScreen *>(current());
        QVERIFY(years);
        m_nav->finishTransitions();
        QTRY_VERIFY(years->outline().has_value());
        QCOMPARE(years->findChild<AppBar *>()->title(), QStringLiteral("Computing — JHS"));
        auto status = [years](const QString &year) { return years->yearCard(year)->findChild<QLabel *>("yearStatus")->text(); };
        QCOMPARE(status("Basic 7"), QStringLiteral("Content coming soon"));   // a year without strands
        QCOMPARE(status("Basic 8"), QStringLiteral("2 strand(s) available"));
        QCOMPARE(status("Basic 9"), QStringLiteral("Content coming soon"));   // no such year

        // A year the outline does not have still opens, on the empty state.
        click(years->yearCard("Basic 9"));
        auto *path = qobject_cast<BasicComputingStrandScreen *>(current());
        QVERIFY(path);
        QCOMPARE(path->findChild<AppBar *>()->title(), QStringLiteral("Basic 9 · Computing"));
        QVERIFY(path->emptyState());
        QVERIFY(labelTexts(path).contains("This year's lessons are still being written — check back soon."));
        QVERIFY(path->pillText().isEmpty());
        // Returns to the year list to check that a year present in the outline passes both of its
        // strands on to the path.
        m_nav->pop();
        m_nav->finishTransitions();
        click(years->yearCard("Basic 8"));
        path = qobject_cast<BasicComputingStrandScreen *>(current());
        QCOMPARE(path->year().strands.size(), 2);
    }

    // Never an endless spinner: a broken outline or lesson shows why, and a way back.
    void aFailedLoadShowsWhyWithAWayBack_data()
    {
        // lesson selects whether the broken file is a lesson or the JHS outline. Empty bytes stand
        // for a missing file.
        QTest::addColumn<bool>("lesson");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("outline is not JSON") << false << QByteArray("{ years");
        QTest::newRow("outline is a list") << false << QByteArray("[]");
        QTest::newRow("outline is missing") << false << QByteArray();
        QTest::newRow("lesson lacks a field") << true << QByteArray(R"({"id":"x"})");
        QTest::newRow("lesson is missing") << true << QByteArray();
    }
    // Each broken load must end in a failure text that starts with a fixed prefix and offers a "Go
    // back" button that returns to the page below.
    void aFailedLoadShowsWhyWithAWayBack()
    {
        QFETCH(bool, lesson);
        QFETCH(QByteArray, bytes);
        const QString path = lesson ? QStringLiteral("assets/content/basic/broken.json") : kJhs;
        // Only non-empty bytes are written, so the "missing" rows leave no file at the path at
        // all.
        if (!bytes.isEmpty()) m_assets->write(path, bytes);
        // A known page under the failing screen, so "Go back" can be checked against it.
        auto *home = push(new QWidget);
        basictrack::LoadingBody *body = nullptr;
        if (lesson) {
            body = openLessonAt(path)->body();
        } else {
            auto *years = push(new BasicComputingYearScreen(basicLevels().at(1)));
            QTRY_VERIFY(!years->body()->isLoading());
            body = years->body();
        }
        QVERIFY(body->failureText().startsWith(lesson ? "Could not load this lesson: " : "Could not load the lessons: "));
        // A lesson that fails to load stores no goal-seen mark. The key uses "x", the id in the
        // broken lesson row.
        QVERIFY(!Store::keys().contains(QStringLiteral("basic_goal_seen_x")));
        QVERIFY(clickButton(body, "Go back"));
        m_nav->finishTransitions();
        QCOMPARE(current(), home);
    }

    // --- The path

    void flattenKeepsOutlineOrderWithoutAssessments()
    {
        // flatten turns the outline into one list of rows in reading order: strand labels,
        // sub-strand labels and lessons.
        const QList<BasicComputingStrandScreen::PathItem> rows = BasicComputingStrandScreen::flatten(basic7());
        QStringList shape;
        // Encodes each row: a lesson by its id, a label by its first six characters, plus "*" for
        // a sub-strand. So "Sub-Strand 1: Data" becomes "Sub-St*". Unavailable L6 and L8 still get
        // rows, and no assessment rows appear.
        for (const auto &row : rows) shape.append(row.kind == Kind::Lesson ? row.indicator->id : row.label.left(6) + (row.kind == Kind::Sub ? "*" : ""));
        QCOMPARE(shape, (QStringList{"Strand", "Sub-St*", "L1", "L2", "L3", "L4", "Sub-St*", "L5", "L6", "L7", "Strand", "Sub-St*", "L8",
                                     "L9", "L10", "L11", "L12", "L13", "L14"}));
        // The third row is lesson L1, and lesson rows carry no label text.
        QVERIFY(rows[2].label.isEmpty());
    }

    // Opened marks live in Store keys that do not depend on the student, and the count covers only
    // available lessons on this path.
    void thePathCountsTheOpenedMarksOfEveryone()
    {
        Store::put(QString::fromLatin1(StoreKeys::kCurrentStudentName), QStringLiteral("Ama"));
        Store::put(StoreKeys::basicOpened("L2"), true);
        // Of these marks, L2, L4 and L9 count. L6 has no file and B9.9 is not on the path, so 3 of
        // 12 are opened and the bar is filled to 3/12 = 0.25.
        Store::put(StoreKeys::basicOpened("L4"), false);   // any value marks the lesson opened
        Store::put(StoreKeys::basicOpened("L9"), QStringLiteral("yes"));
        Store::put(StoreKeys::basicOpened("L6"), true);    // not available: counts in neither
        Store::put(StoreKeys::basicOpened("B9.9"), true);  // not on this path
        // Another student name changes nothing: the marks carry none.
        Store::put(QString::fromLatin1(StoreKeys::kCurrentStudentName), QStringLiteral("Kofi"));
        BasicComputingStrandScreen *path = openPath();

        QCOMPARE(path->findChild<AppBar *>()->title(), QStringLiteral("Basic 7 · Computing"));
        QCOMPARE(path->totalCount(), 12);
        QCOMPARE(path->openedCount(), 3);
        QCOMPARE(path->pillText(), QStringLiteral("3 / 12 opened"));
        QCOMPARE(*path->barFraction(), 0.25);
        QVERIFY(path->isOpened("L4"));
        // The next lesson is the first available lesson that is not opened. L1 comes before opened
        // L2, so it is next.
        QCOMPARE(path->nextLesson()->id, QStringLiteral("L1"));

        RailRow *first = path->rowsFor("L1").first();
        QCOMPARE(circleIcon(first), QStringLiteral("play"));
        QVERIFY(labelTexts(first->card()).contains("CONTINUE"));
        QCOMPARE(static_cast<LessonCard *>(first->card())->trailingText(), QStringLiteral("Start"));
        QVERIFY(first->rail()->glow());
        // The glow of the next lesson pulses kGlowPulses times, and only one glow exists on the
        // whole path.
        QCOMPARE(first->rail()->glow()->controller()->loopCount(), BasicComputingStrandScreen::kGlowPulses);
        QCOMPARE(circleIcon(path->rowsFor("L2").first()), QStringLiteral("tick"));
        QCOMPARE(static_cast<LessonCard *>(path->rowsFor("L4").first()->card())->trailingText(), QStringLiteral("Done"));
        QCOMPARE(circleIcon(path->rowsFor("L3").first()), QString());   // a plain dot
        QCOMPARE(static_cast<LessonCard *>(path->rowsFor("L3").first()->card())->trailingText(), QString());
        // A lesson without a file (L6) and a lesson that names none (L8) look the same: a lock and
        // "Coming soon".
        for (const QString id : {"L6", "L8"}) {
            RailRow *row = path->rowsFor(id).first();
            QCOMPARE(circleIcon(row), QStringLiteral("lock"));
            QCOMPARE(static_cast<LessonCard *>(row->card())->trailingText(), QStringLiteral("Coming soon"));
        }
        QCOMPARE(path->findChildren<PulsingGlow *>().size(), 1);

        // The rail joins lessons across content standards and breaks at every label.
        QVERIFY(!first->rail()->hasAbove() && first->rail()->hasBelow());
        QVERIFY(path->rowsFor("L4").first()->rail()->hasAbove());
        QVERIFY(!path->rowsFor("L4").first()->rail()->hasBelow());
        QVERIFY(!path->rowsFor("L5").first()->rail()->hasAbove());

        // Entrance delays stop growing after the fifteenth row.
        const auto entrances = path->findChildren<FadeSlideIn *>();
        // Nineteen entrance animations, one per flattened row. The fifteenth row (index 14) and
        // every later row share the same total time, while rows up to the fifteenth take longer
        // each.
        QCOMPARE(entrances.size(), 19);
        QCOMPARE(entrances.at(18)->totalMs(), entrances.at(14)->totalMs());
        QVERIFY(entrances.at(14)->totalMs() > entrances.at(13)->totalMs());

        // A lesson still being written says so and opens nothing.
        SnackBarHost *snacks = m_nav->snackBars();
        // Tapping the lesson that names no file shows a 4000 ms snack message, and the path stays
        // current.
        tapLesson(path->rowsFor("L8").first());
        QCOMPARE(snacks->currentText(), QStringLiteral("This lesson is still being written."));
        QCOMPARE(snacks->currentDurationMs(), 4000);
        QCOMPARE(current(), path);
    }

    // Tapping a lesson stores its opened mark before the lesson screen appears. On return, the
    // path rereads marks and moves the pulse to the new next lesson.
    void openingALessonMarksItAndMovesTheNextOn()
    {
        BasicComputingStrandScreen *path = openPath();
        QVariantAnimation *glow = path->rowsFor("L1").first()->rail()->glow()->controller();
        // The next lesson's glow is set to 500 ms, so the test can later tell whether the glow
        // kept running or restarted from zero.
        glow->setCurrentTime(500);
        // Opening the third lesson leaves the first as the next one: the order is not enforced.
        tapLesson(path->rowsFor("L3").first());
        QCOMPARE(Store::get(StoreKeys::basicOpened("L3")), Value(true));
        auto *lesson = qobject_cast<BasicComputingLessonScreen *>(current());
        QVERIFY(lesson);
        QCOMPARE(lesson->assetPath(), lessonPath("L3"));
        QCOMPARE(circleIcon(path->rowsFor("L3").first()), QStringLiteral("tick"));
        QCOMPARE(path->pillText(), QStringLiteral("1 / 12 opened"));
        // The same next lesson goes on pulsing where it was; it does not start again.
        const int carried = path->rowsFor("L1").first()->rail()->glow()->controller()->currentTime();
        // Opening L3 leaves L1 as next, and its glow keeps its place: the time read afterwards is
        // 500 ms or more and under 900 ms.
        QVERIFY2(carried >= 500 && carried < 900, qPrintable(QString::number(carried)));
        m_nav->finishTransitions();

        // Another page marks a lesson meanwhile; coming back reads the marks again.
        Store::put(StoreKeys::basicOpened("L1"), true);
        // The spy is attached before the pop, so the rebuild that follows the return to the path
        // is caught.
        QSignalSpy rebuilt(path, &BasicComputingStrandScreen::rebuilt);
        m_nav->pop();
        m_nav->finishTransitions();
        // L1 was marked by the Store directly while the lesson was on top. After the rebuild, L1
        // and L3 are opened (2 of 12), and L2 becomes next.
        QTRY_VERIFY(!rebuilt.isEmpty());
        QCOMPARE(path->pillText(), QStringLiteral("2 / 12 opened"));
        QCOMPARE(path->nextLesson()->id, QStringLiteral("L2"));
        RailRow *next = path->rowsFor("L2").first();
        QCOMPARE(circleIcon(next), QStringLiteral("play"));
        // A new next lesson pulses its three times from the start.
        QVERIFY(next->rail()->glow()->controller()->currentTime() < 400);
        QCOMPARE(next->rail()->glow()->controller()->state(), QAbstractAnimation::Running);
    }

    void everyLessonOpenedLeavesNoNext()
    {
        // Marks all twelve available lessons, so there is no next lesson, no CONTINUE label and no
        // glow.
        for (const QString id : {"L1", "L2", "L3", "L4", "L5", "L7", "L9", "L10", "L11", "L12", "L13", "L14"})
            Store::put(StoreKeys::basicOpened(id), true);
        BasicComputingStrandScreen *path = openPath();
        QVERIFY(!path->nextLesson());
        QCOMPARE(path->pillText(), QStringLiteral("12 / 12 opened"));
        QVERIFY(!labelTexts(path).contains("CONTINUE"));
        QVERIFY(path->findChildren<PulsingGlow *>().isEmpty());
    }

    // Two edge cases of the path: a year with only labels, and an indicator id that appears twice.
    void edgesOfThePath()
    {
        // Strands and sub-strands without lessons: no pill, no bar, only labels.
        const CurriculumYear bare = CurriculumYear::fromJson(ValueMap{{"year", "Basic 5"}, {"strands", ValueList{ValueMap{
            {"title", "S"}, {"subStrands", ValueList{ValueMap{{"title", "SS"}, {"learningOutcomes", ValueList{}}}}}}}}});
        // A year with strands but no lessons shows its labels without a pill or bar, and it is not
        // the empty state, which belongs to a year with no strands.
        BasicComputingStrandScreen *path = openPath(bare, QStringLiteral("Primary"));
        QVERIFY(path->pillText().isEmpty());
        QVERIFY(!path->barFraction());
        QVERIFY(path->findChildren<RailRow *>().isEmpty());
        QVERIFY(!path->emptyState());

        // One identifier twice: one opened state, and both rows are next.
        auto li = [](const QString &id) { return Value(indicator(id, lessonPath(id))); };
        const CurriculumYear twice = CurriculumYear::fromJson(ValueMap{{"year", "Basic 7"}, {"strands", ValueList{ValueMap{
            {"title", "S"}, {"subStrands", ValueList{subStrand("A", {{li("L1"), li("L2")}}), subStrand("B", {{li("L1")}})}}}}}});
        // L1 appears in two sub-strands. Both rows are next, and the total counts rows, 3 in all.
        // Opening one L1 marks both, giving "2 / 3 opened".
        path = openPath(twice);
        QCOMPARE(path->rowsFor("L1").size(), 2);
        for (RailRow *row : path->rowsFor("L1")) QVERIFY(labelTexts(row->card()).contains("CONTINUE"));
        QCOMPARE(path->totalCount(), 3);
        tapLesson(path->rowsFor("L1").last());
        for (RailRow *row : path->rowsFor("L1")) QCOMPARE(circleIcon(row), QStringLiteral("tick"));
        QCOMPARE(path->pillText(), QStringLiteral("2 / 3 opened"));
    }

    // With an empty set of assets, every lesson that names a file counts as available, including
    // L6, whose file was never written. Only L8 is unavailable.
    void anEmptyManifestMakesEveryNamedLessonAvailable()
    {
        // Drops the assets written by init. The local empty set stays alive until the end of this
        // test.
        m_assets.reset();
        auto empty = std::make_unique<TempAssets>();
        BasicComputingStrandScreen *path = openPath();
        QCOMPARE(path->totalCount(), 13);   // L6 too; only L8 names no file
        // The eighth indicator in outline order is L8, the one that names no file.
        QVERIFY(!path->isAvailable(basic7().indicators().at(7)));
    }

    // --- The lesson

    void objectivesStandInForMissingOutcomes()
    {
        // The default lesson has no lesson outcomes, so the goal sheet and the header both list
        // the three topic objectives instead.
        BasicComputingLessonScreen *screen = openLesson(lessonJson("B7.1.1.LI.1"));
        QCOMPARE(screen->appBar()->title(), QStringLiteral("Basic Computing"));
        QCOMPARE(screen->body()->failureText(), QString());
        QVERIFY(screen->goalPreviewShown());
        const QStringList objectives{"Say what data is.", "Say what information is.", "Turn data into information."};
        QVERIFY(labelTexts(screen->goalSheet()).contains("Today's goal"));
        QStringList goals;
        for (QLabel *l : screen->goalSheet()->findChildren<QLabel *>("goalText")) goals.append(l->text());
        QCOMPARE(goals, objectives);
        // This lesson's goal sheet has no "listen" button.
        QVERIFY(!screen->goalSheet()->findChild<QAbstractButton *>("listenToGoals"));

        QWidget *header = screen->header();
        QVERIFY(labelTexts(header).contains("Tap to view the lesson goal"));
        // The header opens collapsed with a hint. Tapping its tile shows the objectives and two
        // pills: the indicator id and "Teacher reference".
        click(header->findChild<QWidget *>("headerTile"));
        QVERIFY(labelTexts(header).contains("In this lesson we will"));
        QStringList listed;
        for (QLabel *l : header->findChildren<QLabel *>("objective")) listed.append(l->text());
        QCOMPARE(listed, objectives);
        QStringList pills;
        for (QLabel *l : header->findChildren<QLabel *>("statusPillText")) pills.append(l->text());
        QCOMPARE(pills, (QStringList{"B7.1.1.LI.1", "Teacher reference"}));
        // The indicator keeps its syllabus code.
        QCOMPARE(header->findChild<QLabel *>("syllabusIndicator")->text(), QStringLiteral("B7.1.1.LI.1: Explain data and information."));
        // The header stays open across steps.
        screen->dismissGoalPreview();
        // Once expanded, the header stays expanded on the Practice step.
        screen->goToStep(BasicComputingLessonScreen::Practice);
        QVERIFY(header->findChild<QWidget *>("headerDetails")->isVisibleTo(header));
    }

    void theGoalPreviewIsDismissedForEveryone_data()
    {
        QTest::addColumn<QString>("by");
        QTest::newRow("scrim") << "scrim";
        QTest::newRow("Start lesson") << "Start lesson";
    }
    // Dismissing the preview by either way stores basic_goal_seen_<id> as true, which suppresses
    // the preview next time. A single lesson outcome gives a single goal row.
    void theGoalPreviewIsDismissedForEveryone()
    {
        QFETCH(QString, by);
        const ValueMap lesson = lessonJson("B7.2", {{"lessonOutcomes", QStringList{"Name two kinds of data."}}});
        BasicComputingLessonScreen *screen = openLesson(lesson);
        QCOMPARE(screen->goalSheet()->findChildren<QLabel *>("goalText").size(), 1);
        if (by == u"scrim") QTest::mouseClick(screen->goalSheet(), Qt::LeftButton, {}, QPoint(5, 5));
        else QVERIFY(clickButton(screen->goalSheet(), lessonkit::glyph::play + QStringLiteral("  Start lesson")));
        QVERIFY(!screen->goalPreviewShown());
        // The lesson under the preview stays open.
        QCOMPARE(current(), screen);
        QCOMPARE(Store::get(StoreKeys::basicGoalSeen("B7.2")), Value(true));
        // The mark uses the "basic_" key and not the unprefixed form.
        QVERIFY(!Store::keys().contains(QStringLiteral("goal_seen_B7.2")));
        // openLesson rewrites the same file and pushes a fresh screen over the last one, so the
        // stored mark applies to the new screen.
        screen = openLesson(lesson);
        QVERIFY(!screen->goalPreviewShown());
        QVERIFY(!screen->goalSheet());
        // Only true counts as seen.
        Store::put(StoreKeys::basicGoalSeen("B7.2"), QStringLiteral("true"));
        QVERIFY(openLesson(lesson)->goalPreviewShown());
        // Without goals there is no preview and no mark.
        screen = openLesson(lessonJson("B7.3", {{"topicObjectives", QStringList{}}}));
        QVERIFY(!screen->goalPreviewShown());
        QVERIFY(!Store::contains(StoreKeys::basicGoalSeen("B7.3")));
    }

    // Escape with the preview open leaves the lesson at once and marks nothing.
    void escapeLeavesTheLessonWithItsPreviewUnseen()
    {
        // Escape on the goal sheet pops the lesson itself, back to the page pushed below it, and
        // leaves the preview unseen for the next open.
        const ValueMap lesson = lessonJson("B7.4", {{"lessonOutcomes", QStringList{"Name two kinds of data."}}});
        QWidget *below = push(new QWidget);
        BasicComputingLessonScreen *screen = openLesson(lesson);
        QVERIFY(screen->goalPreviewShown());
        QTest::keyClick(screen->goalSheet(), Qt::Key_Escape);
        m_nav->finishTransitions();
        QCOMPARE(current(), below);
        QVERIFY(!Store::contains(StoreKeys::basicGoalSeen("B7.4")));
        QVERIFY(openLesson(lesson)->goalPreviewShown());
    }

    void theGoalTicksSitOnTheirLines_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<QSize>("window");
        for (const auto &[name, scale] : {std::pair{"Small", 0.9}, {"Default", 1.0}, {"Large", 1.15}, {"Extra large", 1.3}}) {
            QTest::addRow("%s, 460 x 480", name) << scale << QSize(460, 480);
            QTest::addRow("%s, wide", name) << scale << QSize(1200, 800);
        }
    }
    // Each goal's tick is centred on its goal's first line, whatever the text size and however many lines the goal
    // takes.
    void theGoalTicksSitOnTheirLines()
    {
        // AppliedLook applies the scale while this test runs. The window is resized after the
        // lesson opens, so the sheet lays out at the fetched size.
        QFETCH(double, scale);
        QFETCH(QSize, window);
        AppliedLook look(scale);
        const QStringList goals{"Say what data is and give two examples of data that a school keeps about its learners.",
                                "Say what information is."};
        BasicComputingLessonScreen *screen = openLesson(lessonJson("B7.5", {{"lessonOutcomes", goals}}));
        m_nav->resize(window);
        QTRY_COMPARE(screen->goalSheet()->findChildren<QWidget *>("goalRow").size(), 2);
        QCoreApplication::processEvents();
        // One grab of the whole navigator. Every row is measured on the same image, in navigator
        // coordinates.
        const QImage shot = m_nav->grab().toImage();
        const auto *scroll = screen->goalSheet()->findChild<QScrollArea *>("lessonGoalScroll");
        const QRect inView(scroll->viewport()->mapTo(m_nav.get(), QPoint()), scroll->viewport()->size());
        int measured = 0;
        for (QWidget *row : screen->goalSheet()->findChildren<QWidget *>("goalRow")) {
            QLabel *text = row->findChild<QLabel *>("goalText");
            // A goal row's only label other than its text is taken as the tick.
            QLabel *tick = nullptr;
            for (QLabel *label : row->findChildren<QLabel *>())
                if (label != text) tick = label;
            QVERIFY(tick);
            const QRect tickArea(tick->mapTo(m_nav.get(), QPoint()), tick->size());
            const QRect textArea(text->mapTo(m_nav.get(), QPoint()), text->size());
            // A row not fully inside the scroll viewport can be clipped, so it is skipped. At
            // least one row must still be measured.
            if (!inView.contains(tickArea.united(textArea))) continue;
            // The card colour is the dominant colour around the tick and text, and ink is anything
            // that contrasts with it.
            const QColor card = dominantColour(shot, textArea.united(tickArea));
            const auto tickInk = inkBands(shot, tickArea, card);
            const auto lines = inkBands(shot, textArea, card);
            QVERIFY(!tickInk.isEmpty() && !lines.isEmpty());
            // The tick's centre runs from the top of its first band to the bottom of its last
            // band. Ink rows 101 to 113 give 107.
            const double tickCentre = (tickInk.first().first + tickInk.last().second) / 2.0;
            // The first line's letters stand between the top of its ink and its baseline (what hangs below, as in
            // "y", is not where the eye puts the line).
            const QFontMetrics metrics = text->fontMetrics();
            const int baseline = textArea.top() + text->contentsRect().top() + metrics.ascent();
            QVERIFY(lines.first().first < baseline);
            // For example, first-line ink that starts at 100 with the baseline at 114 gives a line
            // centre of 107, which matches a tick centred at 107 within the 1.5 pixel tolerance.
            const double lineCentre = (lines.first().first + baseline) / 2.0;
            QVERIFY2(std::abs(tickCentre - lineCentre) <= 1.5,
                     qPrintable(QStringLiteral("tick at %1, first line at %2").arg(tickCentre).arg(lineCentre)));
            ++measured;
        }
        QVERIFY(measured >= 1);
    }

    // The four steps are reached only through the step bar. Moving away from Learn stops its
    // narration unless continue-offscreen is on.
    void theStepBarIsTheOnlyWayBetweenSteps()
    {
        BasicComputingLessonScreen *screen = openStarted(lessonJson("B7.1"));
        QCOMPARE(BasicComputingLessonScreen::stepLabels(), (QStringList{"Learn", "Try it", "Practice", "Check yourself"}));
        QVERIFY(!buttonWithText(screen, "Next") && !buttonWithText(screen, "Previous"));
        QWidget *bar = screen->stepBar();
        const QString id = QStringLiteral("basic_explanation_B7.1");
        runWithoutWaiting(NarrationService::speak(id, QStringLiteral("One two.")));
        QTRY_VERIFY(NarrationService::isSpeaking(id));
        // The current step's cell: a tick, nothing else.
        const QPointer<QWidget> learn = screen->currentStep();
        // With four equal cells, an eighth of the way across lands in the first cell, which is the
        // current step. The tap gives one selection click but keeps the same step widget, and the
        // narration keeps going.
        QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() / 8, bar->height() / 2));
        QCOMPARE(Haptics::requested(), QList<Haptics::Kind>{Haptics::Kind::SelectionClick});
        QCOMPARE(screen->currentStep(), learn.data());
        QVERIFY(NarrationService::isSpeaking(id));
        // Seven eighths of the way across lands in the fourth cell, Check yourself. Leaving Learn
        // stops the narration.
        QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() * 7 / 8, bar->height() / 2));
        QCOMPARE(screen->stepIndex(), int(BasicComputingLessonScreen::CheckYourself));
        QVERIFY(qobject_cast<basictrack::QuizStep *>(screen->currentStep()));
        QTRY_VERIFY(!NarrationService::isSpeaking(id));

        // With continue-offscreen on, neither a step change nor closing the page stops it.
        NarrationService::setContinueOffscreen(true);
        runWithoutWaiting(NarrationService::speak(id, QStringLiteral("One two.")));
        QTRY_VERIFY(NarrationService::isSpeaking(id));
        screen->goToStep(BasicComputingLessonScreen::Learn);
        m_nav->pop();
        m_nav->finishTransitions();
        // Runs pending deferred deletions, so a page scheduled for deletion on pop is gone before
        // the narration is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(NarrationService::isSpeaking(id));
    }

    // The Learn step shows a panel only for the content the lesson has. Its narrated texts use ids
    // built from the lesson id, and for key points also from the point's title.
    void theLearnStepShowsWhatTheLessonHas()
    {
        BasicComputingLessonScreen *screen = openStarted(lessonJson("B7.1"));
        QCOMPARE(panelTitles(screen->currentStep()), (QStringList{"Lesson focus", "Key words", "Key points"}));
        QStringList ids;
        for (NarratedText *t : screen->currentStep()->findChildren<NarratedText *>()) ids.append(t->id());
        QCOMPARE(ids, (QStringList{"basic_explanation_B7.1", "basic_keypoint_B7.1_Data"}));
        QVERIFY(screen->currentStep()->findChildren<NarratedText *>().first()->studyMode());
        // With no key terms and no key points, only "Lesson focus" remains.
        screen = openStarted(lessonJson("B7.1", {{"keyTerms", QStringList{}}, {"keyPoints", ValueList{}}}));
        QCOMPARE(panelTitles(screen->currentStep()), QStringList{"Lesson focus"});
    }

    // Every text of the Learn step can be selected and copied, and a tap on the explanation still reads it.
    void theLearnStepsTextsCanBeSelectedAndCopied()
    {
        // Every label in Learn must allow selection by both mouse and keyboard. The failure
        // message names the offending label's text.
        BasicComputingLessonScreen *screen = openStarted(lessonJson("B7.1"));
        QWidget *learn = screen->currentStep();
        const Qt::TextInteractionFlags selectable = Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard;
        QLabel *keyWord = nullptr;
        for (QLabel *label : learn->findChildren<QLabel *>()) {
            QVERIFY2((label->textInteractionFlags() & selectable) == selectable, qPrintable(label->text()));
            if (label->text() == QLatin1String("Information")) keyWord = label;
        }
        QVERIFY(keyWord);
        // Select-all then copy on the key-word label puts exactly its text on the clipboard.
        QTest::keyClick(keyWord, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(keyWord, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Information"));

        const QList<NarratedText *> texts = learn->findChildren<NarratedText *>();
        QCOMPARE(texts.size(), 2);
        ReadAlongTextView *keyPoint = texts[1]->textView();
        QTest::keyClick(keyPoint, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(keyPoint, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Raw facts."));

        // A drag over the explanation selects it and reads nothing; a tap reads it.
        ReadAlongTextView *explanation = texts[0]->textView();
        // Drags from the left edge of the first character's line to character 17. That selects
        // "Data are raw fact", the first 17 characters of the explanation.
        const QPoint from(0, explanation->pointOf(0).y());
        QTest::mousePress(explanation, Qt::LeftButton, {}, from);
        QTest::mouseMove(explanation, explanation->pointOf(17), 20);
        QTest::mouseRelease(explanation, Qt::LeftButton, {}, explanation->pointOf(17), 20);
        QTest::keyClick(explanation, Qt::Key_C, Qt::ControlModifier);
        QVERIFY2(QGuiApplication::clipboard()->text().startsWith("Data are raw fact"), qPrintable(QGuiApplication::clipboard()->text()));
        // Waits briefly so that any narration the drag might have started would show up in the
        // engine record, which must stay empty.
        QTest::qWait(50);
        QVERIFY(m_narration->engine()->spoken.isEmpty());
        QTest::mouseClick(explanation, Qt::LeftButton, {}, explanation->pointOf(5));
        QTRY_VERIFY(NarrationService::isSpeaking(QStringLiteral("basic_explanation_B7.1")));
        // A plain tap starts reading, and the engine's first piece is the opening sentence with
        // its trailing space.
        QCOMPARE(m_narration->engine()->spoken.value(0), QStringLiteral("Data are raw facts. "));
    }

    void tryItListsTheActivitiesOnce_data()
    {
        QTest::addColumn<ValueMap>("changes");
        QTest::addColumn<QStringList>("titles");
        const ValueMap listed{{"title", "Sort & count"}, {"file", "assets/simulations/basic_data_information.html"}};
        QTest::newRow("main file only") << ValueMap{} << QStringList{"Try it"};
        QTest::newRow("main file listed") << ValueMap{{"tryItSimulations", ValueList{listed}}} << QStringList{"Sort & count"};
        QTest::newRow("main file after the listed one")
            << ValueMap{{"simulationFile", "assets/simulations/basic_online_safety.html"}, {"tryItSimulations", ValueList{listed}}}
            << QStringList{"Sort & count", "Try it"};
        QTest::newRow("none") << ValueMap{{"simulationFile", ""}} << QStringList{};
    }
    // Chips appear only when there are two or more activities. The first is selected, choosing
    // another replaces the single view, and returning to the step starts again at the first.
    void tryItListsTheActivitiesOnce()
    {
        QFETCH(ValueMap, changes);
        QFETCH(QStringList, titles);
        BasicComputingLessonScreen *screen = openStarted(lessonJson("B7.1", changes));
        auto *step = stepOf<basictrack::TryItStep>(screen, BasicComputingLessonScreen::TryIt);
        QStringList shown;
        for (const auto &a : step->activities()) shown.append(a.title);
        QCOMPARE(shown, titles);
        const auto chips = step->findChildren<QPushButton *>("activityChip");
        QCOMPARE(chips.size(), titles.size() > 1 ? titles.size() : 0);
        // "&" must show as written, with no mnemonic underline eating it.
        for (int i = 0; i < chips.size(); ++i) QCOMPARE(shownText(chips[i]), titles[i]);   // "&" shows as written
        auto *view = step->findChild<SimulationView *>();
        if (titles.isEmpty()) {
            QVERIFY(!view);
            QVERIFY(labelTexts(step).contains("Interactive practice for this lesson is coming soon."));
            QVERIFY(labelTexts(step).contains("For now, use the class activity in the Practice tab."));
            return;
        }
        // Shown without a lesson: nothing is recorded for anyone.
        QVERIFY(view->lessonId().isEmpty() && view->subject().isEmpty());
        QCOMPARE(view->title(), titles.first());
        // Single-activity cases stop here, since there are no chips to switch between.
        if (chips.size() < 2) return;
        QVERIFY(chips[0]->isChecked());
        click(chips[1]);
        QCOMPARE(step->findChildren<SimulationView *>().size(), 1);
        QCOMPARE(step->findChild<SimulationView *>()->file(), QStringLiteral("assets/simulations/basic_online_safety.html"));
        screen->goToStep(BasicComputingLessonScreen::Practice);
        step = stepOf<basictrack::TryItStep>(screen, BasicComputingLessonScreen::TryIt);
        QCOMPARE(step->selected(), 0);
        QCOMPARE(step->findChild<SimulationView *>()->title(), titles.first());
    }

    // Practice shows one panel per source that has content. The class activity panel title
    // includes the task title, and its narration id is basic_practice_<id>.
    void practiceLaysOutOnlyItsSources()
    {
        const ValueMap full{{"teachingMaterials", ValueList{ValueMap{{"title", "Kit"}, {"items", QStringList{"Chart paper"}}}}},
                            {"practiceTask", ValueMap{{"title", "Marks to meaning"}, {"prompt", "Sort ten marks."},
                                                      {"steps", QStringList{"Sort them."}}, {"successCriteria", QStringList{"Sorted."}}}},
                            {"teacherTips", QStringList{"Use real marks."}}};
        BasicComputingLessonScreen *screen = openStarted(lessonJson("B7.1", full));
        QWidget *step = stepOf<basictrack::PracticeStep>(screen, BasicComputingLessonScreen::Practice);
        QVERIFY(step);
        QCOMPARE(panelTitles(step), (QStringList{"CBTLM — Teaching and Learning Materials", "Class activity: Marks to meaning",
                                                 "Everyday examples", "Tips for teaching this"}));
        QStringList texts = labelTexts(step);
        for (const QString line : {"Chart paper", "Sort them.", "How to tell it worked:", "Sorted.", "Use real marks.", "A weather forecast."})
            QVERIFY2(texts.contains(line), qPrintable(line));
        QCOMPARE(step->findChild<NarratedText *>()->id(), QStringLiteral("basic_practice_B7.1"));

        ValueMap bare = full;
        // Empty success criteria drop the "How to tell it worked:" heading and the tick lines, and
        // empty materials and examples drop their panels. "Tips for teaching this" stays because
        // teacherTips is kept.
        bare.insert("practiceTask", ValueMap{{"title", "T"}, {"prompt", "P"}, {"steps", QStringList{"One."}}, {"successCriteria", QStringList{}}});
        bare.insert("teachingMaterials", ValueList{});
        bare.insert("realLifeExamples", QStringList{});
        screen = openStarted(lessonJson("B7.1", bare));
        step = stepOf<basictrack::PracticeStep>(screen, BasicComputingLessonScreen::Practice);
        QVERIFY(step);
        QCOMPARE(panelTitles(step), (QStringList{"Class activity: T", "Tips for teaching this"}));
        texts = labelTexts(step);
        QVERIFY(!texts.contains("How to tell it worked:"));
        QVERIFY(!texts.contains("✓ "));
    }

    void optionsAreLetteredOrPills_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<bool>("pills");
        QTest::addColumn<QStringList>("letters");
        QTest::newRow("True and false with spaces") << QStringList{"True", " false "} << true << QStringList{"", ""};
        QTest::newRow("Yes and No") << QStringList{"Yes", "No"} << false << QStringList{"A", "B"};
        QTest::newRow("three with true and false") << QStringList{"True", "False", "Maybe"} << false << QStringList{"A", "B", "C"};
        QTest::newRow("two trues") << QStringList{"true", "TRUE"} << false << QStringList{"A", "B"};
        QTest::newRow("eight options") << QStringList{"1", "2", "3", "4", "5", "6", "7", "8"} << false
                                       << QStringList{"A", "B", "C", "D", "E", "F", "A", "B"};
    }
    // Checks both the free function and the tile built with number 1. Only a true/false pair shows
    // as pills without letters, and option texts are shown exactly as given, spaces included.
    void optionsAreLetteredOrPills()
    {
        QFETCH(QStringList, options);
        QFETCH(bool, pills);
        QFETCH(QStringList, letters);
        QCOMPARE(basictrack::isTrueFalse(options), pills);
        QuizQuestion q;
        q.question = QStringLiteral("Q?");
        q.options = options;
        q.correctAnswer = options.last();
        basictrack::QuizTile tile(1, q);
        QCOMPARE(tile.isTrueFalse(), pills);
        QCOMPARE(shownOptions(&tile).texts, options);
        QCOMPARE(shownOptions(&tile).letters, letters);
    }

    void checkYourselfListsEveryQuestionWithItsAnswerHidden()
    {
        ValueList quiz;
        for (int i = 1; i <= 5; ++i) quiz.append(question(QStringLiteral("Question %1?").arg(i), {"Right", "Wrong"}, "Right"));
        // The answer "marks" differs from the option "Marks" only by case, so showing the answer
        // ticks neither option.
        quiz[1] = question("Which is data?", {"Marks", "Average"}, "marks");   // differs only by case
        const ValueList theory{ValueMap{{"question", "Explain data."}, {"sampleAnswer", "Raw facts."}, {"keyPoints", QStringList{"Raw", "Facts"}}},
                               ValueMap{{"question", "Explain information."}, {"sampleAnswer", "Processed data."}}};
        BasicComputingLessonScreen *screen = openStarted(lessonJson("B7.1", {{"quizQuestions", quiz}, {"theoryQuestions", theory}}));
        QWidget *step = stepOf<basictrack::QuizStep>(screen, BasicComputingLessonScreen::CheckYourself);
        const auto tiles = step->findChildren<basictrack::QuizTile *>();
        QCOMPARE(tiles.size(), 5);
        QCOMPARE(tiles.last()->findChild<QLabel *>("questionNumber")->text(), QStringLiteral("5"));
        QVERIFY(labelTexts(step).contains("Answer in your own words"));
        const auto open = step->findChildren<basictrack::TheoryTile *>();
        // Open questions are numbered after the five quiz questions, continuing at 6 and 7.
        QCOMPARE(open.first()->findChild<QLabel *>("theoryQuestion")->text(), QStringLiteral("6. Explain data."));
        QCOMPARE(open.last()->findChild<QLabel *>("theoryQuestion")->text(), QStringLiteral("7. Explain information."));

        // Showing marks only the exact answer; any number of tiles may be open at once.
        basictrack::QuizTile *first = tiles.first();
        QCOMPARE(first->toggle()->text().endsWith("Show answer"), true);
        QCOMPARE(shownOptions(first).ticked, (QList<bool>{false, false}));
        click(first->toggle());
        QCOMPARE(shownOptions(first).ticked, (QList<bool>{true, false}));
        QVERIFY(first->toggle()->text().endsWith("Hide answer"));
        click(tiles[1]->toggle());
        QCOMPARE(shownOptions(tiles[1]).ticked, (QList<bool>{false, false}));
        QVERIFY(first->isRevealed());
        click(first->toggle());
        QCOMPARE(shownOptions(first).ticked, (QList<bool>{false, false}));

        basictrack::TheoryTile *sample = open.last();
        QVERIFY(!sample->answerBox()->isVisibleTo(sample));
        click(sample->toggle());
        QVERIFY(sample->answerBox()->isVisibleTo(sample));
        QCOMPARE(sample->toggle()->text(), QStringLiteral("Hide sample answer"));
        // Key-point ticks appear only for the open question that lists key points, which has two.
        QVERIFY(sample->answerBox()->findChildren<QLabel *>("keyPointTick").isEmpty());
        QCOMPARE(open.first()->answerBox()->findChildren<QLabel *>("keyPointTick").size(), 2);

        // Leaving the step hides every answer again; nothing was stored.
        const QStringList keys = Store::keys();
        screen->goToStep(BasicComputingLessonScreen::Learn);
        step = stepOf<basictrack::QuizStep>(screen, BasicComputingLessonScreen::CheckYourself);
        for (auto *tile : step->findChildren<basictrack::QuizTile *>()) QVERIFY(!tile->isRevealed());
        QCOMPARE(Store::keys(), keys);
    }

    // Only quiz questions: no "Answer in your own words" heading. Only open questions: numbering
    // starts at 1. Neither: a single empty-state line.
    void checkYourselfWithOneKindOfQuestion()
    {
        BasicComputingLessonScreen *screen = openStarted(lessonJson("B7.1", {{"quizQuestions", ValueList{question("Q?", {"A", "B"}, "A")}}}));
        QWidget *step = stepOf<basictrack::QuizStep>(screen, BasicComputingLessonScreen::CheckYourself);
        QVERIFY(!labelTexts(step).contains("Answer in your own words"));
        screen = openStarted(lessonJson("B7.1", {{"theoryQuestions", ValueList{ValueMap{{"question", "Why?"}, {"sampleAnswer", "So."}}}}}));
        step = stepOf<basictrack::QuizStep>(screen, BasicComputingLessonScreen::CheckYourself);
        QVERIFY(labelTexts(step).contains("Answer in your own words"));
        QCOMPARE(step->findChild<QLabel *>("theoryQuestion")->text(), QStringLiteral("1. Why?"));
        screen = openStarted(lessonJson("B7.1"));
        step = stepOf<basictrack::QuizStep>(screen, BasicComputingLessonScreen::CheckYourself);
        QCOMPARE(labelTexts(step), QStringList{"No quiz questions yet."});
    }

    // The whole road on the shipped sample pack: hub card to a lesson, and nothing of a learner is stored.
    void theShippedTrackRecordsNothingOfALearner()
    {
        // Drops the temporary assets and resets the bundle, so everything below reads the assets
        // that ship with the app.
        m_assets.reset();
        AssetBundle::resetForTesting();
        Store::put(QString::fromLatin1(StoreKeys::kCurrentStudentName), QStringLiteral("Ama"));
        // Keys present before the walk, including the student name, are removed later, so only
        // keys the walk added remain.
        const QStringList before = Store::keys();
        auto *home = push(new BasicComputingHomeScreen);
        click(home->levelCard("JHS"));
        auto *years = qobject_cast<BasicComputingYearScreen *>(current());
        QTRY_VERIFY(years->outline().has_value());
        m_nav->finishTransitions();
        click(years->yearCard("Basic 7"));
        auto *path = qobject_cast<BasicComputingStrandScreen *>(current());
        m_nav->finishTransitions();
        // The shipped Basic 7 path has two available lessons, and none opened at first.
        QCOMPARE(path->pillText(), QStringLiteral("0 / 2 opened"));
        tapLesson(path->rowsFor("B7.1.1.LI.1").first());
        auto *lesson = qobject_cast<BasicComputingLessonScreen *>(current());
        QTRY_VERIFY(lesson->isLoaded());
        lesson->dismissGoalPreview();
        // Visits Try it, Practice and Check yourself after Learn, so each step has a chance to
        // store something.
        for (int step : {1, 2, 3}) lesson->goToStep(step);
        QStringList added = Store::keys();
        for (const QString &key : before) added.removeAll(key);
        added.sort();
        // Only two keys are added: the goal-seen mark and the opened mark. Neither names the
        // student.
        QCOMPARE(added, (QStringList{"basic_goal_seen_B7.1.1.LI.1", "basic_opened_B7.1.1.LI.1"}));
    }
};

// Creates the application and runs each private slot, with init before and cleanup after every
// one. Data functions run first, for their rows.
QTEST_MAIN(TestBasicComputing)
#include "tst_basic_computing.moc"
