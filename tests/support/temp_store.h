#pragma once
// A fresh "lesson_progress" store in a temporary directory for one test; closed and removed afterwards.

#include "store/store.h"
#include "store/store_files.h"

#include <QTemporaryDir>

#include <cerrno>
#include <optional>

class TempStore {
public:
    TempStore();
    ~TempStore();
    QString directory() const { return m_dir.path(); }
    store::StoreEngine *engine() const;
    // Closes and opens the store again, as a restart would.
    store::StoreEngine *reopen();

private:
    QTemporaryDir m_dir;
};

// A file's bytes, read and written as another program would.
QByteArray fileBytes(const QString &path);
void writeBytes(const QString &path, const QByteArray &bytes);
// A value of `bytes` characters, a different one for each i.
Value answer(int i, int bytes = 8000);
// Opens the store `name` in dir; nullptr, with a warning giving the reason, when it does not open.
std::unique_ptr<store::StoreEngine> openIn(const QTemporaryDir &dir, const QString &name = QStringLiteral("lesson_progress"));

// While it lives, every write to the open "lesson_progress" store fails with `error` (errno), as a full
// disk (ENOSPC) or a failing one (EIO) fails it.
class FailingWrites {
public:
    explicit FailingWrites(int error = ENOSPC);
    ~FailingWrites();
    FailingWrites(const FailingWrites &) = delete;
    FailingWrites &operator=(const FailingWrites &) = delete;
};

// While it lives, the store's files in `folder` lie on a disk of `capacity` bytes that they share with
// what others take: a write that does not fit writes what fits, then fails with ENOSPC, and the free room
// the store is told is what is left. Counts every byte written.
class SmallDisk : public store::files::DiskForTesting {
public:
    SmallDisk(const QString &folder, qint64 capacity);
    ~SmallDisk() override;
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    void setCapacity(qint64 capacity) { m_capacity = capacity; }
    // Files take room in whole blocks of this size, and one more each for the file system's own keeping,
    // as on a real disk (0: to the byte, nothing more).
    void setBlockSize(qint64 size) { m_blockSize = size; }
    // Another program's file on the same disk.
    void setTakenByOthers(qint64 bytes) { m_others = bytes; }
    // Bytes the files in the folder hold.
    qint64 folderBytes() const;
    // What a file of this many bytes takes on the disk.
    qint64 taken(qint64 bytes) const;
    qint64 free() const { return m_capacity - m_others - folderBytes(); }
    qint64 written() const { return m_written; }
    // Whether making a new file fails too, as on a disk with no room left for one more.
    void setNoNewFiles(bool refuse) { m_noNewFiles = refuse; }
    // Whether syncing the folder fails, as with EIO.
    void setFolderSyncFails(bool fails) { m_folderSyncFails = fails; }
    // The free room the store is told instead of the true one (-1: the system gives no figure).
    void setReportedRoom(std::optional<qint64> room) { m_reportedRoom = room; }
    // The errno of a write that does not fit: ENOSPC, or EDQUOT for a quota.
    void setFullError(int error) { m_fullError = error; }
    // Whether every sync call is interrupted (EINTR), for ever; counts the calls.
    void setSyncInterrupted(bool interrupted) { m_syncInterrupted = interrupted; }
    int syncCalls() const { return m_syncCalls; }

    qint64 write(int fd, qint64 offset, const char *data, qint64 size) override;
    qint64 freeRoom(const QString &) override { return m_reportedRoom.value_or(std::max<qint64>(free(), 0)); }
    int refuseNewFile(const QString &path) override;
    qint64 blockSize(const QString &) override { return m_blockSize; }
    bool syncFolder(const QString &) override;
    std::optional<int> syncCall(int fd) override;

private:
    QString m_folder;
    qint64 m_capacity;
    qint64 m_blockSize = 0;
    qint64 m_others = 0;
    qint64 m_written = 0;
    bool m_noNewFiles = false;
    bool m_folderSyncFails = false;
    std::optional<qint64> m_reportedRoom;
    int m_fullError = ENOSPC;
    bool m_syncInterrupted = false;
    int m_syncCalls = 0;
};
