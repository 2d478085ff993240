#include "screens/home_shell_screen.h"

#include "helpers/student_identity.h"
#include "helpers/subject_catalog.h"
#include "helpers/subject_progress.h"
#include "theme/current_look.h"
#include "screens/account_screen.h"
#include "screens/daily_review_screen.h"
#include "screens/subject_hub_screen.h"
#include "services/streak_service.h"
#include "services/tour_service.h"
#include "services/xp_service.h"
#include "store/store.h"
#include "theme/app_theme.h"
#include "theme/palette.h"
#include "theme/typography.h"
#include "ui/app_bar.h"
#include "ui/async.h"
#include "ui/buttons.h"
#include "ui/card.h"
#include "ui/haptics.h"
#include "ui/navigator.h"
#include "ui/labels.h"
#include "ui/progress_spinner.h"
#include "ui/pull_to_refresh.h"
#include "ui/scroll_controller.h"
#include "ui/tinted_icon.h"
#include "ui/scroll_bar_room.h"
#include "widgets/learning_state_illustration.h"
#include "widgets/spotlight_tour.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QFontMetrics>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QShowEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <cmath>

namespace {

QLabel *textLabel(const QString &text, TextStyle style, QWidget *parent, const QString &objectName = {})
{
    QLabel *label = plainLabel(text, parent, style);
    if (!objectName.isEmpty()) label->setObjectName(objectName);
    return label;
}

const QStringList &years()
{
    static const QStringList list{QStringLiteral("Year 1"), QStringLiteral("Year 2"), QStringLiteral("Year 3")};
    return list;
}

// Rounded half away from zero, as the percentages are shown.
qint64 percentOf(qint64 part, qint64 whole) { return whole > 0 ? qint64(std::round(double(part) * 100.0 / double(whole))) : 0; }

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
    auto *box = new QWidget(parent);
    box->setObjectName(objectName);
    auto *layout = new QVBoxLayout(box);
    layout->addStretch(1);
    QLabel *label = textLabel(text, TextStyle::BodyLarge, box, objectName + QStringLiteral("Text"));
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    auto *again = new OutlinedButton(QObject::tr("Try again"), box);
    again->setObjectName(objectName + QStringLiteral("Retry"));
    QObject::connect(again, &QPushButton::clicked, box, [retry] { retry(); });
    layout->addWidget(again, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    return box;
}

QScrollArea *scrollingList(QWidget *parent, QVBoxLayout **list)
{
    auto *scroll = new QScrollArea(parent);
    keepScrollBarRoom(scroll);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget;
    *list = new QVBoxLayout(content);
    (*list)->setContentsMargins(20, 20, 20, 20);
    (*list)->setSpacing(14);
    scroll->setWidget(content);
    return scroll;
}

void clearLayout(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            // Out of the tree at once (no stale twin for a moment), deleted once the event is over.
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        if (QLayout *inner = item->layout()) clearLayout(inner);
        delete item;
    }
}

// A thin, fully rounded bar at a share of 0..1.
class ThinBar : public QWidget {
public:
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
        if (m_value <= 0) return;
        p.setBrush(m_fill);
        p.drawRoundedRect(QRectF(0, 0, std::max(double(height()), width() * m_value), height()), r, r);
    }

private:
    double m_value;
    QColor m_fill, m_track;
};

class ReviewStat : public QWidget {
public:
    ReviewStat(const QString &label, const QString &value, QWidget *parent) : QWidget(parent)
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(2);
        QLabel *v = textLabel(value, TextStyle::TitleLarge, this, QStringLiteral("reviewStatValue"));
        v->setStyleSheet(QStringLiteral("font-weight: 800;"));
        v->setAlignment(Qt::AlignCenter);
        QLabel *l = textLabel(label, TextStyle::LabelSmall, this, QStringLiteral("reviewStatLabel"));
        l->setAlignment(Qt::AlignCenter);
        inkFromLook(l, &ColorScheme::onSurfaceVariant);
        layout->addWidget(v);
        layout->addWidget(l);
    }
};

