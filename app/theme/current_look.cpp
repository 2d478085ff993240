#include "theme/current_look.h"

#include "theme/app_theme.h"
#include "theme/theme_preferences.h"

#include <QGuiApplication>
#include <QStyleHints>

bool viewIsDark()
{
    switch (themeModeNotifier().value()) {
    case ThemeMode::Dark: return true;
    case ThemeMode::Light: return false;
    case ThemeMode::System:
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
        return QGuiApplication::styleHints()->colorScheme() == Qt::ColorScheme::Dark;
#else
        return false;
#endif
    }
    return false;
}

namespace {
const AppTheme &lightTheme()
{
    static const AppTheme light = AppTheme::light();
    return light;
}
} // namespace

const AppTheme &viewTheme()
{
    if (!viewIsDark()) return lightTheme();
    // Built on first need: a light start never pays for the dark one.
    static const AppTheme dark = AppTheme::dark();
    return dark;
}

QColor primaryOnLight()
{
    return lightTheme().scheme().primary;
}

const ColorScheme &viewScheme()
{
    return viewTheme().scheme();
}

QColor tintOnWhite(const QColor &translucent)
{
    const double a = translucent.alphaF();
    return QColor::fromRgbF(translucent.redF() * a + (1 - a), translucent.greenF() * a + (1 - a), translucent.blueF() * a + (1 - a));
}
