/*
 * Shows one curriculum year as a learning path: a PathCard with the opened count, then strand and
 * sub-strand headings with a row for each lesson. load fills two sets: m_opened, from store keys
 * that carry the opened prefix, and m_listed, from the asset manifest. rebuild then swaps in a
 * freshly built path widget. Tapping an available lesson writes its opened key, rebuilds, and
 * pushes the lesson screen. When that push's task finishes, load runs again. The next lesson, the
 * first available and unopened one in year order, pulses, and its pulse timing is carried across
 * rebuilds while it stays the next lesson.
 */
#include "screens/basic_computing_strand_screen.h"

#include "helpers/asset_bundle.h"
#include "helpers/student_identity.h"
#include "screens/basic_computing_lesson_screen.h"
#include "store/store.h"
#include "theme/current_look.h"
#include "theme/palette.h"
#include "ui/app_bar.h"
#include "ui/async.h"
#include "ui/navigator.h"
#include "ui/reduced_motion.h"
#include "ui/snack_bar.h"
#include "widgets/basic_track_kit.h"
#include "widgets/fade_slide_in.h"
#include "widgets/topic_path_cards.h"
#include "ui/labels.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantAnimation>

using namespace topicpath;

namespace {

// load treats whatever follows this prefix in a store key as the id of an opened lesson.
const QString kOpenedPrefix = QStringLiteral("basic_opened_");

QString boolText(bool value)
{
    // Used in building each row's state string, so the state compares as plain text.
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// The summary above the path: how many of the year's lessons were opened.
class PathCard : public QFrame {
public:
    // opened and total count only available lessons. For example, 3 of 12 gives the pill "3 / 12
    // opened" and a bar at 0.25.
    PathCard(const QColor &accent, int opened, int total, QWidget *parent = nullptr) : QFrame(parent)
    {
        setObjectName(QStringLiteral("basicPathCard"));
        styleFromLook(this, [] { return QStringLiteral("QFrame#basicPathCard { background: %1; border-radius: 12px; }").arg(cssRgba(basictrack::paleBlueFill())); });
        const LookColour indigo = basictrack::indigoInk;
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(16, 16, 16, 16);
        column->setSpacing(0);
        auto *head = new QHBoxLayout;
        head->addWidget(styledText(tr("Your learning path"), 18, 800, indigo, this), 1);
        if (total > 0) {
            // The pill stays white in both looks.
            auto *pill = pillLabel(QStringLiteral("%1 / %2 opened").arg(opened).arg(total), 13, 800, inkOn(Qt::white, accent), Qt::white,
                                   withAlpha(accent, 0.3), this);
            pill->setObjectName(QStringLiteral("openedPill"));
            head->addWidget(pill);
        }
        column->addLayout(head);
        column->addSpacing(6);
        auto *hint = styledText(tr("Follow the path: open a lesson to mark it as read, and look for the highlighted \u201CStart\u201D lesson "
                                  "to continue."),
                               13, 400, indigo, this);
        hint->setWordWrap(true);
        column->addWidget(hint);
        // With no available lessons, neither the pill nor the bar is built, so the division below
        // never sees a total of zero.
        if (total <= 0) return;
        column->addSpacing(10);
        auto *bar = new ProgressLine(double(opened) / double(total), palette::colour(kGreen), pathTrack(), 6, 4, this);
        bar->setObjectName(QStringLiteral("openedBar"));
        column->addWidget(bar);
    }

};

} // namespace

BasicComputingStrandScreen::BasicComputingStrandScreen(QString levelLabel, CurriculumYear year, QWidget *parent)
    : QWidget(parent), m_levelLabel(std::move(levelLabel)), m_year(std::move(year))
{
    setObjectName(QStringLiteral("basicComputingStrandScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *appBar = new AppBar(m_year.year + QStringLiteral(" · Computing"), this);
    layout->addWidget(appBar);
    m_body = new basictrack::LoadingBody(this);
    layout->addWidget(m_body, 1);

    // The list gets its trailing stretch first; every path is inserted at index 0, which keeps it
    // above the stretch.
    m_scroll = basictrack::scrollingList(QMargins(16, 18, 16, 28), &m_list);
    m_list->addStretch(1);
    appBar->followScrolling(m_scroll);

    // On a first load without the store, load returns false, so the unused scroll area is deleted
    // and only the failure message shows.
    if (load()) {
        m_body->showContent(m_scroll);
    } else {
        delete m_scroll;
        m_scroll = nullptr;
        m_body->showFailure(tr("Could not read which lessons were opened on this computer."));
    }
}

QList<BasicComputingStrandScreen::PathItem> BasicComputingStrandScreen::flatten(const CurriculumYear &year)
{
    QList<PathItem> rows;
    for (const OutlineStrand &strand : year.strands) {
        rows.append({Kind::Strand, strand.title, {}});
        for (const OutlineSubStrand &sub : strand.subStrands) {
            rows.append({Kind::Sub, sub.title, {}});
            for (const OutlineLearningIndicator &indicator : sub.indicators()) rows.append({Kind::Lesson, {}, indicator});
        }
    }
    return rows;
}

bool BasicComputingStrandScreen::load()
{
    // Without the store nothing tells which lessons were opened; a later load keeps the path as it was.
    if (!Store::box()) return m_loaded;
    const QStringList manifest = AssetBundle::manifest();
    QSet<QString> opened;
    for (const QString &key : Store::keys())
        if (key.startsWith(kOpenedPrefix)) opened.insert(key.mid(kOpenedPrefix.size()));   // any value counts
    // Both sets are replaced on every load, so a key removed from the store shows its lesson
    // unopened again after the next reload.
    m_listed = QSet<QString>(manifest.cbegin(), manifest.cend());
    m_opened = opened;
    m_loaded = true;
    rebuild();
    return true;
}

bool BasicComputingStrandScreen::isAvailable(const OutlineLearningIndicator &indicator) const
{
    // An indicator with no asset, or an empty one, is always locked. An empty manifest makes every
    // lesson that has an asset available.
    if (!indicator.asset || indicator.asset->isEmpty()) return false;
    return m_listed.isEmpty() || m_listed.contains(*indicator.asset);
}

std::optional<OutlineLearningIndicator> BasicComputingStrandScreen::nextLesson() const
{
    // Returns nullopt when every available lesson is opened, in which case no row is marked as
    // next.
    for (const OutlineLearningIndicator &indicator : m_year.indicators())
        if (isAvailable(indicator) && !isOpened(indicator.id)) return indicator;
    return std::nullopt;
}

int BasicComputingStrandScreen::totalCount() const
{
    const QList<OutlineLearningIndicator> all = m_year.indicators();
    return int(std::count_if(all.cbegin(), all.cend(), [this](const auto &i) { return isAvailable(i); }));
}

int BasicComputingStrandScreen::openedCount() const
{
    const QList<OutlineLearningIndicator> all = m_year.indicators();
    // Opened keys for locked or unknown lessons are ignored, so openedCount never exceeds
    // totalCount.
    return int(std::count_if(all.cbegin(), all.cend(), [this](const auto &i) { return isAvailable(i) && isOpened(i.id); }));
}

QString BasicComputingStrandScreen::pillText() const
{
    // Reads the text back from the path on screen. It is empty when there is no path or when the
    // pill was not built because total was 0.
    auto *pill = m_path ? m_path->findChild<QLabel *>(QStringLiteral("openedPill")) : nullptr;
    return pill ? pill->text() : QString();
}

std::optional<double> BasicComputingStrandScreen::barFraction() const
{
    // nullopt when there is no bar, as with an empty year or no available lessons.
    auto *bar = m_path ? m_path->findChild<ProgressLine *>(QStringLiteral("openedBar")) : nullptr;
    if (!bar) return std::nullopt;
    return bar->fraction();
}

QList<RailRow *> BasicComputingStrandScreen::rowsFor(const QString &lessonId) const
{
    QList<RailRow *> out;
    if (!m_path) return out;
    // Matches on the lessonId property that lessonNode sets. A lesson listed more than once in the
    // outline yields several rows.
    for (RailRow *row : m_path->findChildren<RailRow *>())
        if (row->property("lessonId").toString() == lessonId) out.append(row);
    return out;
}

QWidget *BasicComputingStrandScreen::emptyState() const
{
    return m_path ? m_path->findChild<QWidget *>(QStringLiteral("emptyState")) : nullptr;
}

void BasicComputingStrandScreen::rebuild()
{
    // An unchanged next lesson goes on pulsing from where it was (or stays still once its pulses are over).
    std::optional<int> glowTime;
    // The first glow's time is taken before the list is cleared. The glow pointer is checked, as
    // its widget may already be gone.
    if (!m_glows.isEmpty() && m_glows.first()) glowTime = m_glows.first()->controller()->currentTime();
    const QString glowLesson = m_glowLesson;
    m_glows.clear();
    m_glowLesson.clear();
    if (m_path) {
        // Later: the tap that led here may still be running inside the old rows.
        m_path->hide();
        m_list->removeWidget(m_path);
        m_path->deleteLater();
    }
    m_path = buildPath();
    m_list->insertWidget(0, m_path);
    // The time carries over only if the same lesson is still next; with a glow at 900 ms it
    // resumes at 900 ms. A newly chosen next lesson starts its pulse from the beginning.
    if (glowTime && m_glowLesson == glowLesson)
        for (const auto &glow : std::as_const(m_glows))
            if (glow) glow->controller()->setCurrentTime(*glowTime);
    emit rebuilt();
}

QWidget *BasicComputingStrandScreen::buildPath()
{
    auto *part = new QWidget;
    part->setObjectName(QStringLiteral("basicPath"));
    auto *column = new QVBoxLayout(part);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // A year with no strands shows only the coming-soon card, which emptyState finds by its object
    // name. There is no PathCard and there are no rows.
    if (m_year.strands.isEmpty()) {
        auto *empty = new ComingSoonCard(tr("This year's lessons are still being written — check back soon."));
        empty->setObjectName(QStringLiteral("emptyState"));
        column->addWidget(empty);
        return part;
    }
    const QColor accent = basictrack::accentFor(m_levelLabel);
    column->addWidget(new PathCard(accent, openedCount(), totalCount()));
    column->addSpacing(18);

    const QList<PathItem> rows = flatten(m_year);
    const std::optional<OutlineLearningIndicator> next = nextLesson();
    // The entrance plays only on the first build; rebuilds after a tap or a reload appear at once.
    const bool animate = !m_entrancePlayed;
    m_entrancePlayed = true;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const PathItem &item = rows[i];
        QWidget *view = nullptr;
        if (item.kind == Kind::Strand) {
            view = new StrandLabel(item.label, i == 0, accent);
        } else if (item.kind == Kind::Sub) {
            view = new SubLabel(item.label);
        } else {
            // The rail joins only adjacent lesson rows. For example, the first lesson under a
            // sub-strand heading has above false, and the last before the next heading has below
            // false.
            const bool above = i > 0 && rows[i - 1].kind == Kind::Lesson;
            const bool below = i + 1 < rows.size() && rows[i + 1].kind == Kind::Lesson;
            view = lessonNode(*item.indicator, above, below, next && next->id == item.indicator->id);
        }
        // The stagger index is capped at kMaxEntranceIndex, so rows far down a long path wait no
        // longer than that row does.
        if (animate) view = new FadeSlideIn(view, int(std::min<qsizetype>(i, kMaxEntranceIndex)), 420, 60);
        column->addWidget(view);
    }
    return part;
}

QWidget *BasicComputingStrandScreen::lessonNode(const OutlineLearningIndicator &indicator, bool above, bool below, bool next)
{
    const QColor accent = basictrack::accentFor(m_levelLabel);
    const bool available = isAvailable(indicator);
    const bool opened = isOpened(indicator.id);

    LessonCardValues v;
    v.indicator = indicator;
    v.indicator.experiment = false;   // the track shows no lab badge
    v.colour = accent;
    v.available = available;
    v.next = next;
    // An opened lesson reads as done, with no score: the track keeps none.
    v.completed = opened;
    v.hasScore = opened;
    v.onTap = [this, indicator] { tapLesson(indicator); };

    StateCircle::Look look;
    // The checks run in order: locked first, then opened, then next, then plain. So an unavailable
    // lesson shows the lock even if it is marked opened.
    if (!available) look = {palette::colour(grey::k400), palette::colour(grey::k200), QStringLiteral("lock"), 15, palette::colour(grey::k500), {}};
    else if (opened) look = {palette::colour(kGreen), palette::colour(kGreen), QStringLiteral("tick"), 18, Qt::white, {}};
    else if (next) look = {accent, accent, QStringLiteral("play"), 18, Qt::white, withAlpha(accent, 0.14)};
    else look = {withAlpha(accent, 0.4), Qt::white, QString(), 0, withAlpha(accent, 0.4), {}};
    auto *circle = new StateCircle(look);
    PulsingGlow *glow = nullptr;
    // Only the available, unopened next lesson pulses, and m_glowLesson records its id for the
    // comparison in rebuild.
    if (available && !opened && next) {
        glow = new PulsingGlow(circle, accent, nullptr, kGlowPulses);
        m_glows.append(glow);
        m_glowLesson = indicator.id;
    }

    // For example, "true|false|true" for an available, unopened next lesson.
    const QString state = QStringList{boolText(available), boolText(opened), boolText(next)}.join(QLatin1Char('|'));
    const auto previous = m_circleStates.constFind(indicator.id);
    // switchIn runs only when an earlier build recorded a different state and animations are on.
    // The first build records states without animating.
    if (previous != m_circleStates.cend() && *previous != state && !ReducedMotion::animationsDisabled()) circle->switchIn();
    m_circleStates.insert(indicator.id, state);

    auto *row = new RailRow(new LessonCard(v), new RailCell(circle, glow, above, below, withAlpha(accent, 0.22)), state);
    row->setObjectName(QStringLiteral("pathRow"));
    row->setProperty("lessonId", indicator.id);
    return row;
}

void BasicComputingStrandScreen::tapLesson(const OutlineLearningIndicator &indicator)
{
    if (isAvailable(indicator)) {
        runWithoutWaiting(openLesson(indicator));
        return;
    }
    // Any snack bar already showing is hidden first, so repeated taps on locked lessons show one
    // message at a time, for 4000 ms.
    if (SnackBarHost *snackBars = SnackBarHost::of(this)) {
        snackBars->hideCurrent();
        snackBars->show(tr("This lesson is still being written."), 4000);
    }
}

QCoro::Task<> BasicComputingStrandScreen::openLesson(OutlineLearningIndicator indicator)
{
    // Checked again because the task works on its own copy of the indicator and can be started
    // separately from tapLesson.
    if (!isAvailable(indicator)) co_return;
    // Not reported when it fails: the path shows the lesson as opened while it is open.
    Store::put(StoreKeys::basicOpened(indicator.id), true);
    // m_opened is updated directly, so the rebuild shows the lesson as opened before navigating,
    // without reading the store again.
    m_opened.insert(indicator.id);
    rebuild();
    Navigator *navigator = Navigator::of(this);
    if (!navigator) co_return;
    QPointer<BasicComputingStrandScreen> self(this);
    // After the push's task finishes, and only if this screen still exists, load reads the store
    // and the manifest again and rebuilds the path.
    co_await navigator->push(new BasicComputingLessonScreen(*indicator.asset));
    if (!self) co_return;
    // The result is ignored: if the store is gone by now, load returns m_loaded and the path stays
    // as it is.
    load();
}
