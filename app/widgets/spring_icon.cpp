/*
 * Draws an icon on a disc once into a pixmap, then scales that pixmap about the widget's centre.
 * At creation it springs from 0.3 to full size over 500 ms, unless animations are disabled, in
 * which case it starts at scale 1.
 */
#include "widgets/spring_icon.h"

#include "ui/curves.h"
#include "ui/reduced_motion.h"
#include "ui/tinted_icon.h"

#include <QPainter>
#include <QVariantAnimation>

SpringIcon::SpringIcon(const QString &iconResource, int side, int iconSize, const QColor &disc, const QColor &colour, QWidget *parent)
    : QWidget(parent)
{
    setFixedSize(side, side);
    // Drawn once; the spring only scales it.
    m_picture = iconOnDisc(QIcon(iconResource), side, iconSize, disc, colour, devicePixelRatioF());
    if (ReducedMotion::animationsDisabled()) return;
    m_scale = 0.3;
    auto *spring = new QVariantAnimation(this);
    spring->setDuration(kSpringMs);
    spring->setStartValue(0.0);
    spring->setEndValue(1.0);
    connect(spring, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        // The scale is 0.3 plus 0.7 times the elastic-eased progress, so it starts at 0.3.
        m_scale = 0.3 + 0.7 * curves::elasticOut(v.toDouble());
        update();
    });
    spring->start(QAbstractAnimation::DeleteWhenStopped);
}

void SpringIcon::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Moving the origin to the centre before scaling makes the icon grow from the middle rather
    // than from the top-left corner.
    p.translate(width() / 2.0, height() / 2.0);
    p.scale(m_scale, m_scale);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawPixmap(QPointF(-width() / 2.0, -height() / 2.0), m_picture);
}