// The Review tab: the daily spaced-review entry over the newest review data.
class ReviewTab : public QWidget {
public:
    ReviewTab(QString studentName, std::function<QCoro::Task<>()> refresh, std::function<void(const ReviewData &)> start,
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
        m_states->addWidget(centred(new ProgressSpinner, m_states));
        m_states->addWidget(failureView(tr("Could not load your review queue."), [this] { runWithoutWaiting(m_refresh()); },
                                        m_states, QStringLiteral("reviewFailure")));
        m_scroll = scrollingList(m_states, &m_list);
        m_states->addWidget(m_scroll);
        bar->followScrolling(m_scroll);
        controller->attach(m_scroll);
        new PullToRefresh(m_scroll, [this]() -> QCoro::Task<> { return m_refresh(); });
    }

    void showLoading() { m_states->setCurrentIndex(0); }
    void showFailed() { m_states->setCurrentIndex(1); }
    void showData(const ReviewData &data)
    {
        clearLayout(m_list);
        QWidget *content = m_scroll->widget();
        const qsizetype due = data.queue.due.size();
        const bool caughtUp = due == 0;
        auto *illustration = caughtUp
            ? new LearningStateIllustration(QIcon(QStringLiteral(":/icons/task_done.svg")), QColor::fromRgba(palette::kBrightGreen), content)
            : new LearningStateIllustration(QIcon(QStringLiteral(":/icons/review.svg")), QColor::fromRgba(palette::kIndigo), content);
        m_list->addWidget(illustration, 0, Qt::AlignHCenter);
        QLabel *heading = textLabel(caughtUp ? tr("You are caught up!") : QString::number(due) + tr(" concepts due today"),
                                    TextStyle::HeadlineSmall, content, QStringLiteral("reviewHeading"));
        heading->setAlignment(Qt::AlignCenter);
        heading->setStyleSheet(QStringLiteral("font-weight: 800;"));
        m_list->addWidget(heading);
        QString explanation;
        if (!caughtUp)
            explanation = tr("A short review session now locks these ideas into long-term memory.");
        else if (data.queue.nextDueDate)
            explanation = tr("Nothing due right now. Come back when new reviews are scheduled.");
        else
            explanation = tr("Finish some lessons and their concepts will return here for spaced review.");
        QLabel *text = textLabel(explanation, TextStyle::BodyMedium, content, QStringLiteral("reviewExplanation"));
        text->setAlignment(Qt::AlignCenter);
        inkFromLook(text, &ColorScheme::onSurfaceVariant);
        m_list->addWidget(text);
        if (!caughtUp) {
            auto *start = new FilledButton(tr("Start review"), content);
            start->setObjectName(QStringLiteral("startReview"));
            start->setIcon(QIcon(QPixmap(tintedIcon(QIcon(QStringLiteral(":/icons/play.svg")), 20, Qt::white))));
            connect(start, &QPushButton::clicked, this, [this, data] { m_start(data); });
            m_list->addWidget(start, 0, Qt::AlignHCenter);
        }

        const ReviewStats &stats = data.queue.stats;
        auto *card = new Card(content);
        card->setObjectName(QStringLiteral("reviewStats"));
        auto *row = new QHBoxLayout(card);
        row->setContentsMargins(16, 16, 16, 16);
        const QString accuracy = stats.answers > 0 ? QString::number(percentOf(stats.correct, stats.answers)) + u'%'
                                                   : QStringLiteral("—");
        const QList<std::pair<QString, QString>> cells = {
            {tr("Points"), QString::number(stats.points)},
            {tr("Answers"), QString::number(stats.answers)},
            {tr("Accuracy"), accuracy},
            {tr("Best streak"), QString::number(stats.bestStreak)},
        };
        for (const auto &[label, value] : cells) row->addWidget(new ReviewStat(label, value, card), 1);
        m_list->addWidget(card);
        m_list->addStretch(1);
        m_states->setCurrentIndex(2);
    }

private:
    QString m_studentName;
    std::function<QCoro::Task<>()> m_refresh;
    std::function<void(const ReviewData &)> m_start;
    QStackedWidget *m_states = nullptr;
    QScrollArea *m_scroll = nullptr;
    QVBoxLayout *m_list = nullptr;
};

