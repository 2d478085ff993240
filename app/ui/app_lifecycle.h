#pragma once
// The application's lifecycle as the screens see it: resumed, inactive (the window lost focus), hidden
// (minimised), paused (no window visible) and detached (quitting). Derived from Qt's application state and
// the main window; observers get every state in between, in order, as the app moves (resumed → inactive →
// hidden → paused and back).

#include <QObject>
#include <QPointer>

class QWidget;

class AppLifecycle : public QObject {
    Q_OBJECT
public:
    enum class State { Detached, Resumed, Inactive, Hidden, Paused };
    Q_ENUM(State)

    static AppLifecycle &instance();
    static State derive(Qt::ApplicationState appState, bool windowVisible, bool windowMinimised);

    State state() const { return m_state; }
    // Follows this window from its first showing on.
    void watchWindow(QWidget *window);

    // Tests drive the states themselves; Qt's own reports are ignored until released.
    void takeOverForTesting();
    void driveForTesting(State state);
    void releaseForTesting();

signals:
    void stateChanged(AppLifecycle::State state);

private:
    AppLifecycle();
    bool eventFilter(QObject *watched, QEvent *event) override;
    void update();
    void moveTo(State target);

    QPointer<QWidget> m_window;
    bool m_windowShown = false;
    bool m_driven = false;
    State m_state = State::Resumed;
};
