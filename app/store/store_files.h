#pragma once
// The few file operations the store engine needs, on raw descriptors so a put costs one system call.

#include <QString>
#include <cstdint>
#include <optional>

namespace store::files {

QString lastErrorText();
// Whether a write failed because the disk (or the user's share of it) is full.
bool outOfRoom(int error);

// How a file of the store is opened. Every one is opened only as a plain file with this one name: never
// through a link, never waiting (a FIFO in its place would block for ever), and never changed before it
// is known to be one.
enum class Open {
    Read,
    Write,       // read and written, must exist; writes go where writeAt says
    WriteOrMake, // made when missing
    MakeNew,     // read and written, made here and now; fails when anything lies at the path
};
// The descriptor, or -1 with `error` naming `what` ("the store file"), the path, and what lies there or
// what went wrong. `unfit`, when given, tells a refusal of what lies there (not a plain file with one name,
// or not this user's to read) from a failure that may pass (an I/O error, no descriptor left).
int openPlain(const QString &path, Open how, const char *what, QString *error, bool *unfit = nullptr);
void closeFile(int &fd);
// What lies at `path` against the file open as fd. Other only on proof: nothing lies there (ENOENT), or a
// file of another device and inode. Unknown when a look fails otherwise (errno says why): that proves
// nothing, and the path is looked at again later.
enum class Named { Same, Other, Unknown };
Named named(int fd, const QString &path);
// Whether `path` names the very file open as fd (the same device and inode), not something that took its
// name since.
inline bool names(int fd, const QString &path) { return named(fd, path) == Named::Same; }
// What a path names (not followed): its device and inode.
struct FileId {
    quint64 device = 0;
    quint64 inode = 0;
    bool operator==(const FileId &) const = default;
};
// Nothing when nothing lies there or the look fails; `names`, when given, is how many names the file has.
std::optional<FileId> idOf(const QString &path, quint64 *names = nullptr);
// Whether anything at all (a link included, not followed) lies at the path.
bool exists(const QString &path);
// Whether a folder (not a link to one) lies at the path.
bool isFolder(const QString &path);
// Removes the name only: a link goes, never what it points to.
bool removeName(const QString &path);
qint64 fileSize(int fd);
qint64 writeAt(int fd, qint64 offset, const char *data, qint64 size); // bytes written, or -1 with errno
qint64 readAt(int fd, qint64 offset, char *buffer, qint64 size);
bool truncateTo(int fd, qint64 size);
// A call the system keeps interrupting (EINTR) is tried this many times in a row, then fails with EINTR
// like any failed call, so a signal storm never holds the window's thread.
inline constexpr int kInterruptedTries = 64;
// Returns once what was written to the file is on the disk.
bool syncFile(int fd);
// The same for the file's data and length only, which is all an append needs; cheaper where the system
// tells the two apart.
bool syncData(int fd);
// Returns once the folder's entries (a rename into it) are on the disk. True where the system keeps them
// with the rename itself.
bool syncFolder(const QString &path);
// Bytes this program may still write on the disk that holds `folder`; -1 when the system does not say
// (or says nothing usable: a file system that reports no blocks at all).
qint64 freeRoom(const QString &folder);
// The block in which files on the disk that holds `folder` take room; 4096 when the system does not say.
qint64 blockSize(const QString &folder);
// Creates or empties the file and holds an exclusive lock over it without waiting. Fails, changing
// nothing, when something other than a plain file with one name lies at the path.
bool lockExclusive(const QString &path, std::intptr_t &handle, QString *error);
// Lets the lock go; with a path, first deletes the lock file, when that path still names it.
void unlock(std::intptr_t &handle, const QString &deletePath = QString());
bool replaceFile(const QString &from, const QString &to);
// Swaps what the two paths name, in one step: neither is ever replaced. False with errno set where it
// fails, EINVAL or ENOSYS where the system or the file system cannot swap.
bool exchangeFiles(const QString &a, const QString &b);
// Moves `from` to `to` only while nothing lies at `to`, in one step where the system can (EEXIST when
// something does).
bool moveToFreeName(const QString &from, const QString &to);
// Stands in for the disk under the store's files in tests: every write of bytes to them, the free room
// and the making of a new file go through it while it is set.
class DiskForTesting {
public:
    virtual ~DiskForTesting() = default;
    // As one positioned write: bytes written, or -1 with errno set.
    virtual qint64 write(int fd, qint64 offset, const char *data, qint64 size) = 0;
    virtual qint64 freeRoom(const QString &folder) = 0;
    // The block files take room in; 0 leaves it to the system.
    virtual qint64 blockSize(const QString &) { return 0; }
    // 0 to let a new file be made at the path, or the errno that refuses it.
    virtual int refuseNewFile(const QString &path) = 0;
    // Whether a sync of the folder succeeds (errno set when not).
    virtual bool syncFolder(const QString &) { return true; }
    // One sync call on a file: 0, or -1 with errno set; nullopt leaves it to the system.
    virtual std::optional<int> syncCall(int) { return std::nullopt; }
    // 0, or the errno with which a look at what a file open at `path` is (fstat) fails.
    virtual int lookFails(const QString &) { return 0; }
    // Called just before a rename or a swap of two paths.
    virtual void renaming(const QString &, const QString &) {}
    // 0, or the errno with which that rename or swap fails instead.
    virtual int renameFails(const QString &, const QString &) { return 0; }
    // 0, or the errno with which a read of the file open as fd fails.
    virtual int readFails(int) { return 0; }
};
void setDiskForTesting(DiskForTesting *disk);

} // namespace store::files
