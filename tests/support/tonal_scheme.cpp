/*
 * Builds a whole light or dark colour scheme from one seed colour, reading only the seed's hue.
 * From it come five palettes of fixed chroma and a red error palette that ignores the seed, and
 * each role is its palette's colour at one fixed tone. TonalPalette::tone does all the colour work
 * through Hct::solve, so generatedScheme only picks palettes and tones.
 */
#include "support/tonal_scheme.h"

#include "support/hct.h"

#include <cmath>

// The colour is solved afresh from the stored hue and chroma on every call; nothing is cached.
QColor TonalPalette::tone(double tone) const
{
    return QColor::fromRgb(Hct::solve(m_hue, m_chroma, tone));
}

ColorScheme generatedScheme(QRgb seed, ColorScheme::Brightness brightness)
{
    using Brightness = ColorScheme::Brightness;
    const double hue = Hct::fromArgb(seed).hue;
    const TonalPalette primary(hue, 36);
    const TonalPalette secondary(hue, 16);
    // The tertiary hue is turned 60 degrees and wrapped into 0..360, so a seed hue of 330 gives
    // 390 and then 30.
    const TonalPalette tertiary(std::fmod(hue + 60.0, 360.0), 24);
    const TonalPalette neutral(hue, 6);
    const TonalPalette neutralVariant(hue, 8);
    // The error palette ignores the seed: hue 25 and chroma 84 in every scheme.
    const TonalPalette error(25, 84);

    // Each role below passes its light tone first and its dark tone second, so primary asks tone
    // 40 in the light scheme and 80 in the dark one.
    const bool dark = brightness == Brightness::Dark;
    // Each role's tone in light and in dark.
    auto t = [dark](double light, double darkTone) { return dark ? darkTone : light; };

    ColorScheme s;
    s.brightness = brightness;
    s.primary = primary.tone(t(40, 80));
    s.onPrimary = primary.tone(t(100, 20));
    s.primaryContainer = primary.tone(t(90, 30));
    s.onPrimaryContainer = primary.tone(t(10, 90));
    s.inversePrimary = primary.tone(t(80, 40));
    s.secondary = secondary.tone(t(40, 80));
    s.onSecondary = secondary.tone(t(100, 20));
    s.secondaryContainer = secondary.tone(t(90, 30));
    s.onSecondaryContainer = secondary.tone(t(10, 90));
    s.tertiary = tertiary.tone(t(40, 80));
    s.onTertiary = tertiary.tone(t(100, 20));
    s.tertiaryContainer = tertiary.tone(t(90, 30));
    s.onTertiaryContainer = tertiary.tone(t(10, 90));
    s.error = error.tone(t(40, 80));
    s.onError = error.tone(t(100, 20));
    s.errorContainer = error.tone(t(90, 30));
    s.onErrorContainer = error.tone(t(10, 90));
    s.surface = neutral.tone(t(98, 6));
    s.onSurface = neutral.tone(t(10, 90));
    s.surfaceVariant = neutralVariant.tone(t(90, 30));
    s.onSurfaceVariant = neutralVariant.tone(t(30, 80));
    s.surfaceDim = neutral.tone(t(87, 6));
    s.surfaceBright = neutral.tone(t(98, 24));
    s.surfaceContainerLowest = neutral.tone(t(100, 4));
    s.surfaceContainerLow = neutral.tone(t(96, 10));
    s.surfaceContainer = neutral.tone(t(94, 12));
    s.surfaceContainerHigh = neutral.tone(t(92, 17));
    s.surfaceContainerHighest = neutral.tone(t(90, 22));
    s.inverseSurface = neutral.tone(t(20, 90));
    s.onInverseSurface = neutral.tone(t(95, 20));
    s.outline = neutralVariant.tone(t(50, 60));
    s.outlineVariant = neutralVariant.tone(t(80, 30));
    // Shadow and scrim both take tone 0 in both brightnesses.
    s.shadow = neutral.tone(0);
    s.scrim = neutral.tone(0);
    // The tint is the primary colour itself rather than a tone of its own, so it always equals
    // primary.
    s.surfaceTint = s.primary;
    return s;
}