// Level, streak and per-subject progress of the student.
class ProgressTab : public QWidget {
public:
    ProgressTab(QString studentName, ScrollController *controller, QWidget *parent)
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
        m_levelHost = new QVBoxLayout;
        list->addLayout(m_levelHost);
        QLabel *heading = textLabel(tr("By subject"), TextStyle::TitleMedium, content, QStringLiteral("bySubjectHeading"));
        heading->setStyleSheet(QStringLiteral("font-weight: 800;"));
        list->addWidget(heading);
        m_subjects = new QStackedWidget(content);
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
        rebuildLevel();
        runWithoutWaiting(refresh());
    }

    QCoro::Task<> refresh()
    {
        QPointer<ProgressTab> self(this);
        const int generation = ++m_generation;
        if (!m_loaded) m_subjects->setCurrentIndex(0);
        std::optional<QList<std::pair<QString, SubjectProgress>>> loaded;
        try {
            auto all = co_await SubjectProgressLoader::loadAll(m_studentName);
            loaded = std::move(all);
        } catch (...) {
        }
        if (!self || generation != m_generation) co_return;
        rebuildLevel();
        if (!loaded) {
            m_loaded = false;
            m_subjects->setCurrentIndex(1);
            co_return;
        }
        m_loaded = true;
        QHash<QString, SubjectProgress> bySubject;
        for (const auto &[name, progress] : *loaded) bySubject.insert(name, progress);
        clearLayout(m_tileList);
        for (const SubjectInfo &subject : subjectCatalog()) {
            std::optional<SubjectProgress> progress;
            if (bySubject.contains(subject.name)) progress = bySubject.value(subject.name);
            m_tileList->addWidget(subjectTile(subject, progress));
        }
        m_subjects->setCurrentIndex(2);
    }

    // The level card follows the points and the streak as they are now.
    void rebuildLevel()
    {
        clearLayout(m_levelHost);
        m_levelHost->addWidget(levelCard());
    }

protected:
    void showEvent(QShowEvent *event) override
    {
        QWidget::showEvent(event);
        rebuildLevel();
    }

private:
    QWidget *levelCard();
    QWidget *subjectTile(const SubjectInfo &subject, const std::optional<SubjectProgress> &progress);

    QString m_studentName;
    QScrollArea *m_scroll = nullptr;
    QVBoxLayout *m_levelHost = nullptr;
    QStackedWidget *m_subjects = nullptr;
    QWidget *m_tiles = nullptr;
    QVBoxLayout *m_tileList = nullptr;
    int m_generation = 0;
    bool m_loaded = false;
};

class GradientCard : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
        gradient.setColorAt(0, QColor::fromRgba(palette::kIndigo));
        gradient.setColorAt(1, QColor::fromRgba(palette::kIndigoLight));
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 18, 18);
        p.fillPath(path, gradient);
    }
};

QWidget *ProgressTab::levelCard()
{
    qint64 total = 0;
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
    top->addWidget(iconLabel(QStringLiteral("medal"), 40, QColor::fromRgba(palette::kAmber), card));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    QLabel *level = textLabel(tr("Level ") + QString::number(info.level) + QStringLiteral(" · ") + info.rank, TextStyle::TitleLarge,
                              card, QStringLiteral("levelLine"));
    level->setStyleSheet(QStringLiteral("color: white; font-weight: 800;"));
    QLabel *points = textLabel(QString::number(total) + tr(" XP"), TextStyle::BodyMedium, card, QStringLiteral("xpTotal"));
    points->setStyleSheet(QStringLiteral("color: rgba(255, 255, 255, 220);"));
    texts->addWidget(level);
    texts->addWidget(points);
    top->addLayout(texts, 1);
    layout->addLayout(top);
    auto *bar = new ThinBar(info.progress(), QColor::fromRgba(palette::kAmber), QColor::fromRgba(palette::translucent(palette::kWhite, 51)), card);
    bar->setObjectName(QStringLiteral("levelBar"));
    layout->addWidget(bar);
    auto *streakRow = new QHBoxLayout;
    streakRow->setSpacing(6);
    const bool onStreak = streak.current >= 1;
    streakRow->addWidget(iconLabel(QStringLiteral("flame"), 18, onStreak ? QColor::fromRgba(palette::kAmber) : QColor::fromRgba(palette::translucent(palette::kWhite, 110)), card));
    QString line = onStreak ? QString::number(streak.current) + tr("-day streak") : tr("No streak yet — open a lesson today");
    if (onStreak && !streak.activeToday) line += tr(" · learn today to keep it");
    QLabel *streakText = textLabel(line, TextStyle::BodyMedium, card, QStringLiteral("streakLine"));
    streakText->setStyleSheet(QStringLiteral("color: white;"));
    streakRow->addWidget(streakText, 1);
    layout->addLayout(streakRow);
    return card;
}

