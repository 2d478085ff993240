/*
 * Builds the hub's header: a waving-hand icon, the greeting and a prompt beside the streak chip,
 * then a translucent panel with a medal, the level line, a level bar and the XP total, all in a
 * column capped at kMaxContentWidth. The constructor lays everything out and then calls
 * setTotalXp, the only place that fills the level texts and the bar and refreshes the chip, so
 * later XP changes go through it too. The name label is watched through an event filter, so each
 * resize shortens the greeting to fit. The gradient is painted by a static function so another
 * widget can paint the same gradient behind itself.
 */
#include "widgets/hub_greeting_card.h"

#include "helpers/student_identity.h"
#include "services/xp_service.h"
#include "theme/current_look.h"
#include "theme/palette.h"
#include "theme/typography.h"
#include "theme/style_text.h"
#include "ui/labels.h"
#include "ui/plain_tool_tip.h"
#include "ui/tinted_icon.h"
#include "widgets/streak_chip.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QProgressBar>
#include <QVBoxLayout>

namespace {

// An icon in a translucent white circle.
QLabel *roundIcon(const QString &resource, const QColor &colour, int side, int iconSize, QWidget *parent)
{
    auto *label = new QLabel(parent);
    // The disc is white at 46/255 opacity, so the card's gradient shows through it, and the icon
    // itself is tinted `colour`.
    label->setPixmap(iconOnDisc(QIcon(resource), side, iconSize, withAlpha(palette::colour(palette::kWhite), 46 / 255.0), colour, 2));
    label->setFixedSize(side, side);
    return label;
}
} // namespace

GreetingCard::GreetingCard(const QString &studentName, qint64 totalXp, QWidget *parent)
    : QWidget(parent)
    , m_greeting(QStringLiteral("Hi, ") + displayStudentName(studentName))
{
    // The style sheet below selects on "#greetingCard", so this object name and that selector must
    // stay in step.
    setObjectName(QStringLiteral("greetingCard"));
    // Every label under the card is white. The level panel is white at 30/255 opacity, the bar's
    // track at 50/255, and its chunk amber.
    setStyleSheet(QStringLiteral("#greetingCard QLabel { color: %1; }"
                                 "#levelPanel { background: %2; border-radius: 14px; }"
                                 "QProgressBar { background: %3; border: none; border-radius: 3px; }"
                                 "QProgressBar::chunk { background: %4; border-radius: 3px; }")
                      .arg(palette::css(palette::kWhite), cssArgb(withAlpha(palette::colour(palette::kWhite), 30 / 255.0)), cssArgb(withAlpha(palette::colour(palette::kWhite), 50 / 255.0)), palette::css(palette::kAmber)));
    auto *centre = new QHBoxLayout(this);
    centre->setContentsMargins(20, kTopInset, 20, 16);
    auto *column = new QWidget(this);
    // The column's maximum width caps the content on wide windows, while the card's own background
    // still covers its full width.
    column->setMaximumWidth(kMaxContentWidth);
    centre->addWidget(column);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);

    auto *first = new QHBoxLayout;
    first->setSpacing(12);
    first->addWidget(roundIcon(QStringLiteral(":/icons/waving_hand.svg"), palette::colour(palette::kAmber), 48, 26, column));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_name = plainLabel(m_greeting, column, TextStyle::TitleLarge, false);
    m_name->setObjectName(QStringLiteral("greetingName"));
    m_name->setMinimumWidth(40);
    // With an Ignored horizontal policy, the greeting's text width does not set the header's
    // minimum width. The label takes whatever room the row leaves (at least 40), and elideName
    // shortens the text to that room.
    m_name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // The filter lets eventFilter see this label's resizes, which is what triggers elideName.
    m_name->installEventFilter(this);
    texts->addWidget(m_name);
    // Wraps rather than widening the header past a narrow window at large text.
    QLabel *ready = plainLabel(tr("Ready to learn something new today?"), column, TextStyle::BodyMedium, false);
    ready->setWordWrap(true);
    texts->addWidget(ready);
    first->addLayout(texts, 1);
    // The chip gets the raw student name, not the display form used in the greeting.
    m_chip = new StreakChip(studentName, column);
    first->addWidget(m_chip, 0, Qt::AlignVCenter);
    layout->addLayout(first);

    auto *panel = new QFrame(column);
    panel->setObjectName(QStringLiteral("levelPanel"));
    auto *second = new QHBoxLayout(panel);
    second->setContentsMargins(14, 12, 14, 12);
    second->setSpacing(10);
    auto *medal = new QLabel(panel);
    // Rendering at the widget's device pixel ratio keeps the medal sharp on high-DPI screens.
    medal->setPixmap(tintedIcon(QIcon(QStringLiteral(":/icons/medal.svg")), 22, palette::colour(palette::kAmber), devicePixelRatioF()));
    second->addWidget(medal);
    auto *levelColumn = new QVBoxLayout;
    levelColumn->setSpacing(6);
    m_level = plainLabel(QString(), panel, TextStyle::LabelLarge, false);
    levelColumn->addWidget(m_level);
    m_bar = new QProgressBar(panel);
    // A range of 0..1000 gives the bar per-mille steps. levelProgress reads the rounded value
    // back, so a progress of 0.4567 is stored as 457 and reported as 0.457.
    m_bar->setRange(0, 1000);
    m_bar->setTextVisible(false);
    m_bar->setFixedHeight(6);
    levelColumn->addWidget(m_bar);
    second->addLayout(levelColumn, 1);
    m_xp = plainLabel(QString(), panel, TextStyle::LabelLarge, false);
    second->addWidget(m_xp);
    layout->addWidget(panel);
    layout->addStretch(1);
    // Until this call the level label, bar and XP text are empty. It dereferences m_level, m_bar,
    // m_xp and m_chip, so it must come after all four are created.
    setTotalXp(totalXp);
}

