/*
 * Shows one subject's year as a vertical path: a progress summary card, then strand and sub-strand
 * headings with lesson, assessment and game rows joined by a rail. The constructor reads the
 * student's records from the store and starts loading the outline asset. rebuild() throws away and
 * recreates the summary card and the outline part whenever records or the outline change. Rows are
 * kept by id in m_rows, and their state strings in m_circleStates, so a row whose state changed
 * between rebuilds plays its switch-in. Coming back from a lesson or game reloads the records.
 */
#include "screens/strand_selection_screen.h"
#include "theme/palette.h"

#include "helpers/asset_bundle.h"
#include "helpers/subject_progress.h"
#include "helpers/student_identity.h"
#include "helpers/subject_catalog.h"
#include "models/json_fields.h"
#include "widgets/topic_path_cards.h"
#include "screens/strand_selection_pages.h"
#include "screens/student_dashboard_screen.h"
#include "store/store.h"
#include "theme/current_look.h"
#include "ui/app_bar.h"
#include "ui/async.h"
#include "ui/curves.h"
#include "ui/navigator.h"
#include "ui/reduced_motion.h"
#include "ui/snack_bar.h"
#include "ui/scroll_bar_room.h"
#include "widgets/confetti_burst.h"
#include "widgets/fade_slide_in.h"
#include "widgets/xp_badge.h"
#include "ui/labels.h"

#include <QApplication>
#include <QEasingCurve>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

using namespace topicpath;

namespace {

// Rows from this index on share the same entrance delay step, so a long path does not keep its
// last rows waiting.
constexpr int kMaxEntranceIndex = 14;
constexpr QRgb kStartedOrange = palette::kLightOrange;
constexpr QRgb kPurple = palette::kViolet;

bool isTrue(const Value &value)
{
    // Only a real boolean true counts; a text "true" or the number 1 does not.
    return value.isBool() && value.toBool();
}

bool isRailKind(StrandSelectionScreen::Kind kind)
{
    // Lesson, assessment and game rows sit on the rail. Headings break it, which decides whether a
    // rail segment joins above and below a row.
    return kind != StrandSelectionScreen::Kind::Strand && kind != StrandSelectionScreen::Kind::Sub;
}

// A number in a record, cut to a whole number; none when it is not a number.
std::optional<int> wholeNumber(const ValueMap *record, const QString &key)
{
    if (!record) return std::nullopt;
    const Value v = record->value(key);
    if (!v.isNumber()) return std::nullopt;
    // Truncates toward zero: 7.9 gives 7 and -2.5 gives -2.
    return int(std::trunc(v.toNumber()));
}

QString flag(bool value)
{
    // These words go into the row state strings, which railRow compares between rebuilds.
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

qreal scrollCurve(qreal t)
{
    return curves::easeOut(t);
}

QWidget *padded(QWidget *child, int top, int bottom)
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, top, 0, bottom);
    // Centres the child across the width, with the given space above and below.
    layout->addWidget(child, 0, Qt::AlignHCenter);
    return box;
}

} // namespace