QWidget *ProgressTab::subjectTile(const SubjectInfo &subject, const std::optional<SubjectProgress> &progress)
{
    auto *tile = new Card(m_tiles);
    tile->setObjectName(QStringLiteral("subjectTile"));
    tile->setProperty("subject", subject.name);
    auto *layout = new QHBoxLayout(tile);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->setSpacing(14);
    auto *badge = new QLabel(tile);
    badge->setPixmap(iconOnDisc(QIcon(subject.icon), 44, 24, subject.lightColor, subject.color));
    layout->addWidget(badge);

    const int available = progress ? progress->available : 0;
    const int completed = progress ? progress->completed : 0;
    auto *column = new QVBoxLayout;
    column->setSpacing(6);
    auto *titleRow = new QHBoxLayout;
    QLabel *name = textLabel(subject.name, TextStyle::TitleSmall, tile, QStringLiteral("subjectName"));
    name->setStyleSheet(QStringLiteral("font-weight: 700;"));
    titleRow->addWidget(name, 1);
    if (progress) {
        QLabel *percent = textLabel(QString::number(percentOf(completed, available)) + u'%', TextStyle::TitleSmall, tile,
                                    QStringLiteral("subjectPercent"));
        // The subject's colour, as far lighter or darker as the tile of the current look needs to read.
        styleFromLook(percent, [colour = subject.color] {
            return QStringLiteral("color: %1; font-weight: 800;").arg(readableOn(colour, viewTheme().cardColour()).name());
        });
        titleRow->addWidget(percent);
    }
    column->addLayout(titleRow);
    QColor track = subject.color;
    track.setAlphaF(0.12);
    column->addWidget(new ThinBar(available > 0 ? double(completed) / available : 0.0, subject.color, track, tile));
    QString caption;
    if (!progress || available == 0)
        caption = tr("No lessons yet");
    else if (completed == 0)
        caption = QString::number(available) + tr(" lessons · not started");
    else
        caption = QStringLiteral("%1/%2").arg(completed).arg(available) + tr(" lessons · ") + QString::number(progress->mastered)
                  + tr(" mastered");
    QLabel *captionLabel = textLabel(caption, TextStyle::BodySmall, tile, QStringLiteral("subjectCaption"));
    inkFromLook(captionLabel, &ColorScheme::onSurfaceVariant);
    column->addWidget(captionLabel);
    layout->addLayout(column, 1);
    return tile;
}

