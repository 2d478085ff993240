// Starts the app's window on an X display, opens the first activity and watches the screen from the first
// frame on. A window rebuilt for the web view's surface (which shows black meanwhile on many systems), any
// frame that turns the window black, or a page that does not show, fails. With "dark" the app runs in the dark
// look and opens the activity twice; a frame in which the activity's area shows white or light (the web view
// before its page, or the page in its light colours before its dark ones), or in which the activity's pane (its
// caption strip with the page) shows more light than once it has settled, fails too. With "lesson" the app runs
// dark, opens a lesson at its reading step and moves on to Try it, whose activity opens inside the page; a frame
// in which the activity's area still shows rows of the reading step fails. With "fullscreen" the app runs dark,
// opens a lesson's Try it and moves its activity to the full-screen page and back four times; a frame in which
// most of the activity's area shows light, beyond what it shows once settled, fails. Run it under Xvfb.
#include "main.h"
#include "platform/gpu_surface.h"
#include "platform/web_view.h"
#include "screens/lesson_screen.h"
#include "screens/simulation_screen.h"
#include "support/fake_secure_storage.h"
#include "support/motion.h"
#include "support/temp_store.h"
#include "theme/theme_preferences.h"
#include "ui/navigator.h"
#include "widgets/simulation_view.h"
#include "widgets/simulation_view_parts.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QPair>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSet>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

const QString kActivity = QStringLiteral("assets/simulations/device_sorter.html");

QImage grabArea(const QWidget &window, const QRect &area)
{
    const QRect onScreen = area.translated(window.geometry().topLeft());
    return window.screen()->grabWindow(0, onScreen.x(), onScreen.y(), onScreen.width(), onScreen.height()).toImage();
}

// Every fourth pixel of every fourth row: enough to tell a fill from a drawn page at a sixteenth of the work.
template <typename Visit>
void forEachSample(const QImage &shot, Visit visit)
{
    for (int y = 0; y < shot.height(); y += 4)
        for (int x = 0; x < shot.width(); x += 4) visit(shot.pixel(x, y));
}

// The share of the shot's sampled pixels that pass `test`; all of them for a shot that failed.
template <typename Test>
double shareOf(const QImage &shot, Test test)
{
    qint64 hits = 0, all = 0;
    forEachSample(shot, [&](QRgb p) {
        hits += test(p);
        ++all;
    });
    return all == 0 ? 1.0 : double(hits) / double(all);
}

// The share of the area's pixels, as the display shows them, that pass `test`.
template <typename Test>
double shareOf(const QWidget &window, const QRect &area, Test test)
{
    return shareOf(grabArea(window, area), test);
}

// The share of the widget's pixels, as the display shows them, that differ from its commonest colour: a page
// drawn on the GPU surface shows its text and buttons, one that is not shows a flat fill.
double drawnShare(const QWidget &widget)
{
    const QImage shot = grabArea(*widget.window(), QRect(widget.mapTo(widget.window(), QPoint()), widget.size()));
    QHash<QRgb, int> counts;
    forEachSample(shot, [&counts](QRgb p) { ++counts[p]; });
    if (counts.isEmpty()) return 0.0;
    const QRgb commonest = std::max_element(counts.cbegin(), counts.cend()).key();
    return 1.0 - shareOf(shot, [commonest](QRgb p) { return p == commonest; });
}

bool isBlack(QRgb p)
{
    return qRed(p) < 4 && qGreen(p) < 4 && qBlue(p) < 4;
}

// Light enough to read as a light page: the dark look's pages and cards lie far below this.
bool isLight(QRgb p)
{
    return qGray(p) > 160;
}

struct Watch {
    double worstBlack = 0;
    double worstLight = 0;
    int frames = 0;
    QStringList lightFrames;   // when each frame whose activity area showed light came, and how light it was
    struct Frame { qint64 at; double light; bool covered; double paneLight; };
    QList<Frame> activityFrames;   // every frame with the activity's area shown
};

