/*
 * Records each fault and recovery as it happens, and decides when a failed compaction may be tried
 * again. opened() resets every field and then marks the folder unsynced. compacted() clears the
 * cut, the sync failure and the compaction pacing.
 */
#include "store/store_recovery.h"

namespace store {

bool StoreRecovery::compactionMayRun(qint64 now, int dead, qint64 room, bool urgent) const
{
    if (m_compactionFailedAt < 0) return true;
    // An urgent run goes ahead at once when only the room figure refused the last one, and
    // otherwise waits a kRetryMs.
    if (urgent) return !m_compactionTried || now - m_compactionFailedAt >= kRetryMs;
    // The room the failed compaction wanted is free now.
    if (m_roomWanted >= 0 && room >= m_roomWanted) return true;
    return dead >= m_compactionRetryDead || now - m_compactionFailedAt >= kCompactionRetryMs;
}

void StoreRecovery::opened(bool damagedEndUnkept)
{
    *this = StoreRecovery();
    // The file's bytes may be the cache of a run whose sync failed: none of them is on the disk yet.
    m_folderUnsynced = true;
    m_damagedEndUnkept = damagedEndUnkept;
    m_cutPending = damagedEndUnkept;
}

void StoreRecovery::tried(bool ok, qint64 now)
{
    m_failedTries = ok ? 0 : m_failedTries + 1;
    m_lastTry = now;
}

void StoreRecovery::cutTried(bool ok)
{
    m_cutPending = !ok;
}

void StoreRecovery::syncedTo(qint64 end)
{
    m_syncFailed = false;
    m_syncedUpTo = end;
    m_syncedOnce = true;
}

void StoreRecovery::compacted(qint64 length, bool folderSynced)
{
    m_cutPending = false;
    m_damagedEndUnkept = false;
    m_syncFailed = false;
    m_syncedUpTo = length;
    m_syncedOnce = true;
    m_folderUnsynced = !folderSynced;
    m_failedTries = 0;
    m_compactionFailedAt = -1;
    m_roomWanted = -1;
}

void StoreRecovery::compactionFailed(qint64 now, int dead, qint64 roomWanted, bool tried)
{
    m_compactionFailedAt = now;
    m_compactionTried = tried;
    // For example, a failure with 50 dead frames is tried again at 100.
    m_compactionRetryDead = 2 * dead;
    m_roomWanted = roomWanted;
}

void StoreRecovery::nameHeld(qint64 now)
{
    m_nameLookedAt = now;
    m_nameUnsure = false;
}

} // namespace store
