/*
 * Shows the hub's card of today's goals and builds the sheet it opens. The card follows one
 * QuestNotifier for its student and rebuilds its texts, bar and colours when that notifier signals
 * a change or the look changes. While the card is shown, a single-shot timer fires just past local
 * midnight, or at most a minute away, and asks for the student's notifier again. A different
 * notifier means a new day, and the card follows that one instead. A tap opens a bottom sheet made
 * from the state at that moment, with one row per quest definition in a scroll area that is as
 * tall as its rows.
 */
#include "widgets/daily_quests_card.h"
#include "theme/palette.h"

#include "theme/current_look.h"
#include "theme/app_theme.h"
#include "ui/async.h"
#include "ui/clock.h"
#include "ui/labels.h"
#include "ui/navigator.h"
#include "ui/scrolling_column.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

constexpr QRgb kQuestGreen = palette::kLeafGreen;
// The day check runs a little after midnight, and at least once a minute so a computer that slept or
// had its clock changed catches up soon.
constexpr qint64 kPastMidnightMs = 250;
// The upper bound on a wait: a clock change or a sleep is noticed within a minute.
constexpr qint64 kLongestWaitMs = 60'000;


// Counts only claimed quests; a quest with progress that is not yet claimed does not count.
int claimedCount(const QuestState &state)
{
    int k = 0;
    for (const QuestProgress &p : state) k += p.claimed ? 1 : 0;
    return k;
}

QLabel *questLabel(const QString &text, QWidget *parent, bool bold = false)
{
    QLabel *label = plainLabel(text, parent);
    if (bold) {
        QFont f = label->font();
        f.setBold(true);
        label->setFont(f);
    }
    return label;
}

// A round mark: a green disc with a check when done, an empty ring otherwise.
class QuestMark : public QWidget {
public:
    QuestMark(bool done, QWidget *parent) : QWidget(parent), m_done(done) { setFixedSize(24, 24); }
    bool done() const { return m_done; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Inset by 2 so the 2-pixel ring and the disc stay inside the 24-pixel square.
        const QRectF r = QRectF(rect()).adjusted(2, 2, -2, -2);
        if (m_done) {
            p.setPen(Qt::NoPen);
            p.setBrush(palette::colour(kQuestGreen));
            p.drawEllipse(r);
            p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            const QPointF c = r.center();
            // A check mark of two strokes around the centre: down to the lower middle, then up to
            // the right.
            p.drawPolyline(QPolygonF{c + QPointF(-5, 0), c + QPointF(-1.5, 3.5), c + QPointF(5, -3.5)});
        } else {
            // The outline role: a card border's colour all but vanishes on the sheet.
            p.setPen(QPen(viewScheme().outline, 2));
            p.drawEllipse(r);
        }
    }

private:
    bool m_done;
};

