#include "local_instance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTimer>
#include <QWidget>

#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

// Plain local sockets rather than Qt's: the socket listens from the moment the lock is taken, before the
// application object exists, so a later start finds the running copy answering however early it asks; and
// Qt's network library, with what it brings, would load at every start.

namespace {

constexpr int kConnectTimeoutMs = 2000;
constexpr int kRetryAfterMs = 1000;
// A copy opens its socket right after it takes the lock: a holder that has not answered within this long
// is not a running copy.
constexpr int kHolderAnswerMs = 500;
constexpr int kAskEveryMs = 20;

// The runtime folder belongs to the user alone, so the lock and the socket are per user.
QString runtimeFile(const char *name)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return folder.isEmpty() ? QString() : QDir(folder).filePath(QString::fromLatin1(name));
}

bool addressOf(const QString &path, sockaddr_un &address)
{
    const QByteArray native = QFile::encodeName(path);
    address = {};
    address.sun_family = AF_UNIX;
    if (native.isEmpty() || size_t(native.size()) >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
    return true;
}

void raiseWindow(QWidget *window)
{
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
}

// The lock is a lock held on the file itself, which the system lets go when its holder ends however it
// ends: what the file holds is never read. A link, or anything but a plain file, in its place is removed,
// never followed.
int openLockFile(const QByteArray &path)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int lock = ::open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, S_IRUSR | S_IWUSR);
        if (lock >= 0) {
            struct stat info {};
            if (::fstat(lock, &info) == 0 && S_ISREG(info.st_mode)) return lock;
            ::close(lock);
        } else if (errno != ELOOP && errno != ENXIO) {
            return -1;
        }
        ::unlink(path.constData());
    }
    return -1;
}

// Whether `path` still names the file open as `descriptor`: another start may have replaced it meanwhile.
bool stillNamed(int descriptor, const QByteArray &path)
{
    struct stat open {}, named {};
    return ::fstat(descriptor, &open) == 0 && ::lstat(path.constData(), &named) == 0 && open.st_dev == named.st_dev &&
           open.st_ino == named.st_ino;
}

// Listens at once, before there is anything to raise: a request waits in the queue until the window serves it.
int listenAt(const QString &path)
{
    sockaddr_un address;
    if (!addressOf(path, address)) return -1;
    // Holding the lock makes any socket file left there a stale one.
    ::unlink(address.sun_path);
    const int server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (server < 0) return -1;
    // Only the user may connect; the runtime folder is the user's alone besides.
    if (::bind(server, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0 ||
        ::chmod(address.sun_path, S_IRUSR | S_IWUSR) != 0 || ::listen(server, 8) != 0) {
        ::close(server);
        ::unlink(address.sun_path);
        return -1;
    }
    return server;
}

bool holderAnswers()
{
    const QDeadlineTimer deadline(kHolderAnswerMs);
    for (;;) {
        if (LocalInstance::raiseRunningCopy()) return true;
        if (deadline.hasExpired()) return false;
        ::usleep(kAskEveryMs * 1000);
    }
}

// The listening socket; it and its file go with the window.
class RaiseServer : public QObject {
public:
    RaiseServer(int socket, const QByteArray &file, QWidget *window)
        : QObject(window), m_socket(socket), m_file(file), m_notifier(socket, QSocketNotifier::Read)
    {
        connect(&m_notifier, &QSocketNotifier::activated, this, [this, window] {
            // A connection is the whole request: nothing is read from the peer.
            bool asked = false;
            for (;;) {
                const int peer = accept4(m_socket, nullptr, nullptr, SOCK_CLOEXEC);
                if (peer >= 0) {
                    ::close(peer);
                    asked = true;
                } else if (errno != EINTR && errno != ECONNABORTED) {
                    break;
                }
            }
            // Out of descriptors or memory, the request stays queued: ask again shortly rather than spin.
            if (errno != EAGAIN && errno != EWOULDBLOCK) {
                m_notifier.setEnabled(false);
                QTimer::singleShot(kRetryAfterMs, this, [this] { m_notifier.setEnabled(true); });
            }
            if (asked) raiseWindow(window);
        });
    }
    ~RaiseServer() override
    {
        m_notifier.setEnabled(false);
        ::close(m_socket);
        ::unlink(m_file.constData());
    }

private:
    int m_socket;
    QByteArray m_file;
    QSocketNotifier m_notifier;
};

} // namespace

QString LocalInstance::lockPath()
{
    return runtimeFile("korvani_learn.lock");
}

QString LocalInstance::serverPath()
{
    return runtimeFile("korvani_learn.socket");
}

LocalInstance::LocalInstance()
{
    const QString lock = lockPath();
    if (lock.isEmpty()) return;
    const QByteArray path = QFile::encodeName(lock);
    // A lock replaced by another start meanwhile is looked at afresh.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int file = openLockFile(path);
        if (file < 0) return;
        if (::flock(file, LOCK_EX | LOCK_NB) == 0) {
            if (stillNamed(file, path)) {
                m_lock = file;
                m_server = listenAt(serverPath());
                return;
            }
            ::close(file);
            continue;
        }
        const bool held = errno == EWOULDBLOCK;
        if (held && holderAnswers()) {
            ::close(file);
            m_anotherCopy = true;
            return;
        }
        // The holder does not answer: the file is replaced, unless another start has replaced it already.
        if (held && stillNamed(file, path)) ::unlink(path.constData());
        ::close(file);
        if (!held) return;
    }
}

LocalInstance::~LocalInstance()
{
    if (m_server >= 0) {
        ::close(m_server);
        ::unlink(QFile::encodeName(serverPath()).constData());
    }
    // The file stays: only the lock on it marks a running copy.
    if (m_lock >= 0) ::close(m_lock);
}

bool LocalInstance::serveRaiseRequests(QWidget *window)
{
    if (m_server < 0) return false;
    new RaiseServer(std::exchange(m_server, -1), QFile::encodeName(serverPath()), window);
    return true;
}

bool LocalInstance::raiseRunningCopy()
{
    sockaddr_un address;
    if (!addressOf(serverPath(), address)) return false;
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0) return false;
    // A connection waits this long at most for a busy copy to take it.
    timeval limit{kConnectTimeoutMs / 1000, (kConnectTimeoutMs % 1000) * 1000};
    ::setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    const bool connected = ::connect(socket, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    ::close(socket);
    return connected;
}
