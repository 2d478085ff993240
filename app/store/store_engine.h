#pragma once
// One open key-value store: the file's bytes and an index in memory, each value decoded on its first
// read, every write appended to the log file at once. The store keeps hold of its file: it writes through
// the descriptor it opened (or made by compacting), never a file that took its name since.

#include "store/store_files.h"
#include "store/store_index.h"
#include "store/store_recovery.h"

#include <QElapsedTimer>
#include <QVarLengthArray>

#include <functional>
#include <memory>
#include <optional>

namespace store {

using format::StoreKey;

// Outcome of a put or delete. When the file write fails the batch is rolled back in memory too. A
// compaction that a good write sets off and that fails leaves that write standing and reported as done.
struct WriteResult {
    bool ok = true;
    QString error;
    explicit operator bool() const { return ok; }
};

// Why the store refuses writes now, so a notice names the cause and the remedy that works for it.
struct Holdup {
    enum class Cause {
        None,
        Room,       // the disk (or the user's share of it) has too little free room
        Replaced,   // another file took the store's name: nothing more is written until it is opened again
        Compaction, // the file cannot be compacted for a reason other than room
        Disk,       // the disk or the system fails a write, a sync or a look
    };
    Cause cause = Cause::None;
    // Room: the free room beside the file that lets writes through again.
    qint64 roomNeeded = 0;
    // Replaced: what the store held is kept beside it, and the next open takes it back.
    bool heldCopyKept = false;
    // Compaction and Disk: what went wrong, in plain words, as a clause ("the disk reported an error ...").
    QString reason;
};

// Whether a write returns once the system has its bytes (they survive the program, not a power cut) or
// once they are on the disk.
enum class Durability { Buffered, Synced };

class StoreEngine {
public:
    // Opens (creating when needed) the store `name` in `directory`. nullptr with a reason on failure, and
    // noRoom set when the disk being full was that reason.
    static std::unique_ptr<StoreEngine> open(const QString &name, const QString &directory, QString *error = nullptr,
                                             bool *noRoom = nullptr);
    ~StoreEngine();
    StoreEngine(const StoreEngine &) = delete;
    StoreEngine &operator=(const StoreEngine &) = delete;

    QString name() const { return m_name; }
    bool isOpen() const { return m_open; }

    Value get(const StoreKey &key, const Value &fallback = {}) const;
    bool contains(const StoreKey &key) const;
    qsizetype size() const { return m_index.size(); }
    // Where the unreadable end of the file was kept when this open cut it away; empty when nothing was cut.
    QString damagedCopyPath() const { return m_damagedCopyPath; }
    // Where this open moved the file it found at the store's name when it took back the copy an earlier
    // run kept when that file took the name; empty when it took none back.
    QString replacedFilePath() const { return m_replacedPath; }
    // Where this open moved copies an earlier run kept that it did not take back, untouched: one that does
    // not read through as a whole store, or one never finished.
    QStringList setAsideCopyPaths() const { return m_setAsidePaths; }
    // Files the last run moved out of its way while it was open, named at this open as the ones above:
    // Replaced, a file that had taken the store's name and that a compaction could not put back; SetAside,
    // one at the kept copy's name that was no copy of that run. The store holds them (under keys of its
    // own that no text key lists) until the next open reads them.
    enum class MovedAside { Replaced, SetAside };
    QStringList movedLastRun(MovedAside kind) const { return m_movedLastRun[int(kind)]; }
    // Keys in index order: integer keys ascending, then text keys by UTF-16 code units.
    QList<StoreKey> keys() const;
    QStringList textKeys() const;

    WriteResult put(const StoreKey &key, const Value &value);
    WriteResult putAll(const QList<std::pair<StoreKey, Value>> &entries, Durability durability = Durability::Buffered);
    WriteResult remove(const StoreKey &key);
    WriteResult removeAll(const QList<StoreKey> &keys);
    // Returns once every write so far is on the disk; at once when there is none since the last sync. A
    // failure leaves those writes in the file and in memory, but nothing says they reached the disk: the
    // caller writes them again. After a failed sync, nothing more is appended until a sync (or a write)
    // has written everything since the last good sync again and synced it; those tries are paced
    // (StoreRecovery), and one refused to keep pace fails at once.
    WriteResult sync();
    // Until the first sync after the open nothing counts as on the disk: what the file holds may be the
    // system's cache of writes a failed sync lost.
    bool hasUnsyncedWrites() const { return m_recovery.fileUnsynced(m_writeOffset) || m_recovery.folderUnsynced(); }
    // Why the last write or sync was refused; None once one succeeds.
    Holdup holdup() const { return m_holdup; }

    // Rewrites the file with the live values only, as the store holds them in memory, so no earlier value
    // of any key stays in it. Tried whatever the free-room figure says; fails, leaving the old file, when
    // the copy does not fit.
    WriteResult compactNow();
    // The same, unless an earlier failure says to wait (at most once a second after one): then it fails at
    // once, saying so.
    WriteResult compactPaced();

