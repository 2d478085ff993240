#pragma once
// A one-colour picture of an icon at a given size: the icon's shape filled with the colour.

#include <QIcon>
#include <QPixmap>

QPixmap tintedIcon(const QIcon &icon, int size, const QColor &colour, qreal devicePixelRatio = 1.0);

// The tinted icon centred on a filled circle of the given diameter.
QPixmap iconOnDisc(const QIcon &icon, int diameter, int iconSize, const QColor &disc, const QColor &colour,
                   qreal devicePixelRatio = 1.0);
