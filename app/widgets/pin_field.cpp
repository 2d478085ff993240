/*
 * Sets up a text field that accepts only digits, up to the lock's maximum PIN length, masked. It
 * asks for digit-only, sensitive, non-predictive input and offers no context menu.
 */
#include "widgets/pin_field.h"

#include "services/lock_service.h"

#include <QRegularExpressionValidator>

PinField::PinField(const QString &label, const QString &hint, QWidget *parent)
    : TextField(label, parent)
{
    setObjectName(QStringLiteral("pinField"));
    // Typed or pasted, anything but up to six digits is refused whole.
    setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(LockService::kMaxPinLength)), this));
    setMaxLength(LockService::kMaxPinLength);
    setEchoMode(QLineEdit::Password);
    setStyleSheet(QStringLiteral("lineedit-password-character: 8226;"));
    setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhHiddenText);
    setContextMenuPolicy(Qt::NoContextMenu);
    // An empty hint leaves the field's own hint as it is.
    if (!hint.isEmpty()) setHintText(hint);
}
