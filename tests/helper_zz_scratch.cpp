/*
 * Starts the app on a fake secure store and a temporary store, sets a PIN and locks the app, then
 * prints whether the window is active and the PIN field has focus, and saves a 900×640 grab of the
 * screen to the first argument.
 */
#include "main.h"
#include "screens/lock_screen.h"
#include "services/lock_service.h"
#include "support/fake_secure_storage.h"
#include "support/motion.h"
#include "support/temp_store.h"
#include "theme/theme_preferences.h"
#include "widgets/pin_field.h"
#include <QApplication>
#include <QScreen>
#include <QTest>
int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    MotionSetting still(true);
    FakeSecureStorage credentials;
    TempStore store;
    resetThemePreferencesForTesting();
    // A second argument of any value flips the theme mode once before the app starts.
    if (argc > 2) toggleThemeMode();
    Startup startup = QCoro::waitFor(startApplication());
    KorvaniApp &window = *startup.window;
    window.move(0, 0);
    window.resize(900, 640);
    window.show();
    QTest::qWaitForWindowExposed(&window);
    QTest::qWait(500);
    LockService::setPin(QStringLiteral("0123"));
    LockService::lockIfEnabled();
    QTest::qWait(800);
    auto *lock = window.findChild<LockScreen *>();
    printf("active %d focus %p field %p hasFocus %d\n", window.isActiveWindow(), (void*)QApplication::focusWidget(), (void*)lock->pinField(), lock->pinField()->hasFocus());
    window.screen()->grabWindow(0, 0, 0, 900, 640).save(argv[1]);
    return 0;
}
