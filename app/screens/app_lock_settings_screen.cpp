/*
 * Lets the user turn the PIN lock on or off and change the PIN, each as a coroutine started
 * through alone so only one runs at a time. The page content comes from the builder lambda given
 * to buildFollowingLook; the function it returns is kept in m_rebuild and called after turning on
 * or off so the icon, heading and buttons match LockService::isEnabled again. Changing the PIN and
 * turning off first pass verifyCurrentPin; turning on and changing ask newPinDialog, which checks
 * input with newPinError. Each await is followed by a QPointer check, because the screen can be
 * destroyed while a dialog is open.
 */
#include "screens/app_lock_settings_screen.h"

#include "services/lock_service.h"
#include "theme/color_scheme.h"
#include "theme/current_look.h"
#include "theme/typography.h"
#include "ui/async.h"
#include "ui/buttons.h"
#include "ui/dialog_content.h"
#include "ui/labels.h"
#include "ui/navigator.h"
#include "ui/snack_bar.h"
#include "ui/tinted_icon.h"
#include "widgets/pin_field.h"
#include "widgets/settings_tiles.h"

#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace {
QPushButton *fullWidth(QPushButton *button)
{
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return button;
}

// Closes the PIN dialog with whether the PIN is right, unless it was closed meanwhile.
QCoro::Task<> closeWithVerdict(QPointer<QWidget> dialog, QString pin)
{
    const bool right = co_await LockService::verify(pin);
    // Closing with a bool is what makes verifyCurrentPin see a Bool result; a null dialog means it
    // was dismissed while the PIN was being checked.
    if (dialog) closeRouteOf(dialog, right);
}
} // namespace

AppLockSettingsScreen::AppLockSettingsScreen(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("appLockSettingsScreen"));
    QVBoxLayout *column = settingsPage(this, tr("App lock"));
    m_rebuild = buildFollowingLook(this, column, [this](QVBoxLayout *content) {
        const ColorScheme &scheme = viewScheme();
        // Read once per build, so the page shows the state as of the last rebuild.
        const bool on = LockService::isEnabled();
        auto *icon = new QLabel(this);
        icon->setObjectName(on ? QStringLiteral("lockClosedIcon") : QStringLiteral("lockOpenIcon"));
        icon->setAlignment(Qt::AlignHCenter);
        icon->setPixmap(iconOnDisc(QIcon(on ? QStringLiteral(":/icons/lock.svg") : QStringLiteral(":/icons/lock_open.svg")), 88, 44,
                                   scheme.primaryContainer, scheme.onPrimaryContainer, devicePixelRatioF()));
        content->addWidget(icon);
        content->addSpacing(16);
        QLabel *heading = plainLabel(on ? tr("App lock is ON") : tr("App lock is OFF"), this, TextStyle::HeadlineSmall);
        heading->setObjectName(QStringLiteral("appLockState"));
        heading->setAlignment(Qt::AlignHCenter);
        inkFromLook(heading, &ColorScheme::onSurface, QStringLiteral("font-weight: 800;"));
        content->addWidget(heading);
        content->addSpacing(8);
        QLabel *text = plainLabel(tr("A PIN keeps your account and progress private if someone else picks up your device. You will be "
                                     "asked for it when you open the app."), this, TextStyle::BodyLarge);
        text->setAlignment(Qt::AlignHCenter);
        inkFromLook(text, &ColorScheme::onSurfaceVariant);
        content->addWidget(text);
        content->addSpacing(24);
        // With the lock off only the turn-on button is shown; the early return skips both the
        // change and turn-off buttons.
        if (!on) {
            auto *turnOnButton = fullWidth(new FilledButton(tr("Turn on app lock"), this));
            // Going through alone means a second tap while any of the three flows is awaiting is
            // dropped.
            connect(turnOnButton, &QPushButton::clicked, this, [this] { runWithoutWaiting(alone(&AppLockSettingsScreen::turnOn)); });
            content->addWidget(turnOnButton);
            return;
        }
        auto *change = fullWidth(new FilledButton(tr("Change PIN"), this));
        connect(change, &QPushButton::clicked, this, [this] { runWithoutWaiting(alone(&AppLockSettingsScreen::changePin)); });
        content->addWidget(change);
        content->addSpacing(12);
        auto *off = fullWidth(new OutlinedButton(tr("Turn off app lock"), this));
        connect(off, &QPushButton::clicked, this, [this] { runWithoutWaiting(alone(&AppLockSettingsScreen::turnOff)); });
        content->addWidget(off);
    });
    column->addStretch(1);
}

std::optional<QString> AppLockSettingsScreen::newPinError(const QString &pin, const QString &confirmation)
{
    // Length is checked first, so "123" with confirmation "124" reports the length message, not
    // the mismatch.
    if (pin.size() < LockService::kMinPinLength) return tr("PIN must be at least 4 digits.");
    if (pin != confirmation) return tr("The two PINs do not match.");
    return std::nullopt;
}

QCoro::Task<> AppLockSettingsScreen::alone(QCoro::Task<> (AppLockSettingsScreen::*flow)())
{
    // Returns without starting the flow, and m_busy is left as the running flow set it.
    if (m_busy) co_return;
    QPointer<AppLockSettingsScreen> self(this);
    m_busy = true;
    co_await (this->*flow)();
    // If the screen was destroyed during the flow its members are gone, so m_busy is only touched
    // while self is alive.
    if (self) m_busy = false;
}