StrandSelectionScreen::StrandSelectionScreen(const QString &subject, const QString &year, const QString &studentName, QWidget *parent)
    : QWidget(parent), m_subject(subject), m_year(year), m_studentName(studentName)
{
    setObjectName(QStringLiteral("strandSelectionScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_appBar = new AppBar(QStringLiteral("Topics - ") + subject + QLatin1Char(' ') + year, this);
    m_appBar->setSubtitle(QStringLiteral("Hi, ") + studentName);
    // A long subject and year or a large text size: the title gives way to the level chip and actions, on two
    // smaller lines before it is cut, so the subject and year stay.
    m_appBar->setTitleElided(true, 2);
    m_appBar->addAction(new XpBadge(subject, m_appBar));
    // A fixed 4 px gap between the XP badge and the progress button.
    auto *gap = new QWidget(m_appBar);
    gap->setFixedWidth(4);
    m_appBar->addAction(gap);
    QToolButton *progress = m_appBar->addIconAction(QStringLiteral("bar_chart"), QStringLiteral("My progress"));
    progress->setObjectName(QStringLiteral("myProgress"));
    connect(progress, &QToolButton::clicked, this, [this] { openDashboard(); });
    layout->addWidget(m_appBar);

    auto *body = new QWidget(this);
    auto *stack = new QGridLayout(body);
    stack->setContentsMargins(0, 0, 0, 0);
    // The scroll area and the confetti share grid cell (0,0). The confetti is added later, so it
    // lies over the path.
    m_scroll = new QScrollArea(body);
    keepScrollBarRoom(m_scroll);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("topicPathContent"));
    m_list = new QVBoxLayout(content);
    m_list->setContentsMargins(16, 18, 16, 28);
    m_list->setSpacing(0);
    // The stretch stays last: rebuild inserts the summary card at index 0 and the outline part at
    // index 1, both above it.
    m_list->addStretch(1);
    m_scroll->setWidget(content);
    m_appBar->followScrolling(m_scroll);
    stack->addWidget(m_scroll, 0, 0);
    m_confetti = new ConfettiBurst(body);
    stack->addWidget(m_confetti, 0, 0);
    layout->addWidget(body, 1);

    m_scrollAnimation = new QVariantAnimation(this);
    m_scrollAnimation->setDuration(kScrollMs);
    QEasingCurve easing;
    easing.setCustomType(scrollCurve);
    m_scrollAnimation->setEasingCurve(easing);
    connect(m_scrollAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &v) { m_scroll->verticalScrollBar()->setValue(int(std::lround(v.toDouble()))); });

    // The records are read first, as the outline always arrives later: nothing scrolls or celebrates then.
    loadProgress();
    runWithoutWaiting(loadOutline());
}

StrandSelectionScreen::~StrandSelectionScreen() = default;

QString StrandSelectionScreen::curriculumAssetFor(const QString &subject)
{
    // Reads the outline asset path from the subject catalog entry.
    return subjectInfoFor(subject).outlineAsset;
}

QList<StrandSelectionScreen::PathItem> StrandSelectionScreen::flatten(const CurriculumYear &year, const QString &subject, const QString &yearText)
{
    // Emits rows in reading order: strand heading, sub-strand heading, its lessons, then its
    // assessment, then its games. One sub-strand with two lessons and an assessment gives Strand,
    // Sub, Lesson, Lesson, Assessment.
    QList<PathItem> rows;
    for (const OutlineStrand &strand : year.strands) {
        rows.append({Kind::Strand, strand.title, {}, {}, nullptr, {}});
        for (const OutlineSubStrand &sub : strand.subStrands) {
            rows.append({Kind::Sub, sub.title, {}, {}, nullptr, {}});
            QStringList lessonIds;
            for (const OutlineLearningIndicator &indicator : sub.indicators()) {
                rows.append({Kind::Lesson, {}, indicator, {}, nullptr, {}});
                lessonIds.append(indicator.id);
            }
            // The assessment and each game carry the ids of every lesson in their sub-strand,
            // which remainingToOpen uses to lock them.
            if (sub.assessment) rows.append({Kind::Assessment, {}, {}, sub.assessment, nullptr, lessonIds});
            for (const SubStrandGame *game : gamesForSubStrand(subject, yearText, sub))
                rows.append({Kind::Game, {}, {}, {}, game, lessonIds});
        }
    }
    return rows;
}

QCoro::Task<> StrandSelectionScreen::loadOutline()
{
    // The load may outlive the page; self is checked after the await.
    QPointer<StrandSelectionScreen> self(this);
    std::optional<CurriculumOutline> outline;
    std::optional<QString> error;
    try {
        const QString asset = curriculumAssetFor(m_subject);
        const QString text = co_await loadJsonAssetString(asset);
        outline = CurriculumOutline::fromJson(fields::parseJsonObject(text, asset));
    } catch (const ContentError &e) {
        error = e.message();
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
    }
    if (!self) co_return;
    m_outline = outline;
    m_outlineError = error;
    // Set even on failure, so the spinner gives way to the error text.
    m_outlineDone = true;
    rebuild();
    // Emitted after rebuild, so anyone listening already finds the new rows.
    emit outlineFinished();
}

void StrandSelectionScreen::openDashboard()
{
    Navigator *navigator = Navigator::of(this);
    if (!navigator) return;
    // Before the outline arrives, both year and assets stay empty.
    std::optional<CurriculumYear> year = m_outline ? m_outline->yearNamed(m_year) : std::nullopt;
    QSet<QString> assets;
    if (m_outlineDone)
        for (const QString &path : AssetBundle::manifest()) assets.insert(path);
    runWithoutWaiting(navigator->push(new StudentDashboardScreen(m_studentName, m_subject, m_records, year, assets)));
}

