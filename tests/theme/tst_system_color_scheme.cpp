// A look that follows the platform's light or dark follows its change while the app shows; a chosen look
// stays as chosen.

#include "korvani_app.h"
#include "support/motion.h"
#include "support/temp_store.h"
#include "theme/app_theme.h"
#include "theme/current_look.h"
#include "theme/system_color_scheme.h"
#include "theme/theme_preferences.h"

#include <QApplication>
#include <QTest>

Q_DECLARE_METATYPE(ThemeMode)

class TestSystemColorScheme : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { resetThemePreferencesForTesting(); }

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
        if (!SystemColorScheme::announceForTesting(false))
            QSKIP("Qt 6.4 reports no change of the platform's light or dark");
        themeModeNotifier().setValue(mode);
        KorvaniApp app;
        app.show();
        QVERIFY(QTest::qWaitForWindowExposed(&app));
        const QColor light = AppTheme::light().palette().color(QPalette::Window);
        const QColor dark = AppTheme::dark().palette().color(QPalette::Window);
        QVERIFY(light != dark);

        for (const bool platformDark : {true, false, true}) {
            SystemColorScheme::announceForTesting(platformDark);
            const bool expected = mode == ThemeMode::Dark || (mode == ThemeMode::System && platformDark);
            QCOMPARE(viewIsDark(), expected);
            QCOMPARE(QApplication::palette().color(QPalette::Window), expected ? dark : light);
        }
    }
};

QTEST_MAIN(TestSystemColorScheme)
#include "tst_system_color_scheme.moc"
