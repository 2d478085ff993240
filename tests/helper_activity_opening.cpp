// Starts the app's window on an X display, opens the first activity and watches the screen from the first
// frame on. A window rebuilt for the web view's surface (which shows black meanwhile on many systems), any
// frame that turns the window black, or a page that does not show, fails. Run it under Xvfb.
#include "main.h"
#include "platform/gpu_surface.h"
#include "platform/web_view.h"
#include "screens/simulation_screen.h"
#include "support/fake_secure_storage.h"
#include "support/motion.h"
#include "support/temp_store.h"
#include "ui/navigator.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTest>

#include <cstdio>

namespace {

// The share of the window's pixels that are pure black, as the display shows them.
double blackShare(const QWidget &window)
{
    const QRect area = window.frameGeometry();
    const QImage shot = window.screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
    if (shot.isNull() || shot.width() == 0) return 1.0;
    qint64 black = 0, all = 0;
    for (int y = 0; y < shot.height(); y += 4) {
        for (int x = 0; x < shot.width(); x += 4) {
            const QRgb p = shot.pixel(x, y);
            black += qRed(p) < 4 && qGreen(p) < 4 && qBlue(p) < 4;
            ++all;
        }
    }
    return double(black) / double(all);
}

// The share of the widget's pixels, as the display shows them, that differ from its commonest colour: a page
// drawn on the GPU surface shows its text and buttons, one that is not shows a flat fill.
double drawnShare(const QWidget &widget)
{
    const QPoint origin = widget.mapToGlobal(QPoint(0, 0));
    const QImage shot = widget.screen()->grabWindow(0, origin.x(), origin.y(), widget.width(), widget.height()).toImage();
    QHash<QRgb, int> counts;
    int all = 0;
    for (int y = 0; y < shot.height(); y += 4)
        for (int x = 0; x < shot.width(); x += 4, ++all) ++counts[shot.pixel(x, y)];
    int commonest = 0;
    for (const int count : std::as_const(counts)) commonest = std::max(commonest, count);
    return all == 0 ? 0.0 : 1.0 - double(commonest) / double(all);
}

// The worst black share over `ms` of frames, sampled as the display shows them.
double worstBlackShare(const QWidget &window, int ms, int *frames)
{
    double worst = 0;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        QTest::qWait(30);
        worst = std::max(worst, blackShare(window));
        ++*frames;
    }
    return worst;
}

} // namespace

int main(int argc, char **argv)
{
    // As the program starts: the GL set-up comes after the first frame.
    GpuSurface::deferSharedContext();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        std::fprintf(stderr, "helper_activity_opening needs an X display (run it under xvfb-run)\n");
        return 77;
    }
    MotionSetting still(true);
    FakeSecureStorage credentials;
    TempStore store;
    Startup startup = QCoro::waitFor(startApplication());
    if (!startup.window) return 1;
    KorvaniApp &window = *startup.window;
    window.move(0, 0);
    window.resize(900, 640);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) return 1;
    const WId firstId = window.winId();
    // Right after its first frame the window gains its GPU surface: that must not show either.
    int settlingFrames = 0;
    const double settling = worstBlackShare(window, 800, &settlingFrames);

    const double before = blackShare(window);
    window.navigator()->push(new SimulationScreen(QStringLiteral("assets/simulations/device_sorter.html"),
                                                  QStringLiteral("Device sorter")));
    int frames = 0;
    const double worst = worstBlackShare(window, 3000, &frames);
    const WebView *page = window.findChild<WebView *>();
    const double pageDrawn = page ? drawnShare(*page) : 0.0;
    std::printf("window %s; gpu surface %s; ", window.winId() == firstId ? "kept" : "recreated",
                window.findChild<QWidget *>(QLatin1String(GpuSurface::kChildName)) ? "yes" : "no");
    std::printf("worst black share of %d frames after the first %.3f; before opening %.3f, worst of %d frames while opening %.3f; "
                "page drawn %.3f\n",
                settlingFrames, settling, before, frames, worst, pageDrawn);
    return window.winId() != firstId || settling > 0.25 || worst > 0.25 || pageDrawn < 0.02 ? 1 : 0;
}
