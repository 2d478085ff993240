/*
 * Waits on the event loop, then grabs windows to PNG files and reports each write on the console.
 */
#include "support/screenshot_files.h"

#include <QEventLoop>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include <cstdio>

void settleFor(int ms)
{
    QEventLoop loop;
    // A local loop that quits on a one-shot timer after `ms` milliseconds.
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool saveScreenshot(QWidget &window, const QString &path)
{
    settleFor();
    const bool ok = window.grab().save(path);
    std::fprintf(ok ? stdout : stderr, "%s %s\n", ok ? "wrote" : "could not write", qPrintable(path));
    return ok;
}

bool saveWideAndSmall(QWidget &window, const QString &stem, int settleMs, const std::function<void()> &arrange)
{
    bool ok = true;
    // Saves wide first, then small. `&=` keeps going after a failed save, so both pictures are
    // always attempted.
    for (const QSize &size : {kWideWindow, kSmallWindow}) {
        window.resize(size);
        settleFor(settleMs);
        if (arrange) arrange();
        ok &= saveScreenshot(window, stem + (size == kSmallWindow ? QStringLiteral("_small.png") : QStringLiteral("_wide.png")));
    }
    // Restored after the loop, so later pictures start wide.
    window.resize(kWideWindow);
    return ok;
}