// One destination of the rail or the bottom bar: its icon (filled while selected) over its label, with
// an optional count badge on the icon.
class DestinationButton : public QAbstractButton {
public:
    DestinationButton(NavigationBar::Destination destination, QWidget *parent)
        : QAbstractButton(parent), m_destination(std::move(destination))
    {
        setText(m_destination.label);
        setAccessibleName(m_destination.label);
        setCheckable(false);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        setMinimumSize(64, 56);
        setObjectName(QStringLiteral("destination_") + m_destination.label);
    }
    void setSelected(bool selected)
    {
        m_selected = selected;
        update();
    }
    std::optional<int> badge() const { return m_badge; }
    void setBadge(std::optional<int> count)
    {
        m_badge = count;
        setAccessibleDescription(count ? tr("%1 due").arg(*count) : QString());
        update();
    }
    QSize sizeHint() const override { return {80, 64}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ColorScheme s = viewScheme();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        constexpr int kIcon = 24, kPillW = 56, kPillH = 32;
        const QFont labelFont = Typography::font(TextStyle::LabelMedium);
        const int labelH = QFontMetrics(labelFont).height();
        const int blockH = kPillH + 4 + labelH;
        const int top = (height() - blockH) / 2;
        const QRectF pill((width() - kPillW) / 2.0, top, kPillW, kPillH);
        if (m_selected) {
            p.setPen(Qt::NoPen);
            p.setBrush(s.secondaryContainer);
            p.drawRoundedRect(pill, kPillH / 2.0, kPillH / 2.0);
        }
        const QColor iconColour = m_selected ? s.onSecondaryContainer : s.onSurfaceVariant;
        const QString icon = m_selected ? m_destination.selectedIcon : m_destination.icon;
        const QRectF iconRect(pill.center().x() - kIcon / 2.0, pill.center().y() - kIcon / 2.0, kIcon, kIcon);
        p.drawPixmap(iconRect, tintedIcon(QIcon(icon), kIcon, iconColour, devicePixelRatioF()), QRectF(0, 0, kIcon * devicePixelRatioF(), kIcon * devicePixelRatioF()));
        if (m_badge) {
            QFont badgeFont = Typography::font(TextStyle::LabelSmall);
            badgeFont.setWeight(QFont::Bold);
            const QString text = QString::number(*m_badge);
            const double h = 16, w = std::max(h, QFontMetricsF(badgeFont).horizontalAdvance(text) + 8);
            const QRectF badge(iconRect.right() - 6, iconRect.top() - 5, w, h);
            p.setPen(Qt::NoPen);
            p.setBrush(s.error);
            p.drawRoundedRect(badge, h / 2, h / 2);
            p.setPen(s.onError);
            p.setFont(badgeFont);
            p.drawText(badge, Qt::AlignCenter, text);
        }
        QFont font = labelFont;
        font.setWeight(m_selected ? QFont::Bold : QFont::Medium);
        p.setFont(font);
        p.setPen(m_selected ? s.onSurface : s.onSurfaceVariant);
        p.drawText(QRectF(0, pill.bottom() + 4, width(), labelH), Qt::AlignHCenter | Qt::AlignTop, m_destination.label);
        if (hasFocus()) {
            p.setPen(QPen(s.primary, 2));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 10, 10);
        }
    }

private:
    NavigationBar::Destination m_destination;
    bool m_selected = false;
    std::optional<int> m_badge;
};

} // namespace

NavigationBar::NavigationBar(QList<Destination> destinations, QWidget *parent)
    : QWidget(parent)
    , m_destinations(std::move(destinations))
{
    setObjectName(QStringLiteral("navigationBar"));
    m_layout = new QBoxLayout(QBoxLayout::LeftToRight, this);
    m_layout->setContentsMargins(8, 6, 8, 6);
    m_layout->setSpacing(4);
    for (int i = 0; i < m_destinations.size(); ++i) {
        auto *button = new DestinationButton(m_destinations[i], this);
        connect(button, &QAbstractButton::clicked, this, [this, i] { emit destinationSelected(i); });
        m_buttons.append(button);
        m_layout->addWidget(button, 1);
    }
    setSelected(0);
    setVertical(false);
}

void NavigationBar::setVertical(bool vertical)
{
    m_vertical = vertical;
    m_layout->setDirection(vertical ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    for (int i = 0; i < m_layout->count(); ++i) m_layout->setStretch(i, vertical ? 0 : 1);
    if (vertical) {
        m_layout->setContentsMargins(4, 16, 4, 16);
        m_layout->setSpacing(12);
        m_layout->setAlignment(Qt::AlignTop);
    } else {
        m_layout->setContentsMargins(8, 6, 8, 6);
        m_layout->setSpacing(4);
        m_layout->setAlignment(Qt::Alignment());
    }
}

void NavigationBar::setSelected(int index)
{
    for (int i = 0; i < m_buttons.size(); ++i) static_cast<DestinationButton *>(m_buttons[i])->setSelected(i == index);
}

std::optional<int> NavigationBar::badge(int index) const
{
    auto *button = static_cast<DestinationButton *>(m_buttons.value(index));
    return button ? button->badge() : std::nullopt;
}

void NavigationBar::setBadge(int index, std::optional<int> count)
{
    if (auto *button = static_cast<DestinationButton *>(m_buttons.value(index))) button->setBadge(count);
}

void NavigationBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), viewScheme().surfaceContainer);
    // As a rail, a hairline on its right edge, in the colours of the look shown now.
    if (m_vertical) p.fillRect(QRect(width() - 1, 0, 1, height()), viewScheme().outlineVariant);
}

