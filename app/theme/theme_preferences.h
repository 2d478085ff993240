#pragma once
// The user's look-and-feel choices: light or dark, and the text scale, kept in the store.

#include "store/store_engine.h"

#include <QObject>

enum class ThemeMode { System, Light, Dark };

namespace StoreKeys {
inline constexpr char kThemeMode[] = "theme_mode";
inline constexpr char kFontScale[] = "font_scale";
} // namespace StoreKeys

class ThemeModeNotifier : public QObject {
    Q_OBJECT
public:
    ThemeMode value() const { return m_value; }
    void setValue(ThemeMode mode);

signals:
    void changed(ThemeMode mode);

private:
    ThemeMode m_value = ThemeMode::Light;
};

class FontScaleNotifier : public QObject {
    Q_OBJECT
public:
    double value() const { return m_value; }
    void setValue(double scale);

signals:
    void changed(double scale);

private:
    double m_value = 1.0;
};

ThemeModeNotifier &themeModeNotifier();
FontScaleNotifier &fontScaleNotifier();

// Dark only for the text "dark" exactly; anything else (absent, other case, other kinds) is light.
void loadThemeMode();
// Flips light and dark and stores the new mode without waiting for the write.
void toggleThemeMode();
// A stored whole number or real; anything else reads as 1.0.
void loadFontScale();
// The notifier changes first, then the value is stored as a real.
store::WriteResult setFontScale(double scale);

void resetThemePreferencesForTesting();
