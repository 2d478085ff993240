#pragma once
// A complete set of colour roles generated from one seed colour: five tonal palettes built around the
// seed's hue (the seed's own colourfulness is not kept, so any seed gives calm, balanced roles), and each
// role taken at a fixed tone of its palette for light or dark.

#include <QColor>

#include <array>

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

struct ColorScheme {
    enum class Brightness { Light, Dark };
    Brightness brightness = Brightness::Light;

    QColor primary, onPrimary, primaryContainer, onPrimaryContainer, inversePrimary;
    QColor secondary, onSecondary, secondaryContainer, onSecondaryContainer;
    QColor tertiary, onTertiary, tertiaryContainer, onTertiaryContainer;
    QColor error, onError, errorContainer, onErrorContainer;
    QColor surface, onSurface, surfaceVariant, onSurfaceVariant;
    QColor surfaceDim, surfaceBright;
    QColor surfaceContainerLowest, surfaceContainerLow, surfaceContainer, surfaceContainerHigh,
        surfaceContainerHighest;
    QColor inverseSurface, onInverseSurface;
    QColor outline, outlineVariant, shadow, scrim, surfaceTint;

    // Every role above in the order declared, for writing a scheme out and reading it back.
    static constexpr int kRoleCount = 35;
    std::array<QColor *, kRoleCount> roles();

    static ColorScheme fromSeed(QRgb seed, Brightness brightness);
};