HomeShellScreen::HomeShellScreen(const QString &studentName, QWidget *parent)
    : QWidget(parent)
    , m_studentName(studentName)
{
    setObjectName(QStringLiteral("homeShell"));
    for (int tab : {Home, Review, Progress}) m_scrollControllers.insert(tab, new ScrollController(this));

    m_pages = new QStackedWidget(this);
    HubTourKeys keys;
    keys.guidedLearningBanner = &m_tourKeys[0];
    keys.profileButton = &m_tourKeys[1];
    keys.featuredHeading = &m_tourKeys[2];
    keys.allSubjectsHeading = &m_tourKeys[3];
    keys.codePlaygroundCard = &m_tourKeys[4];
    m_pages->addWidget(new SubjectSelectionScreen(studentName, m_scrollControllers[Home], keys));
    m_reviewTab = new ReviewTab(
        studentName, [this]() -> QCoro::Task<> { return refreshReview(); },
        [this](const ReviewData &data) { runWithoutWaiting(startReview(data)); }, m_scrollControllers[Review], m_pages);
    m_pages->addWidget(m_reviewTab);
    m_progressTab = new ProgressTab(studentName, m_scrollControllers[Progress], m_pages);
    m_pages->addWidget(m_progressTab);
    m_pages->addWidget(new AccountScreen(m_pages));

    m_bar = new NavigationBar({{QStringLiteral(":/icons/home.svg"), QStringLiteral(":/icons/home_filled.svg"), tr("Home")},
                               {QStringLiteral(":/icons/review.svg"), QStringLiteral(":/icons/review_filled.svg"), tr("Review")},
                               {QStringLiteral(":/icons/insights.svg"), QStringLiteral(":/icons/insights_filled.svg"), tr("Progress")},
                               {QStringLiteral(":/icons/person.svg"), QStringLiteral(":/icons/person_filled.svg"), tr("Account")}},
                              this);
    connect(m_bar, &NavigationBar::destinationSelected, this, &HomeShellScreen::selectDestination);

    if (!TourService::hasSeenWelcomeTour()) {
        m_tourHost = new QWidget(this);
        m_tourHost->setObjectName(QStringLiteral("tourHost"));
        m_tour = buildTour(m_tourHost);
    }
    layoutChrome();
    runWithoutWaiting(refreshReview());
}

SpotlightTour *HomeShellScreen::buildTour(QWidget *host)
{
    QList<SpotlightStep> steps = {
        {&m_tourKeys[1], tr("Your profile"), tr("Account details, settings, certificates and help are all here.")},
        {&m_tourKeys[2], tr("ICT & Computing"),
         tr("Korvani's own technology subjects — start here for digital skills and computational thinking.")},
        {&m_tourKeys[0], tr("Guided Learning"),
         tr("A patient AI tutor for any topic — it teaches one idea at a time, checks your understanding, and can quiz you "
            "on what you've learned.")},
        {&m_tourKeys[3], tr("Other subjects"),
         tr("Every other subject on the curriculum lives here, ready whenever you want to branch out.")},
        {&m_tourKeys[4], tr("Code Playground"), tr("A free space to experiment with code outside any lesson — nothing to break.")},
    };
    return new SpotlightTour(steps, [this] { finishTour(); }, host);
}

void HomeShellScreen::finishTour()
{
    TourService::markWelcomeTourSeen();
    // The tour calls this from its own button or tap: it goes once that event is over.
    if (m_tourHost) m_tourHost->deleteLater();
    m_tourHost = nullptr;
}