// The frames in which the activity's whole pane (its caption strip and its page) shows more light than it
// shows settled at the end of the watch: in the dark look an opening shows nothing lighter than the page it
// settles into.
QStringList lighterThanSettled(const Watch &seen)
{
    if (seen.activityFrames.isEmpty()) return {QStringLiteral("no frame with the activity")};
    const double settled = seen.activityFrames.last().paneLight;
    QStringList found;
    for (const Watch::Frame &f : seen.activityFrames)
        if (f.paneLight > settled + 0.04) found << QStringLiteral("+%1 ms (%2 against %3)").arg(f.at).arg(f.paneLight, 0, 'f', 3).arg(settled, 0, 'f', 3);
    return found;
}

// Samples the window, and in the dark look the activity's web area (the web view of that name) once it shows,
// for `ms`, or until `over` says so.
Watch watch(KorvaniApp &window, int ms, bool dark, const QString &webName = QStringLiteral("full-") + kActivity, int everyMs = 30,
            const std::function<bool()> &over = {})
{
    Watch seen;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms && !(over && over())) {
        QTest::qWait(everyMs);
        const qint64 at = clock.elapsed();
        seen.worstBlack = std::max(seen.worstBlack, shareOf(window, window.rect(), isBlack));
        ++seen.frames;
        if (!dark) continue;
        auto *web = window.findChild<QWidget *>(webName);
        if (!web || !web->isVisible()) continue;
        const double light = shareOf(window, QRect(web->mapTo(&window, QPoint()), web->size()), isLight);
        seen.worstLight = std::max(seen.worstLight, light);
        if (light > 0.25) seen.lightFrames << QStringLiteral("+%1 ms (%2)").arg(at).arg(light, 0, 'f', 2);
        const QWidget *pane = web->parentWidget();
        const double paneLight = shareOf(window, QRect(pane->mapTo(&window, QPoint()), pane->size()), isLight);
        seen.activityFrames.append({at, light, pane->findChild<QWidget *>(QStringLiteral("webCover")) != nullptr, paneLight});
    }
    return seen;
}

// A row's pixels between x0 and x1 as one key, or 0 for a row too plain to tell one screen from another (a
// fill, a fill with a border).
size_t rowKey(const QImage &image, int y, int x0, int x1)
{
    QHash<QRgb, int> counts;
    for (int x = x0; x < x1; ++x) ++counts[image.pixel(x, y)];
    int commonest = 0;
    for (const int count : std::as_const(counts)) commonest = std::max(commonest, count);
    if (counts.size() < 3 || x1 - x0 - commonest < (x1 - x0) / 50) return 0;
    return qHashBits(image.constScanLine(y) + x0 * 4, size_t(x1 - x0) * 4);
}

// The sample lesson pushed, loaded, its goal preview put away; null when it does not load.
LessonScreen *openLesson(KorvaniApp &window)
{
    auto *lesson = new LessonScreen(QStringLiteral("assets/content/ict_y1_s1_ss1_li_1.json"));
    window.navigator()->push(lesson);
    window.navigator()->finishTransitions();
    for (int i = 0; i < 100 && !lesson->isLoaded(); ++i) QTest::qWait(50);
    if (!lesson->isLoaded()) return nullptr;
    lesson->dismissGoalPreview();
    return lesson;
}

