// In the light look every colour the design gives a card, row or text shows exactly: no rule of readability
// darkens a white on a bright green, a subject's orange or a reward's amber there.

#include "helpers/asset_bundle.h"
#include "helpers/student_identity.h"
#include "helpers/subject_catalog.h"
#include "helpers/subject_progress.h"
#include "screens/class_selection_screen.h"
#include "screens/home_shell_screen.h"
#include "widgets/hub_cards.h"
#include "services/lucky_dip_service.h"
#include "services/quiz_session.h"
#include "services/tour_service.h"
#include "store/store.h"
#include "support/quiz_records.h"
#include "support/temp_assets.h"
#include "support/temp_store.h"
#include "theme/current_look.h"
#include "theme/palette.h"
#include "theme/theme_preferences.h"
#include "ui/clock.h"
#include "ui/navigator.h"
#include "widgets/lesson_sections.h"
#include "widgets/quiz_step.h"
#include "widgets/topic_path_cards.h"

#include <QLabel>
#include <QStackedWidget>
#include <QTest>

using namespace topicpath;

namespace {

// Each row of a data-driven Qt test builds a fresh widget tree in the light look, with a maths
// outline and quiz record on disk, then waits until a readiness check passes. It finds one widget,
// by a label's exact text or by object name, reads one colour from it, and compares that colour to
// the one the case gives. The colour is read in one of five ways: the palette's foreground, an
// icon pixmap's most opaque pixel, a surface's fill or a grabbed pixel, a gradient end, or a
// border. `init` and `cleanup` bracket every row with a temporary store, the light theme and reset
// loaders, so no row sees another's cached state.
const QString kAma = QStringLiteral("Ama");
// The subject colour expected on the next-lesson gradient, the strand label, the hub progress
// line, the Progress tab percentage and the year picker.
const QColor kMaths(palette::kDeepOrange);

// What of a widget is read: the ink of its text, the colour of its icon, or its fill.
enum class Read { Ink, Icon, Fill, GradientEnd, Border };

// `root` owns the whole tree that is shown and searched. `ready` defaults to true, so static cards
// are read as soon as they are exposed. Screens that load later replace it with their own check.
struct Shown {
    std::unique_ptr<QWidget> root;
    std::function<bool()> ready = [] { return true; };
};

// One data row. `build` is called per run, so every row gets new widgets. `find` locates the
// target inside the root, `read` picks how the colour is taken, and `expected` is what `readOf`
// must return.
struct Case {
    const char *name;
    std::function<Shown()> build;
    std::function<QWidget *(QWidget *)> find;
    Read read;
    QColor expected;
};

// The label showing exactly `text`, or the widget named `name`, inside the root.
std::function<QWidget *(QWidget *)> byText(const QString &shown)
{
    // Returns the first QLabel in the tree, searched recursively, whose text matches exactly. A
    // null root yields null, so a chained finder whose holder is missing ends in "not found"
    // rather than a crash.
    return [shown](QWidget *root) -> QWidget * {
        if (!root) return nullptr;
        for (QLabel *label : root->findChildren<QLabel *>())
            if (label->text() == shown) return label;
        return nullptr;
    };
}
// The root itself is checked first because `findChild` only searches descendants. This lets a case
// name the built widget itself.
std::function<QWidget *(QWidget *)> byName(const QString &name)
{
    return [name](QWidget *root) -> QWidget * { return !root ? nullptr : root->objectName() == name ? root : root->findChild<QWidget *>(name); };
}
// The label showing `shown` inside the widget named `holder`.
std::function<QWidget *(QWidget *)> textIn(const QString &holder, const QString &shown)
{
    // If no widget carries the holder name, the null passes through to `byText`, which returns
    // null.
    return [holder, shown](QWidget *root) { return byText(shown)(byName(holder)(root)); };
}

// Its id, title and asset match indicator A of the outline `mathsOutline` writes. Passing false
// gives the greyed card the "unavailable" cases read.
LessonCardValues lesson(bool available = true)
{
    LessonCardValues v;
    v.indicator = {QStringLiteral("M1.1.1.LI.1"), QStringLiteral("Place Value"), QStringLiteral("assets/content/a.json"), false};
    v.colour = kMaths;
    v.kinds = SubjectKinds::of(QStringLiteral("Mathematics"));
    v.available = available;
    return v;
}

Shown card(LessonCardValues v)
{
    return {std::make_unique<LessonCard>(v)};
}
// Sets both `next` and `experiment`, so the lab badge sits on the subject gradient. That is why
// this badge is expected in white, while `badgeCard`'s is expected in dark green.
Shown nextCard()
{
    LessonCardValues v = lesson();
    v.next = true;
    v.indicator.experiment = true;
    return card(v);
}
// Marked both last visited and completed; the cases read the ochre border and the "You were just
// here" line.
Shown visitedCard()
{
    LessonCardValues v = lesson();
    v.lastVisited = true;
    v.completed = true;
    return card(v);
}
// Best 3 of a total of 5, so the not-completed card is searched for the label "3/5". The completed
// one is searched for "Done".
Shown scoredCard(bool completed)
{
    LessonCardValues v = lesson();
    v.hasScore = true;
    v.completed = completed;
    v.bestScore = 3;
    v.total = 5;
    return card(v);
}
// Sets `experiment` without `next`, so the badge is read on the plain card rather than the
// gradient.
Shown badgeCard()
{
    LessonCardValues v = lesson();
    v.indicator.experiment = true;
    return card(v);
}
Shown assessment()
{
    return {std::make_unique<AssessmentCard>(OutlineAssessment{QStringLiteral("Strand check"), QStringLiteral("Ten questions"), {}, {}},
                                             [] {}, false, 0)};
}
// The locked variant is searched by its emoji, which the case expects in dark grey text.
Shown game(bool locked)
{
    SubStrandGame g;
    g.title = QStringLiteral("Number Dash");
    g.subtitle = QStringLiteral("Race the clock");
    g.emoji = QStringLiteral("⚡");
    return {std::make_unique<GameCard>(g, [] {}, locked, 2)};
}
// The perfect branch carries the mastered flag as true. The other branch passes `mastered`
// through, and the shown cases pass false.
Shown result(bool perfect, bool mastered)
{
    const QuizCompletion done = perfect ? QuizCompletion{5, 5, 5, 4, 5, true, QStringLiteral("Place Value")}
                                        : QuizCompletion{3, 5, 3, 2, 2, mastered, QStringLiteral("Place Value")};
    return {std::unique_ptr<QWidget>(quizResultSheet(done, 3))};
}

Shown hubCard()
{
    auto card = std::make_unique<hubcards::ModernSubjectCard>(subjectInfoFor(QStringLiteral("Mathematics")), nullptr);
    card->setProgress(SubjectProgress{2, 1, 0, {}});
    return {std::move(card)};
}

// The maths outline with two lessons on file, the first of them done; the other subjects with none.
void mathsOutline(TempAssets &assets)
{
    // Every other catalog subject gets an outline with an empty years list, so maths is the only
    // subject with lessons.
    for (const SubjectInfo &subject : subjectCatalog())
        if (subject.name != u"Mathematics") assets.write(subject.outlineAsset, R"({"years":[]})");
    // One year with one content standard holding two indicators, A and B, backed by a.json and
    // b.json.
    assets.write(QStringLiteral("assets/curriculum/mathematics_curriculum.json"),
                 R"({"years":[{"year":"Year 1","strands":[{"title":"S","subStrands":[{"title":"SS","learningOutcomes":[
 {"id":"o","title":"o","contentStandards":[{"id":"c","title":"c","learningIndicators":[
  {"id":"A","title":"A","asset":"assets/content/a.json"},{"id":"B","title":"B","asset":"assets/content/b.json"}]}]}]}]}]}]})");
    assets.write(QStringLiteral("assets/content/a.json"), "{}");
    assets.write(QStringLiteral("assets/content/b.json"), "{}");
    // Indicator A is recorded as completed for Ama. One of two lessons gives the "50% · 1/2
    // lessons" status line the year picker case expects.
    putQuizRecord(kAma, QStringLiteral("A"), {{"completed", true}});
}

