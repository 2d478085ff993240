/*
 * Keeps one lifecycle state and walks it toward the state derived from Qt's application state and
 * the watched window, emitting each state passed on the way. Changes are picked up from
 * applicationStateChanged and from the window's show, hide, window-state and activation events
 * through an event filter. aboutToQuit moves the state to Detached. Nothing is derived until
 * watchWindow has a window that has been shown. While tests drive the object, update and the quit
 * handler do nothing.
 */
#include "ui/app_lifecycle.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

AppLifecycle &AppLifecycle::instance()
{
    static AppLifecycle *lifecycle = new AppLifecycle;
    return *lifecycle;
}

AppLifecycle::AppLifecycle()
{
    // The connections are made only when a QGuiApplication exists; otherwise only the watched
    // window's events move the state.
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this, [this] { update(); });
        connect(app, &QCoreApplication::aboutToQuit, this, [this] {
            if (!m_driven) moveTo(State::Detached);
        });
    }
}

AppLifecycle::State AppLifecycle::derive(Qt::ApplicationState appState, bool windowVisible, bool windowMinimised)
{
    // The checks run from the furthest state down, so a suspended app or an invisible window wins
    // over minimised, and minimised wins over merely inactive.
    if (appState == Qt::ApplicationSuspended || !windowVisible) return State::Paused;
    if (windowMinimised || appState == Qt::ApplicationHidden) return State::Hidden;
    if (appState == Qt::ApplicationInactive) return State::Inactive;
    return State::Resumed;
}

void AppLifecycle::watchWindow(QWidget *window)
{
    if (m_window) m_window->removeEventFilter(this);
    m_window = window;
    // A window that is already visible counts as shown; otherwise its first Show event sets this.
    m_windowShown = window && window->isVisible();
    if (window) window->installEventFilter(this);
    update();
}

bool AppLifecycle::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window) {
        switch (event->type()) {
        case QEvent::Show:
            m_windowShown = true;
            update();
            break;
        case QEvent::Hide:
        case QEvent::WindowStateChange:
        case QEvent::WindowActivate:
        case QEvent::WindowDeactivate:
            update();
            break;
        default:
            break;
        }
    }
    // Returning false lets the window receive every event as usual.
    return false;
}

void AppLifecycle::update()
{
    // Before the window is first shown the app counts as resumed, as it starts.
    if (m_driven || !m_window || !m_windowShown) return;
    moveTo(derive(QGuiApplication::applicationState(), m_window->isVisible(), m_window->isMinimized()));
}

void AppLifecycle::moveTo(State target)
{
    // Resumed, Inactive, Hidden and Paused form a line walked step by step; quitting leaves from anywhere.
    if (target == State::Detached || m_state == State::Detached) {
        if (m_state == target) return;
        m_state = target;
        emit stateChanged(m_state);
        return;
    }
    auto rank = [](State s) { return int(s); };
    while (m_state != target) {
        // Going from Resumed to Paused emits Inactive, Hidden and Paused; going back emits Hidden,
        // Inactive and Resumed.
        const int step = rank(target) > rank(m_state) ? 1 : -1;
        m_state = State(rank(m_state) + step);
        emit stateChanged(m_state);
    }
}

void AppLifecycle::takeOverForTesting()
{
    m_driven = true;
}

void AppLifecycle::driveForTesting(State state)
{
    moveTo(state);
}

void AppLifecycle::releaseForTesting()
{
    m_driven = false;
    // The state resets to Resumed without an emission, then update walks from there to the
    // window's real state.
    m_state = State::Resumed;
    update();
}
