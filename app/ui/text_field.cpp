/*
 * A QLineEdit that paints its own label on top of the base drawing. While floating (focus or text)
 * updateMargins adds top margin, and paintEvent draws the label small near the top; otherwise it
 * rests full size where the text goes. labelLeft lines the label up with the text start, also past
 * a leading icon's button. Focus changes swap the placeholder hint in and out, and every text
 * change refreshes margins and painting.
 */
#include "ui/text_field.h"

#include "theme/app_theme.h"
#include "theme/current_look.h"
#include "theme/typography.h"

#include <QAction>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QToolButton>

namespace {
// The line edit's own gap between its text area's edge and the first character.
constexpr int kTextInset = 2;
} // namespace

TextField::TextField(const QString &label, QWidget *parent)
    : QLineEdit(parent)
    , m_label(label)
{
    // Typing a first character or clearing the field floats or rests the label, so margins and
    // painting follow each change.
    connect(this, &QLineEdit::textChanged, this, [this] {
        updateMargins();
        update();
    });
    updateMargins();
}

void TextField::setLabelText(const QString &label)
{
    m_label = label;
    updateMargins();
    update();
}

bool TextField::isLabelFloating() const
{
    return hasFocus() || !text().isEmpty();
}

void TextField::setLeadingIcon(const QIcon &icon)
{
    // addAction makes a tool button in the leading position; the label's start is then measured
    // from it.
    m_leadingIcon = addAction(icon, QLineEdit::LeadingPosition);
    update();
}

int TextField::labelLeft() const
{
    if (!m_leadingIcon) return AppTheme::kFieldPaddingH;
    // An empty field's cursor stands where the text starts; once there is text the cursor moves on with it,
    // so the start is the text area's edge past the symbol's button (placed once the field is shown).
    if (text().isEmpty() || !isVisible()) return qMax(AppTheme::kFieldPaddingH, cursorRect().center().x());
    // Only a shown tool button that this field holds is measured; with none found the plain
    // padding is used.
    for (QObject *object : m_leadingIcon->associatedObjects()) {
        auto *button = qobject_cast<QToolButton *>(object);
        if (!button || button->parentWidget() != this || button->isHidden()) continue;
        QStyleOptionFrame option;
        initStyleOption(&option);
        const int area = style()->subElementRect(QStyle::SE_LineEditContents, &option, this).left() + textMargins().left();
        return qMax(AppTheme::kFieldPaddingH, area + button->geometry().right() + 1 + kTextInset);
    }
    return AppTheme::kFieldPaddingH;
}

void TextField::updateMargins()
{
    // Room above the text for the floated label.
    const int top = m_label.isEmpty() || !isLabelFloating() ? 0 : Typography::scaledPx(12) - 2;
    setTextMargins(0, top, 0, 0);
}

QSize TextField::sizeHint() const
{
    QSize hint = QLineEdit::sizeHint();
    // Wide enough for the label resting inside it, at whatever text size.
    if (!m_label.isEmpty()) hint.setWidth(qMax(hint.width(), fontMetrics().horizontalAdvance(m_label) + 2 * labelLeft()));
    // Tall enough for a text line, the floated label line and the vertical padding above and
    // below.
    if (!m_label.isEmpty()) hint.setHeight(qMax(hint.height(), fontMetrics().height() + Typography::scaledPx(12) + 2 * AppTheme::kFieldPaddingV));
    return hint;
}

QSize TextField::minimumSizeHint() const
{
    // The height never drops below the hint, so a layout cannot squeeze out the floated label's
    // room.
    return QSize(QLineEdit::minimumSizeHint().width(), sizeHint().height());
}

void TextField::setHintText(const QString &hint)
{
    m_hint = hint;
    // Shows at once when set while focused; otherwise it waits for focus to come in.
    setPlaceholderText(hasFocus() ? m_hint : QString());
}

void TextField::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    // Only a field with a hint touches the placeholder, so one set some other way is left alone.
    if (!m_hint.isEmpty()) setPlaceholderText(m_hint);
    // After the base handler, when hasFocus already reports the new state the label depends on.
    updateMargins();
}

void TextField::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    if (!m_hint.isEmpty()) setPlaceholderText(QString());
    updateMargins();
}

void TextField::setFocusMarkedWhileInactive(bool on)
{
    m_markedWhileInactive = on;
    update();
}

void TextField::paintEvent(QPaintEvent *event)
{
    QLineEdit::paintEvent(event);
    QPainter painter(this);
    // Drawn while the window's focus widget is this field but it has no focus, as when its window
    // is inactive.
    if (m_markedWhileInactive && !hasFocus() && isEnabled() && window()->focusWidget() == this) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(viewTheme().focusedColour(), AppTheme::kFocusedBorderWidth));
        painter.setBrush(Qt::NoBrush);
        // The pen is centred on the path, so a half-width inset keeps the whole stroke inside the
        // widget.
        const double inset = AppTheme::kFocusedBorderWidth / 2.0;
        painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), AppTheme::kFieldRadius - inset, AppTheme::kFieldRadius - inset);
    }
    if (m_label.isEmpty()) return;
    const int left = labelLeft();
    if (isLabelFloating()) {
        painter.setFont(Typography::font(12, 400));
        painter.setPen(hasFocus() ? viewTheme().focusedColour() : palette().color(QPalette::PlaceholderText));
        // The floated label sits 6 px from the top, in a box the label size plus 4 high, with the
        // same gap at both sides.
        painter.drawText(QRect(left, 6, width() - 2 * left, Typography::scaledPx(12) + 4), Qt::AlignLeft | Qt::AlignVCenter, m_label);
    } else {
        painter.setFont(font());
        painter.setPen(palette().color(QPalette::PlaceholderText));
        // The resting label is centred over the full height, where typed text would show.
        painter.drawText(rect().adjusted(left, 0, -left, 0), Qt::AlignLeft | Qt::AlignVCenter, m_label);
    }
}