void AppLockSettingsScreen::toast(const QString &text)
{
    if (SnackBarHost *snacks = SnackBarHost::of(this)) snacks->show(text);
}

QCoro::Task<> AppLockSettingsScreen::turnOn()
{
    QPointer<AppLockSettingsScreen> self(this);
    // nullopt means the dialog was cancelled or there was no navigator; nothing is saved then.
    const std::optional<QString> pin = co_await newPinDialog();
    if (!pin || !self) co_return;
    // The lock engages at the next start or return, not now.
    const store::WriteResult saved = co_await LockService::setPin(*pin);
    // A failed write leaves the page unchanged with no toast.
    if (!saved || !self) co_return;
    // Rebuilt before the toast so the page already shows the lock as on.
    m_rebuild();
    toast(tr("App lock turned on"));
}

QCoro::Task<> AppLockSettingsScreen::changePin()
{
    QPointer<AppLockSettingsScreen> self(this);
    const bool verified = co_await verifyCurrentPin();
    if (!verified || !self) co_return;
    const std::optional<QString> pin = co_await newPinDialog();
    if (!pin || !self) co_return;
    const store::WriteResult saved = co_await LockService::setPin(*pin);
    if (!saved || !self) co_return;
    // No rebuild here: the lock stays on and the page's buttons are unchanged.
    toast(tr("PIN changed"));
}

QCoro::Task<> AppLockSettingsScreen::turnOff()
{
    QPointer<AppLockSettingsScreen> self(this);
    const bool verified = co_await verifyCurrentPin();
    if (!verified || !self) co_return;
    // If disabling fails the flow ends silently, with no rebuild or toast.
    if (!LockService::disable()) co_return;
    m_rebuild();
    toast(tr("App lock turned off"));
}

QCoro::Task<bool> AppLockSettingsScreen::verifyCurrentPin()
{
    Navigator *navigator = Navigator::of(this);
    // Without a navigator no dialog can be shown, so the PIN counts as not verified and the caller
    // stops.
    if (!navigator) co_return false;
    QPointer<AppLockSettingsScreen> self(this);
    auto *dialog = new DialogContent(tr("Enter current PIN"), QString());
    dialog->setObjectName(QStringLiteral("currentPinDialog"));
    auto *field = new PinField(tr("PIN"), QString(), dialog);
    dialog->body()->addWidget(field);
    dialog->addAction(tr("Cancel"), DialogContent::ButtonKind::Text, QVariant());
    QPushButton *go = dialog->addButton(tr("Continue"), DialogContent::ButtonKind::Filled);
    // The dialog closes with the verdict once it is worked out; a press meanwhile is ignored.
    auto checking = std::make_shared<bool>(false);
    auto answer = [dialog, field, checking] {
        if (*checking) return;
        *checking = true;
        runWithoutWaiting(closeWithVerdict(dialog, field->text()));
    };
    connect(go, &QPushButton::clicked, dialog, answer);
    connect(field, &QLineEdit::returnPressed, dialog, answer);
    // Deferred to the next event-loop pass so the focus is set once the dialog is on screen.
    QTimer::singleShot(0, field, [field] { field->setFocus(); });
    const QVariant result = co_await navigator->showDialog(dialog);
    if (result.typeId() != QMetaType::Bool) co_return false;   // cancelled, or a tap outside
    // The toast needs the screen alive; a right PIN shows nothing here, leaving the caller to go
    // on.
    if (!result.toBool() && self) toast(tr("Wrong PIN"));
    co_return result.toBool();
}

QCoro::Task<std::optional<QString>> AppLockSettingsScreen::newPinDialog()
{
    Navigator *navigator = Navigator::of(this);
    if (!navigator) co_return std::nullopt;
    auto *dialog = new DialogContent(tr("Set a PIN"), QString());
    dialog->setObjectName(QStringLiteral("newPinDialog"));
    auto *pin = new PinField(tr("New PIN (4–6 digits)"), QString(), dialog);
    pin->setObjectName(QStringLiteral("newPin"));
    auto *confirmation = new PinField(tr("Confirm PIN"), QString(), dialog);
    confirmation->setObjectName(QStringLiteral("confirmPin"));
    auto *error = plainLabel(QString(), dialog, TextStyle::BodySmall);
    error->setObjectName(QStringLiteral("pinError"));
    inkFromLook(error, &ColorScheme::error);
    error->hide();
    dialog->body()->setSpacing(12);
    dialog->body()->addWidget(pin);
    dialog->body()->addWidget(confirmation);
    dialog->body()->addWidget(error);
    dialog->addAction(tr("Cancel"), DialogContent::ButtonKind::Text, QVariant());
    QPushButton *saveButton = dialog->addButton(tr("Save"), DialogContent::ButtonKind::Filled);
    // A problem keeps the dialog open with the message under the fields; only a valid PIN closes
    // it, carrying the PIN as a string.
    connect(saveButton, &QPushButton::clicked, dialog, [dialog, pin, confirmation, error] {
        if (const std::optional<QString> problem = newPinError(pin->text(), confirmation->text())) {
            error->setText(*problem);
            error->show();
            return;
        }
        closeRouteOf(dialog, pin->text());
    });
    const QVariant result = co_await navigator->showDialog(dialog);
    // Cancel closes with an invalid QVariant, whose type is not QString, so it gives nullopt.
    if (result.typeId() != QMetaType::QString) co_return std::nullopt;
    co_return result.toString();
}
