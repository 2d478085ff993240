#include "store/store_files.h"

#include <QFile>
#ifdef Q_OS_WIN
#include <QStorageInfo>
#endif
#include <algorithm>
#include <cerrno>
#include <cstring>

#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <cstdio>
#include <unistd.h>
#endif

namespace store::files {

QString lastErrorText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}


bool outOfRoom(int error)
{
#ifdef EDQUOT
    if (error == EDQUOT) return true;
#endif
    return error == ENOSPC;
}

namespace {
DiskForTesting *g_disk = nullptr;

bool refuse(QString *error, const QString &why)
{
    if (error) *error = why;
    return false;
}

int noFile(QString *error, const QString &why)
{
    refuse(error, why);
    return -1;
}

QString described(const char *what, const QString &path)
{
    return QLatin1String(what) + u' ' + path;
}

// Asks the stand-in disk, in tests, whether a new file may be made at the path.
bool mayMake(const QString &path, const char *what, QString *error)
{
    const int refused = g_disk ? g_disk->refuseNewFile(path) : 0;
    if (refused == 0) return true;
    errno = refused;
    return refuse(error, QStringLiteral("cannot make %1: %2").arg(described(what, path), lastErrorText()));
}
} // namespace

namespace {
// Tells the stand-in disk, in tests, of a rename about to be made, and asks whether it fails.
bool mayRename(const QString &from, const QString &to)
{
    if (!g_disk) return true;
    g_disk->renaming(from, to);
    if (const int refused = g_disk->renameFails(from, to)) {
        errno = refused;
        return false;
    }
    return true;
}
} // namespace

void setDiskForTesting(DiskForTesting *disk)
{
    g_disk = disk;
}

#ifdef Q_OS_WIN

namespace {
const wchar_t *wide(const QString &path)
{
    return reinterpret_cast<const wchar_t *>(path.utf16());
}
} // namespace