Shown yearPicker()
{
    // Created with `new` because `Shown` takes ownership through its unique_ptr. Readiness waits
    // until the screen reports it is no longer loading.
    auto *screen = new ClassSelectionScreen(QStringLiteral("Mathematics"), kAma);
    return {std::unique_ptr<QWidget>(screen), [screen] { return !screen->isLoading(); }};
}

Shown progressTab()
{
    // Called before the shell is built, so the shell is constructed with the welcome tour already
    // marked as seen.
    TourService::markWelcomeTourSeen();
    auto navigator = std::make_unique<Navigator>();
    auto *shell = new HomeShellScreen(kAma);
    navigator->push(shell);
    // Transitions are finished before the Progress destination is selected.
    navigator->finishTransitions();
    shell->selectDestination(HomeShellScreen::Progress);
    // Ready only once the Progress tab holds a tile whose name label reads "Mathematics".
    // `mathsPercent` depends on that same tile.
    return {std::move(navigator), [shell] {
                for (QWidget *tile : shell->tabPage(HomeShellScreen::Progress)->findChildren<QWidget *>(QStringLiteral("subjectTile")))
                    if (tile->findChild<QLabel *>(QStringLiteral("subjectName"))->text() == u"Mathematics") return true;
                return false;
            }};
}
// Searches the whole root and returns that tile's percentage label, or null if no maths tile
// exists.
QWidget *mathsPercent(QWidget *root)
{
    for (QWidget *tile : root->findChildren<QWidget *>(QStringLiteral("subjectTile")))
        if (tile->findChild<QLabel *>(QStringLiteral("subjectName"))->text() == u"Mathematics") return tile->findChild<QLabel *>(QStringLiteral("subjectPercent"));
    return nullptr;
}

