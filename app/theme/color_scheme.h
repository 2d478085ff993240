#pragma once
// A complete set of colour roles for light or dark: what each role of a look paints with.

#include <QColor>

#include <array>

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
};