void StrandSelectionScreen::loadProgress()
{
    m_records.clear();
    // Keyed the same way progressFor looks records up: by quizProgressKey of the lesson id.
    for (const StudentQuizRecord &r : studentQuizRecords(currentStudentName())) m_records.insert(quizProgressKey(r.lessonId), r.record);

    m_lastVisited.reset();
    const Value last = Store::get(lastOpenedKey());
    // The stored last lesson counts only when it belongs to this same subject and year.
    if (last.isMap() && last[QStringLiteral("subject")].toText() == m_subject && last[QStringLiteral("year")].toText() == m_year) {
        const Value id = last[QStringLiteral("lessonId")];
        if (!id.isNull()) m_lastVisited = fields::textForm(id);
    }
    // This order is needed: scrolling looks for a row that rebuild has just made, and the
    // completion check reads the fresh records.
    rebuild();
    scrollToLastVisited();
    checkSubStrandCompletion();
}

void StrandSelectionScreen::rebuild()
{
    // Remembers where the current glow is in its loop, or -1 with no glow, so a rebuild does not
    // restart the pulse.
    const int glowPhase = m_glow ? m_glow->controller()->currentLoopTime() : -1;
    const QString glowLesson = m_glowLesson;
    m_glow.clear();
    m_glowLesson.clear();
    for (QWidget *old : {static_cast<QWidget *>(m_pathCard.data()), m_outlinePart.data()}) {
        if (!old) continue;
        // Later: the tap that led here may still be running inside the old rows.
        old->hide();
        m_list->removeWidget(old);
        old->deleteLater();
    }
    // Only m_rows is emptied; m_circleStates is kept so the new rows can be compared with the old.
    m_rows.clear();

    // The card receives the completed and mastered counts and the number of records read.
    m_pathCard = new CurriculumPathCard(completedCount(), masteredCount(), int(m_records.size()));
    m_list->insertWidget(0, m_pathCard);
    m_outlinePart = buildOutlinePart();
    m_list->insertWidget(1, m_outlinePart);

    // The phase is restored only when the same lesson glows again.
    if (m_glow && m_glowLesson == glowLesson && glowPhase >= 0) m_glow->controller()->setCurrentTime(glowPhase);
    emit rebuilt();
}

QWidget *StrandSelectionScreen::buildOutlinePart()
{
    auto *part = new QWidget;
    part->setObjectName(QStringLiteral("outlinePart"));
    auto *column = new QVBoxLayout(part);
    column->setContentsMargins(0, 18, 0, 0);
    column->setSpacing(0);
    if (!m_outlineDone) {
        auto *spinner = new QProgressBar;
        spinner->setObjectName(QStringLiteral("outlineLoading"));
        // A range of 0 to 0 makes the bar a busy indicator with no value.
        spinner->setRange(0, 0);
        spinner->setTextVisible(false);
        spinner->setFixedSize(48, 6);
        column->addWidget(padded(spinner, 48, 48));
        return part;
    }
    if (m_outlineError) {
        auto *label = styledText(QStringLiteral("Could not load topics: ") + *m_outlineError, 14, 400, palette().color(QPalette::WindowText));
        label->setObjectName(QStringLiteral("outlineError"));
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignCenter);
        auto *box = padded(label, 32, 32);
        column->addWidget(box);
        return part;
    }
    // Done without an error means parsing succeeded, so m_outline is set here.
    const std::optional<CurriculumYear> year = m_outline->yearNamed(m_year);
    // A missing year, or one with no strands, shows the coming-soon card instead of a path.
    if (!year || year->strands.isEmpty()) {
        column->addWidget(new ComingSoonCard);
        return part;
    }
    for (QWidget *row : buildPath(*year)) column->addWidget(row);
    return part;
}