// The list is static and built on the first call. The data function and the test body therefore
// index the same rows in the same order.
const QList<Case> &cases()
{
    const QColor grey500(palette::kGrey500);
    static const QList<Case> all = {
        // The next lesson's card, on its gradient of the subject's colour.
        {"next lesson: Start", nextCard, textIn("startChip", "Start"), Read::Ink, QColor(Qt::white)},
        {"next lesson: Start's arrow", nextCard, byName("icon_arrow"), Read::Icon, QColor(Qt::white)},
        {"next lesson: Start's fill", nextCard, byName("startChip"), Read::Fill, palette::colour(palette::kBrightGreen)},
        {"next lesson: CONTINUE", nextCard, byText("CONTINUE"), Read::Ink, withAlpha(Qt::white, 0.85)},
        {"next lesson: id", nextCard, byText("M1.1.1.LI.1"), Read::Ink, withAlpha(Qt::white, 0.7)},
        {"next lesson: title", nextCard, byText("Place Value"), Read::Ink, QColor(Qt::white)},
        {"next lesson: lab badge", nextCard, byText("Interactive Maths Lab"), Read::Ink, QColor(Qt::white)},
        {"next lesson: gradient", nextCard, byName("lessonCardSurface"), Read::Fill, kMaths},
        // Other lessons, on white or on light grey.
        {"lesson: id", [] { return card(lesson()); }, byText("M1.1.1.LI.1"), Read::Ink, grey500},
        {"lesson: title", [] { return card(lesson()); }, byText("Place Value"), Read::Ink, palette::colour(palette::kNearBlack)},
        {"lesson: chevron", [] { return card(lesson()); }, byName("icon_chevron"), Read::Icon, grey500},
        {"lesson: lab badge", badgeCard, byText("Interactive Maths Lab"), Read::Ink, palette::colour(palette::kDarkGreen)},
        {"lesson: lab badge's flag", badgeCard, byName("icon_flag"), Read::Icon, palette::colour(palette::kBrightGreen)},
        {"unavailable lesson: title", [] { return card(lesson(false)); }, byText("Place Value"), Read::Ink, grey500},
        {"unavailable lesson: id", [] { return card(lesson(false)); }, byText("M1.1.1.LI.1"), Read::Ink, grey500},
        {"unavailable lesson: Coming soon", [] { return card(lesson(false)); }, byText("Coming soon"), Read::Ink, grey500},
        {"unavailable lesson: fill", [] { return card(lesson(false)); }, byName("lessonCardSurface"), Read::Fill, palette::colour(palette::kGrey100)},
        {"last visited: You were just here", visitedCard, byText("👋 You were just here"), Read::Ink, palette::colour(palette::kOchre)},
        {"last visited: border", visitedCard, byName("lessonCardSurface"), Read::Border, palette::colour(palette::kOchre)},
        {"completed: Done", [] { return scoredCard(true); }, byText("Done"), Read::Ink, palette::colour(palette::kGreen)},
        {"scored: best of total", [] { return scoredCard(false); }, byText("3/5"), Read::Ink, palette::colour(palette::kBrown)},
        // The open assessment and game cards.
        {"assessment: title", assessment, byText("Strand check"), Read::Ink, QColor(Qt::white)},
        {"assessment: subtitle", assessment, byText("Ten questions"), Read::Ink, withAlpha(Qt::white, 0.9)},
        {"assessment: Start", assessment, byText("Start"), Read::Ink, palette::colour(palette::kDeepGold)},
        {"assessment: gradient from", assessment, byName("assessmentCard"), Read::Fill, palette::colour(palette::kGold)},
        {"assessment: gradient to", assessment, byName("assessmentCard"), Read::GradientEnd, palette::colour(palette::kDeepGold)},
        {"game: title", [] { return game(false); }, byText("Number Dash"), Read::Ink, QColor(Qt::white)},
        {"game: Play", [] { return game(false); }, byText("Play"), Read::Ink, palette::colour(palette::kDeepViolet)},
        {"game: gradient from", [] { return game(false); }, byName("gameCard"), Read::Fill, palette::colour(palette::kBrightViolet)},
        {"locked game: its emoji as the card's text", [] { return game(true); }, byText("⚡"), Read::Ink, palette::colour(palette::kGrey800)},
        {"strand label in the subject's colour", [] { return Shown{std::make_unique<StrandLabel>(QStringLiteral("Strand 1: Number"), true, kMaths)}; },
         byText("Strand 1: Number"), Read::Ink, kMaths},
        {"path card: mastered star", [] { return Shown{std::make_unique<CurriculumPathCard>(2, 1, 4)}; }, byName("icon_star"), Read::Icon,
         palette::colour(palette::kAmber)},
        // The quiz's result.
        {"perfect result: trophy", [] { return result(true, true); }, byName("icon_trophy"), Read::Icon, palette::colour(palette::kLightOrange)},
        {"perfect result: score", [] { return result(true, true); }, byName("resultScore"), Read::Ink, palette::colour(palette::kLightOrange)},
        {"perfect result: stars", [] { return result(true, true); }, byName("resultStars"), Read::Ink, palette::colour(palette::kLightOrange)},
        {"perfect result: mastery", [] { return result(true, true); }, byName("resultMastery"), Read::Ink, palette::colour(palette::kForestGreen)},
        {"result: bolt", [] { return result(false, false); }, byText(lessonkit::glyph::bolt), Read::Ink, palette::colour(palette::kDarkAmber)},
        {"result: flame", [] { return result(false, false); }, byName("icon_flame"), Read::Icon, palette::colour(palette::kOrange)},
        {"result: stats box", [] { return result(false, false); }, byName("resultStats"), Read::Fill, palette::colour(palette::kMist)},
        {"result: check", [] { return result(false, false); }, byText(lessonkit::glyph::checkCircle), Read::Ink, palette::colour(palette::kBrightGreen)},
        {"result: score", [] { return result(false, false); }, byName("resultScore"), Read::Ink, palette::colour(palette::kIndigo)},
        {"result: keep practising", [] { return result(false, false); }, byName("resultMastery"), Read::Ink, palette::colour(palette::kBrown)},
        // Mathematics' own colour on the hub, the Progress tab and the year picker.
        {"hub: progress line", hubCard, byName("subjectProgressLine"), Read::Ink, kMaths},
        {"progress tab: percentage", progressTab, mathsPercent, Read::Ink, kMaths},
        {"year picker: year number", yearPicker, textIn("yearDisc", "1"), Read::Ink, kMaths},
        {"year picker: year disc", yearPicker, byName("yearDisc"), Read::Fill, palette::colour(palette::kPalePeach)},
        {"year picker: status line", yearPicker, byText("50% · 1/2 lessons"), Read::Ink, kMaths},
        {"year picker: arrow", yearPicker, [](QWidget *root) { return byName("icon_arrow")(byName("yearCard1")(root)); }, Read::Icon, kMaths},
        {"year picker: subject name", yearPicker, textIn("subjectHero", "Mathematics"), Read::Ink, QColor(Qt::white)},
        {"year picker: tagline", yearPicker, textIn("subjectHero", "Numbers, patterns, problem solving"), Read::Ink, withAlpha(Qt::white, 0.7)},
        {"year picker: banner", yearPicker, byName("subjectHero"), Read::Fill, kMaths},
    };
    return all;
}

