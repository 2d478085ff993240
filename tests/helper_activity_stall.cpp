// Measures how long the window's thread is held when a student taps "Next" from a lesson's reading step to
// its first activity, from a fresh start of the program: a 10 ms timer runs from the tap until the activity's
// page has loaded and half a second more, and its worst lateness is what the window could not answer
// meanwhile. Prints how long the tap itself took (until the page could show the new step), the worst and the
// summed lateness, and when the page loaded. Run it under Xvfb, once per figure: only the first web view of a
// process starts the web engine.
#include "main.h"
#include "platform/gpu_surface.h"
#include "platform/web_view.h"
#include "screens/lesson_screen.h"
#include "support/fake_secure_storage.h"
#include "support/temp_store.h"
#include "theme/theme_preferences.h"
#include "ui/navigator.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>

int main(int argc, char **argv)
{
    GpuSurface::deferSharedContext();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        std::fprintf(stderr, "helper_activity_stall needs an X display (run it under xvfb-run)\n");
        return 77;
    }
    FakeSecureStorage credentials;
    TempStore store;
    resetThemePreferencesForTesting();
    Startup startup = QCoro::waitFor(startApplication());
    if (!startup.window) return 1;
    KorvaniApp &window = *startup.window;
    window.resize(1280, 760);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) return 1;
    // As a student would: the lesson opens a moment after the window, and is read for a while.
    QTest::qWait(1500);

    QElapsedTimer clock;
    qint64 last = 0, worst = 0, summed = 0, loadedAt = -1;
    QTimer ticks;
    ticks.setTimerType(Qt::PreciseTimer);
    ticks.setInterval(10);
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        const qint64 late = std::max<qint64>(0, now - last - 10);
        worst = std::max(worst, late);
        summed += late;
        last = now;
        if (loadedAt < 0)
            if (auto *view = window.findChild<WebView *>(); view && view->loadsStopped() > 0) loadedAt = now;
    });
    const auto restart = [&] {
        last = worst = summed = 0;
        clock.start();
        ticks.start();
    };

    // The lesson opens and is read for a few seconds.
    restart();
    auto *lesson = new LessonScreen(QStringLiteral("assets/content/ict_y1_s1_ss1_li_1.json"));
    window.navigator()->push(lesson);
    for (int i = 0; i < 200 && !lesson->isLoaded(); ++i) QTest::qWait(50);
    if (!lesson->isLoaded()) return 1;
    lesson->dismissGoalPreview();
    QTest::qWait(3000);
    std::printf("while the lesson opened and was read: worst lateness %lld ms, summed %lld ms\n", worst, summed);
    auto *next = lesson->bottomNav()->findChild<QPushButton *>(QStringLiteral("nextStep"));
    if (!next) return 1;

    restart();
    QTest::mouseClick(next, Qt::LeftButton);
    const qint64 tapTook = clock.elapsed();
    const int stepAfterTap = lesson->stepIndex();
    while (clock.elapsed() < 60000 && (loadedAt < 0 || clock.elapsed() < loadedAt + 500)) QTest::qWait(5);
    std::printf("tap handled in %lld ms (step %d after it); worst lateness of a 10 ms timer %lld ms, summed %lld ms; "
                "page loaded at %lld ms\n",
                tapTook, stepAfterTap, worst, summed, loadedAt);
    return loadedAt < 0 ? 1 : 0;
}