QCoro::Task<> HomeShellScreen::startReview(ReviewData data)
{
    QPointer<HomeShellScreen> self(this);
    Haptics::selectionClick();
    Navigator *navigator = Navigator::of(this);
    if (!navigator) co_return;
    co_await navigator->push(new DailyReviewScreen(m_studentName, data.lessons, data.progressByLesson, QStringLiteral("General")));
    if (!self) co_return;
    co_await refreshReview();
}

HomeShellScreen::~HomeShellScreen() = default;

QWidget *HomeShellScreen::tabPage(int index) const { return m_pages->widget(index); }

bool HomeShellScreen::isRailShown() const { return width() >= kRailMinWidth; }

int HomeShellScreen::selectedIndex() const
{
    return m_pages->currentIndex();
}

std::optional<int> HomeShellScreen::reviewBadge() const
{
    return m_bar->badge(Review);
}

void HomeShellScreen::selectDestination(int index)
{
    if (index < Home || index > Account) return;
    if (index == m_pages->currentIndex()) {
        ScrollController *controller = m_scrollControllers.value(index);
        if (controller && controller->hasClients()) {
            Haptics::selectionClick();
            controller->animateTo(0, kScrollToTopMs);
        }
        return;
    }
    Haptics::selectionClick();
    m_pages->setCurrentIndex(index);
    m_bar->setSelected(index);
    if (index == Review) runWithoutWaiting(refreshReview());
}

QCoro::Task<ReviewData> HomeShellScreen::loadReviewData(QString studentName)
{
    ReviewData data;
    for (const SubjectInfo &subject : subjectCatalog()) {
        for (const QString &year : years()) {
            const QList<OutlineLearningIndicator> lessons = co_await SubjectProgressLoader::indicatorsFor(subject.name, year);
            data.lessons.append(lessons);
        }
    }
    data.progressByLesson = SubjectProgressLoader::lessonRecords(data.lessons, studentName);
    data.queue = co_await ReviewService::prepare(data.lessons, data.progressByLesson, studentName);
    co_return data;
}

QCoro::Task<> HomeShellScreen::refreshReview()
{
    QPointer<HomeShellScreen> self(this);
    const int generation = ++m_reviewGeneration;
    auto *tab = static_cast<ReviewTab *>(m_reviewTab);
    tab->showLoading();
    std::optional<ReviewData> data;
    try {
        ReviewData loaded = co_await loadReviewData(m_studentName);
        data = std::move(loaded);
    } catch (...) {
    }
    // An older load that settles after a newer one started is ignored.
    if (!self || generation != m_reviewGeneration) co_return;
    std::optional<int> badge;
    if (!data) {
        tab->showFailed();
    } else {
        const int due = int(data->queue.due.size());
        if (due >= 1) badge = due;
        tab->showData(*data);
    }
    m_bar->setBadge(Review, badge);
}

void HomeShellScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The first showing has its load already; a window restored from the taskbar changed nothing.
    const bool again = m_shownBefore;
    m_shownBefore = true;
    if (again && !event->spontaneous()) runWithoutWaiting(static_cast<ProgressTab *>(m_progressTab)->refresh());
}

void HomeShellScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutChrome();
}

void HomeShellScreen::layoutChrome()
{
    const bool rail = isRailShown();
    if (m_bar->isVertical() != rail) m_bar->setVertical(rail);
    if (rail) {
        m_bar->setGeometry(0, 0, NavigationBar::kRailWidth + 1, height());   // its last column is the hairline
        m_pages->setGeometry(NavigationBar::kRailWidth + 1, 0, std::max(0, width() - NavigationBar::kRailWidth - 1), height());
    } else {
        const int pagesHeight = std::max(0, height() - NavigationBar::kBarHeight);
        m_pages->setGeometry(0, 0, width(), pagesHeight);
        m_bar->setGeometry(0, pagesHeight, width(), NavigationBar::kBarHeight);
    }
    // Over the whole row beside the rail; over the pages only above the bottom bar.
    if (m_tourHost) {
        m_tourHost->setGeometry(rail ? rect() : m_pages->geometry());
        m_tourHost->raise();
    }
}