QList<QWidget *> StrandSelectionScreen::buildPath(const CurriculumYear &year)
{
    QList<PathItem> rows;
    // Rows whose page the app does not have yet are left off the path.
    for (PathItem &item : flatten(year, m_subject, m_year)) {
        // An empty maker means the app has no page for that kind, so the row is dropped.
        if (item.kind == Kind::Assessment && !TopicPathPages::assessment()) continue;
        if (item.kind == Kind::Game && !TopicPathPages::game()) continue;
        rows.append(std::move(item));
    }
    const bool animate = !m_entrancePlayed;
    // Set on the next turn of the event loop: every build made in this turn animates, and later
    // rebuilds show their rows at once.
    if (animate) QTimer::singleShot(0, this, [this] { m_entrancePlayed = true; });

    QList<QWidget *> out;
    // Worked out before the rows, because lessonNode compares each id with it.
    m_next = nextLessonId();
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const PathItem &item = rows[i];
        QWidget *view = nullptr;
        if (item.kind == Kind::Strand) {
            // Flagged for the first row only; a kept path always starts with a strand heading.
            view = new StrandLabel(item.title, i == 0, subjectColour());
        } else if (item.kind == Kind::Sub) {
            view = new SubLabel(item.title);
        } else {
            // For Sub, Lesson, Lesson, Strand, the first lesson joins only below, and the second
            // joins only above.
            const bool above = i > 0 && isRailKind(rows[i - 1].kind);
            const bool below = i + 1 < rows.size() && isRailKind(rows[i + 1].kind);
            if (item.kind == Kind::Lesson) view = lessonNode(item, above, below);
            else if (item.kind == Kind::Assessment) view = assessmentNode(item, above, below);
            else view = gameNode(item, above, below);
        }
        if (animate) view = new FadeSlideIn(view, int(std::min<qsizetype>(i, kMaxEntranceIndex)), 420, 60);
        out.append(view);
    }
    return out;
}

std::optional<QString> StrandSelectionScreen::nextLessonId() const
{
    if (!m_outline) return std::nullopt;
    const std::optional<CurriculumYear> year = m_outline->yearNamed(m_year);
    if (!year) return std::nullopt;
    // The next lesson is the first one, in outline order, that can be opened and is not yet
    // completed.
    for (const OutlineLearningIndicator &indicator : year->indicators()) {
        if (isAvailable(indicator) && !isCompleted(indicator.id)) return indicator.id;
    }
    return std::nullopt;
}

QWidget *StrandSelectionScreen::lessonNode(const PathItem &item, bool above, bool below)
{
    const OutlineLearningIndicator &indicator = *item.indicator;
    const QString &id = indicator.id;
    const ValueMap *record = progressFor(id);
    const QColor colour = subjectColour();

    LessonCardValues v;
    v.indicator = indicator;
    v.colour = colour;
    v.kinds = SubjectKinds::of(m_subject);
    v.available = isAvailable(indicator);
    v.completed = isCompleted(id);
    const bool mastered = record && isTrue(record->value(QStringLiteral("mastered")));
    const bool read = isRead(id);
    v.next = m_next == id;
    // The last-visited mark is not shown on a lesson that is already marked as next.
    v.lastVisited = v.available && m_lastVisited == id && !v.next;
    v.bestScore = wholeNumber(record, QStringLiteral("bestScore"));
    v.total = wholeNumber(record, QStringLiteral("total"));
    // Both numbers must be present and total at least 1: a best score of 3 with a total of 0 shows
    // no score.
    v.hasScore = v.bestScore && v.total && *v.total >= 1;
    if (v.available) {
        // Only lessons that can be opened get a tap. The indicator is captured by value, so it
        // outlives the rows.
        v.onTap = [this, indicator] { runWithoutWaiting(openLesson(indicator)); };
    }

    StateCircle::Look look;
    // The first match wins: locked, then mastered, completed, next, read, and otherwise untouched.
    if (!v.available) {
        look = {palette::colour(grey::k400), palette::colour(grey::k200), QStringLiteral("lock"), 15, palette::colour(grey::k500), {}};
    } else if (mastered) {
        look = {palette::colour(kAmber), palette::colour(kAmber), QStringLiteral("star"), 19, Qt::white, {}};
    } else if (v.completed) {
        look = {palette::colour(kGreen), palette::colour(kGreen), QStringLiteral("tick"), 18, Qt::white, {}};
    } else if (v.next) {
        look = {colour, colour, QStringLiteral("play"), 18, Qt::white, withAlpha(colour, 0.14)};
    } else if (read) {
        // On the dark page the faint tint would leave the eye dark on black: it shows as over the light page.
        const QColor fill = viewIsDark() ? tintOnWhite(withAlpha(colour, 0.16)) : withAlpha(colour, 0.16);
        look = {withAlpha(colour, 0.6), fill, QStringLiteral("eye"), 14, withAlpha(colour, 0.8), {}};
    } else {
        look = {withAlpha(colour, 0.4), Qt::white, QString(), 0, withAlpha(colour, 0.4), {}};
    }
    QWidget *circle = new StateCircle(look);
    // Only the next lesson pulses, unless it is already mastered or completed.
    if (v.available && !mastered && !v.completed && v.next) {
        m_glow = new PulsingGlow(circle, colour);
        m_glowLesson = id;
        circle = m_glow;
    }
    // A string such as id|true|false|false|true|false; railRow compares it with the last build's
    // string.
    const QString state = QStringList{id, flag(v.available), flag(v.completed), flag(mastered), flag(v.next), flag(read)}.join(QLatin1Char('|'));
    return railRow(id, new LessonCard(v), circle, above, below, state);
}

