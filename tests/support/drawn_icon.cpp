#include "support/drawn_icon.h"

#include "ui/tinted_icon.h"

#include <QAbstractButton>
#include <QImage>
#include <QLabel>

#include <cstdlib>

namespace {

QImage shapeOf(const QPixmap &picture)
{
    return picture.toImage().convertToFormat(QImage::Format_Alpha8);
}

// Tinting keeps each pixel's cover, so two pictures of one icon at one size match to the pixel; a little
// leeway covers rounding.
bool sameShape(const QImage &a, const QImage &b)
{
    if (a.isNull() || a.size() != b.size()) return false;
    for (int y = 0; y < a.height(); ++y) {
        const uchar *left = a.constScanLine(y);
        const uchar *right = b.constScanLine(y);
        for (int x = 0; x < a.width(); ++x)
            if (std::abs(int(left[x]) - int(right[x])) > 8) return false;
    }
    return true;
}

} // namespace

QString iconDrawn(const QPixmap &shown, const QStringList &names)
{
    const QImage shape = shapeOf(shown);
    const qreal ratio = shown.devicePixelRatio();
    for (const QString &name : names) {
        const QPixmap expected = tintedIcon(QIcon(QStringLiteral(":/icons/%1.svg").arg(name)), qRound(shown.width() / ratio), Qt::black, ratio);
        if (sameShape(shape, shapeOf(expected))) return name;
    }
    return {};
}

QString iconDrawn(const QAbstractButton *button, const QStringList &names)
{
    // At the size its pictures were made for, as the button may scale them to its icon size.
    const QIcon icon = button->icon();
    return iconDrawn(icon.pixmap(icon.availableSizes().value(0, button->iconSize()), 1.0), names);
}

QString iconDrawn(const QLabel *label, const QStringList &names)
{
    return iconDrawn(label->pixmap(), names);
}
