#include "local_instance.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTimer>
#include <QWidget>

#include <cerrno>
#include <cstring>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

// Plain local sockets rather than Qt's: its network library, with what it brings, would load at every start.

namespace {

constexpr int kConnectTimeoutMs = 2000;
constexpr int kRetryAfterMs = 1000;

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
    const QString path = lockPath();
    if (path.isEmpty()) return;
    m_lock = std::make_unique<QLockFile>(path);
    // A lock left by a copy that crashed is taken over; a live holder keeps it however old it is.
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock()) {
        m_anotherCopy = m_lock->error() == QLockFile::LockFailedError;
        m_lock.reset();
    }
}

LocalInstance::~LocalInstance() = default;

bool LocalInstance::serveRaiseRequests(QWidget *window) const
{
    sockaddr_un address;
    if (!m_lock || !addressOf(serverPath(), address)) return false;
    // Holding the lock makes any socket file left there a stale one.
    ::unlink(address.sun_path);
    const int server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (server < 0) return false;
    // Only the user may connect; the runtime folder is the user's alone besides.
    if (::bind(server, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0 ||
        ::chmod(address.sun_path, S_IRUSR | S_IWUSR) != 0 || ::listen(server, 8) != 0) {
        ::close(server);
        ::unlink(address.sun_path);
        return false;
    }
    new RaiseServer(server, QByteArray(address.sun_path), window);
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
