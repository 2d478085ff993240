/*
 * Keeps the wrapped child under a lock screen whenever LockService reports locked, and asks
 * LockService to lock again when the app resumes after being hidden or paused. The constructor
 * connects both signals before calling lockIfEnabled, so a lock taken at start arrives through the
 * changed signal, the explicit followLocked call, or both. followLocked builds the lock screen on
 * entering the locked state and removes it on leaving, putting back the focus the child had.
 */
#include "screens/app_lock_gate.h"

#include "screens/lock_screen.h"
#include "services/lock_service.h"
#include "widgets/pin_field.h"

#include <QApplication>

AppLockGate::AppLockGate(QWidget *child, QWidget *parent)
    : QWidget(parent)
    , m_child(child)
{
    setObjectName(QStringLiteral("appLockGate"));
    if (child) {
        child->setParent(this);
        child->show();
    }
    connect(&AppLifecycle::instance(), &AppLifecycle::stateChanged, this, &AppLockGate::lifecycleChanged);
    connect(&LockService::locked(), &LockedNotifier::changed, this, &AppLockGate::followLocked);
    LockService::lockIfEnabled();
    // The !m_lock guard in followLocked makes a second arrival of the same locked state harmless.
    followLocked(LockService::locked().value());
}

void AppLockGate::lifecycleChanged(AppLifecycle::State state)
{
    switch (state) {
    case AppLifecycle::State::Hidden:
    case AppLifecycle::State::Paused:
        // Inactive, a loss of focus alone, falls to the default branch and never sets this flag.
        m_wasInBackground = true;
        break;
    case AppLifecycle::State::Resumed:
        if (m_wasInBackground) {
            m_wasInBackground = false;
            LockService::lockIfEnabled();
        }
        break;
    default:
        break;
    }
}

void AppLockGate::followLocked(bool locked)
{
    if (locked && !m_lock) {
        QWidget *focus = QApplication::focusWidget();
        // Focus is remembered only if it lay inside the child; focus elsewhere is not restored on
        // unlock.
        m_focusBeforeLock = focus && m_child && m_child->isAncestorOf(focus) ? focus : nullptr;
        // Underneath stays alive but takes no keys, shortcuts or focus while covered.
        if (m_child) m_child->setEnabled(false);
        m_lock = new LockScreen(this);
        m_lock->setGeometry(rect());
        m_lock->raise();
        m_lock->show();
        m_lock->pinField()->setFocus();
    } else if (!locked && m_lock) {
        m_lock->hide();
        // Destruction is deferred to the event loop, while m_lock is cleared at once so a new lock
        // can be built in the meantime.
        m_lock->deleteLater();
        m_lock = nullptr;
        if (m_child) m_child->setEnabled(true);
        // The QPointer is null if the widget was destroyed while locked, so nothing is focused
        // then.
        if (m_focusBeforeLock) m_focusBeforeLock->setFocus();
    }
}

void AppLockGate::resizeEvent(QResizeEvent *)
{
    if (m_child) m_child->setGeometry(rect());
    if (m_lock) m_lock->setGeometry(rect());
}
