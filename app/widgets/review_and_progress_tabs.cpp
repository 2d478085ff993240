/*
 * Builds the review and progress tabs and their shared pieces: a centring box, a failure page with
 * a retry button, a scroll area holding a padded column, a layout clearer, a thin rounded bar, a
 * stat cell and a gradient card. Each tab uses a QStackedWidget whose pages are added in a fixed
 * order: spinner at 0, failure at 1 and content at 2, and the code switches between them by those
 * indices. ReviewTab only shows the data handed to showData; its retry and pull-to-refresh call
 * the refresh function given to it. ProgressTab loads subject progress itself in refresh, dropping
 * results that a newer refresh has overtaken. It rebuilds its level card from XP and streak
 * services after each load and on each show.
 */
#include "widgets/review_and_progress_tabs.h"

#include "services/streak_service.h"
#include "services/xp_service.h"
#include "theme/app_theme.h"
#include "theme/current_look.h"
#include "theme/palette.h"
#include "theme/typography.h"
#include "theme/style_text.h"
#include "ui/app_bar.h"
#include "ui/async.h"
#include "ui/buttons.h"
#include "ui/card.h"
#include "ui/labels.h"
#include "ui/progress_spinner.h"
#include "ui/pull_to_refresh.h"
#include "ui/scroll_bar_room.h"
#include "ui/scroll_controller.h"
#include "ui/tinted_icon.h"
#include "ui/labels.h"
#include "widgets/learning_state_illustration.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QShowEvent>
#include <QStackedWidget>

#include <algorithm>
#include <cmath>

namespace {

// Rounded half away from zero, as the percentages are shown.
qint64 percentOf(qint64 part, qint64 whole) { return whole > 0 ? qint64(std::round(double(part) * 100.0 / double(whole))) : 0; }

// Equal stretches above and below centre the child vertically; AlignHCenter centres it across.
QWidget *centred(QWidget *child, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *layout = new QVBoxLayout(box);
    layout->addStretch(1);
    layout->addWidget(child, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    return box;
}

// A failure that a load must not hide behind an endless spinner: what went wrong, and a way to retry.
QWidget *failureView(const QString &text, std::function<void()> retry, QWidget *parent, const QString &objectName)
{
    // The object name also prefixes the children's names: "reviewFailure" gives
    // "reviewFailureText" and "reviewFailureRetry".
    auto *box = new QWidget(parent);
    box->setObjectName(objectName);
    auto *layout = new QVBoxLayout(box);
    layout->addStretch(1);
    QLabel *label = named(plainLabel(text, box, TextStyle::BodyLarge), objectName + QStringLiteral("Text"));
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    auto *again = new OutlinedButton(QObject::tr("Try again"), box);
    again->setObjectName(objectName + QStringLiteral("Retry"));
    // With the box as context the connection ends when the box is deleted; retry is held by copy.
    QObject::connect(again, &QPushButton::clicked, box, [retry] { retry(); });
    layout->addWidget(again, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    return box;
}

// Returns the scroll area and hands back its content column through list; the column has 20 px
// margins and 14 px spacing.
QScrollArea *scrollingList(QWidget *parent, QVBoxLayout **list)
{
    auto *scroll = new QScrollArea(parent);
    keepScrollBarRoom(scroll);
    // A resizable widget keeps the content as wide as the viewport, so labels wrap instead of
    // scrolling sideways.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget;
    *list = new QVBoxLayout(content);
    (*list)->setContentsMargins(20, 20, 20, 20);
    (*list)->setSpacing(14);
    // setWidget takes ownership of the parentless content widget.
    scroll->setWidget(content);
    return scroll;
}

void clearLayout(QLayout *layout)
{
    // takeAt(0) is repeated until it returns null, so every item goes, including stretches and
    // spacers.
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            // Out of the tree at once (no stale twin for a moment), deleted once the event is over.
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        // Nested layouts are emptied first; deleting the item then deletes the layout itself.
        if (QLayout *inner = item->layout()) clearLayout(inner);
        delete item;
    }
}

// A thin, fully rounded bar at a share of 0..1.
class ThinBar : public QWidget {
public:
    // At 7 px high the corner radius is 3.5, so both ends are half circles.
    static constexpr int kHeight = 7;
    ThinBar(double value, QColor fill, QColor track, QWidget *parent)
        : QWidget(parent), m_value(std::clamp(value, 0.0, 1.0)), m_fill(fill), m_track(track)
    {
        setFixedHeight(kHeight);
        setObjectName(QStringLiteral("thinBar"));
    }
    double value() const { return m_value; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        const double r = height() / 2.0;
        p.setBrush(m_track);
        p.drawRoundedRect(QRectF(rect()), r, r);
        // A zero share paints only the track.
        if (m_value <= 0) return;
        p.setBrush(m_fill);
        // The fill is at least as wide as it is high, so a tiny share still shows a round dot: 1%
        // of 200 px is 2 px, raised to 7.
        p.drawRoundedRect(QRectF(0, 0, std::max(double(height()), width() * m_value), height()), r, r);
    }

private:
    double m_value;
    QColor m_fill, m_track;
};

class ReviewStat : public QWidget {
public:
    // A large bold value above a small label, both centred.
    ReviewStat(const QString &label, const QString &value, QWidget *parent) : QWidget(parent)
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(2);
        QLabel *v = named(plainLabel(value, this, TextStyle::TitleLarge), QStringLiteral("reviewStatValue"));
        v->setStyleSheet(QStringLiteral("font-weight: 800;"));
        v->setAlignment(Qt::AlignCenter);
        QLabel *l = named(plainLabel(label, this, TextStyle::LabelSmall), QStringLiteral("reviewStatLabel"));
        l->setAlignment(Qt::AlignCenter);
        inkFromLook(l, &ColorScheme::onSurfaceVariant);
        layout->addWidget(v);
        layout->addWidget(l);
    }
};



// Paints only its own background, an indigo-to-light-indigo diagonal in a rectangle with 18 px
// corners; callers give it a layout and children.
class GradientCard : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
        gradient.setColorAt(0, palette::colour(palette::kIndigo));
        gradient.setColorAt(1, palette::colour(palette::kIndigoLight));
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 18, 18);
        p.fillPath(path, gradient);
    }
};

} // namespace

