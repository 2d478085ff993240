/*
 * Keeps a process-wide list of close guards and puts an event filter on each guarded window. On
 * that window's Close event, the guards run in the order they were added. The first guard that
 * refuses makes the filter ignore the event. closeAnyway marks the window in a global pointer only
 * while its own close() call runs, so the filter lets that one close through.
 */
#include "ui/window_close_guard.h"

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <vector>

namespace windowclose {
namespace {

std::vector<Guard> &guards()
{
    // The list is a function-local static, built on first use and kept until the process ends.
    static std::vector<Guard> all;
    return all;
}

// A QPointer, so it reads as null if the marked window is destroyed.
QPointer<QWidget> g_closingAnyway;

class CloseFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The filter acts only on Close events of the window it was made for, and never on the
        // window being closed past the guards.
        if (event->type() != QEvent::Close || watched != parent() || watched == g_closingAnyway) return false;
        auto *window = static_cast<QWidget *>(watched);
        for (const Guard &g : guards()) {
            // Later guards are not asked once one of them refuses.
            if (g(window)) continue;
            event->ignore();
            return true;
        }
        return false;
    }
};

} // namespace

void addGuard(Guard guard) { guards().push_back(std::move(guard)); }

// The filter is parented to the window and goes away with it.
void guard(QWidget *window) { window->installEventFilter(new CloseFilter(window)); }

void closeAnyway(QWidget *window)
{
    // close() sends the Close event synchronously, so the mark is in place while the filter runs.
    // It is cleared straight after, so the next request to close asks the guards again.
    g_closingAnyway = window;
    window->close();
    g_closingAnyway = nullptr;
}

} // namespace windowclose
