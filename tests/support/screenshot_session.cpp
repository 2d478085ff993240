/*
 * Sets up the application and output folder once. `ScreenshotRun` then starts the app afresh for
 * each look, on a fresh store. `ScreenshotLook` enumerates the looks and names them.
 */
#include "support/screenshot_session.h"

#include "theme/text_scale.h"
#include "theme/theme_preferences.h"

#include <cstdio>

ScreenshotSession::ScreenshotSession(int &argc, char **argv, const char *helper) : m_application(argc, argv)
{
    // Without a folder argument it stays not ready, though the application, motion setting and
    // credential store are already built.
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", helper);
        return;
    }
    m_out = QDir(QString::fromLocal8Bit(argv[1]));
    QDir().mkpath(m_out.path());
    TextScale::setPlatformScaleForTesting(1.0);
    m_ready = true;
}

QString ScreenshotLook::suffix() const
{
    // "_xl" is added only above scale 1.0: dark at 1.3 gives "dark_xl", while 0.9 gets no suffix.
    return (dark ? QStringLiteral("dark") : QStringLiteral("light")) + (fontScale > 1.0 ? QStringLiteral("_xl") : QString());
}

QList<ScreenshotLook> ScreenshotLook::each(const QList<double> &fontScales)
{
    QList<ScreenshotLook> looks;
    // Dark is the outer loop: scales {1.0, 1.5} give light 1.0, light 1.5, dark 1.0, dark 1.5.
    for (const bool dark : {false, true})
        for (const double scale : fontScales) looks.append({dark, scale});
    return looks;
}

ScreenshotRun::ScreenshotRun(const ScreenshotLook &look, QSize size)
{
    // `m_store` is already fresh here. The preferences are reset and then set to the look before
    // start-up reads them.
    resetThemePreferencesForTesting();
    if (look.dark) toggleThemeMode();
    setFontScale(look.fontScale);
    start(size);
}

KorvaniApp *ScreenshotRun::startAgain(QSize size)
{
    // The old window is destroyed before the new start-up begins.
    m_startup.window.reset();
    return start(size);
}

KorvaniApp *ScreenshotRun::start(QSize size)
{
    m_startup = QCoro::waitFor(startApplication());
    if (!m_startup.window) {
        std::fprintf(stderr, "%s\n", qPrintable(m_startup.error));
        return nullptr;
    }
    // The default `QSize()` is invalid, so the window keeps its own size.
    if (size.isValid()) m_startup.window->resize(size);
    m_startup.window->show();
    return m_startup.window.get();
}
