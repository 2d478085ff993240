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

const AppTheme &viewTheme()
{
    static const AppTheme light = AppTheme::light();
    static const AppTheme dark = AppTheme::dark();
    return viewIsDark() ? dark : light;
}

const ColorScheme &viewScheme()
{
    return viewTheme().scheme();
}
