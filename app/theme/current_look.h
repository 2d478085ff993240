#pragma once
// The look shown now (light or dark, following the theme-mode notifier), for every page and widget.

#include <QColor>

class AppTheme;
struct ColorScheme;

// The light look unless the mode is dark (or follows a dark platform).
bool viewIsDark();
// The look shown now; both looks are built once (a colour scheme takes many tone solves to make).
const AppTheme &viewTheme();
// The colour scheme of the look shown now.
const ColorScheme &viewScheme();
// The primary colour as it reads on a surface that stays light in both looks (a white pill, a pale card).
QColor primaryOnLight();
// A faint tint as it shows on white: the dark look draws it so where a fixed colour would otherwise sit
// dark on a dark page (a navy icon on its own faint disc).
QColor tintOnWhite(const QColor &translucent);
