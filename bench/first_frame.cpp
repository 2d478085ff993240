// Starts a program on the current X display and prints how long after the start its first frame reached
// the display: the moment the X server has drawn over most of one of its top-level windows (by the DAMAGE
// extension's reports, as they arrive). Only what the X server received counts, never the program's own
// account. The window is then read back once to say how much of it shows something other than the root
// background, and how much of it is black.
//
// Usage: first_frame [--timeout-ms N] -- program [arguments...]
// Prints "first_frame_ms <milliseconds> drawn_share <0..1> black_share <0..1>" and exits 0, or exits 1 when
// no frame came. The program and everything it started are ended afterwards.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <algorithm>
#include <map>
#include <string>
#include <vector>
#include <sys/select.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A colour no window of either program is painted in: whatever still shows it is not drawn yet.
constexpr unsigned long kRootColour = 0xff00ff;
constexpr double kDrawnShare = 0.5;
// Drawn areas are tracked in cells of this many pixels square.
constexpr int kCell = 8;

double nowMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) * 1000.0 + double(ts.tv_nsec) / 1e6;
}

// Windows that vanish between an event and our request are normal here.
int ignoreXErrors(Display *, XErrorEvent *) { return 0; }

struct Look {
    double drawn = 0; // share of sampled pixels no longer showing the root colour
    double black = 0; // share of sampled pixels that are black
};

Look lookAt(Display *display, Window window)
{
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable) return {};
    XImage *image = XGetImage(display, window, 0, 0, unsigned(attributes.width), unsigned(attributes.height), AllPlanes, ZPixmap);
    if (!image) return {};
    long drawn = 0, black = 0, all = 0;
    for (int y = 0; y < image->height; y += 4) {
        for (int x = 0; x < image->width; x += 4) {
            const unsigned long pixel = XGetPixel(image, x, y) & 0xffffff;
            drawn += pixel != kRootColour;
            black += (pixel & 0xf8f8f8) == 0;
            ++all;
        }
    }
    XDestroyImage(image);
    if (all == 0) return {};
    return {double(drawn) / double(all), double(black) / double(all)};
}

// Which parts of a window the server has drawn into so far.
struct Coverage {
    Damage damage = 0;
    int width = 0, height = 0;
    std::vector<char> cells;
    long marked = 0;

    // Marks the drawn rectangle; returns the share of the window drawn so far.
    double add(const XRectangle &area, const XRectangle &geometry)
    {
        if (geometry.width != width || geometry.height != height) {
            width = geometry.width;
            height = geometry.height;
            cells.assign(size_t(columns()) * size_t(rows()), 0);
            marked = 0;
        }
        if (cells.empty()) return 0;
        const int left = std::max(0, area.x / kCell), top = std::max(0, area.y / kCell);
        const int right = std::min(columns(), (area.x + area.width + kCell - 1) / kCell);
        const int bottom = std::min(rows(), (area.y + area.height + kCell - 1) / kCell);
        for (int y = top; y < bottom; ++y) {
            for (int x = left; x < right; ++x) {
                char &cell = cells[size_t(y) * size_t(columns()) + size_t(x)];
                marked += cell == 0;
                cell = 1;
            }
        }
        return double(marked) / double(cells.size());
    }
    int columns() const { return (width + kCell - 1) / kCell; }
    int rows() const { return (height + kCell - 1) / kCell; }
};

void endProgram(pid_t group)
{
    kill(-group, SIGTERM);
    for (int i = 0; i < 300; ++i) {
        int status = 0;
        const pid_t done = waitpid(group, &status, WNOHANG);
        if (done == group || (done < 0 && errno == ECHILD)) break;
        usleep(10000);
    }
    // Helper processes that outlived the program itself.
    kill(-group, SIGKILL);
    while (waitpid(group, nullptr, 0) > 0) {}
}

} // namespace

int main(int argc, char **argv)
{
    int timeoutMs = 20000;
    int first = 1;
    for (; first < argc; ++first) {
        if (std::strcmp(argv[first], "--timeout-ms") == 0 && first + 1 < argc) {
            timeoutMs = std::atoi(argv[++first]);
        } else if (std::strcmp(argv[first], "--") == 0) {
            ++first;
            break;
        } else {
            std::fprintf(stderr, "usage: first_frame [--timeout-ms N] -- program [arguments...]\n");
            return 2;
        }
    }
    if (first >= argc) {
        std::fprintf(stderr, "usage: first_frame [--timeout-ms N] -- program [arguments...]\n");
        return 2;
    }

    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "first_frame: cannot open the X display\n");
        return 1;
    }
    int damageEvent = 0, damageError = 0;
    if (!XDamageQueryExtension(display, &damageEvent, &damageError)) {
        std::fprintf(stderr, "first_frame: the X server has no DAMAGE extension\n");
        return 1;
    }
    XSetErrorHandler(ignoreXErrors);
    const Window root = DefaultRootWindow(display);
    XSetWindowBackground(display, root, kRootColour);
    XClearWindow(display, root);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False);

    const double start = nowMs();
    const pid_t child = fork();
    if (child < 0) {
        std::perror("first_frame: fork");
        return 1;
    }
    if (child == 0) {
        // A group of its own, so that its helper processes end with it.
        setpgid(0, 0);
        close(ConnectionNumber(display));
        execvp(argv[first], argv + first);
        std::perror("first_frame: exec");
        _exit(127);
    }
    setpgid(child, child);

    std::map<Window, Coverage> watched;
    double frameAt = -1;
    Window framed = 0;
    bool ended = false;
    const int fd = ConnectionNumber(display);
    while (frameAt < 0) {
        const double left = start + timeoutMs - nowMs();
        if (left <= 0) break;
        if (XPending(display) == 0) {
            if (waitpid(child, nullptr, WNOHANG) == child) {
                ended = true;
                break;
            }
            fd_set readable;
            FD_ZERO(&readable);
            FD_SET(fd, &readable);
            timeval wait{0, 20000};
            select(fd + 1, &readable, nullptr, nullptr, &wait);
            continue;
        }
        XEvent event;
        XNextEvent(display, &event);
        const double at = nowMs();
        if (event.type == CreateNotify && event.xcreatewindow.parent == root) {
            const Window window = event.xcreatewindow.window;
            if (!watched.count(window)) watched[window].damage = XDamageCreate(display, window, XDamageReportRawRectangles);
        } else if (event.type == DestroyNotify) {
            watched.erase(event.xdestroywindow.window);
        } else if (event.type == damageEvent + XDamageNotify) {
            const auto *damage = reinterpret_cast<XDamageNotifyEvent *>(&event);
            const auto found = watched.find(damage->drawable);
            if (found != watched.end() && found->second.add(damage->area, damage->geometry) >= kDrawnShare) {
                frameAt = at;
                framed = damage->drawable;
            }
        }
    }

    const Look frame = frameAt < 0 ? Look{} : lookAt(display, framed);
    for (const auto &[window, coverage] : watched) XDamageDestroy(display, coverage.damage);
    XCloseDisplay(display);
    endProgram(child);
    if (frameAt < 0) {
        std::fprintf(stderr, "first_frame: %s\n", ended ? "the program ended before drawing" : "no frame before the time-out");
        return 1;
    }
    std::printf("first_frame_ms %.1f drawn_share %.3f black_share %.3f\n", frameAt - start, frame.drawn, frame.black);
    return 0;
}
