/*
 * A full-window PIN lock that draws an opaque page with a centred column holding an icon, a title,
 * the PIN field, an error line, a wait line and an Unlock button. The button or Return starts an
 * asynchronous check through LockService, and further submits are ignored until it finishes. After
 * a failed attempt, and on a 250 ms timer while LockService reports time left to wait, followWait
 * shows a countdown and disables the field and button. It gives focus back to the field when the
 * wait ends. Key presses that reach the screen are accepted, and Tab never moves focus out of it.
 */
#include "screens/lock_screen.h"

#include "services/lock_service.h"
#include "theme/app_theme.h"
#include "theme/current_look.h"
#include "theme/typography.h"
#include "ui/async.h"
#include "ui/buttons.h"
#include "ui/labels.h"
#include "ui/tinted_icon.h"
#include "widgets/pin_field.h"
#include "widgets/settings_tiles.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace {
constexpr int kLockColumnWidth = 340;
// How often the countdown refreshes; at 250 ms the shown number of seconds changes within a
// quarter second of the real time crossing a second.
constexpr int kLockWaitTickMs = 250;

QLabel *lockLabel(const QString &text, TextStyle style, QWidget *parent)
{
    QLabel *label = plainLabel(text, parent, style);
    label->setAlignment(Qt::AlignHCenter);
    return label;
}
} // namespace

LockScreen::LockScreen(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("lockScreen"));
    // paintEvent fills the whole rect itself, so Qt can skip clearing the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 24, 24, 24);
    outer->addStretch(1);
    auto *column = new QWidget(this);
    column->setObjectName(QStringLiteral("lockColumn"));
    column->setMaximumWidth(kLockColumnWidth);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    auto *icon = new QLabel(column);
    icon->setAlignment(Qt::AlignHCenter);
    followLook(icon, [icon] {
        const ColorScheme &scheme = viewScheme();
        icon->setPixmap(iconOnDisc(QIcon(QStringLiteral(":/icons/lock.svg")), 72, 36, scheme.primaryContainer, scheme.onPrimaryContainer,
                                   icon->devicePixelRatioF()));
    });
    layout->addWidget(icon);
    auto *title = lockLabel(tr("App locked"), TextStyle::HeadlineSmall, column);
    inkFromLook(title, &ColorScheme::onSurface, QStringLiteral("font-weight: 800;"));
    layout->addWidget(title);
    auto *line = lockLabel(tr("Enter your PIN to continue."), TextStyle::BodyLarge, column);
    inkFromLook(line, &ColorScheme::onSurfaceVariant);
    layout->addWidget(line);
    layout->addSpacing(8);
    m_field = new PinField({}, QStringLiteral("••••"), column);
    m_field->setAlignment(Qt::AlignCenter);
    // The one place typing goes: marked so before the window has the keyboard too (a plain field's border
    // all but vanishes on the dark page).
    m_field->setFocusMarkedWhileInactive(true);
    layout->addWidget(m_field);
    m_error = lockLabel(tr("Wrong PIN. Try again."), TextStyle::BodyMedium, column);
    m_error->setObjectName(QStringLiteral("lockError"));
    inkFromLook(m_error, &ColorScheme::error);
    m_error->hide();
    layout->addWidget(m_error);
    m_wait = lockLabel(QString(), TextStyle::BodyMedium, column);
    m_wait->setObjectName(QStringLiteral("lockWait"));
    inkFromLook(m_wait, &ColorScheme::onSurfaceVariant);
    m_wait->hide();
    layout->addWidget(m_wait);
    m_unlock = new FilledButton(tr("Unlock"), column);
    m_unlock->setObjectName(QStringLiteral("unlockButton"));
    m_unlock->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    layout->addWidget(m_unlock);
    // The column takes the room up to its maximum whatever its texts say, so it keeps its width when a
    // message comes or goes.
    auto *centre = new QHBoxLayout;
    centre->addStretch(1);
    centre->addWidget(column, 100);
    centre->addStretch(1);
    outer->addLayout(centre);
    outer->addStretch(1);

    connect(m_unlock, &QPushButton::clicked, this, &LockScreen::submit);
    connect(m_field, &QLineEdit::returnPressed, this, &LockScreen::submit);
    connect(m_field, &QLineEdit::textEdited, this, [this] { m_error->hide(); });
    m_waitTimer = new QTimer(this);
    m_waitTimer->setInterval(kLockWaitTickMs);
    connect(m_waitTimer, &QTimer::timeout, this, &LockScreen::followWait);
    // Run once at construction so a lockout already under way shows the countdown and disabled
    // controls at once, and starts the timer.
    followWait();
}

void LockScreen::submit()
{
    if (m_checking) return;   // a second press while the first is checked
    runWithoutWaiting(check(m_field->text()));
}

QCoro::Task<> LockScreen::check(QString pin)
{
    // The screen can be destroyed while tryUnlock is awaited; the guarded pointer is then null and
    // the coroutine returns without touching any member.
    QPointer<LockScreen> self(this);
    m_checking = true;
    const UnlockAttempt attempt = co_await LockService::tryUnlock(pin);
    if (!self) co_return;
    m_checking = false;
    // The field is emptied whatever the outcome, so a wrong PIN is never left in it.
    m_field->clear();
    if (attempt == UnlockAttempt::Unlocked) co_return;
    // Only a Wrong attempt shows the error; any other non-unlocking result hides it and leaves
    // followWait to show the wait.
    m_error->setVisible(attempt == UnlockAttempt::Wrong);
    followWait();
}

void LockScreen::followWait()
{
    const qint64 left = LockService::remainingWaitMs();
    const bool waiting = left > 0;
    if (waiting) {
        // Partial seconds round up: 1001 ms left reads as 2 seconds and 1 ms as 1, so "0 seconds"
        // never shows while waiting.
        const int seconds = int(std::ceil(double(left) / 1000.0));
        m_wait->setText(seconds == 1 ? tr("Too many wrong PINs. Try again in 1 second.")
                                     : tr("Too many wrong PINs. Try again in %1 seconds.").arg(seconds));
        // Started only when idle so each tick does not restart the interval; the else branch stops
        // it once no wait is left.
        if (!m_waitTimer->isActive()) m_waitTimer->start();
    } else {
        m_waitTimer->stop();
    }
    m_wait->setVisible(waiting);
    const bool wasEnabled = m_field->isEnabled();
    m_field->setEnabled(!waiting);
    m_unlock->setEnabled(!waiting);
    // Focus returns only when the field goes from disabled to enabled, that is when a wait has
    // just ended, not on every tick.
    if (!waiting && !wasEnabled) m_field->setFocus();
}

void LockScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A disabled field cannot take focus, so the screen takes it instead and key presses still
    // land in keyPressEvent.
    if (m_field->isEnabled()) m_field->setFocus();
    else setFocus();
}

void LockScreen::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), viewTheme().pageBackground());
}

void LockScreen::keyPressEvent(QKeyEvent *event)
{
    // Back, Escape and the like reach nothing underneath.
    event->accept();
}

bool LockScreen::focusNextPrevChild(bool next)
{
    // Tab walks between the field and the button and never leaves the lock.
    QWidget *target = focusWidget() == m_field ? static_cast<QWidget *>(m_unlock) : m_field;
    // During a wait the other control is disabled, so focus stays put; returning true still marks
    // Tab as handled.
    if (!target->isEnabled()) return true;
    target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}
