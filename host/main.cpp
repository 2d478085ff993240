// The program outside Windows: one running copy per user, then the application library.
#include "local_instance.h"
#include "main.h"

#include <QTimer>
#include <QWidget>

int main(int argc, char **argv)
{
    LocalInstance instance;
    // The running copy has been asked to raise its window.
    if (instance.anotherCopyRuns()) return 0;

    HostHooks hooks;
    hooks.windowCreated = [&instance](QWidget *window) {
        // Logical pixels: the toolkit scales them by the screen's DPI.
        window->move(10, 10);
        window->resize(1280, 720);
        window->show();
        // From the event loop's first turn, while the display answers the show: the first frame comes first.
        QTimer::singleShot(0, window, [&instance, window] { instance.serveRaiseRequests(window); });
    };
    return korvaniMain(argc, argv, hooks);
}