ReviewTab::ReviewTab(QString studentName, std::function<QCoro::Task<>()> refresh, std::function<void(const ReviewData &)> start,
                     ScrollController *controller, QWidget *parent)
    : QWidget(parent), m_studentName(std::move(studentName)), m_refresh(std::move(refresh)), m_start(std::move(start))
{
    setObjectName(QStringLiteral("reviewTab"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new AppBar(tr("Daily review"), this);
    layout->addWidget(bar);
    m_states = new QStackedWidget(this);
    layout->addWidget(m_states, 1);
    // Page order matters: 0 spinner, 1 failure, 2 list, matching the index showData sets. The
    // first page added is current, so the spinner shows until data arrives.
    m_states->addWidget(centred(new ProgressSpinner, m_states));
    // Retry starts the owner's refresh without waiting for it.
    m_states->addWidget(failureView(tr("Could not load your review queue."), [this] { runWithoutWaiting(m_refresh()); },
                                    m_states, QStringLiteral("reviewFailure")));
    m_scroll = scrollingList(m_states, &m_list);
    m_states->addWidget(m_scroll);
    bar->followScrolling(m_scroll);
    controller->attach(m_scroll);
    new PullToRefresh(m_scroll, [this]() -> QCoro::Task<> { return m_refresh(); });
}

void ReviewTab::showData(const ReviewData &data)
{
    // Removes the previous content and the trailing stretch, so repeated calls do not stack.
    clearLayout(m_list);
    QWidget *content = m_scroll->widget();
    const qsizetype due = data.queue.due.size();
    const bool caughtUp = due == 0;
    auto *illustration = caughtUp
        ? new LearningStateIllustration(QIcon(QStringLiteral(":/icons/task_done.svg")), palette::colour(palette::kBrightGreen), content)
        : new LearningStateIllustration(QIcon(QStringLiteral(":/icons/review.svg")), palette::colour(palette::kIndigo), content);
    m_list->addWidget(illustration, 0, Qt::AlignHCenter);
    QLabel *heading = named(plainLabel(caughtUp ? tr("You are caught up!") : QString::number(due) + tr(" concepts due today"), content,
                                       TextStyle::HeadlineSmall),
                            QStringLiteral("reviewHeading"));
    heading->setAlignment(Qt::AlignCenter);
    heading->setStyleSheet(QStringLiteral("font-weight: 800;"));
    m_list->addWidget(heading);
    QString explanation;
    // Three cases: items are due; nothing is due but a next due date exists; nothing has ever been
    // scheduled.
    if (!caughtUp)
        explanation = tr("A short review session now locks these ideas into long-term memory.");
    else if (data.queue.nextDueDate)
        explanation = tr("Nothing due right now. Come back when new reviews are scheduled.");
    else
        explanation = tr("Finish some lessons and their concepts will return here for spaced review.");
    QLabel *text = named(plainLabel(explanation, content, TextStyle::BodyMedium), QStringLiteral("reviewExplanation"));
    text->setAlignment(Qt::AlignCenter);
    inkFromLook(text, &ColorScheme::onSurfaceVariant);
    m_list->addWidget(text);
    if (!caughtUp) {
        auto *start = new FilledButton(tr("Start review"), content);
        start->setObjectName(QStringLiteral("startReview"));
        start->setIconFromLook(QStringLiteral("play"), 20);
        // The lambda holds its own copy of data, so the click does not depend on the caller's
        // object still existing.
        connect(start, &QPushButton::clicked, this, [this, data] { m_start(data); });
        m_list->addWidget(start, 0, Qt::AlignHCenter);
    }

    const ReviewStats &stats = data.queue.stats;
    auto *card = new Card(content);
    card->setObjectName(QStringLiteral("reviewStats"));
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(16, 16, 16, 16);
    // A dash instead of 0% when nothing has been answered; 7 right out of 9 is 77.8, shown as 78%.
    const QString accuracy = stats.answers > 0 ? QString::number(percentOf(stats.correct, stats.answers)) + u'%'
                                               : QStringLiteral("—");
    const QList<std::pair<QString, QString>> cells = {
        {tr("Points"), QString::number(stats.points)},
        {tr("Answers"), QString::number(stats.answers)},
        {tr("Accuracy"), accuracy},
        {tr("Best streak"), QString::number(stats.bestStreak)},
    };
    // Each cell gets stretch 1, so the four stats share the row's width equally.
    for (const auto &[label, value] : cells) row->addWidget(new ReviewStat(label, value, card), 1);
    m_list->addWidget(card);
    // The trailing stretch keeps the content at the top of a tall viewport.
    m_list->addStretch(1);
    m_states->setCurrentIndex(2);
}

ProgressTab::ProgressTab(QString studentName, ScrollController *controller, QWidget *parent)
    : QWidget(parent), m_studentName(std::move(studentName))
{
    setObjectName(QStringLiteral("progressTab"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new AppBar(tr("My progress"), this);
    layout->addWidget(bar);
    QVBoxLayout *list = nullptr;
    m_scroll = scrollingList(this, &list);
    layout->addWidget(m_scroll, 1);
    bar->followScrolling(m_scroll);
    controller->attach(m_scroll);
    QWidget *content = m_scroll->widget();
    // Created without a parent; addLayout below takes ownership. The level card lives in this host
    // so it can be replaced on its own.
    m_levelHost = new QVBoxLayout;
    list->addLayout(m_levelHost);
    QLabel *heading = named(plainLabel(tr("By subject"), content, TextStyle::TitleMedium), QStringLiteral("bySubjectHeading"));
    heading->setStyleSheet(QStringLiteral("font-weight: 800;"));
    list->addWidget(heading);
    m_subjects = new QStackedWidget(content);
    // Same page order as the review tab: spinner 0, failure 1, tiles 2.
    m_subjects->addWidget(centred(new ProgressSpinner, m_subjects));
    m_subjects->addWidget(failureView(tr("Could not load your subject progress."), [this] { runWithoutWaiting(refresh()); },
                                      m_subjects, QStringLiteral("progressFailure")));
    m_tiles = new QWidget(m_subjects);
    m_tileList = new QVBoxLayout(m_tiles);
    m_tileList->setContentsMargins(0, 0, 0, 0);
    m_tileList->setSpacing(10);
    m_subjects->addWidget(m_tiles);
    list->addWidget(m_subjects);
    list->addStretch(1);
    new PullToRefresh(m_scroll, [this]() -> QCoro::Task<> { return refresh(); });
    // The level card appears at once from local services, before the first load ends.
    rebuildLevel();
    runWithoutWaiting(refresh());
}

QCoro::Task<> ProgressTab::refresh()
{
    // The tab may be destroyed during the co_await; the guard is checked before any member is
    // touched again.
    QPointer<ProgressTab> self(this);
    // Each call takes a new generation. If refresh A (1) finishes after refresh B (2) has started,
    // 1 ≠ 2 and A's result is dropped.
    const int generation = ++m_generation;
    // The spinner is shown only until a load succeeds; later refreshes keep the current tiles
    // showing while they load.
    if (!m_loaded) m_subjects->setCurrentIndex(0);
    std::optional<QList<std::pair<QString, SubjectProgress>>> loaded;
    // Any exception from the load leaves loaded empty and leads to the failure page.
    try {
        auto all = co_await SubjectProgressLoader::loadAll(m_studentName);
        loaded = std::move(all);
    } catch (...) {
    }
    if (!self || generation != m_generation) co_return;
    // The level card is rebuilt after every load that is still current, whether it succeeded or
    // not.
    rebuildLevel();
    if (!loaded) {
        // Cleared, so the next refresh shows the spinner again instead of the failure page.
        m_loaded = false;
        m_subjects->setCurrentIndex(1);
        co_return;
    }
    m_loaded = true;
    QHash<QString, SubjectProgress> bySubject;
    // On a repeated subject name, the later entry wins.
    for (const auto &[name, progress] : *loaded) bySubject.insert(name, progress);
    clearLayout(m_tileList);
    // Tiles follow the catalogue's order. A catalogue subject missing from the load gets no
    // progress, and loaded names outside the catalogue are ignored.
    for (const SubjectInfo &subject : subjectCatalog()) {
        std::optional<SubjectProgress> progress;
        if (bySubject.contains(subject.name)) progress = bySubject.value(subject.name);
        m_tileList->addWidget(subjectTile(subject, progress));
    }
    m_subjects->setCurrentIndex(2);
}

void ProgressTab::rebuildLevel()
{
    clearLayout(m_levelHost);
    m_levelHost->addWidget(levelCard());
}

void ProgressTab::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Rebuilt on every show, so XP and streak changes made elsewhere appear without a refresh.
    rebuildLevel();
}

QWidget *ProgressTab::levelCard()
{
    qint64 total = 0;
    // The total is the sum of every catalogue subject's XP notifier for this student; the level
    // and rank come from that sum.
    for (const SubjectInfo &subject : subjectCatalog()) total += XpService::notifierFor(subject.name, m_studentName)->value();
    const XpLevelInfo info = XpLevels::infoFor(total);
    const StreakInfo streak = StreakService::read(m_studentName);

    auto *card = new GradientCard(m_scroll->widget());
    card->setObjectName(QStringLiteral("levelCard"));
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(20, 18, 20, 18);
    layout->setSpacing(10);
    auto *top = new QHBoxLayout;
    top->setSpacing(14);
    top->addWidget(iconLabel(QStringLiteral("medal"), 40, palette::colour(palette::kAmber), card));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    QLabel *level = named(plainLabel(tr("Level ") + QString::number(info.level) + QStringLiteral(" · ") + info.rank, card, TextStyle::TitleLarge),
                          QStringLiteral("levelLine"));
    level->setStyleSheet(QStringLiteral("color: %1; font-weight: 800;").arg(palette::css(palette::kWhite)));
    QLabel *points = named(plainLabel(QString::number(total) + tr(" XP"), card, TextStyle::BodyMedium), QStringLiteral("xpTotal"));
    // White at 220/255 opacity, a little softer than the level line above it.
    points->setStyleSheet(QStringLiteral("color: %1;").arg(cssArgb(withAlpha(palette::colour(palette::kWhite), 220 / 255.0))));
    texts->addWidget(level);
    texts->addWidget(points);
    top->addLayout(texts, 1);
    layout->addLayout(top);
    // The bar shows progress through the current level, amber on a white track at 51/255 opacity.
    auto *bar = new ThinBar(info.progress(), palette::colour(palette::kAmber), withAlpha(palette::colour(palette::kWhite), 51 / 255.0), card);
    bar->setObjectName(QStringLiteral("levelBar"));
    layout->addWidget(bar);
    auto *streakRow = new QHBoxLayout;
    streakRow->setSpacing(6);
    const bool onStreak = streak.current >= 1;
    streakRow->addWidget(iconLabel(QStringLiteral("flame"), 18, onStreak ? palette::colour(palette::kAmber) : withAlpha(palette::colour(palette::kWhite), 110 / 255.0), card));
    QString line = onStreak ? QString::number(streak.current) + tr("-day streak") : tr("No streak yet — open a lesson today");
    // The reminder is added only while a streak is running but today has no activity yet.
    if (onStreak && !streak.activeToday) line += tr(" · learn today to keep it");
    QLabel *streakText = named(plainLabel(line, card, TextStyle::BodyMedium), QStringLiteral("streakLine"));
    streakText->setStyleSheet(QStringLiteral("color: %1;").arg(palette::css(palette::kWhite)));
    streakRow->addWidget(streakText, 1);
    layout->addLayout(streakRow);
    return card;
}

QWidget *ProgressTab::subjectTile(const SubjectInfo &subject, const std::optional<SubjectProgress> &progress)
{
    auto *tile = new Card(m_tiles);
    tile->setObjectName(QStringLiteral("subjectTile"));
    auto *layout = new QHBoxLayout(tile);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->setSpacing(14);
    auto *badge = new QLabel(tile);
    badge->setPixmap(iconOnDisc(QIcon(subject.icon), 44, 24, subject.lightColor, subject.color));
    layout->addWidget(badge);

    // A subject with no progress is treated as 0 of 0.
    const int available = progress ? progress->available : 0;
    const int completed = progress ? progress->completed : 0;
    auto *column = new QVBoxLayout;
    column->setSpacing(6);
    auto *titleRow = new QHBoxLayout;
    QLabel *name = named(plainLabel(subject.name, tile, TextStyle::TitleSmall), QStringLiteral("subjectName"));
    name->setStyleSheet(QStringLiteral("font-weight: 700;"));
    titleRow->addWidget(name, 1);
    // The percentage appears only when progress exists; with 0 available, percentOf gives 0.
    if (progress) {
        QLabel *percent = named(plainLabel(QString::number(percentOf(completed, available)) + u'%', tile, TextStyle::TitleSmall),
                                QStringLiteral("subjectPercent"));
        // The subject's colour, made lighter only as far as the dark look's tile needs to read.
        styleFromLook(percent, [percent, colour = subject.color] {
            return QStringLiteral("color: %1; font-weight: 800;").arg(markGivenInk(percent, colour, givenInk(colour, viewTheme().cardColour())).name());
        });
        titleRow->addWidget(percent);
    }
    column->addLayout(titleRow);
    QColor track = subject.color;
    track = withAlpha(track, 0.12);
    // With nothing available the share is 0 instead of a division by zero.
    column->addWidget(new ThinBar(available > 0 ? double(completed) / available : 0.0, subject.color, track, tile));
    QString caption;
    // For example, 3 of 12 completed with 1 mastered reads "3/12 lessons · 1 mastered"; 0 of 12
    // reads "12 lessons · not started".
    if (!progress || available == 0)
        caption = tr("No lessons yet");
    else if (completed == 0)
        caption = QString::number(available) + tr(" lessons · not started");
    else
        caption = QStringLiteral("%1/%2").arg(completed).arg(available) + tr(" lessons · ") + QString::number(progress->mastered)
                  + tr(" mastered");
    QLabel *captionLabel = named(plainLabel(caption, tile, TextStyle::BodySmall), QStringLiteral("subjectCaption"));
    inkFromLook(captionLabel, &ColorScheme::onSurfaceVariant);
    column->addWidget(captionLabel);
    layout->addLayout(column, 1);
    return tile;
}