// Opens the lesson's Try it from its reading step and counts, frame by frame, the rows of the activity's area
// that show a row of the reading step as it was just before (at any height: the page scrolls meanwhile).
bool lessonStepOpening(KorvaniApp &window)
{
    LessonScreen *lesson = openLesson(window);
    if (!lesson) return false;
    QTest::qWait(300);
    // Read to its end, as a student moving on has: the next step opens at its top, where the reading was.
    QScrollBar *bar = lesson->findChild<QAbstractScrollArea *>(QStringLiteral("lessonScroll"))->verticalScrollBar();
    bar->setValue(bar->maximum());
    QTest::qWait(800);
    const QImage reading = grabArea(window, window.rect()).convertToFormat(QImage::Format_RGB32);
    const QString key = QStringLiteral("assets/simulations/build_a_computer.html");

    lesson->goToStep(LessonScreen::TryIt);
    QElapsedTimer clock;
    clock.start();
    int worst = 0, frames = 0;
    QStringList stale;
    QHash<QPair<int, int>, QSet<size_t>> readingRows;   // by the area's x range
    while (clock.elapsed() < 3000) {
        QTest::qWait(30);
        const qint64 at = clock.elapsed();
        auto *web = window.findChild<QWidget *>(key);
        if (!web || !web->isVisible()) continue;
        const QRect area = QRect(web->mapTo(&window, QPoint()), web->size()).intersected(window.rect());
        if (area.width() < 50 || area.height() < 10) continue;
        ++frames;
        QSet<size_t> &rows = readingRows[{area.left(), area.right()}];
        if (rows.isEmpty())
            for (int y = 0; y < reading.height(); ++y)
                if (const size_t k = rowKey(reading, y, area.left(), area.right() + 1)) rows.insert(k);
        const QImage shot = grabArea(window, area).convertToFormat(QImage::Format_RGB32);
        int shown = 0;
        for (int y = 0; y < shot.height(); ++y) {
            const size_t k = rowKey(shot, y, 0, shot.width());
            shown += k != 0 && rows.contains(k);
        }
        worst = std::max(worst, shown);
        if (shown >= 2) stale << QStringLiteral("+%1 ms (%2 rows)").arg(at).arg(shown);
    }
    std::printf("lesson step to its activity at %dx%d: %d frames with the activity shown, most rows of the reading step in its area %d%s%s\n",
                window.width(), window.height(), frames, worst, stale.isEmpty() ? "" : ", at ", qPrintable(stale.join(QStringLiteral(", "))));
    window.navigator()->pop();
    window.navigator()->finishTransitions();
    return frames > 0 && worst < 2;
}

