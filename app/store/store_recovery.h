#pragma once
// What the store engine does after each fault, held in one place.
//
// The rules:
// - Cut: a failed append may leave bytes past the write offset. They are cut away at once; while the cut
//   fails, nothing is appended and every write tries the cut first.
// - Damaged end: an unreadable end found at open is copied aside, the copy and its folder synced, then
//   cut. Where the copy cannot be made or synced (a full disk, a failing sync), the store opens with the
//   frames before it and the end stays where it is: nothing is appended until the copy and the cut
//   succeed, tried again by later writes.
// - Open: nothing counts as on the disk until the first sync after the open has synced the file and its
//   folder: an earlier run may have ended after a failed sync, its writes still in the system's cache.
// - Sync: after a failed sync nothing written since the last good one counts as on the disk, as the
//   system may have dropped it and says so only once. Nothing new is appended on top of it: a write (or a
//   sync) first writes it all again and syncs, and only then goes on. A compaction's rename counts as on
//   the disk once the folder is.
// - Name: the store's name is lost only on proof: nothing lies there (ENOENT), or a file of another device
//   and inode. Then nothing more is written this run, and what the store held is kept beside it. Any
//   other error from the look fails that one call, as a full disk would, and the name is looked at again
//   at the next. A buffered write looks at most once a kNameLookMs (the look costs more than the write); a
//   sync and a synced write look before and again after the file and folder are synced, and say "done"
//   only if the name still holds the store's file; a compaction swaps its file in and puts back what it
//   finds if that was not the store's; the close looks once more.
// - Kept copy: what the store held is written under a temporary name, synced, renamed to the one kept
//   name and the folder synced, so it appears whole or not at all; a failed try removes what it made. An
//   empty store is never kept.
// - Kept copy moved away: a copy counts as kept only while the kept name still holds the file made; once
//   another program moves it away it is made again, at the latest by the close.
// - Take-back: the next open takes the copy at the kept name back only when it reads through (every frame
//   checks, it ends on a frame's end, it holds a value), read a frame at a time; the file at the store's
//   name is then moved aside and named to the user. A copy read to its end and found wrong (or not a plain
//   file of its own), and a temporary copy a run left, is moved aside untouched and named, and the store
//   opens as it stands. A copy that cannot be read now (an I/O error, no descriptor, no memory), or a
//   move aside that fails, leaves every file where it is and fails the open: the next start tries again.
// - Second names: a start cut short inside a move made as a second name and the first let go leaves one
//   file under two of the store's own names (the store's, the kept copy's, its part's, a compaction
//   file's); the open removes the working name. A second name anywhere else refuses the file.
// - Pacing: a costly retry (writing everything since the last good sync again, copying a damaged end or
//   what the store held aside) may come at once after the first failure, after that at most once a
//   kRetryMs; a write or sync in between is refused at once, so a disk that keeps failing costs a bounded
//   amount of writing.
// - Room: a compaction needs the live bytes in whole blocks of the file system and the blocks it keeps to
//   find them. While none can run (its pace, or too little room), a write that would leave less free room
//   than that is refused as on a full disk, and one is tried again at most once a kRetryMs: dead frames
//   never take the room a compaction needs.
// - Compaction: one the room rule asks for starts only where the room beside the file holds the live
//   values; one the dead bytes ask for is tried whatever the room figure says, as that figure may be
//   missing or wrong. Past the bound on dead bytes writes wait: each is refused as on a full disk until a
//   compaction succeeds, whatever made the last one fail, and one is tried again at most once a kRetryMs
//   meanwhile, so room coming back or a fault clearing lets writes through within a couple of seconds. A
//   compaction asked for (a scrub) is paced the same way. Otherwise one that failed is tried again once the
//   dead frames have doubled or kCompactionRetryMs has passed, or as soon as the room it wanted is free:
//   what it needs when it did not fit, more than it found when the disk filled up under it anyway. A
//   compaction file's name taken by something the store cannot remove (a folder) is passed over for the
//   next free one.

#include <QtGlobal>

#include <algorithm>

namespace store {

class StoreRecovery {
public:
    static constexpr qint64 kRetryMs = 1000;
    static constexpr qint64 kCompactionRetryMs = 10000;
    // Measured: a put 1.0 us, 2.9 us when each one looks at the name.
    static constexpr qint64 kNameLookMs = 100;

    // ---- state
    bool cutPending() const { return m_cutPending; }
    bool damagedEndUnkept() const { return m_damagedEndUnkept; }
    bool syncFailed() const { return m_syncFailed; }
    bool folderUnsynced() const { return m_folderUnsynced; }
    qint64 syncedUpTo() const { return m_syncedUpTo; }
    // Whether store-file writes up to writeOffset are not all known to be on the disk, in the file that
    // bears the store's name.
    bool fileUnsynced(qint64 writeOffset) const
    {
        return m_syncFailed || !m_syncedOnce || writeOffset > m_syncedUpTo || m_nameUnsure;
    }
    // Whether a costly retry may run now, or must be refused to keep pace.
    bool retryMayRun(qint64 now) const { return m_failedTries <= 1 || now - m_lastTry >= kRetryMs; }
    // Whether a compaction may start now, with this many dead frames and this much room free. urgent:
    // writes wait for it, or it was asked for.
    bool compactionMayRun(qint64 now, int dead, qint64 room, bool urgent) const;
    // Whether another file holds the store's name: nothing more is written this run.
    bool displaced() const { return m_displaced; }
    bool heldCopyKept() const { return m_heldCopyKept; }
    // Whether a buffered write may skip looking at the name.
    bool nameLookedLately(qint64 now) const { return m_nameLookedAt >= 0 && !m_nameUnsure && now - m_nameLookedAt < kNameLookMs; }

    // ---- transitions
    void opened(bool damagedEndUnkept);
    // A costly retry was made (or its first step failed): paces the next.
    void tried(bool ok, qint64 now);
    void cutTried(bool ok);
    void damagedEndKept() { m_damagedEndUnkept = false; }
    void syncFailedNow() { m_syncFailed = true; }
    void syncedTo(qint64 end);
    // The file was cut back to `end`: whatever is written past it later is not on the disk yet.
    void cutTo(qint64 end) { m_syncedUpTo = std::min(m_syncedUpTo, end); }
    void folderSynced() { m_folderUnsynced = false; }
    // The file is now the compaction's: all of it on the disk, nothing past its end.
    void compacted(qint64 length, bool folderSynced);
    // roomWanted: the free room at which to try again at once, or -1 when room was not the trouble. tried:
    // false when the room figure alone refused it.
    void compactionFailed(qint64 now, int dead, qint64 roomWanted, bool tried = true);
    // What a look at the store's name found.
    void nameHeld(qint64 now);
    void nameUnsure() { m_nameUnsure = true; }
    void nameLost() { m_displaced = true; }
    void heldCopyMade() { m_heldCopyKept = true; }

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
    bool m_displaced = false;
    bool m_heldCopyKept = false;
    qint64 m_nameLookedAt = -1;
    // A look at the name failed since it last held: nothing synced counts until one succeeds.
    bool m_nameUnsure = false;
};

} // namespace store
