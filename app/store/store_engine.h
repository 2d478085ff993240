#pragma once
// One open key-value store: the file's bytes and an index in memory, each value decoded on its first
// read, every write appended to the log file at once.

#include "store/store_index.h"

#include <QElapsedTimer>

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

// Whether a write returns once the system has its bytes (they survive the program, not a power cut) or
// once they are on the disk.
enum class Durability { Buffered, Synced };

class StoreEngine {
public:
    // Opens (creating when needed) the store `name` in `directory`. nullptr with a reason on failure.
    static std::unique_ptr<StoreEngine> open(const QString &name, const QString &directory, QString *error = nullptr);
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
    // Keys in index order: integer keys ascending, then text keys by UTF-16 code units.
    QList<StoreKey> keys() const;
    QStringList textKeys() const;

    WriteResult put(const StoreKey &key, const Value &value);
    WriteResult putAll(const QList<std::pair<StoreKey, Value>> &entries, Durability durability = Durability::Buffered);
    WriteResult remove(const StoreKey &key);
    WriteResult removeAll(const QList<StoreKey> &keys);
    // Returns once every write so far is on the disk; at once when there is none since the last sync. A
    // failure leaves those writes in the file and in memory, but nothing says they reached the disk: the
    // caller writes them again. After any failed sync, a sync (or synced write) succeeds only once it has
    // written everything since the last good sync again, as the system may have dropped it.
    WriteResult sync();
    bool hasUnsyncedWrites() const { return fileUnsynced() || m_folderUnsynced; }

    // Rewrites the file with the live values only, so no earlier value of any key stays in it.
    WriteResult compactNow();

    // Closes the files and deletes the lock file. Later operations fail.
    bool close();

    // Inspection for tests and tools.
    QString storeFilePath() const { return m_storePath; }
    QString lockFilePath() const { return m_lockPath; }
    QString compactionFilePath() const { return m_compactionPath; }
    qint64 writeOffset() const { return m_writeOffset; }
    int deadFrames() const { return m_dead; }
    // Replaces the one append call, so tests can make writes fail or tear. Returns bytes written or -1.
    using WriteHook = std::function<qint64(const char *data, qint64 size)>;
    void setWriteHookForTesting(WriteHook hook) { m_writeHook = std::move(hook); }
    void setCompactionReadLimitForTesting(qint64 limit) { m_compactionReadLimit = limit; }
    // The compaction file takes at most this many bytes, as on a disk that fills up (-1: no limit).
    void setCompactionWriteLimitForTesting(qint64 limit) { m_compactionWriteLimit = limit; }
    // Replaces the sync of the store file, so tests can make it fail. Returns whether it succeeded.
    using SyncHook = std::function<bool()>;
    void setSyncHookForTesting(SyncHook hook) { m_syncHook = std::move(hook); }
    // Replaces the cut of the store file back to its write offset after a failed write.
    using CutHook = std::function<bool()>;
    void setCutHookForTesting(CutHook hook) { m_cutHook = std::move(hook); }

private:
    // Store-file writes not known to be on the disk: past the last good sync, or all since a failed one.
    bool fileUnsynced() const { return m_syncFailed || m_writeOffset > m_syncedUpTo; }
    struct Op {
        const StoreKey *key;
        const Value *value; // nullptr for a deletion
    };

    StoreEngine() : m_index(m_image) {}
    bool openFiles(const QString &directory, QString *error);
    bool keepDamagedEnd(const QByteArray &bytes, qint64 from, QString *error);
    WriteResult writeBatch(const Op *ops, qsizetype count, Durability durability = Durability::Buffered);
    WriteResult appendBatch(const Op *ops, qsizetype count, Durability durability, bool *noRoom);
    qint64 appendToFile(const char *data, qint64 size);
    bool syncStoreFile();
    bool syncWritten(qint64 end);
    bool cutBack();
    bool filesOpen(QString *error);
    bool readyToWrite(QString *error);
    void compactionFailed();
    bool writeCompaction(int fd, const char *data, qint64 size, qint64 &written);
    bool shouldCompact() const;
    bool compactionMayRun() const;
    bool compact(QString *error);
    bool reopenStoreFile(QString *error);
    void applyFrame(const format::FrameView &frame, qint64 offset, quint32 hash);

    QString m_name;
    QString m_storePath, m_lockPath, m_compactionPath;
    bool m_open = false;
    bool m_cutPending = false;        // a failed write's bytes may still lie past the write offset
    qint64 m_syncedUpTo = 0;          // the file up to here is known to be on the disk
    bool m_syncFailed = false;        // a sync failed since: what lies past m_syncedUpTo is written again
    bool m_folderUnsynced = false;    // a compaction's rename not yet known to be on the disk
    // After a failed compaction, the next one waits for this many dead frames or for some time.
    int m_compactionRetryDead = 0;
    QElapsedTimer m_compactionFailedAt;
    int m_readFd = -1;
    int m_writeFd = -1;
    std::intptr_t m_lockHandle = -1;
    qint64 m_writeOffset = 0;
    int m_dead = 0;
    QString m_damagedCopyPath;
    FileImage m_image;
    StoreIndex m_index;
    mutable std::optional<QList<StoreKey>> m_sortedKeys;
    format::FrameBuffer m_buffer;
    WriteHook m_writeHook;
    qint64 m_compactionReadLimit = -1;
    qint64 m_compactionWriteLimit = -1;
    SyncHook m_syncHook;
    CutHook m_cutHook;
};

} // namespace store
