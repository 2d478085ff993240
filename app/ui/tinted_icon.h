#pragma once
// A one-colour picture of an icon at a given size: the icon's shape filled with the colour.

#include <QIcon>
#include <QPixmap>

QPixmap tintedIcon(const QIcon &icon, int size, const QColor &colour, qreal devicePixelRatio = 1.0);
