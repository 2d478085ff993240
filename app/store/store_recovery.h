#pragma once
// What the store engine does after each fault, held in one place.
//
// The rules:
// - Cut: a failed append may leave bytes past the write offset. They are cut away at once; while the cut
//   fails, nothing is appended and every write tries the cut first.
// - Damaged end: an unreadable end found at open is copied aside, the copy and its folder synced, then
//   cut. Where the copy cannot be made or synced (a full disk, a failing sync), the store opens with the frames before it and the end stays where it is: nothing is
//   appended until the copy and the cut succeed, tried again by later writes.
// - Open: nothing counts as on the disk until the first sync after the open has synced the file and its
//   folder: an earlier run may have ended after a failed sync, its writes still in the system's cache.
// - Sync: after a failed sync nothing written since the last good one counts as on the disk, as the
//   system may have dropped it and says so only once. Nothing new is appended on top of it: a write (or a
//   sync) first writes it all again and syncs, and only then goes on. A compaction's rename counts as on
//   the disk once the folder is synced.
// - Pacing: a costly retry (writing everything since the last good sync again, copying a damaged end
//   aside) may come at once after the first failure, after that at most once a kRetryMs; a write or
//   sync in between is refused at once, so a disk that keeps failing costs a bounded amount of writing.
// - Compaction: one the room rule asks for starts only where the room beside the file holds the live
//   values; one the dead bytes ask for is tried whatever the room figure says, as that figure may be
//   missing or wrong. One that failed is
//   tried again once the dead frames have doubled or kCompactionRetryMs has passed, or as soon as the
//   room it wanted is free: what it needs when it did not fit, more than it found when the disk filled
//   up under it anyway. While the dead bytes are past their bound and the last compaction failed for
//   room, writes are refused as on a full disk, so they never pile more dead bytes on; each one first
//   tries the compaction again when the rule above lets it.

#include <QtGlobal>

namespace store {

class StoreRecovery {
public:
    static constexpr qint64 kRetryMs = 1000;
    static constexpr qint64 kCompactionRetryMs = 10000;

    // ---- state
    bool cutPending() const { return m_cutPending; }
    bool damagedEndUnkept() const { return m_damagedEndUnkept; }
    bool syncFailed() const { return m_syncFailed; }
    bool folderUnsynced() const { return m_folderUnsynced; }
    qint64 syncedUpTo() const { return m_syncedUpTo; }
    bool syncedSinceOpen() const { return m_syncedOnce && !m_folderUnsynced; }
    // Whether store-file writes up to writeOffset are not all known to be on the disk.
    bool fileUnsynced(qint64 writeOffset) const { return m_syncFailed || !m_syncedOnce || writeOffset > m_syncedUpTo; }
    // Whether a costly retry may run now, or must be refused to keep pace.
    bool retryMayRun(qint64 now) const { return m_failedTries <= 1 || now - m_lastTry >= kRetryMs; }
    // Whether a compaction may start now, with this many dead frames and this much room free. Past the
    // bound on dead bytes, one that was only refused for the room figure (never tried) may.
    bool compactionMayRun(qint64 now, int dead, qint64 room, bool overDeadBound) const;
    // Whether the last compaction failed for want of room (and none has succeeded since).
    bool compactionWantsRoom() const { return m_compactionFailedAt >= 0 && m_roomWanted >= 0; }

    // ---- transitions
    void opened(bool damagedEndUnkept);
    // A costly retry was made (or its first step failed): paces the next.
    void tried(bool ok, qint64 now);
    void cutTried(bool ok);
    void damagedEndKept() { m_damagedEndUnkept = false; }
    void syncFailedNow() { m_syncFailed = true; }
    void syncedTo(qint64 end);
    void folderSynced() { m_folderUnsynced = false; }
    // The file is now the compaction's: all of it on the disk, nothing past its end.
    void compacted(qint64 length, bool folderSynced);
    // roomWanted: the free room at which to try again at once, or -1 when room was not the trouble. tried:
    // false when the room figure alone refused it.
    void compactionFailed(qint64 now, int dead, qint64 roomWanted, bool tried = true);

private:
    bool m_cutPending = false;
    bool m_damagedEndUnkept = false;
    bool m_syncFailed = false;
    bool m_folderUnsynced = false;
    qint64 m_syncedUpTo = 0;
    bool m_syncedOnce = false;
    int m_failedTries = 0;
    qint64 m_lastTry = 0;
    qint64 m_compactionFailedAt = -1;
    int m_compactionRetryDead = 0;
    qint64 m_roomWanted = -1;
    bool m_compactionTried = false;
};

} // namespace store
