// A look that follows the platform's light or dark follows its change while the app shows; a chosen look
// stays as chosen. The platform's side is a theme of the test's own in place of the offscreen platform's,
// reached through Qt's theme plugins as a desktop's own theme is: the app asks Qt, and Qt asks it.

#include "korvani_app.h"
#include "support/motion.h"
#include "support/temp_store.h"
#include "theme/app_theme.h"
#include "theme/current_look.h"
#include "theme/theme_preferences.h"

#include <QApplication>
#include <QTest>
#include <QtPlugin>
#include <qpa/qplatformtheme.h>
#include <qpa/qplatformthemeplugin.h>
#include <qpa/qwindowsysteminterface.h>

Q_DECLARE_METATYPE(ThemeMode)

namespace {
constexpr char kThemeKey[] = "korvani-test-scheme";
// Qt 6.4 has no light or dark of the platform to report: there the app reads light whatever it says.
constexpr bool kPlatformReported = QT_VERSION >= QT_VERSION_CHECK(6, 5, 0);
} // namespace

// The platform's light or dark, as a desktop's settings would set it and announce the change.
class PlatformScheme : public QPlatformTheme {
public:
    PlatformScheme() { s_current = this; }
    ~PlatformScheme() override { s_current = nullptr; }

    static bool set(bool dark)
    {
        if (!s_current) return false;
        s_current->m_dark = dark;
        QWindowSystemInterface::handleThemeChange<QWindowSystemInterface::SynchronousDelivery>();
        return true;
    }

#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    Qt::ColorScheme colorScheme() const override { return m_dark ? Qt::ColorScheme::Dark : Qt::ColorScheme::Light; }
#else
    Appearance appearance() const override { return m_dark ? Appearance::Dark : Appearance::Light; }
#endif

private:
    static inline PlatformScheme *s_current = nullptr;
    bool m_dark = false;
};

class PlatformSchemePlugin : public QPlatformThemePlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QPA.QPlatformThemeFactoryInterface.5.1" FILE "platform_scheme.json")
public:
    QPlatformTheme *create(const QString &key, const QStringList &) override
    {
        return key == QLatin1String(kThemeKey) ? new PlatformScheme : nullptr;
    }
};
Q_IMPORT_PLUGIN(PlatformSchemePlugin)

class TestSystemColorScheme : public QObject {
    Q_OBJECT
public:
    // Qt picks the platform's theme as the application starts.
    static void initMain() { qputenv("QT_QPA_PLATFORMTHEME", kThemeKey); }

private slots:
    void initTestCase() { QVERIFY2(PlatformScheme::set(false), "the test's platform theme is not in place"); }
    void cleanup()
    {
        PlatformScheme::set(false);
        resetThemePreferencesForTesting();
    }

    // The platform already dark when the app starts, then changing while it shows.
    void theLookFollowsThePlatformOnlyWhenItIsToFollow_data()
    {
        QTest::addColumn<ThemeMode>("mode");
        QTest::newRow("follows the platform") << ThemeMode::System;
        QTest::newRow("light chosen") << ThemeMode::Light;
        QTest::newRow("dark chosen") << ThemeMode::Dark;
    }
    void theLookFollowsThePlatformOnlyWhenItIsToFollow()
    {
        QFETCH(ThemeMode, mode);
        MotionSetting still(true);
        TempStore store;
        const QColor light = AppTheme::light().palette().color(QPalette::Window);
        const QColor dark = AppTheme::dark().palette().color(QPalette::Window);
        QVERIFY(light != dark);
        PlatformScheme::set(true);
        themeModeNotifier().setValue(mode);
        KorvaniApp app;
        app.show();
        QVERIFY(QTest::qWaitForWindowExposed(&app));

        const QList<bool> platformDarks{true, false, true};   // the first as the app started
        for (qsizetype i = 0; i < platformDarks.size(); ++i) {
            const bool platformDark = platformDarks[i];
            if (i > 0) PlatformScheme::set(platformDark);
            const bool expected = mode == ThemeMode::Dark || (mode == ThemeMode::System && platformDark && kPlatformReported);
            QCOMPARE(viewIsDark(), expected);
            QCOMPARE(QApplication::palette().color(QPalette::Window), expected ? dark : light);
        }
    }
};

QTEST_MAIN(TestSystemColorScheme)
#include "tst_system_color_scheme.moc"
