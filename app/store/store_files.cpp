#include "store/store_files.h"

#include <QFile>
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
#include <unistd.h>
#endif

namespace store::files {

QString lastErrorText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

#ifdef Q_OS_WIN

namespace {
int wopen(const QString &path, int flags)
{
    int fd = -1;
    _wsopen_s(&fd, reinterpret_cast<const wchar_t *>(path.utf16()), flags | _O_BINARY | _O_NOINHERIT, _SH_DENYNO,
              _S_IREAD | _S_IWRITE);
    return fd;
}
} // namespace

int openForRead(const QString &path) { return wopen(path, _O_RDONLY); }
int openForWriting(const QString &path) { return wopen(path, _O_WRONLY | _O_CREAT); }
int openTruncated(const QString &path) { return wopen(path, _O_WRONLY | _O_CREAT | _O_TRUNC); }
int openNew(const QString &path) { return wopen(path, _O_WRONLY | _O_CREAT | _O_EXCL); }
void closeFile(int &fd)
{
    if (fd >= 0) _close(fd);
    fd = -1;
}
qint64 fileSize(int fd)
{
    struct _stat64 st;
    return _fstat64(fd, &st) == 0 ? qint64(st.st_size) : -1;
}
qint64 writeOnce(int fd, const char *data, qint64 size)
{
    qint64 done = 0;
    while (done < size) {
        const int n = _write(fd, data + done, unsigned(std::min<qint64>(size - done, 1 << 30)));
        if (n <= 0) return done ? done : -1;
        done += n;
    }
    return done;
}
qint64 writeAt(int fd, qint64 offset, const char *data, qint64 size)
{
    if (_lseeki64(fd, offset, SEEK_SET) < 0) return -1;
    return writeOnce(fd, data, size);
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
bool syncFile(int fd) { return _commit(fd) == 0; }
bool syncData(int fd) { return syncFile(fd); }
bool syncFolder(const QString &) { return true; }   // the rename is made with MOVEFILE_WRITE_THROUGH
bool lockExclusive(const QString &path, std::intptr_t &handle, QString *error)
{
    // A link in its place is opened as the link, so it is refused below instead of followed.
    HANDLE h = CreateFileW(reinterpret_cast<const wchar_t *>(path.utf16()), GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        if (error) *error = QStringLiteral("cannot open the lock file %1").arg(path);
        return false;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileType(h) != FILE_TYPE_DISK || !GetFileInformationByHandle(h, &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY))) {
        CloseHandle(h);
        if (error) *error = QStringLiteral("the lock file %1 is not a plain file; move it away").arg(path);
        return false;
    }
    OVERLAPPED ov{};
    if (!LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &ov)) {
        CloseHandle(h);
        if (error) *error = QStringLiteral("the store is in use by another process");
        return false;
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
    if (!deletePath.isEmpty()) DeleteFileW(reinterpret_cast<const wchar_t *>(deletePath.utf16()));
    OVERLAPPED ov{};
    UnlockFileEx(h, 0, MAXDWORD, MAXDWORD, &ov);
    CloseHandle(h);
    handle = -1;
}
bool replaceFile(const QString &from, const QString &to)
{
    return MoveFileExW(reinterpret_cast<const wchar_t *>(from.utf16()), reinterpret_cast<const wchar_t *>(to.utf16()),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
}

#else

namespace {
int popen(const QString &path, int flags)
{
    int fd;
    do fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC, 0644);
    while (fd < 0 && errno == EINTR);
    return fd;
}
} // namespace

int openForRead(const QString &path) { return popen(path, O_RDONLY); }
int openForWriting(const QString &path) { return popen(path, O_WRONLY | O_CREAT); }
int openTruncated(const QString &path) { return popen(path, O_WRONLY | O_CREAT | O_TRUNC); }
int openNew(const QString &path) { return popen(path, O_WRONLY | O_CREAT | O_EXCL); }
void closeFile(int &fd)
{
    if (fd >= 0) ::close(fd);
    fd = -1;
}
qint64 fileSize(int fd)
{
    struct stat st;
    return ::fstat(fd, &st) == 0 ? qint64(st.st_size) : -1;
}
qint64 writeOnce(int fd, const char *data, qint64 size)
{
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size_t(size - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return done ? done : -1;
        done += n;
    }
    return done;
}
qint64 writeAt(int fd, qint64 offset, const char *data, qint64 size)
{
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::pwrite(fd, data + done, size_t(size - done), off_t(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return done ? done : -1;
        done += n;
    }
    return done;
}
qint64 readAt(int fd, qint64 offset, char *buffer, qint64 size)
{
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, buffer + done, size_t(size - done), off_t(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        done += n;
    }
    return done;
}
bool syncFile(int fd)
{
    int result;
    do result = ::fsync(fd);
    while (result != 0 && errno == EINTR);
    return result == 0;
}
bool syncData(int fd)
{
#ifdef Q_OS_LINUX
    int result;
    do result = ::fdatasync(fd);
    while (result != 0 && errno == EINTR);
    return result == 0;
#else
    return syncFile(fd);
#endif
}
bool syncFolder(const QString &path)
{
    int fd = popen(path, O_RDONLY | O_DIRECTORY);
    if (fd < 0) return false;
    const bool synced = syncFile(fd);
    ::close(fd);
    return synced;
}
bool truncateTo(int fd, qint64 size)
{
    int rc;
    do rc = ::ftruncate(fd, off_t(size));
    while (rc < 0 && errno == EINTR);
    return rc == 0;
}
namespace {
// Whether `path` still names the file open as `fd`: a holder that is closing may have deleted it meanwhile.
bool stillNamed(int fd, const QString &path)
{
    struct stat open {}, named {};
    return ::fstat(fd, &open) == 0 && ::lstat(QFile::encodeName(path).constData(), &named) == 0 &&
           open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}
} // namespace

bool lockExclusive(const QString &path, std::intptr_t &handle, QString *error)
{
    const auto refuse = [&](const QString &why) {
        if (error) *error = why;
        return false;
    };
    const QString notPlain = QStringLiteral("the lock file %1 is not a plain file; move it away").arg(path);
    // The lock file is never followed through a link and never waited on (a FIFO in its place would
    // block the open for ever); only a plain file is locked, and nothing else there is changed.
    for (int attempt = 0; attempt < 3; ++attempt) {
        int fd = popen(path, O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0) {
            if (errno == ELOOP) return refuse(QStringLiteral("the lock file %1 is a link; move it away").arg(path));
            if (errno == ENXIO || errno == EISDIR) return refuse(notPlain);
            return refuse(QStringLiteral("cannot open the lock file %1: %2").arg(path, lastErrorText()));
        }
        struct stat info {};
        if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
            ::close(fd);
            return refuse(notPlain);
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            return refuse(QStringLiteral("the store is in use by another process"));
        }
        // A holder that closed meanwhile deleted the file this one locked: lock the one the path names now.
        if (!stillNamed(fd, path)) {
            ::close(fd);
            continue;
        }
        // Emptied only once held, so a file another process holds is never touched.
        if (::ftruncate(fd, 0) != 0) { /* an unemptied lock file is harmless */ }
        handle = fd;
        return true;
    }
    return refuse(QStringLiteral("the lock file %1 keeps being replaced").arg(path));
}
void unlock(std::intptr_t &handle, const QString &deletePath)
{
    if (handle == -1) return;
    const int fd = int(handle);
    // Deleted while still held, and only when the path still names this file, never what took its place.
    if (!deletePath.isEmpty() && stillNamed(fd, deletePath)) ::unlink(QFile::encodeName(deletePath).constData());
    ::flock(fd, LOCK_UN);
    ::close(fd);
    handle = -1;
}
bool replaceFile(const QString &from, const QString &to)
{
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

#endif

} // namespace store::files