    // Closes the files and deletes the lock file. Later operations fail.
    bool close();

    // Inspection for tests and tools.
    QString storeFilePath() const { return m_storePath; }
    QString lockFilePath() const { return m_lockPath; }
    QString compactionFilePath() const { return m_compactionPath; }
    qint64 writeOffset() const { return m_writeOffset; }
    int deadFrames() const { return m_dead; }
    // Bytes of the latest frame of every key: what a compaction keeps.
    qint64 liveBytes() const { return m_liveBytes; }
    // Bytes of earlier values and deletions. After each write they are at most the live bytes and this
    // floor, whatever the disk says of its free room: a write that would pass it waits for a compaction,
    // and is refused as on a full disk while none fits.
    qint64 deadBytes() const { return m_writeOffset - m_liveBytes; }
    static constexpr qint64 kDeadBytesFloor = 64 * 1024;
    // The free room a compaction needs beside the file: while the disk has less, a full store cannot
    // win its dead bytes back and writes past their bound are refused.
    qint64 roomToCompact() const { return compactionRoom(); }
    // Where what the store held is kept when another file takes its name; the next open takes it back.
    QString keptCopyPath() const;
    // Replaces the one append call, so tests can make writes fail or tear. Returns bytes written or -1.
    using WriteHook = std::function<qint64(const char *data, qint64 size)>;
    void setWriteHookForTesting(WriteHook hook) { m_writeHook = std::move(hook); }
    // The compaction file takes at most this many bytes, as on a disk that fills up (-1: no limit).
    void setCompactionWriteLimitForTesting(qint64 limit) { m_compactionWriteLimit = limit; }
    // Replaces the sync of the store file, so tests can make it fail. Returns whether it succeeded.
    using SyncHook = std::function<bool()>;
    void setSyncHookForTesting(SyncHook hook) { m_syncHook = std::move(hook); }
    // Replaces the cut of the store file back to its write offset after a failed write.
    using CutHook = std::function<bool()>;
    void setCutHookForTesting(CutHook hook) { m_cutHook = std::move(hook); }
    // Replaces the monotonic clock (milliseconds) that paces retries.
    using Clock = std::function<qint64()>;
    void setClockForTesting(Clock clock) { m_clock = std::move(clock); }

private:
    struct Op {
        const StoreKey *key;
        const Value *value; // nullptr for a deletion
    };

