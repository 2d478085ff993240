/*
 * A graphics effect that fades, shifts and scales what it is applied to. Each setter ignores a
 * value equal to the current one and otherwise calls changed. changed enables the effect only when
 * the values differ from the identity, then refreshes the bounds and asks for a repaint. draw
 * takes the source as a pixmap and paints it with the three values applied.
 */
#include "ui/transform_effect.h"

#include <QPainter>

TransformEffect::TransformEffect(QObject *parent)
    : QGraphicsEffect(parent)
{
    // The defaults are the identity, so the effect starts switched off.
    setEnabled(false);
}

void TransformEffect::setOpacity(double opacity)
{
    if (qFuzzyCompare(m_opacity, opacity)) return;
    m_opacity = opacity;
    changed();
}

void TransformEffect::setOffset(QPointF pixels)
{
    if (m_offset == pixels) return;
    m_offset = pixels;
    changed();
}

void TransformEffect::setScale(double scale)
{
    if (qFuzzyCompare(m_scale, scale)) return;
    m_scale = scale;
    changed();
}

void TransformEffect::changed()
{
    const bool identity = qFuzzyCompare(m_opacity, 1.0) && m_offset.isNull() && qFuzzyCompare(m_scale, 1.0);
    setEnabled(!identity);
    // The offset widens the effect's area, so the bounds are recomputed before the repaint.
    updateBoundingRect();
    update();
}

QRectF TransformEffect::boundingRectFor(const QRectF &rect) const
{
    // The area covers both the unshifted and the shifted source.
    return rect | rect.translated(m_offset);
}

void TransformEffect::draw(QPainter *painter)
{
    // A fully transparent source costs no pixmap at all.
    if (m_opacity <= 0.0) return;
    QPoint origin;
    const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &origin, QGraphicsEffect::NoPad);
    if (pixmap.isNull()) return;
    const QRectF bounds = sourceBoundingRect(Qt::LogicalCoordinates);
    painter->save();
    painter->setOpacity(painter->opacity() * m_opacity);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    // The shift comes first; the three lines after it scale about the source's centre. Bounds of
    // 100 by 50 at scale 0.9 map the corner (0,0) to (5,2.5).
    painter->translate(m_offset);
    painter->translate(bounds.center());
    painter->scale(m_scale, m_scale);
    painter->translate(-bounds.center());
    painter->drawPixmap(origin, pixmap);
    painter->restore();
}
