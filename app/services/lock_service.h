#pragma once
// The app PIN lock's state: the stored PIN hash (its only persistent state) and whether the lock screen is
// up now. The PIN is kept only as a salted, slow hash, worked out on a worker thread; wrong PINs in a row on
// the lock screen earn a wait.

#include "store/store_engine.h"

#include <QCoroTask>
#include <QObject>

class LockedNotifier : public QObject {
    Q_OBJECT
public:
    bool value() const { return m_value; }
    void setValue(bool value);

signals:
    void changed(bool locked);

private:
    bool m_value = false;
};

enum class UnlockAttempt { Unlocked, Wrong, Waiting };

class LockService {
public:
    static constexpr int kMinPinLength = 4;
    static constexpr int kMaxPinLength = 6;
    // Wrong PINs in a row that cost nothing; each one after them makes the next try wait longer.
    static constexpr int kFreeAttempts = 3;
    static constexpr qint64 kFirstWaitMs = 5000;
    static constexpr qint64 kLongestWaitMs = 5 * 60 * 1000;

    static bool isEnabled();
    static void lockIfEnabled();
    static QCoro::Task<bool> verify(QString pin);
    static void unlock();
    // Does not change the locked state: the lock engages at the next start or return.
    static QCoro::Task<store::WriteResult> setPin(QString pin);
    static store::WriteResult disable();
    static LockedNotifier &locked();

    // The lock screen's try: refused while a wait runs; the right PIN unlocks and forgets the wrong ones.
    static QCoro::Task<UnlockAttempt> tryUnlock(QString pin);
    // How long the next try must wait after this many wrong PINs in a row.
    static qint64 waitAfter(int wrongInARow);
    // Milliseconds left before the next try is taken; 0 when it may come now.
    static qint64 remainingWaitMs();
    static int wrongInARow();

    static void resetForTesting();
};