int openPlain(const QString &path, Open how, const char *what, QString *error, bool *unfit)
{
    if (unfit) *unfit = false;
    const DWORD attributes = GetFileAttributesW(wide(path));
    const bool present = attributes != INVALID_FILE_ATTRIBUTES;
    if (present && (attributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY))) {
        if (unfit) *unfit = true;
        return noFile(error, QStringLiteral("%1 is a link or a folder, not a plain file; move it away").arg(described(what, path)));
    }
    if (how == Open::MakeNew && present) {
        return noFile(error, QStringLiteral("%1 already exists").arg(described(what, path)));
    }
    if ((how == Open::MakeNew || (how == Open::WriteOrMake && !present)) && !mayMake(path, what, error)) return -1;
    int flags = _O_BINARY | _O_NOINHERIT;
    switch (how) {
    case Open::Read: flags |= _O_RDONLY; break;
    case Open::Write: flags |= _O_RDWR; break;
    case Open::WriteOrMake: flags |= _O_RDWR | _O_CREAT; break;
    case Open::MakeNew: flags |= _O_RDWR | _O_CREAT | _O_EXCL; break;
    }
    int fd = -1;
    _wsopen_s(&fd, wide(path), flags, _SH_DENYNO, _S_IREAD | _S_IWRITE);
    if (fd < 0 && unfit) *unfit = errno == EACCES;
    return fd >= 0 ? fd : noFile(error, QStringLiteral("cannot open %1: %2").arg(described(what, path), lastErrorText()));
}
void closeFile(int &fd)
{
    if (fd >= 0) _close(fd);
    fd = -1;
}
// A file open here is shared without delete access, so nothing can rename it or take its name meanwhile.
Named named(int, const QString &) { return Named::Same; }
bool exists(const QString &path) { return GetFileAttributesW(wide(path)) != INVALID_FILE_ATTRIBUTES; }
// A file open here cannot be renamed, so a name is told apart only by being there.
std::optional<FileId> idOf(const QString &path, quint64 *names)
{
    if (names) *names = 1;
    return exists(path) ? std::optional(FileId{}) : std::nullopt;
}
bool isFolder(const QString &path)
{
    const DWORD attributes = GetFileAttributesW(wide(path));
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}
bool removeName(const QString &path) { return DeleteFileW(wide(path)); }
qint64 fileSize(int fd)
{
    struct _stat64 st;
    return _fstat64(fd, &st) == 0 ? qint64(st.st_size) : -1;
}
qint64 writeAt(int fd, qint64 offset, const char *data, qint64 size)
{
    qint64 done = 0;
    while (done < size) {
        qint64 n;
        if (g_disk) {
            n = g_disk->write(fd, offset + done, data + done, size - done);
        } else {
            if (_lseeki64(fd, offset + done, SEEK_SET) < 0) return done ? done : -1;
            n = _write(fd, data + done, unsigned(std::min<qint64>(size - done, 1 << 30)));
        }
        if (n <= 0) return done ? done : -1;
        done += n;
    }
    return done;
}
qint64 readAt(int fd, qint64 offset, char *buffer, qint64 size)
{
    if (_lseeki64(fd, offset, SEEK_SET) < 0) return -1;
    qint64 done = 0;
    while (done < size) {
        const int n = _read(fd, buffer + done, unsigned(std::min<qint64>(size - done, 1 << 30)));
        if (n < 0) return -1;
        if (n == 0) break;
        done += n;
    }
    return done;
}
bool truncateTo(int fd, qint64 size) { return _chsize_s(fd, size) == 0; }
bool syncFile(int fd)
{
    const std::optional<int> hooked = g_disk ? g_disk->syncCall(fd) : std::nullopt;
    return (hooked ? *hooked : _commit(fd)) == 0;
}
bool syncData(int fd) { return syncFile(fd); }
bool syncFolder(const QString &) { return true; }   // the rename is made with MOVEFILE_WRITE_THROUGH
qint64 freeRoom(const QString &folder)
{
    if (g_disk) return g_disk->freeRoom(folder);
    ULARGE_INTEGER available{};
    return GetDiskFreeSpaceExW(wide(folder), &available, nullptr, nullptr) ? qint64(available.QuadPart) : -1;
}
qint64 blockSize(const QString &folder)
{
    if (const qint64 size = g_disk ? g_disk->blockSize(folder) : 0; size > 0) return size;
    const int size = QStorageInfo(folder).blockSize();
    return size > 0 ? size : 4096;
}
bool lockExclusive(const QString &path, std::intptr_t &handle, QString *error)
{
    // A link in its place is opened as the link, so it is refused below instead of followed.
    HANDLE h = CreateFileW(wide(path), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) return refuse(error, QStringLiteral("cannot open the lock file %1").arg(path));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(h, &info)) {
        CloseHandle(h);
        return refuse(error, QStringLiteral("cannot read what the lock file %1 is").arg(path));
    }
    if (GetFileType(h) != FILE_TYPE_DISK || (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY))
        || info.nNumberOfLinks != 1) {
        CloseHandle(h);
        return refuse(error, QStringLiteral("the lock file %1 is not a plain file with one name; move it away").arg(path));
    }
    OVERLAPPED ov{};
    if (!LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &ov)) {
        CloseHandle(h);
        return refuse(error, QStringLiteral("the store is in use by another process"));
    }
    SetEndOfFile(h);
    handle = reinterpret_cast<std::intptr_t>(h);
    return true;
}
void unlock(std::intptr_t &handle, const QString &deletePath)
{
    if (handle == -1) return;
    HANDLE h = reinterpret_cast<HANDLE>(handle);
    // Deleted while still held, so no other process can take the lock on a file that is on its way out.
    if (!deletePath.isEmpty()) DeleteFileW(wide(deletePath));
    OVERLAPPED ov{};
    UnlockFileEx(h, 0, MAXDWORD, MAXDWORD, &ov);
    CloseHandle(h);
    handle = -1;
}
bool replaceFile(const QString &from, const QString &to)
{
    if (!mayRename(from, to)) return false;
    return MoveFileExW(wide(from), wide(to), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
}
bool exchangeFiles(const QString &, const QString &)
{
    errno = ENOSYS;
    return false;
}
bool moveToFreeName(const QString &from, const QString &to)
{
    if (!mayRename(from, to)) return false;
    return MoveFileExW(wide(from), wide(to), MOVEFILE_WRITE_THROUGH);
}

#else

namespace {
QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

// Runs a system call again while the system interrupts it, kInterruptedTries times at most.
template <typename Call>
auto interruptible(Call call)
{
    for (int tries = 1;; ++tries) {
        const auto rc = call();
        if (rc >= 0 || errno != EINTR || tries >= kInterruptedTries) return rc;
    }
}

int openRaw(const QString &path, int flags)
{
    const QByteArray name = native(path);
    return interruptible([&] { return ::open(name.constData(), flags | O_CLOEXEC, 0644); });
}

// fstat, or the failure a test asks for.
int lookAt(int fd, const QString &path, struct stat *info)
{
    if (const int refused = g_disk ? g_disk->lookFails(path) : 0) {
        errno = refused;
        return -1;
    }
    return ::fstat(fd, info);
}

// What lies at a path that is not a plain file, in words.
QString kindOf(mode_t mode)
{
    if (S_ISLNK(mode)) return QStringLiteral("a link");
    if (S_ISFIFO(mode)) return QStringLiteral("a FIFO");
    if (S_ISSOCK(mode)) return QStringLiteral("a socket");
    if (S_ISDIR(mode)) return QStringLiteral("a folder");
    if (S_ISCHR(mode) || S_ISBLK(mode)) return QStringLiteral("a device");
    return QStringLiteral("not a plain file");
}

// Why the file open as fd (or, before it is opened, the thing at its path) may not be used; empty when it
// is a plain file with one name.
QString unfit(const struct stat &info, const char *what, const QString &path)
{
    if (!S_ISREG(info.st_mode))
        return QStringLiteral("%1 is %2, not a plain file; move it away").arg(described(what, path), kindOf(info.st_mode));
    if (info.st_nlink != 1)
        return QStringLiteral("%1 has %2 names (hard links), so writing it would change another file; move it away")
            .arg(described(what, path))
            .arg(qulonglong(info.st_nlink));
    return QString();
}
} // namespace

int openPlain(const QString &path, Open how, const char *what, QString *error, bool *refused)
{
    if (refused) *refused = false;
    // Looked at first without opening it, as opening a device may already do something.
    struct stat before {};
    const bool present = ::lstat(native(path).constData(), &before) == 0;
    if (present) {
        if (const QString why = unfit(before, what, path); !why.isEmpty()) {
            if (refused) *refused = true;
            return noFile(error, why);
        }
        if (how == Open::MakeNew) return noFile(error, QStringLiteral("%1 already exists").arg(described(what, path)));
    } else if (errno != ENOENT) {
        return noFile(error, QStringLiteral("cannot look at %1: %2").arg(described(what, path), lastErrorText()));
    }
    if ((how == Open::MakeNew || (how == Open::WriteOrMake && !present)) && !mayMake(path, what, error)) return -1;
    int flags = O_NOFOLLOW | O_NONBLOCK;
    switch (how) {
    case Open::Read: flags |= O_RDONLY; break;
    case Open::Write: flags |= O_RDWR; break;
    case Open::WriteOrMake: flags |= O_RDWR | O_CREAT; break;
    case Open::MakeNew: flags |= O_RDWR | O_CREAT | O_EXCL; break;
    }
    const int fd = openRaw(path, flags);
    if (fd < 0) {
        // Something took the path's place since it was looked at.
        QString why;
        if (errno == ELOOP) why = QStringLiteral("%1 is a link, not a plain file; move it away").arg(described(what, path));
        else if (errno == ENXIO) why = QStringLiteral("%1 is a FIFO or a socket, not a plain file; move it away").arg(described(what, path));
        else if (errno == EISDIR) why = QStringLiteral("%1 is a folder, not a plain file; move it away").arg(described(what, path));
        else why = QStringLiteral("cannot open %1: %2").arg(described(what, path), lastErrorText());
        if (refused) *refused = errno == ELOOP || errno == ENXIO || errno == EISDIR || errno == EACCES || errno == EPERM;
        return noFile(error, why);
    }
    struct stat info {};
    QString why;
    if (lookAt(fd, path, &info) != 0) why = QStringLiteral("cannot read what %1 is: %2").arg(described(what, path), lastErrorText());
    else if ((why = unfit(info, what, path)), !why.isEmpty() && refused) *refused = true;
    if (why.isEmpty()) return fd;
    const int cause = errno;
    ::close(fd);
    // A file made here and refused goes again, or each failed try would leave one more behind.
    if (how == Open::MakeNew || (how == Open::WriteOrMake && !present)) ::unlink(native(path).constData());
    errno = cause;
    return noFile(error, why);
}
void closeFile(int &fd)
{
    if (fd >= 0) ::close(fd);
    fd = -1;
}
Named named(int fd, const QString &path)
{
    struct stat open {}, atPath {};
    if (lookAt(fd, path, &open) != 0) return Named::Unknown;
    if (::lstat(native(path).constData(), &atPath) != 0) return errno == ENOENT ? Named::Other : Named::Unknown;
    return open.st_dev == atPath.st_dev && open.st_ino == atPath.st_ino ? Named::Same : Named::Other;
}
bool exists(const QString &path)
{
    struct stat info {};
    return ::lstat(native(path).constData(), &info) == 0;
}
std::optional<FileId> idOf(const QString &path, quint64 *names)
{
    struct stat info {};
    if (::lstat(native(path).constData(), &info) != 0) return std::nullopt;
    if (names) *names = S_ISREG(info.st_mode) ? quint64(info.st_nlink) : 1;
    return FileId{quint64(info.st_dev), quint64(info.st_ino)};
}

bool isFolder(const QString &path)
{
    struct stat info {};
    return ::lstat(native(path).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}
bool removeName(const QString &path)
{
    return ::unlink(native(path).constData()) == 0;
}
qint64 fileSize(int fd)
{
    struct stat st;
    return ::fstat(fd, &st) == 0 ? qint64(st.st_size) : -1;
}
qint64 writeAt(int fd, qint64 offset, const char *data, qint64 size)
{
    qint64 done = 0;
    while (done < size) {
        const qint64 n = interruptible([&] {
            return g_disk ? g_disk->write(fd, offset + done, data + done, size - done)
                          : qint64(::pwrite(fd, data + done, size_t(size - done), off_t(offset + done)));
        });
        if (n <= 0) return done ? done : -1;
        done += n;
    }
    return done;
}
qint64 readAt(int fd, qint64 offset, char *buffer, qint64 size)
{
    if (const int refused = g_disk ? g_disk->readFails(fd) : 0) {
        errno = refused;
        return -1;
    }
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = interruptible([&] { return ::pread(fd, buffer + done, size_t(size - done), off_t(offset + done)); });
        if (n < 0) return -1;
        if (n == 0) break;
        done += n;
    }
    return done;
}
namespace {
// A sync that keeps being interrupted fails after a few tries rather than holding the thread for ever.
template <typename Call>
bool syncWith(int fd, Call call)
{
    return interruptible([&] {
        const std::optional<int> hooked = g_disk ? g_disk->syncCall(fd) : std::nullopt;
        return hooked ? *hooked : call(fd);
    }) == 0;
}
} // namespace
bool syncFile(int fd)
{
    return syncWith(fd, ::fsync);
}
bool syncData(int fd)
{
#ifdef Q_OS_LINUX
    return syncWith(fd, ::fdatasync);
#else
    return syncFile(fd);
#endif
}
bool syncFolder(const QString &path)
{
    if (g_disk && !g_disk->syncFolder(path)) return false;
    int fd = openRaw(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return false;
    const bool synced = syncFile(fd);
    ::close(fd);
    return synced;
}
qint64 freeRoom(const QString &folder)
{
    if (g_disk) return g_disk->freeRoom(folder);
    struct statvfs info {};
    const QByteArray name = native(folder);
    const int rc = interruptible([&] { return ::statvfs(name.constData(), &info); });
    // A file system without the figure answers all zeros: that says nothing, not "full".
    if (rc != 0 || info.f_blocks == 0 || info.f_frsize == 0) return -1;
    return qint64(info.f_bavail) * qint64(info.f_frsize);
}
qint64 blockSize(const QString &folder)
{
    if (const qint64 size = g_disk ? g_disk->blockSize(folder) : 0; size > 0) return size;
    struct statvfs info {};
    const QByteArray name = native(folder);
    const int rc = interruptible([&] { return ::statvfs(name.constData(), &info); });
    return rc == 0 && info.f_frsize > 0 ? qint64(info.f_frsize) : 4096;
}
bool truncateTo(int fd, qint64 size)
{
    return interruptible([&] { return ::ftruncate(fd, off_t(size)); }) == 0;
}
bool lockExclusive(const QString &path, std::intptr_t &handle, QString *error)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int fd = openPlain(path, Open::WriteOrMake, "the lock file", error);
        if (fd < 0) return false;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            return refuse(error, QStringLiteral("the store is in use by another process"));
        }
        // A holder that closed meanwhile deleted the file this one locked: lock the one the path names now.
        if (!names(fd, path)) {
            ::close(fd);
            continue;
        }
        // Emptied only once held, so a file another process holds is never touched.
        if (::ftruncate(fd, 0) != 0) { /* an unemptied lock file is harmless */ }
        handle = fd;
        return true;
    }
    return refuse(error, QStringLiteral("the lock file %1 keeps being replaced").arg(path));
}
void unlock(std::intptr_t &handle, const QString &deletePath)
{
    if (handle == -1) return;
    const int fd = int(handle);
    // Deleted while still held, and only when the path still names this file, never what took its place.
    if (!deletePath.isEmpty() && names(fd, deletePath)) ::unlink(native(deletePath).constData());
    ::flock(fd, LOCK_UN);
    ::close(fd);
    handle = -1;
}
bool replaceFile(const QString &from, const QString &to)
{
    if (!mayRename(from, to)) return false;
    return ::rename(native(from).constData(), native(to).constData()) == 0;
}
bool exchangeFiles(const QString &a, const QString &b)
{
    if (!mayRename(a, b)) return false;
#ifdef RENAME_EXCHANGE
    return ::renameat2(AT_FDCWD, native(a).constData(), AT_FDCWD, native(b).constData(), RENAME_EXCHANGE) == 0;
#else
    errno = ENOSYS;
    return false;
#endif
}
bool moveToFreeName(const QString &from, const QString &to)
{
    if (!mayRename(from, to)) return false;
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, native(from).constData(), AT_FDCWD, native(to).constData(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
#endif
    // Where the file system cannot refuse to replace, a second name made and the first let go does the same;
    // where it has no second names either, a look and then a rename.
    if (::link(native(from).constData(), native(to).constData()) == 0) {
        if (::unlink(native(from).constData()) == 0) return true;
        const int cause = errno;
        ::unlink(native(to).constData());
        errno = cause;
        return false;
    }
    if (errno == EEXIST) return false;
    if (exists(to)) {
        errno = EEXIST;
        return false;
    }
    return ::rename(native(from).constData(), native(to).constData()) == 0;
}

#endif

} // namespace store::files
