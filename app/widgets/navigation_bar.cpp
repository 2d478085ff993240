/*
 * Draws a row or column of destination buttons, each painting its own icon, label, selection pill,
 * count badge and focus ring. NavigationBar puts one DestinationButton per destination into a
 * single box layout and turns a click on button i into destinationSelected(i). A click does not
 * mark the button itself, so the page has to call setSelected for the tap to show. setVertical
 * only changes that layout's direction, stretch, margins and alignment, and paintEvent adds the
 * rail's edge line.
 */
#include "widgets/navigation_bar.h"

#include "theme/color_scheme.h"
#include "theme/current_look.h"
#include "theme/typography.h"
#include "ui/labels.h"
#include "ui/tinted_icon.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace {

// One destination of the rail or the bottom bar: its icon (filled while selected) over its label, with
// an optional count badge on the icon.
class DestinationButton : public QAbstractButton {
public:
    DestinationButton(NavigationBar::Destination destination, QWidget *parent)
        : QAbstractButton(parent), m_destination(std::move(destination))
    {
        setText(m_destination.label);
        setAccessibleName(m_destination.label);
        // The button is not checkable: the marked state lives in m_selected and paintEvent draws
        // it, instead of using QAbstractButton's checked state.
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
    // An empty count removes the badge and its accessible description, but zero is still a count
    // and shows a 0 badge.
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
        // The pill, a 4 px gap and one label line are centred as one block. With a label 16 px
        // high the block is 52 px, so in a 64 px button it starts 6 px down.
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
        // The source rectangle spans 24 units times the device pixel ratio, the same ratio passed
        // to tintedIcon, so a pixmap made at that ratio maps whole onto the 24-unit target.
        p.drawPixmap(iconRect, tintedIcon(QIcon(icon), kIcon, iconColour, devicePixelRatioF()), QRectF(0, 0, kIcon * devicePixelRatioF(), kIcon * devicePixelRatioF()));
        if (m_badge) {
            QFont badgeFont = Typography::font(TextStyle::LabelSmall);
            badgeFont.setWeight(QFont::Bold);
            const QString text = QString::number(*m_badge);
            // The badge is at least as wide as it is high. Text up to 8 px wide gives a 16 px
            // circle, and wider text, such as a 14 px "12", gives a 22 px pill.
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
        // The index is captured per button, so the signal carries the destination's position in
        // the list given to the constructor.
        connect(button, &QAbstractButton::clicked, this, [this, i] { emit destinationSelected(i); });
        m_buttons.append(button);
        m_layout->addWidget(button, 1);
    }
    // The first destination starts marked, and setVertical(false) sets each button's equal stretch
    // and clears the alignment.
    setSelected(0);
    setVertical(false);
}

void NavigationBar::setVertical(bool vertical)
{
    m_vertical = vertical;
    m_layout->setDirection(vertical ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    // In the bar each button takes an equal share of the width; in the rail they keep their own
    // height and are packed at the top.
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
    // An index outside the list marks no button.
    for (int i = 0; i < m_buttons.size(); ++i) static_cast<DestinationButton *>(m_buttons[i])->setSelected(i == index);
}

std::optional<int> NavigationBar::badge(int index) const
{
    // QList::value gives a null pointer for an index out of range, which reads as no badge.
    // setBadge ignores such an index the same way.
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