QWidget *questRow(const QuestDef &def, const QuestProgress &progress, QWidget *parent)
{
    auto *row = new QWidget(parent);
    row->setObjectName(QStringLiteral("questRow"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 6, 0, 6);
    // The mark is filled when the quest is claimed, not when its target is only reached.
    layout->addWidget(new QuestMark(progress.claimed, row));
    auto *texts = new QVBoxLayout;
    texts->addWidget(questLabel(def.title, row, true));
    // A claimed quest reads "Completed"; otherwise it shows progress over target, as in "2/3".
    const QString state = progress.claimed ? QStringLiteral("Completed")
                                           : QStringLiteral("%1/%2").arg(progress.progress).arg(def.target);
    texts->addWidget(questLabel(state, row));
    layout->addLayout(texts, 1);
    layout->addWidget(questLabel(QStringLiteral("+%1 XP").arg(def.xpReward), row, true));
    return row;
}

// The goals under the sheet's title: they ask the height their rows take at a width, so the sheet is as tall
// as they are when the window has the room, and scroll (the title staying) when it has not.
class QuestList : public QScrollArea {
public:
    explicit QuestList(QWidget *parent) : QScrollArea(parent)
    {
        setObjectName(QStringLiteral("dailyQuestsList"));
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        // With no horizontal scrolling, the content always has the viewport's width, and
        // heightForWidth below works at that width.
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        seeThroughScrollArea(this);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    bool hasHeightForWidth() const override { return true; }
    // Reports the height the rows' layout needs at the given width. A parent with enough room can
    // then make the list tall enough to show every row without scrolling.
    int heightForWidth(int width) const override
    {
        const QLayout *column = widget()->layout();
        // Falls back to the layout's plain size hint when the layout has no height-for-width.
        return column->hasHeightForWidth() ? column->totalHeightForWidth(width) : column->totalSizeHint().height();
    }
    QSize sizeHint() const override
    {
        const QSize natural = widget()->layout()->totalSizeHint();
        // Pairs the natural width with the height the rows need at that width.
        return {natural.width(), heightForWidth(natural.width())};
    }
};

} // namespace

DailyQuestsCard::DailyQuestsCard(const QString &studentName, QWidget *parent)
    : QFrame(parent), m_student(studentName)
{
    setCursor(Qt::PointingHandCursor);
    setAutoFillBackground(true);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 12, 12);
    m_icon = questLabel(QString(), this, true);
    row->addWidget(m_icon);
    auto *column = new QVBoxLayout;
    m_heading = questLabel(QString(), this, true);
    m_line = questLabel(QString(), this);
    m_bar = new QProgressBar(this);
    // A placeholder range; each rebuild sets it to the number of quest definitions.
    m_bar->setRange(0, 3);
    m_bar->setTextVisible(false);
    m_bar->setFixedHeight(6);
    column->addWidget(m_heading);
    column->addWidget(m_line);
    column->addWidget(m_bar);
    row->addLayout(column, 1);
    row->addWidget(questLabel(QStringLiteral("›"), this, true));
    // Fires once; its handler checks the day and arms the timer again, so it keeps running while
    // the card is shown.
    m_dayTimer.setSingleShot(true);
    connect(&m_dayTimer, &QTimer::timeout, this, [this] {
        checkDay();
        armDayTimer();
    });
    // Binds the card to the student's notifier as it stands at construction.
    follow(DailyQuestService::notifierFor(studentName));
}

void DailyQuestsCard::follow(QuestNotifier *notifier)
{
    // Drops the old notifier's connections first, so only the current notifier's changes reach
    // rebuild.
    if (m_notifier) disconnect(m_notifier, nullptr, this, nullptr);
    m_notifier = notifier;
    connect(m_notifier, &QuestNotifier::changed, this, &DailyQuestsCard::rebuild);
    followLook(this, [this] { rebuild(); });
}

void DailyQuestsCard::checkDay()
{
    // Asking for the notifier is what replaces an earlier day's goals; it tells the card when they change.
    QuestNotifier *current = DailyQuestService::notifierFor(m_student);
    // A different notifier is followed in place of the old one.
    if (current != m_notifier) follow(current);
}

void DailyQuestsCard::armDayTimer()
{
    const QDateTime now = Clock::now().toLocalTime();
    // Milliseconds to the next local midnight. At 23:59:30 this is 30,000, and adding 250 gives
    // 30,250, which is under the cap. At noon the 12-hour wait is cut to 60,000.
    const qint64 untilMidnight = now.msecsTo(now.date().addDays(1).startOfDay());
    // The lower bound keeps every wait at least 250 ms, even if the time to midnight works out to
    // zero or less.
    m_dayTimer.start(int(std::clamp<qint64>(untilMidnight + kPastMidnightMs, kPastMidnightMs, kLongestWaitMs)));
}

void DailyQuestsCard::showEvent(QShowEvent *event)
{
    QFrame::showEvent(event);
    // Checking on show catches a day that turned while the card was hidden and its timer was
    // stopped.
    checkDay();
    armDayTimer();
}

void DailyQuestsCard::hideEvent(QHideEvent *event)
{
    QFrame::hideEvent(event);
    // No day checks run while the card is hidden; the next show catches up.
    m_dayTimer.stop();
}

