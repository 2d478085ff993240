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
    HANDLE h = CreateFileW(reinterpret_cast<const wchar_t *>(path.utf16()), GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        if (error) *error = QStringLiteral("cannot open the lock file");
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
void unlock(std::intptr_t &handle)
{
    if (handle == -1) return;
    HANDLE h = reinterpret_cast<HANDLE>(handle);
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
bool lockExclusive(const QString &path, std::intptr_t &handle, QString *error)
{
    // Open without truncating first: emptying a file that another process holds would be rude.
    int fd = popen(path, O_WRONLY | O_CREAT);
    if (fd < 0) {
        if (error) *error = QStringLiteral("cannot open the lock file: %1").arg(lastErrorText());
        return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        if (error) *error = QStringLiteral("the store is in use by another process");
        return false;
    }
    if (::ftruncate(fd, 0) != 0) { /* an unemptied lock file is harmless */ }
    handle = fd;
    return true;
}
void unlock(std::intptr_t &handle)
{
    if (handle == -1) return;
    ::flock(int(handle), LOCK_UN);
    ::close(int(handle));
    handle = -1;
}
bool replaceFile(const QString &from, const QString &to)
{
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

#endif

} // namespace store::files