// Opens the lesson's Try it, then moves its activity to the full-screen page and back four times, watching the
// activity's area from the first frame of each move.
bool fullScreenMoves(KorvaniApp &window)
{
    LessonScreen *lesson = openLesson(window);
    if (!lesson) return false;
    lesson->goToStep(LessonScreen::TryIt);
    SimulationView *view = nullptr;
    for (int i = 0; i < 100 && !(view && view->frame() && view->frame()->injections() > 0); ++i) {
        QTest::qWait(100);
        view = lesson->findChild<SimulationView *>();
    }
    if (!view || !view->frame()) return false;
    QTest::qWait(1500);
    const QString web = view->frame()->webView()->objectName();
    // The frames in which most of the activity's area shows light, beyond what it shows settled at the end of the
    // watch (the page's own light parts, some of them blinking).
    const auto flashes = [](const Watch &seen) {
        QStringList found;
        if (seen.activityFrames.isEmpty()) return QStringList{QStringLiteral("no frame with the activity")};
        const double settled = seen.activityFrames.last().light;
        for (const Watch::Frame &f : seen.activityFrames)
            if (f.light > std::max(0.4, settled + 0.2))
                found << QStringLiteral("+%1 ms (%2%3)").arg(f.at).arg(f.light, 0, 'f', 2).arg(f.covered ? QStringLiteral(", covered") : QString());
        return found;
    };
    bool ok = true;
    for (int i = 1; i <= 4; ++i) {
        QTest::mouseClick(view->fullScreenButton(), Qt::LeftButton);
        // Sampled often: a light frame may last a single frame.
        const QStringList out = flashes(watch(window, 1500, true, web, 5));
        QTest::keyClick(window.navigator(), Qt::Key_Escape);
        const QStringList back = flashes(watch(window, 1500, true, web, 5));
        std::printf("full screen %d: light frames %s; back in the lesson: %s\n", i,
                    out.isEmpty() ? "none" : qPrintable(out.join(QStringLiteral(", "))), back.isEmpty() ? "none" : qPrintable(back.join(QStringLiteral(", "))));
        ok &= out.isEmpty() && back.isEmpty();
    }
    window.navigator()->pop();
    window.navigator()->finishTransitions();
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    const bool fromLesson = argc > 1 && QByteArray(argv[1]) == "lesson";
    const bool fullScreen = argc > 1 && QByteArray(argv[1]) == "fullscreen";
    const bool dark = fromLesson || fullScreen || (argc > 1 && QByteArray(argv[1]) == "dark");
    // As the program starts: the GL set-up comes after the first frame.
    GpuSurface::deferSharedContext();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        std::fprintf(stderr, "helper_activity_opening needs an X display (run it under xvfb-run)\n");
        return 77;
    }
    // The lesson's steps move as a student sees them; elsewhere the pages' own moves are left out.
    MotionSetting still(!fromLesson && !fullScreen);
    FakeSecureStorage credentials;
    TempStore store;
    resetThemePreferencesForTesting();
    if (dark) toggleThemeMode();   // stored, so the start-up reads it
    Startup startup = QCoro::waitFor(startApplication());
    if (!startup.window) return 1;
    KorvaniApp &window = *startup.window;
    window.move(0, 0);
    window.resize(900, 640);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) return 1;
    const WId firstId = window.winId();
    // Right after its first frame the window gains its GPU surface: that must not show either.
    const Watch settling = watch(window, 800, false);

    if (fromLesson) {
        bool ok = true;
        for (const QSize size : {QSize(1280, 760), QSize(1100, 700)}) {
            window.resize(size);
            QTest::qWait(300);
            ok &= lessonStepOpening(window);
        }
        return ok ? 0 : 1;
    }

    if (fullScreen) {
        window.resize(1280, 760);
        QTest::qWait(300);
        return fullScreenMoves(window) ? 0 : 1;
    }

    const double before = shareOf(window, window.rect(), isBlack);
    bool failed = settling.worstBlack > 0.25;
    const int openings = dark ? 2 : 1;
    for (int i = 1; i <= openings; ++i) {
        window.navigator()->push(new SimulationScreen(kActivity, QStringLiteral("Device sorter")));
        // Watched until the activity stands (its scripts in, uncovered, its page drawn) and a second more, however
        // long a loaded machine takes to get there.
        QElapsedTimer sinceStanding;
        const auto stoodASecond = [&window, &sinceStanding] {
            if (sinceStanding.isValid()) return sinceStanding.elapsed() >= 1000;
            const auto *pane = window.findChild<SimulationPane *>();
            const WebView *page = window.findChild<WebView *>();
            if (pane && page && pane->injections() > 0 && !pane->findChild<QWidget *>(QStringLiteral("webCover")) && drawnShare(*page) >= 0.02)
                sinceStanding.start();
            return false;
        };
        const Watch opening = watch(window, 60000, dark, QStringLiteral("full-") + kActivity, 30, stoodASecond);
        const WebView *page = window.findChild<WebView *>();
        const double pageDrawn = page ? drawnShare(*page) : 0.0;
        std::printf("opening %d: window %s; gpu surface %s; ", i, window.winId() == firstId ? "kept" : "recreated",
                    window.findChild<QWidget *>(QLatin1String(GpuSurface::kChildName)) ? "yes" : "no");
        std::printf("worst black share of %d frames after the first %.3f; before opening %.3f, worst of %d frames while opening %.3f",
                    settling.frames, settling.worstBlack, before, opening.frames, opening.worstBlack);
        const QStringList lighter = dark ? lighterThanSettled(opening) : QStringList();
        if (dark)
            std::printf("; worst light share of the activity %.3f%s%s; pane lighter than settled: %s", opening.worstLight,
                        opening.lightFrames.isEmpty() ? "" : ", light at ", qPrintable(opening.lightFrames.join(QStringLiteral(", "))),
                        lighter.isEmpty() ? "none" : qPrintable(lighter.join(QStringLiteral(", "))));
        std::printf("; page drawn %.3f\n", pageDrawn);
        failed |= window.winId() != firstId || opening.worstBlack > 0.25 || opening.worstLight > 0.25 || !lighter.isEmpty() || pageDrawn < 0.02;
        window.navigator()->pop();
        window.navigator()->finishTransitions();
        QTest::qWait(300);
    }
    return failed ? 1 : 0;
}
