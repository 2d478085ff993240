/*
 * Keeps the look mode and the font scale in two process-wide notifiers and moves them to and from
 * the store under fixed keys. Each notifier emits only when its value really changes. The load
 * functions read the store into the notifiers. Toggling and setting change the notifier first and
 * then write, so listeners hear of the change whatever the write's outcome.
 */
#include "theme/theme_preferences.h"

#include "store/store.h"
#include "theme/system_color_scheme.h"

void ThemeModeNotifier::setValue(ThemeMode mode)
{
    if (m_value == mode) return;
    m_value = mode;
    emit changed(mode);
}

void FontScaleNotifier::setValue(double scale)
{
    // Values are compared exactly, so setting 1.0 twice notifies once.
    if (m_value == scale) return;
    m_value = scale;
    emit changed(scale);
}

ThemeModeNotifier &themeModeNotifier()
{
    // Built on first use and never deleted, so the returned reference stays valid for the whole
    // run.
    static auto *notifier = [] {
        auto *made = new ThemeModeNotifier;
        // A look that follows the platform changes with it, and everything that follows the look hears of it.
        SystemColorScheme::onChange(made, [made] {
            // Emitted directly rather than through setValue, because the mode itself is unchanged
            // and setValue would drop it.
            if (made->value() == ThemeMode::System) emit made->changed(ThemeMode::System);
        });
        return made;
    }();
    return *notifier;
}

FontScaleNotifier &fontScaleNotifier()
{
    static auto *notifier = new FontScaleNotifier;
    return *notifier;
}

void loadThemeMode()
{
    const Value stored = Store::get(QString::fromLatin1(StoreKeys::kThemeMode));
    const bool dark = stored.isText() && stored.toText() == QLatin1String("dark");
    themeModeNotifier().setValue(dark ? ThemeMode::Dark : ThemeMode::Light);
}

void toggleThemeMode()
{
    // Only Dark goes to Light; both System and Light go to Dark.
    const bool toDark = themeModeNotifier().value() != ThemeMode::Dark;
    themeModeNotifier().setValue(toDark ? ThemeMode::Dark : ThemeMode::Light);
    // A failed write leaves the new mode for this run only.
    Store::put(QString::fromLatin1(StoreKeys::kThemeMode), Value(toDark ? "dark" : "light"));
}

void loadFontScale()
{
    const Value stored = Store::get(QString::fromLatin1(StoreKeys::kFontScale));
    fontScaleNotifier().setValue(stored.isNumber() ? stored.toNumber() : 1.0);
}

store::WriteResult setFontScale(double scale)
{
    fontScaleNotifier().setValue(scale);
    // The notifier keeps the new scale even when the returned write result is a failure.
    return Store::put(QString::fromLatin1(StoreKeys::kFontScale), Value(scale));
}

void resetThemePreferencesForTesting()
{
    themeModeNotifier().setValue(ThemeMode::Light);
    fontScaleNotifier().setValue(1.0);
}
