/*
 * Writes a QColor as style-sheet colour text in one of three forms.
 */
#include "theme/style_text.h"

QString cssColour(const QColor &colour)
{
    // The test is on the byte alpha, so even 254 gives the rgba form.
    return colour.alpha() == 255 ? colour.name(QColor::HexRgb) : cssRgba(colour);
}

QString cssRgba(const QColor &colour)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(colour.red()).arg(colour.green()).arg(colour.blue()).arg(colour.alpha());
}

QString cssArgb(const QColor &colour)
{
    return colour.name(QColor::HexArgb);
}
