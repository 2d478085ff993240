/*
 * A checkable button that draws itself: title, and an optional subtitle, on the left and a pill
 * switch at the right end. sizeHint adds the wider text line, the gap and the track; paintEvent
 * elides both lines to what is left beside the track, then draws track, thumb and focus ring from
 * isChecked, isEnabled and hasFocus. Every click also plays a selection haptic, and hitButton
 * makes the whole row the target.
 */
#include "ui/switch_tile.h"

#include "theme/color_scheme.h"
#include "theme/current_look.h"
#include "ui/haptics.h"

#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int kTrackWidth = 44;
constexpr int kTrackHeight = 24;
constexpr int kGap = 16;
} // namespace

SwitchTile::SwitchTile(const QString &title, const QString &subtitle, QWidget *parent)
    : QAbstractButton(parent), m_subtitle(subtitle)
{
    setText(title);
    setAccessibleName(title);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QAbstractButton::clicked, this, [] { Haptics::selectionClick(); });
}

QSize SwitchTile::sizeHint() const
{
    const QFontMetrics fm(font());
    const int textWidth = std::max(fm.horizontalAdvance(text()), fm.horizontalAdvance(m_subtitle));
    // Width is the wider line plus 16 and 44: title 120 px and subtitle 180 px give 240. Height is
    // fixed at 48, or 60 with a subtitle.
    return {textWidth + kGap + kTrackWidth, m_subtitle.isEmpty() ? 48 : 60};
}

void SwitchTile::paintEvent(QPaintEvent *)
{
    const ColorScheme &c = viewScheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);

    // The text keeps all but the track and gap: a tile 300 wide leaves 240.
    const QRect textArea = rect().adjusted(0, 0, -(kTrackWidth + kGap), 0);
    const QFontMetrics fm(font());
    QColor titleColour = c.onSurface;
    // Disabled text and switch colours are drawn at 0.38 alpha.
    if (!isEnabled()) titleColour = withAlpha(titleColour, 0.38);
    p.setPen(titleColour);
    if (m_subtitle.isEmpty()) {
        p.drawText(textArea, Qt::AlignVCenter | Qt::AlignLeft, fm.elidedText(text(), Qt::ElideRight, textArea.width()));
    } else {
        QFont small = font();
        // Two pixels smaller than a pixel-sized font, never below 1; a point-sized font reports -1
        // and gets 12 px.
        small.setPixelSize(std::max(1, font().pixelSize() > 0 ? font().pixelSize() - 2 : 12));
        const int top = (height() - fm.height() - QFontMetrics(small).height() - 2) / 2;
        p.drawText(QRect(0, top, textArea.width(), fm.height()), Qt::AlignLeft, fm.elidedText(text(), Qt::ElideRight, textArea.width()));
        p.setFont(small);
        p.setPen(c.onSurfaceVariant);
        p.drawText(QRect(0, top + fm.height() + 2, textArea.width(), QFontMetrics(small).height()), Qt::AlignLeft,
                   QFontMetrics(small).elidedText(m_subtitle, Qt::ElideRight, textArea.width()));
    }

    // The switch: a pill track, filled in the primary colour when on, with its thumb at that end.
    const QRectF track(width() - kTrackWidth - 1, (height() - kTrackHeight) / 2.0, kTrackWidth, kTrackHeight);
    // The track sits 1 px in from the right edge and is vertically centred.
    const double radius = kTrackHeight / 2.0;
    const bool on = isChecked();
    QColor trackFill = on ? c.primary : c.surfaceContainerHighest;
    QColor edge = on ? c.primary : c.outline;
    QColor thumb = on ? c.onPrimary : c.outline;
    if (!isEnabled()) {
        for (QColor *colour : {&trackFill, &edge, &thumb}) *colour = withAlpha(*colour, 0.38);
    }
    p.setPen(QPen(edge, 2));
    p.setBrush(trackFill);
    // Inset 1 px with the radius shrunk to match, so the 2 px edge pen stays inside the track
    // rectangle.
    p.drawRoundedRect(track.adjusted(1, 1, -1, -1), radius - 1, radius - 1);
    // The thumb grows from 6 to 8 when on; its centre sits one track radius in from its end, at
    // the centre of that rounded end.
    const double thumbRadius = on ? 8 : 6;
    const QPointF centre(on ? track.right() - radius : track.left() + radius, track.center().y());
    p.setPen(Qt::NoPen);
    p.setBrush(thumb);
    p.drawEllipse(centre, thumbRadius, thumbRadius);
    if (hasFocus()) {
        QColor ring = c.primary;
        ring = withAlpha(ring, 0.4);
        p.setPen(QPen(ring, 2));
        p.setBrush(Qt::NoBrush);
        // The focus ring lies 3 px outside the track on every side, in the primary colour at 0.4
        // alpha.
        p.drawRoundedRect(track.adjusted(-3, -3, 3, 3), radius + 3, radius + 3);
    }
}