void GreetingCard::setTotalXp(qint64 totalXp)
{
    const XpLevelInfo level = XpLevels::infoFor(totalXp);
    m_level->setText(tr("Level %1 · %2").arg(level.level).arg(level.rank));
    m_bar->setValue(qRound(level.progress() * 1000));
    m_xp->setText(QString::number(totalXp) + QStringLiteral(" XP"));
    // Every total change also refreshes the streak chip, so callers need no separate call for it.
    m_chip->refresh();
}

QString GreetingCard::levelText() const { return m_level->text(); }
QString GreetingCard::xpText() const { return m_xp->text(); }
// Returns the bar's stored per-mille value, not the exact fraction from XpLevels.
double GreetingCard::levelProgress() const { return m_bar->value() / 1000.0; }

bool GreetingCard::eventFilter(QObject *watched, QEvent *event)
{
    // Only resizes of the name label trigger elision, and the event is still passed on rather than
    // swallowed.
    if (watched == m_name && event->type() == QEvent::Resize) elideName();
    return QWidget::eventFilter(watched, event);
}

void GreetingCard::elideName()
{
    // One line: a long name ends in an ellipsis instead of wrapping.
    m_name->setText(m_name->fontMetrics().elidedText(m_greeting, Qt::ElideRight, std::max(0, m_name->width())));
    // The tooltip carries the full greeting only while it is cut short; otherwise it is cleared.
    m_name->setToolTip(m_name->text() == m_greeting ? QString() : plainToolTip(m_greeting));
}

void GreetingCard::paintBackground(QPainter &painter, const QRectF &card)
{
    // The gradient runs diagonally across the given rect, not the painter's widget. A caller that
    // passes the card's rect in its own coordinates therefore gets the same colours at the same
    // screen spots.
    QLinearGradient gradient(card.topLeft(), card.bottomRight());
    gradient.setColorAt(0, palette::colour(palette::kIndigo));
    gradient.setColorAt(1, palette::colour(palette::kIndigoLight));
    painter.fillRect(card, gradient);
}

void GreetingCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // Fills the whole widget with the gradient; the child labels and panel draw on top of it.
    paintBackground(p, rect());
}
