/*
 * Paints a white disc of a possibly fractional diameter with a tinted icon centred in it, and can
 * add a soft drop shadow beneath it.
 */
#include "widgets/brand_badge.h"

#include "theme/current_look.h"
#include "theme/palette.h"
#include "ui/tinted_icon.h"

#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <cmath>

BrandBadge::BrandBadge(const QIcon &icon, double size, const QColor &colour, bool shadow, QWidget *parent)
    : QWidget(parent)
    , m_icon(icon)
    , m_size(size)
    , m_colour(colour)
    , m_shadow(shadow)
{
    // The side is rounded up, so a 36.4 px disc gets a 37 px box; the disc itself is painted at
    // its exact size from the top left corner.
    const int side = int(std::ceil(size));
    setFixedSize(side, side);
    if (shadow) {
        auto *effect = new QGraphicsDropShadowEffect(this);
        // The shadow's opacity of 0.18 is rounded to a whole byte first: lround(45.9) gives 46, so
        // the alpha is 46/255.
        effect->setColor(withAlpha(palette::colour(palette::kBlack), int(std::lround(0.18 * 255)) / 255.0));
        effect->setOffset(0, 3);
        effect->setBlurRadius(8);
        setGraphicsEffect(effect);
    }
}

QSize BrandBadge::sizeHint() const
{
    return size();
}

void BrandBadge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(0, 0, m_size, m_size));
    const int iconSize = int(std::lround(m_size * kIconFraction));
    // Rendered at the device pixel ratio and drawn into a logical square through its full source
    // rect, so the icon stays sharp on dense screens.
    const QPixmap icon = tintedIcon(m_icon, iconSize, m_colour, devicePixelRatioF());
    const QPointF corner((m_size - iconSize) / 2.0, (m_size - iconSize) / 2.0);
    painter.drawPixmap(QRectF(corner, QSizeF(iconSize, iconSize)), icon, QRectF(icon.rect()));
}