void DailyQuestsCard::rebuild()
{
    // m_notifier is set from the constructor on, so it is never null here.
    const QuestState state = m_notifier->value();
    const int count = int(DailyQuestService::definitions().size());
    const int k = claimedCount(state);
    // With zero definitions and nothing claimed, k equals count, and the card shows as all done.
    const bool allDone = k == count;
    const ColorScheme colours = viewScheme();
    const QColor background = allDone ? colours.tertiaryContainer : colours.secondaryContainer;
    const QColor foreground = allDone ? colours.onTertiaryContainer : colours.onSecondaryContainer;
    const QColor bar = allDone ? palette::colour(kQuestGreen) : colours.primary;
    // A faint track: lightening a near-black text colour stays dark and made an empty bar look full.
    QColor track = foreground;
    track = withAlpha(track, 0.15);

    m_icon->setText(allDone ? QStringLiteral("✓") : QStringLiteral("⚑"));
    m_heading->setText(allDone ? QStringLiteral("Today’s goals complete") : QStringLiteral("Today’s goals"));
    m_line->setText(allDone ? QStringLiteral("Excellent work — come back tomorrow.")
                            : QStringLiteral("%1 of %2 completed · Tap to view").arg(k).arg(count));
    // The bar's range follows the number of definitions, so three definitions give 0..3.
    m_bar->setRange(0, count);
    m_bar->setValue(k);
    setStyleSheet(QStringLiteral("DailyQuestsCard { background: %1; border-radius: %2px; } QLabel { color: %3; }"
                                 "QProgressBar { background: %4; border: none; border-radius: 3px; }"
                                 "QProgressBar::chunk { background: %5; border-radius: 3px; }")
                      .arg(background.name(QColor::HexArgb))
                      .arg(AppTheme::kCardRadius)
                      .arg(foreground.name(QColor::HexArgb), track.name(QColor::HexArgb), bar.name(QColor::HexArgb)));
}

QString DailyQuestsCard::heading() const { return m_heading->text(); }
QString DailyQuestsCard::line() const { return m_line->text(); }
// max(1, …) keeps a zero-maximum bar from dividing by zero; 0 of 0 reads 0.
double DailyQuestsCard::progress() const { return double(m_bar->value()) / double(std::max(1, m_bar->maximum())); }

QWidget *DailyQuestsCard::makeSheet(const QuestState &state)
{
    auto *sheet = new QWidget;
    sheet->setObjectName(QStringLiteral("dailyQuestsSheet"));
    auto *layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    QLabel *title = questLabel(QStringLiteral("Today’s learning goals"), sheet, true);
    title->setContentsMargins(20, 0, 20, 0);
    layout->addWidget(title);
    auto *list = new QuestList(sheet);
    auto *rows = new QWidget;
    auto *column = new QVBoxLayout(rows);
    column->setContentsMargins(20, 0, 20, 24);
    column->addWidget(questLabel(QStringLiteral("Small daily goals make learning easier to remember."), rows));
    // One row for every definition, in definition order, with its progress looked up in the state
    // by quest type.
    for (const QuestDef &def : DailyQuestService::definitions()) column->addWidget(questRow(def, state.value(def.type), rows));
    list->setWidget(rows);
    layout->addWidget(list, 1);
    return sheet;
}

void DailyQuestsCard::mouseReleaseEvent(QMouseEvent *event)
{
    // Only a left-button release inside the card opens the sheet, so a press that is dragged off
    // the card does nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) openSheet();
    QFrame::mouseReleaseEvent(event);
}

void DailyQuestsCard::openSheet()
{
    // The state of the moment of the tap; a new day shows fresh goals.
    QWidget *sheet = makeSheet(DailyQuestService::notifierFor(m_student)->value());
    Navigator *navigator = Navigator::of(this);
    // With no Navigator above the card, nothing can show the sheet, so it is deleted here.
    if (!navigator) {
        delete sheet;
        return;
    }
    SheetOptions options;
    options.showDragHandle = true;
    // The sheet goes to the Navigator with a drag handle, and the call is not waited for.
    runWithoutWaiting(navigator->showBottomSheet(sheet, options));
}