// The colour of the most opaque pixel: an icon's own colour, free of its smoothed edges.
QColor iconColour(const QLabel *label)
{
    // Converted to ARGB32 so `pixelColor` reports straight alpha. The strict comparison keeps the
    // first fully opaque pixel in row order. An empty pixmap leaves the result transparent.
    const QImage image = label->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    QColor best(Qt::transparent);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).alpha() > best.alpha()) best = image.pixelColor(x, y);
    return best;
}

// The colour painted in the middle of a widget's left edge, just inside its corner rounding.
QColor fillOf(QWidget *widget)
{
    // A `cardkit::Surface` is asked for its fill's start colour directly instead of sampling
    // painted pixels.
    if (auto *surface = qobject_cast<cardkit::Surface *>(widget)) return surface->fillFrom();
    const QImage image = widget->grab().toImage();
    // x is the smaller of 6 and half the width: 6 for a 700-wide widget, 4 for an 8-wide one. y is
    // always the vertical middle.
    return image.pixelColor(std::min(6, widget->width() / 2), widget->height() / 2);
}

QColor readOf(QWidget *widget, Read read)
{
    switch (read) {
    // Reads the palette's foreground role rather than rendered pixels. This relies on the
    // `ensurePolished` call made before `readOf`.
    case Read::Ink: return widget->palette().color(widget->foregroundRole());
    case Read::Icon: return iconColour(qobject_cast<QLabel *>(widget));
    case Read::Fill: return fillOf(widget);
    // Gradient end and border are only readable from a `cardkit::Surface`. Cases using them must
    // find one.
    case Read::GradientEnd: return qobject_cast<cardkit::Surface *>(widget)->fillTo();
    case Read::Border: return qobject_cast<cardkit::Surface *>(widget)->borderColour();
    }
    // Reached only if `read` holds a value outside the enum.
    return {};
}

} // namespace

