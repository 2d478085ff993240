#pragma once
// Colours written as style-sheet values.

#include <QColor>
#include <QString>

// "#rrggbb" for an opaque colour, "rgba(r, g, b, a)" otherwise.
QString cssColour(const QColor &colour);
// "rgba(r, g, b, a)", alpha from 0 to 255.
QString cssRgba(const QColor &colour);
// "#aarrggbb".
QString cssArgb(const QColor &colour);
