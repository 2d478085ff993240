/*
 * Keeps the PIN lock. The PIN hash lives in the store under one key, whether the lock screen is up
 * lives in one process-wide notifier, and the wrong-try count and the earliest time of the next
 * try live in two file-level variables. isEnabled reads the key, and verify and setPin hand the
 * hashing to SecretHash off the UI thread. tryUnlock checks the wait first, then verifies the PIN.
 * A right PIN clears the count and unlocks; a wrong one bumps the count and sets the next try time
 * from waitAfter.
 */
#include "services/lock_service.h"

#include "helpers/student_identity.h"
#include "services/secret_hash.h"
#include "store/store.h"
#include "ui/clock.h"

namespace {

QString pinKey() { return QString::fromLatin1(StoreKeys::kAppLockPinHash); }

// Kept for the whole run, so hiding and showing the window does not start the count afresh.
int g_wrongInARow = 0;
qint64 g_nextTryAtMs = 0;

} // namespace

void LockedNotifier::setValue(bool value)
{
    // Setting the same value emits nothing, so listeners see only real changes.
    if (value == m_value) return;
    m_value = value;
    emit changed(m_value);
}

LockedNotifier &LockService::locked()
{
    static LockedNotifier notifier;
    return notifier;
}

bool LockService::isEnabled()
{
    const Value stored = Store::get(pinKey());
    // A missing key, a non-text value and empty text all mean no PIN is set.
    return stored.isText() && !stored.toText().isEmpty();
}

void LockService::lockIfEnabled()
{
    if (isEnabled()) locked().setValue(true);
}

QCoro::Task<bool> LockService::verify(QString pin)
{
    if (!isEnabled()) co_return false;
    const QString stored = Store::get(pinKey()).toText();
    co_return co_await SecretHash::matchesInBackground(stored, pin);
}

void LockService::unlock() { locked().setValue(false); }

QCoro::Task<store::WriteResult> LockService::setPin(QString pin)
{
    const QString hashed = co_await SecretHash::hashInBackground(pin);
    co_return Store::put(pinKey(), hashed);
}

store::WriteResult LockService::disable()
{
    store::WriteResult removed = Store::remove(pinKey());
    // Only a removal that succeeded unlocks; a failed write leaves the lock state as it was.
    if (removed) unlock();
    return removed;
}

qint64 LockService::waitAfter(int wrongInARow)
{
    if (wrongInARow <= kFreeAttempts) return 0;
    qint64 wait = kFirstWaitMs;
    // Doubles from 5000 ms for each wrong PIN past the free ones, and stops doubling once the cap
    // is reached. For example 4 wrong gives 5000, 5 gives 10000 and 10 reaches 320000, which is
    // capped to 300000.
    for (int i = kFreeAttempts + 1; i < wrongInARow && wait < kLongestWaitMs; ++i) wait *= 2;
    return std::min(wait, kLongestWaitMs);
}

qint64 LockService::remainingWaitMs()
{
    const qint64 now = Clock::nowMs();
    // A clock set back must not turn a short wait into a long one.
    if (g_nextTryAtMs - now > kLongestWaitMs) g_nextTryAtMs = now + kLongestWaitMs;
    return std::max<qint64>(0, g_nextTryAtMs - now);
}

int LockService::wrongInARow() { return g_wrongInARow; }

QCoro::Task<UnlockAttempt> LockService::tryUnlock(QString pin)
{
    // A try during a wait is refused before verify runs, so it neither counts as wrong nor moves
    // the wait.
    if (remainingWaitMs() > 0) co_return UnlockAttempt::Waiting;
    const bool right = co_await verify(pin);
    if (right) {
        g_wrongInARow = 0;
        g_nextTryAtMs = 0;
        unlock();
        co_return UnlockAttempt::Unlocked;
    }
    ++g_wrongInARow;
    // The wait counts from the moment this wrong try is judged.
    g_nextTryAtMs = Clock::nowMs() + waitAfter(g_wrongInARow);
    co_return UnlockAttempt::Wrong;
}

void LockService::resetForTesting()
{
    locked().setValue(false);
    g_wrongInARow = 0;
    g_nextTryAtMs = 0;
}
