#pragma once
// Wraps the root navigator and lays the lock screen over it, and over every dialog, sheet and snack bar
// it shows, while the app is locked: at start and on coming back from hidden or minimised, when a PIN is
// set. Losing the focus alone never locks. Pages underneath keep their state.

#include "screens/lock_screen.h"
#include "ui/app_lifecycle.h"

#include <QPointer>
#include <QWidget>

class AppLockGate : public QWidget {
    Q_OBJECT
public:
    explicit AppLockGate(QWidget *child, QWidget *parent = nullptr);

    QWidget *child() const { return m_child; }
    // The lock screen while locked; null otherwise.
    LockScreen *lockScreen() const { return m_lock; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void lifecycleChanged(AppLifecycle::State state);
    void followLocked(bool locked);

    QWidget *m_child;
    QPointer<LockScreen> m_lock;
    QPointer<QWidget> m_focusBeforeLock;
    bool m_wasInBackground = false;
};