class TestGivenColours : public QObject {
    Q_OBJECT
private slots:
    // Each row starts with a new temporary store, the light theme and Ama as the current student.
    void init()
    {
        m_store = std::make_unique<TempStore>();
        resetThemePreferencesForTesting();
        themeModeNotifier().setValue(ThemeMode::Light);
        Store::put(QString::fromLatin1(StoreKeys::kCurrentStudentName), kAma);
        // No lucky dip sheet over the home shell.
        Store::put(LuckyDipService::claimedKey(kAma, Clock::today()), true);
    }
    // Loader and bundle caches are reset before the store is dropped, so the next row reads its
    // own files.
    void cleanup()
    {
        SubjectProgressLoader::resetForTesting();
        AssetBundle::resetForTesting();
        resetThemePreferencesForTesting();
        m_store.reset();
    }

    // Each row is named after its case, so a failure shows which colour failed. Only the index is
    // stored.
    void lightLookShowsTheGivenColour_data()
    {
        QTest::addColumn<int>("index");
        for (int i = 0; i < cases().size(); ++i) QTest::addRow("%s", cases().at(i).name) << i;
    }
    void lightLookShowsTheGivenColour()
    {
        QFETCH(int, index);
        const Case &c = cases().at(index);
        // Lives until the test body ends. The outline is written before `build`, so screens that
        // load on construction find it.
        TempAssets assets;
        mathsOutline(assets);
        Shown shown = c.build();
        // A fixed 700 by 900 size gives every row the same size before it is shown and grabbed.
        shown.root->resize(700, 900);
        shown.root->show();
        // Grabs and palettes are read only after the window is exposed. Loading screens then get
        // up to 10 seconds to become ready.
        QVERIFY(QTest::qWaitForWindowExposed(shown.root.get()));
        QVERIFY(QTest::qWaitFor(shown.ready, 10000));
        QWidget *widget = c.find(shown.root.get());
        QVERIFY2(widget, "not found");
        // Applies the style before the palette is read, so style-sheet colours are in place.
        widget->ensurePolished();
        const QColor seen = readOf(widget, c.read);
        // RGB must match exactly, while alpha may differ by up to 2. For example, 0.85 of 255 is
        // 216.75, which could land on 216 or 217. The message prints both colours as hex ARGB.
        QVERIFY2(seen.rgb() == c.expected.rgb() && std::abs(seen.alpha() - c.expected.alpha()) <= 2,
                 qPrintable(QStringLiteral("%1 shows, %2 given").arg(seen.name(QColor::HexArgb), c.expected.name(QColor::HexArgb))));
    }

private:
    // Created in `init` and reset in `cleanup`, so each row's store is removed after that row.
    std::unique_ptr<TempStore> m_store;
};

QTEST_MAIN(TestGivenColours)
#include "tst_given_colours.moc"
