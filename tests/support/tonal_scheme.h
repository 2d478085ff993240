#pragma once
// The tonal method behind the looks' written-out schemes, to check them against: five tonal palettes built
// around a seed's hue (the seed's own colourfulness is not kept, so any seed gives calm, balanced roles), and
// each role taken at a fixed tone of its palette for light or dark.

#include "theme/color_scheme.h"

class TonalPalette {
public:
    TonalPalette(double hue = 0, double chroma = 0) : m_hue(hue), m_chroma(chroma) {}
    QColor tone(double tone) const;
    double hue() const { return m_hue; }
    double chroma() const { return m_chroma; }

private:
    double m_hue;
    double m_chroma;
};

ColorScheme generatedScheme(QRgb seed, ColorScheme::Brightness brightness);