QWidget *StrandSelectionScreen::assessmentNode(const PathItem &item, bool above, bool below)
{
    const OutlineAssessment &assessment = *item.assessment;
    // Counts the sub-strand's lessons not yet opened: three lessons with one read gives 2, and the
    // row stays locked.
    const int remaining = remainingToOpen(item.lessonIds);
    const bool locked = remaining > 0;
    const QColor fill = locked ? palette::colour(grey::k400) : palette::colour(kStartedOrange);
    auto *circle = new StateCircle({fill, fill, locked ? QStringLiteral("lock") : QStringLiteral("clipboard"), 17, Qt::white, {}});
    auto *card = new AssessmentCard(assessment, [this, item, locked, remaining] { openAssessment(item, locked, remaining); }, locked, remaining);
    return railRow(assessment.assessmentKey, card, circle, above, below, assessment.assessmentKey + QLatin1Char('|') + flag(locked));
}

QWidget *StrandSelectionScreen::gameNode(const PathItem &item, bool above, bool below)
{
    const SubStrandGame *game = item.game;
    const int remaining = remainingToOpen(item.lessonIds);
    const bool locked = remaining > 0;
    const QColor fill = locked ? palette::colour(grey::k400) : palette::colour(kPurple);
    auto *circle = new StateCircle({fill, fill, locked ? QStringLiteral("lock") : QStringLiteral("gamepad"), 17, Qt::white, {}});
    auto *card = new GameCard(*game, [this, game, locked, remaining] { runWithoutWaiting(openGame(game, locked, remaining)); }, locked, remaining);
    return railRow(game->id, card, circle, above, below, game->id + QLatin1Char('|') + flag(locked));
}

RailRow *StrandSelectionScreen::railRow(const QString &id, QWidget *card, QWidget *circleOrGlow, bool above, bool below, const QString &stateText)
{
    auto *glow = qobject_cast<PulsingGlow *>(circleOrGlow);
    // Callers pass either a StateCircle or a PulsingGlow that wraps one; the static cast depends
    // on that.
    auto *circle = static_cast<StateCircle *>(glow ? glow->child() : circleOrGlow);
    const auto previous = m_circleStates.constFind(id);
    // Only a row seen in an earlier build whose state string changed plays the switch-in, and only
    // when animations are allowed. The first build never does.
    if (previous != m_circleStates.cend() && *previous != stateText && !ReducedMotion::animationsDisabled()) circle->switchIn();
    m_circleStates.insert(id, stateText);
    auto *row = new RailRow(card, new RailCell(circle, glow, above, below, railColour()), stateText);
    row->setObjectName(QStringLiteral("pathRow"));
    // Keyed by id; a second row with the same id replaces the first in the map.
    m_rows.insert(id, row);
    return row;
}

CurriculumPathCard *StrandSelectionScreen::pathCard() const
{
    return m_pathCard;
}

RailRow *StrandSelectionScreen::rowFor(const QString &id) const
{
    return m_rows.value(id);
}

bool StrandSelectionScreen::isAvailable(const OutlineLearningIndicator &indicator) const
{
    // Needs a non-empty asset as well as the progress loader's own check.
    return indicator.asset && !indicator.asset->isEmpty() && SubjectProgressLoader::isAvailable(indicator);
}

const ValueMap *StrandSelectionScreen::progressFor(const QString &lessonId) const
{
    const auto it = m_records.constFind(quizProgressKey(lessonId));
    // Points into m_records, so it is valid only until loadProgress clears the map.
    return it == m_records.cend() ? nullptr : &*it;
}

