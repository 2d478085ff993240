/*
 * Reads the student's streak from `StreakService` and shows it as a count with a flame icon when
 * today is active, or a snowflake when not, hiding the chip while the streak is zero. When the
 * streak lives but today is not active, a left click opens a bottom sheet through the `Navigator`.
 * If the student accepts, game points are spent, today's activity is recorded and the chip
 * refreshes.
 */
#include "widgets/streak_chip.h"

#include "services/game_progress_service.h"
#include "services/streak_service.h"
#include "theme/current_look.h"
#include "theme/palette.h"
#include "theme/typography.h"
#include "theme/style_text.h"
#include "ui/async.h"
#include "ui/buttons.h"
#include "ui/haptics.h"
#include "ui/navigator.h"
#include "ui/labels.h"
#include "ui/tinted_icon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QVBoxLayout>

StreakChip::StreakChip(const QString &studentName, QWidget *parent)
    : QFrame(parent)
    , m_student(studentName)
{
    setObjectName(QStringLiteral("streakChip"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#streakChip { background: %1; border-radius: 16px; } #streakChip QLabel { color: %2; }")
                      .arg(cssArgb(withAlpha(palette::colour(palette::kWhite), 46 / 255.0)), palette::css(palette::kWhite)));
    setFixedHeight(32);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 0, 12, 0);
    row->setSpacing(6);
    m_icon = new QLabel(this);
    m_icon->setFixedSize(18, 18);
    row->addWidget(m_icon);
    m_count = new QLabel(this);
    m_count->setTextFormat(Qt::PlainText);
    Typography::setStyle(m_count, TextStyle::LabelLarge);
    row->addWidget(m_count);
    refresh();
}

QString StreakChip::countText() const
{
    return m_count->text();
}

void StreakChip::refresh()
{
    const StreakInfo info = StreakService::read(m_student);
    m_current = info.current;
    // A freeze is offered only for a streak of at least 1 whose day is not yet active.
    m_offersFreeze = info.current >= 1 && !info.activeToday;
    setVisible(info.current >= 1);
    // With no streak the chip is hidden and its icon, count, cursor and tooltip are left as they
    // were.
    if (info.current < 1) return;
    const bool active = info.activeToday;
    const QColor colour = active ? palette::colour(palette::kAmber) : withAlpha(palette::colour(palette::kWhite), 170 / 255.0);
    m_icon->setPixmap(tintedIcon(QIcon(active ? QStringLiteral(":/icons/flame.svg") : QStringLiteral(":/icons/snowflake.svg")), 18,
                                 colour, devicePixelRatioF()));
    m_count->setText(QString::number(info.current));
    setCursor(m_offersFreeze ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setToolTip(m_offersFreeze ? tr("Protect your streak") : QString());
}

void StreakChip::mouseReleaseEvent(QMouseEvent *event)
{
    // Only a left-button release that ends inside the chip opens the offer, so a press that is
    // dragged off the chip does nothing.
    if (m_offersFreeze && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        runWithoutWaiting(offerFreeze());
    QFrame::mouseReleaseEvent(event);
}

QWidget *StreakChip::makeFreezeSheet(qint64 currentStreak, qint64 balance)
{
    auto *sheet = new QWidget;
    sheet->setObjectName(QStringLiteral("streakFreezeSheet"));
    auto *layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(24, 0, 24, 24);
    layout->setSpacing(12);
    layout->addWidget(plainLabel(tr("Protect your streak?"), sheet, TextStyle::TitleLarge));
    // A balance of 15 can pay for a freeze, and the sheet shows "Use freeze". A balance of 14 gets
    // the explanation and only "Not now".
    const bool affordable = balance >= kFreezeCost;
    const QString text = affordable
        ? tr("Spend %1 game points to keep your %2-day streak alive today.\n\nYour balance: %3 points.")
              .arg(kFreezeCost).arg(currentStreak).arg(balance)
        : tr("A streak freeze costs %1 game points, but you only have %2. Play a review game to earn more!")
              .arg(kFreezeCost).arg(balance);
    layout->addWidget(plainLabel(text, sheet, TextStyle::BodyLarge));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *notNow = new TextButton(tr("Not now"), sheet);
    QObject::connect(notNow, &QPushButton::clicked, sheet, [sheet] { closeRouteOf(sheet, false); });
    buttons->addWidget(notNow);
    if (affordable) {
        auto *use = new FilledButton(tr("Use freeze"), sheet);
        QObject::connect(use, &QPushButton::clicked, sheet, [sheet] { closeRouteOf(sheet, true); });
        buttons->addWidget(use);
    }
    layout->addLayout(buttons);
    return sheet;
}

QCoro::Task<> StreakChip::offerFreeze()
{
    Navigator *navigator = Navigator::of(this);
    // Without a navigator there is nowhere to show the sheet, so the tap does nothing.
    if (!navigator) co_return;
    Haptics::selectionClick();
    const qint64 balance = GameProgressService::read(m_student).pointsBalance;
    SheetOptions options;
    options.showDragHandle = true;
    // The chip may be destroyed while the sheet is open. The guarded pointer is checked after each
    // await.
    QPointer<StreakChip> self(this);
    const QVariant answer = co_await navigator->showBottomSheet(makeFreezeSheet(m_current, balance), options);
    // Any other way of closing the sheet answers nothing, which counts as no.
    if (!self || answer.toBool() != true) co_return;
    // The name is copied so the remaining steps can still use it if the chip goes away during the
    // spend.
    const QString student = m_student;
    const bool paid = co_await GameProgressService::spend(student, kFreezeCost);
    // When the points could not be spent, the day is not recorded as active.
    if (!paid) co_return;
    StreakService::recordActivity(student);
    if (self) self->refresh();
}
