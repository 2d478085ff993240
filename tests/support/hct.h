#pragma once
// Hue, chroma and tone: hue and chroma of the CAM16 colour-appearance model (default viewing conditions)
// with tone as CIE L*. Colours of equal tone have equal lightness whatever their hue, which is what a
// tonal palette needs.

#include <QRgb>

struct Hct {
    double hue = 0;     // degrees, 0..360
    double chroma = 0;
    double tone = 0;    // 0 (black) .. 100 (white)

    static Hct fromArgb(QRgb argb);
    // The sRGB colour of this hue and tone with the chroma asked for, or the most that sRGB can show.
    static QRgb solve(double hue, double chroma, double tone);
};

namespace colour_math {
double lstarFromY(double y);          // y on 0..100
double yFromLstar(double lstar);
double lstarFromArgb(QRgb argb);
QRgb argbFromLstar(double lstar);     // the grey of that lightness
}