bool StrandSelectionScreen::isCompleted(const QString &lessonId) const
{
    const ValueMap *record = progressFor(lessonId);
    return record && isTrue(record->value(QStringLiteral("completed")));
}

bool StrandSelectionScreen::isRead(const QString &lessonId) const
{
    const ValueMap *record = progressFor(lessonId);
    // A completed lesson counts as read even if "opened" was never written.
    return record && (isTrue(record->value(QStringLiteral("opened"))) || isTrue(record->value(QStringLiteral("completed"))));
}

int StrandSelectionScreen::remainingToOpen(const QStringList &lessonIds) const
{
    return int(std::count_if(lessonIds.cbegin(), lessonIds.cend(), [this](const QString &id) { return !isRead(id); }));
}

int StrandSelectionScreen::completedCount() const
{
    return int(std::count_if(m_records.cbegin(), m_records.cend(), [](const ValueMap &r) { return isTrue(r.value(QStringLiteral("completed"))); }));
}

int StrandSelectionScreen::masteredCount() const
{
    return int(std::count_if(m_records.cbegin(), m_records.cend(), [](const ValueMap &r) { return isTrue(r.value(QStringLiteral("mastered"))); }));
}

QColor StrandSelectionScreen::subjectColour() const
{
    return subjectInfoFor(m_subject).color;
}

QColor StrandSelectionScreen::railColour() const
{
    // The rail is the subject colour at 22% alpha.
    return withAlpha(subjectColour(), 0.22);
}

bool StrandSelectionScreen::markOpened(const OutlineLearningIndicator &indicator)
{
    const QString key = quizProgressKey(indicator.id);
    // Whatever else sits under the key is not a record; the lesson still opens and starts a fresh one.
    const Value stored = Store::get(key);
    // Other fields of an existing record, such as scores, are kept; only these two are set.
    ValueMap record = stored.isMap() ? stored.toMap() : ValueMap{};
    record.insert(QStringLiteral("lessonId"), indicator.id);
    record.insert(QStringLiteral("opened"), true);
    // The last-opened entry is written only after the record is saved, and both writes must
    // succeed.
    if (!Store::put(key, record)) return false;
    const ValueMap last{
        {QStringLiteral("subject"), m_subject},
        {QStringLiteral("year"), m_year},
        {QStringLiteral("lessonId"), indicator.id},
        {QStringLiteral("title"), indicator.title},
        {QStringLiteral("asset"), indicator.asset.value_or(QString())},
    };
    return bool(Store::put(lastOpenedKey(), last));
}

QCoro::Task<> StrandSelectionScreen::openLesson(OutlineLearningIndicator indicator)
{
    // If either write fails, the lesson is not opened.
    if (!markOpened(indicator)) co_return;
    Navigator *navigator = Navigator::of(this);
    if (!navigator) co_return;
    QPointer<StrandSelectionScreen> self(this);
    // Waits until the lesson page closes, then reloads, so the path shows what the lesson changed.
    co_await navigator->push(TopicPathPages::lesson(indicator.asset.value_or(QString()), indicator.title));
    if (!self) co_return;
    loadProgress();
}

void StrandSelectionScreen::openAssessment(const PathItem &item, bool locked, int remaining)
{
    if (locked) {
        // One lesson left gives "the lesson"; three give "all 3 lessons".
        const QString what = remaining == 1 ? QStringLiteral("the lesson") : QStringLiteral("all %1 lessons").arg(remaining);
        showLocked(QStringLiteral("Open ") + what + QStringLiteral(" in this sub-strand before taking the assessment."));
        return;
    }
    Navigator *navigator = Navigator::of(this);
    // With no navigator, no asset or no maker, the tap does nothing.
    if (!navigator || item.assessment->asset.isEmpty() || !TopicPathPages::assessment()) return;
    runWithoutWaiting(navigator->push(TopicPathPages::assessment()(item.assessment->asset)));
}

