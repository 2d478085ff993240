#include "ui/buttons.h"

#include "theme/color_scheme.h"
#include "theme/current_look.h"
#include "ui/haptics.h"
#include "ui/tinted_icon.h"

#include <QEvent>

namespace {
void setUp(QPushButton *button)
{
    button->setCursor(Qt::PointingHandCursor);
    button->setAutoDefault(false);
    // Buttons start things: the selection tick of every such control.
    QObject::connect(button, &QPushButton::clicked, button, [] { Haptics::selectionClick(); });
}
} // namespace

QString literalButtonText(const QString &text)
{
    return QString(text).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

FilledButton::FilledButton(const QString &text, QWidget *parent)
    : QPushButton(text, parent)
{
    setUp(this);
}

OutlinedButton::OutlinedButton(const QString &text, QWidget *parent)
    : QPushButton(text, parent)
{
    setUp(this);
}

TextButton::TextButton(const QString &text, QWidget *parent)
    : QPushButton(text, parent)
{
    setUp(this);
}

IconButton::IconButton(const QString &resource, const QString &name, int iconSize, QWidget *parent)
    : QToolButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setAutoRaise(true);
    setIconSize({iconSize, iconSize});
    setName(name);
    setIconResource(resource);
}

void IconButton::setIconResource(const QString &resource)
{
    m_resource = resource;
    paintIcon();
}

void IconButton::setName(const QString &name)
{
    setToolTip(name);
    setAccessibleName(name);
}

void IconButton::changeEvent(QEvent *event)
{
    QToolButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) paintIcon();
}

void IconButton::paintIcon()
{
    QColor colour = isEnabled() ? viewScheme().primary : viewScheme().onSurface;
    if (!isEnabled()) colour.setAlphaF(0.38);
    setIcon(QIcon(tintedIcon(QIcon(m_resource), iconSize().width(), colour, devicePixelRatioF())));
}
