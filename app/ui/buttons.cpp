#include "ui/buttons.h"

#include "theme/color_scheme.h"
#include "theme/current_look.h"
#include "ui/haptics.h"
#include "ui/tinted_icon.h"

#include <QEvent>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace {
// A wrapped label as the button shows it: "&&" as one "&", a lone "&" hidden.
constexpr int kLabelFlags = Qt::AlignCenter | Qt::TextWordWrap | Qt::TextHideMnemonic;
constexpr int kIconGap = 4;

// Qt moves the focus off a button being disabled by asking it for the next one, as Tab does. Saying it
// moved keeps it on the button: keys pass from a disabled widget to its page, so Escape still goes back,
// and the button has it again once it is enabled.
bool beingDisabledWithFocus(const QWidget *button)
{
    return !button->isEnabled() && button->window()->focusWidget() == button;
}
} // namespace

QString literalButtonText(const QString &text)
{
    return QString(text).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

KitButton::KitButton(const QString &text, QWidget *parent)
    : QPushButton(text, parent)
{
    setCursor(Qt::PointingHandCursor);
    setAutoDefault(false);
    // Buttons start things: the selection tick of every such control.
    connect(this, &QPushButton::clicked, this, [] { Haptics::selectionClick(); });
}

void KitButton::setLabelWraps(bool wraps)
{
    m_wraps = wraps;
    QSizePolicy policy = sizePolicy();
    // Below its one-line width it grows taller rather than cut its label.
    policy.setHorizontalPolicy(wraps ? QSizePolicy::Preferred : QSizePolicy::Minimum);
    policy.setVerticalPolicy(wraps ? QSizePolicy::Preferred : QSizePolicy::Fixed);
    policy.setHeightForWidth(wraps);
    setSizePolicy(policy);
    updateGeometry();
}

bool KitButton::hasHeightForWidth() const
{
    return m_wraps;
}

QSize KitButton::chrome() const
{
    const QSize hint = sizeHint();
    const QSize label = fontMetrics().size(Qt::TextHideMnemonic, text());
    return {std::max(0, hint.width() - label.width()), std::max(0, hint.height() - label.height())};
}

int KitButton::heightForWidth(int width) const
{
    const QSize hint = sizeHint();
    if (!m_wraps || width >= hint.width()) return hint.height();
    const QSize room = chrome();
    const int textHeight = fontMetrics().boundingRect(QRect(0, 0, std::max(1, width - room.width()), 100000), kLabelFlags, text()).height();
    return std::max(hint.height(), textHeight + room.height());
}

QSize KitButton::minimumSizeHint() const
{
    if (!m_wraps) return QPushButton::minimumSizeHint();
    // As narrow as its longest word.
    int word = 0;
    for (const QString &part : text().split(QLatin1Char(' '), Qt::SkipEmptyParts))
        word = std::max(word, fontMetrics().size(Qt::TextHideMnemonic, part).width());
    const QSize hint = sizeHint();
    return {std::min(hint.width(), word + chrome().width()), hint.height()};
}

void KitButton::paintEvent(QPaintEvent *event)
{
    if (!m_wraps || width() >= sizeHint().width()) {
        QPushButton::paintEvent(event);
        return;
    }
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    painter.drawControl(QStyle::CE_PushButtonBevel, option);
    const QRect contents = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    const int iconRoom = icon().isNull() ? 0 : iconSize().width() + kIconGap;
    const QRect text = fontMetrics().boundingRect(QRect(0, 0, std::max(1, contents.width() - iconRoom), contents.height()), kLabelFlags,
                                                  this->text());
    // The icon beside the wrapped lines, the two centred together; an icon set to follow the label stays after it.
    const int left = contents.x() + (contents.width() - iconRoom - text.width()) / 2;
    const bool iconAfter = layoutDirection() == Qt::RightToLeft;
    const int textLeft = iconAfter ? left : left + iconRoom;
    if (iconRoom > 0) {
        const int iconLeft = iconAfter ? left + text.width() + kIconGap : left;
        const QRect iconRect(iconLeft, contents.center().y() - iconSize().height() / 2, iconSize().width(), iconSize().height());
        icon().paint(&painter, iconRect, Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
    }
    painter.setPen(option.palette.color(isEnabled() ? QPalette::Normal : QPalette::Disabled, QPalette::ButtonText));
    painter.drawText(QRect(textLeft, contents.y(), text.width(), contents.height()), kLabelFlags, this->text());
}

bool KitButton::focusNextPrevChild(bool next)
{
    return beingDisabledWithFocus(this) || QPushButton::focusNextPrevChild(next);
}

FilledButton::FilledButton(const QString &text, QWidget *parent)
    : KitButton(text, parent)
{
}

void KitButton::setIconFromLook(const QString &name, int size, LookColour colour)
{
    if (!colour) {
        const bool filled = qobject_cast<FilledButton *>(this);
        colour = [filled] { return filled ? viewScheme().onPrimary : viewScheme().primary; };
    }
    iconFromLook(this, QIcon(QStringLiteral(":/icons/%1.svg").arg(name)), size, std::move(colour));
}

OutlinedButton::OutlinedButton(const QString &text, QWidget *parent)
    : KitButton(text, parent)
{
}

TextButton::TextButton(const QString &text, QWidget *parent)
    : KitButton(text, parent)
{
}

IconButton::IconButton(const QString &resource, const QString &name, int iconSize, QWidget *parent)
    : QToolButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setAutoRaise(true);
    setIconSize({iconSize, iconSize});
    setName(name);
    m_resource = resource;
    followLook(this, [this] { paintIcon(); });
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

bool IconButton::focusNextPrevChild(bool next)
{
    return beingDisabledWithFocus(this) || QToolButton::focusNextPrevChild(next);
}

void IconButton::paintIcon()
{
    QColor colour = isEnabled() ? viewScheme().primary : viewScheme().onSurface;
    if (!isEnabled()) colour = withAlpha(colour, 0.38);
    setIcon(QIcon(tintedIcon(QIcon(m_resource), iconSize().width(), colour, devicePixelRatioF())));
}
