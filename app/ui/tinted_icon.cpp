/*
 * Turns icons into one-colour shapes. tintedIcon rasterises an icon and repaints it with a colour
 * while keeping each pixel's alpha. The other helpers build on it: one centres the result on a
 * filled disc, another fills a QIcon at ratios 1 and 2, and the iconFromLook overloads redo the
 * tint through followLook whenever the look changes.
 */
#include "ui/tinted_icon.h"

#include "theme/current_look.h"

#include <QAbstractButton>
#include <QLabel>

#include <QPainter>

QPixmap tintedIcon(const QIcon &icon, int size, const QColor &colour, qreal devicePixelRatio)
{
    // The pixmap has size times ratio device pixels, so at ratio 2 a size of 24 gives 48 by 48.
    QPixmap pixmap = icon.pixmap(QSize(size, size), devicePixelRatio);
    // An icon that yields nothing is returned as the null pixmap, unpainted.
    if (pixmap.isNull()) return pixmap;
    QPainter painter(&pixmap);
    // SourceIn keeps the destination's alpha and takes the colour from the fill. Transparent
    // pixels stay transparent and the shape keeps its antialiased edges.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(QRect(QPoint(0, 0), pixmap.size()), colour);
    return pixmap;
}

QPixmap iconOnDisc(const QIcon &icon, int diameter, int iconSize, const QColor &disc, const QColor &colour, qreal devicePixelRatio)
{
    // The canvas is allocated in device pixels but drawn on in logical units, so a diameter of 40
    // at ratio 2 gives 80 by 80 pixels.
    QPixmap canvas(QSize(diameter, diameter) * devicePixelRatio);
    canvas.setDevicePixelRatio(devicePixelRatio);
    canvas.fill(Qt::transparent);
    QPainter p(&canvas);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(disc);
    p.drawEllipse(QRectF(0, 0, diameter, diameter));
    // The icon is centred on the disc: a diameter of 40 with an icon of 24 gives an offset of 8 on
    // both axes.
    const double offset = (diameter - iconSize) / 2.0;
    p.drawPixmap(QPointF(offset, offset), tintedIcon(icon, iconSize, colour, devicePixelRatio));
    return canvas;
}

void iconFromLook(QAbstractButton *button, const QIcon &icon, int size, std::function<QColor()> colour)
{
    followLook(button, [button, icon, size, colour = std::move(colour)] {
        QIcon tinted;
        // colour() is called again on every change of look, so the button picks up the current
        // look's colour. QIcon picks the 1x or 2x pixmap to suit the screen.
        for (const qreal ratio : {1.0, 2.0}) tinted.addPixmap(tintedIcon(icon, size, colour(), ratio));
        button->setIcon(tinted);
    });
}

void iconFromLook(QLabel *label, const QIcon &icon, int size, std::function<QColor()> colour)
{
    followLook(label, [label, icon, size, colour = std::move(colour)] {
        // A label holds a single pixmap, so it is drawn at the label's own pixel ratio.
        label->setPixmap(tintedIcon(icon, size, colour(), label->devicePixelRatioF()));
    });
}


QIcon tintedIconSet(const QString &name, const QColor &colour, int size)
{
    // Reads the icon from the application's resources by name.
    const QIcon source(QStringLiteral(":/icons/%1.svg").arg(name));
    QIcon out;
    for (const qreal ratio : {1.0, 2.0}) out.addPixmap(tintedIcon(source, size, colour, ratio));
    return out;
}