QCoro::Task<> StrandSelectionScreen::openGame(const SubStrandGame *game, bool locked, int remaining)
{
    if (locked) {
        const QString what = remaining == 1 ? QStringLiteral("the lesson") : QStringLiteral("all %1 lessons").arg(remaining);
        showLocked(QStringLiteral("Open ") + what + QStringLiteral(" in this sub-strand to unlock this game."));
        co_return;
    }
    Navigator *navigator = Navigator::of(this);
    if (!navigator || !TopicPathPages::game()) co_return;
    QPointer<StrandSelectionScreen> self(this);
    // The game is opened under the name this page was given, and the records are reloaded once it
    // closes.
    co_await navigator->push(TopicPathPages::game()(*game, m_studentName, m_subject));
    if (!self) co_return;
    loadProgress();
}

void StrandSelectionScreen::showLocked(const QString &text)
{
    SnackBarHost *snackBars = SnackBarHost::of(this);
    if (!snackBars) return;
    // The current message is hidden first, so repeated taps replace it rather than queue behind
    // it.
    snackBars->hideCurrent();
    snackBars->show(text);
}

void StrandSelectionScreen::scrollToLastVisited()
{
    // Only a row that is already on the path is looked for: at start the outline is not there yet.
    if (!m_lastVisited || !m_rows.contains(*m_lastVisited)) return;
    // Deferred to the next turn of the event loop, after the rebuild's new rows are in place.
    QTimer::singleShot(0, this, [this] {
        // Checked again, because a later reload may have changed the target or removed its row
        // before the timer fires.
        if (!m_lastVisited) return;
        RailRow *row = m_rows.value(*m_lastVisited);
        if (!row) return;
        // Flushes pending layout requests, so the row's position and the scroll range are current.
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QScrollBar *bar = m_scroll->verticalScrollBar();
        const int top = row->mapTo(m_scroll->widget(), QPoint(0, 0)).y();
        // Places the row within the viewport by kScrollAlignment: with 0.5, a row at 900 of height
        // 100 in a 600 viewport gives 900 - 0.5*500 = 650, which centres it.
        const double target = top - kScrollAlignment * (m_scroll->viewport()->height() - row->height());
        // Clamped to the scroll bar's range, so rows near either end scroll only as far as the
        // path allows.
        const int to = std::clamp(int(std::lround(target)), bar->minimum(), bar->maximum());
        m_scrollAnimation->stop();
        // Any running scroll stops first. With reduced motion the bar jumps straight there.
        if (ReducedMotion::animationsDisabled()) {
            bar->setValue(to);
            return;
        }
        m_scrollAnimation->setStartValue(double(bar->value()));
        m_scrollAnimation->setEndValue(double(to));
        m_scrollAnimation->start();
    });
}

QList<std::pair<QString, QStringList>> StrandSelectionScreen::subStrandLessonIds() const
{
    QList<std::pair<QString, QStringList>> out;
    if (!m_outline) return out;
    const std::optional<CurriculumYear> year = m_outline->yearNamed(m_year);
    if (!year) return out;
    for (const OutlineStrand &strand : year->strands) {
        for (const OutlineSubStrand &sub : strand.subStrands) {
            QStringList ids;
            for (const OutlineLearningIndicator &indicator : sub.indicators())
                if (isAvailable(indicator)) ids.append(indicator.id);
            // Only lessons that can be opened count, and a sub-strand with none of them is never
            // celebrated.
            if (!ids.isEmpty()) out.append({subStrandTitleKey(m_subject, m_year, sub.title), ids});
        }
    }
    return out;
}

void StrandSelectionScreen::checkSubStrandCompletion()
{
    const QList<std::pair<QString, QStringList>> subStrands = subStrandLessonIds();
    if (subStrands.isEmpty()) return;
    const QString key = StoreKeys::celebratedSubstrands();
    QStringList celebrated;
    // Each stored item is read in its text form, to compare with the keys from subStrandTitleKey.
    for (const Value &item : Store::get(key).toList()) celebrated.append(fields::textForm(item));
    for (const auto &[subKey, ids] : subStrands) {
        if (celebrated.contains(subKey)) continue;
        // Celebrated only when every available lesson in it is completed.
        if (!std::all_of(ids.cbegin(), ids.cend(), [this](const QString &id) { return isCompleted(id); })) continue;
        celebrated.append(subKey);
        celebrated.removeDuplicates();
        Store::put(key, Value(celebrated));   // not reported when it fails: the confetti shows anyway
        m_confetti->fire();
        // At most one sub-strand is celebrated per call; another one finished waits for the next
        // reload.
        return;
    }
}