    StoreEngine() : m_index(m_image) { m_started.start(); }
    qint64 now() const { return m_clock ? m_clock() : m_started.elapsed(); }
    // Sets *error (when asked for) and returns false.
    static bool fail(QString *error, const QString &why);
    bool syncFolderWhenDue(QString *error);
    // Opening (store_engine.cpp)
    bool openFiles(const QString &directory, QString *error);
    bool openStoreFile(QString *error);
    bool replayFile(QString *error);
    bool keepDamagedEnd(const char *bytes, qint64 length, QString *error, bool *tryLater = nullptr);
    QString freeSiblingPath(const QString &tag, const char *extension) const;
    void applyFrame(const format::FrameView &frame, qint64 offset, quint32 length, quint32 hash);
    // Writing (store_engine.cpp)
    WriteResult writeBatch(const Op *ops, qsizetype count, Durability durability = Durability::Buffered);
    // Records why a write or sync was refused (or, with ok, that it went through) and passes it on.
    WriteResult heldBy(WriteResult result, Holdup::Cause cause);
    WriteResult appendBatch(const Op *ops, qsizetype count, Durability durability, Holdup::Cause *cause);
    // A frame of the batch being written: its op and where it starts in m_buffer.
    struct Placed {
        const Op *op;
        size_t start;
    };
    using PlacedFrames = QVarLengthArray<Placed, 8>;
    // What a key held before the batch, to put back when its write fails.
    struct Undo {
        qint64 keyFrame;
        quint32 hash;
        std::optional<StoreIndex::Saved> previous;
    };
    struct BatchUndo {
        QVarLengthArray<Undo, 4> keys;
        int dead = 0;
        qint64 live = 0;
    };
    size_t frameEnd(const PlacedFrames &placed, qsizetype i) const;
    bool encodeBatch(const Op *ops, qsizetype count, PlacedFrames &placed, QString *error);
    bool roomForBatch(const PlacedFrames &placed, QString *error, Holdup::Cause *cause);
    // Refuses a batch as on a full disk while the dead values wait for a compaction that needs `room`.
    static bool waitsForCompaction(QString *error, qint64 room);
    void indexBatch(const PlacedFrames &placed, qint64 base, BatchUndo &undo);
    bool writeBatchFrames(qsizetype frames, qint64 base, Durability durability, bool *noRoom, QString *error);
    void undoBatch(const BatchUndo &undo, qint64 base);
    qint64 appendToFile(const char *data, qint64 size);
    bool shouldCompact() const;
    // Mending what a fault left before anything more is written (store_engine_recovery.cpp)
    bool filesOpen(QString *error);
    // whenDue: a buffered write looks only when the last look is old; what it writes meanwhile goes into
    // the held file all the same, and the next look keeps it.
    // paced false: the copy of what the store held is tried whatever the pace (the close's last chance).
    // keep false: only looks (a batch undone first, so the copy holds only what was acknowledged).
    bool heldFileNamed(QString *error, bool whenDue = false, bool paced = true, bool keep = true);
    bool keepHeldCopy(QString *error, bool paced);
    bool writeHeldCopy(const QString &scratch, QString *error);
    // Kept copies at open (store_engine_recovery.cpp)
    QString keptScratchPath() const;
    bool takeBackKeptCopy(QString *error);
    // Whole: every frame checks; NotWhole: read to its end (or what lies there is no plain file of its
    // own) and found wrong; Unreadable: the system could not read it now (an I/O error, no descriptor).
    enum class ReadThrough { Whole, NotWhole, Unreadable };
    ReadThrough readsThrough(const QString &path, QString *why) const;
    bool setAside(const QString &path, QString *error);
    void movedAside(const QString &path, MovedAside kind);
    // The notes of what this run moved aside, into the store once it writes again, or into its kept copy.
    void writeMovedNotes();
    QList<std::pair<StoreKey, Value>> movedNotes() const;
    void readMovedNotes();
    void tidyOwnSecondNames();
    bool heldCopyStillKept() const;
    bool readyToWrite(QString *error, bool nameWhenDue = false);
    bool keepDamagedEndNow(QString *error);
    bool cutBack();
    bool syncStoreFile();
    bool syncWritten(qint64 end, QString *error);
    // Room and compaction (store_compaction.cpp)
    // What a compaction needs beside the file, with `extra` bytes more live than now.
    qint64 compactionRoom(qint64 extra = 0) const;
    qint64 freeRoom();
    bool roomRunsShort(qint64 size);
    // Whether, by the room figure as last asked, an append of `size` bytes that adds `liveGrowth` live
    // bytes would leave less free room than a compaction then needs.
    bool leavesTooLittleRoom(qint64 size, qint64 liveGrowth) const;
    bool overDeadBound() const { return deadBytes() > m_liveBytes + kDeadBytesFloor; }
    // urgent: writes wait for it, so it is tried whatever the room figure says, paced by kRetryMs.
    bool compactWhenDue(bool urgent = false);
    bool compact(QString *error, bool whateverTheRoom = false);
    // A name for the compaction file beside the store that nothing it cannot remove holds; and, at open,
    // what an earlier run left at those names goes.
    static constexpr int kCompactionNames = 8;
    QString compactionPathAt(int i) const;
    QString freeCompactionPath();
    void removeLeftoverCompactions();
    bool putCompactionInPlace(int &out, QString *error);
    // The index's entries in file order: what a compaction or a kept copy writes.
    QList<StoreIndex::Entry *> liveEntries();
    bool writeLiveFrames(const QList<StoreIndex::Entry *> &live, int out, const QString &path, QByteArray &output, QString *error);
    bool writeCompaction(int fd, const char *data, qint64 size, qint64 &written);
    bool reopenStoreFile(QString *error);

    QString m_name;
    QString m_folder, m_storePath, m_lockPath, m_compactionPath;
    bool m_open = false;
    StoreRecovery m_recovery;
    Clock m_clock;
    QElapsedTimer m_started;
    // The free room beside the file when last asked, and the file's growth since; asked again when that
    // runs low, or after a while.
    qint64 m_room = -1;
    // The file system's block, in which files take room; asked at the open.
    qint64 m_blockSize = 4096;
    qint64 m_roomAskedAt = 0;
    qint64 m_grownSinceAsked = 0;
    // The store file, read and written; -1 only where the system needs it closed for a rename (Windows).
    int m_fd = -1;
    std::intptr_t m_lockHandle = -1;
    qint64 m_writeOffset = 0;
    int m_dead = 0;
    qint64 m_liveBytes = 0;
    QString m_damagedCopyPath;
    QString m_replacedPath;
    Holdup m_holdup;
    // What this run moved aside and the store does not hold yet; what the last run moved.
    QStringList m_movedUnwritten[2];
    QStringList m_movedLastRun[2];
    bool m_writingNotes = false;
    // Why the last compaction's file took the name but what came out could not go back, for its caller.
    QString m_swapTrouble;
    // Compaction names where a file that is not the store's was left this run.
    QStringList m_foreignCompactionPaths;
    // The kept copy this run made, as its name held it then.
    std::optional<files::FileId> m_keptCopyId;
    // Why the last compaction failed, in plain words; empty when room was the trouble or none failed.
    QString m_compactionTrouble;
    QStringList m_setAsidePaths;
    FileImage m_image;
    StoreIndex m_index;
    mutable std::optional<QList<StoreKey>> m_sortedKeys;
    format::FrameBuffer m_buffer;
    WriteHook m_writeHook;
    qint64 m_compactionWriteLimit = -1;
    SyncHook m_syncHook;
    CutHook m_cutHook;
};

} // namespace store
