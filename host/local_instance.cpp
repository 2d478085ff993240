#include "local_instance.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QWidget>

namespace {

constexpr int kConnectTimeoutMs = 2000;

// The runtime folder belongs to the user alone, so the lock and the socket are per user.
QString runtimeFile(const char *name)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return folder.isEmpty() ? QString() : QDir(folder).filePath(QString::fromLatin1(name));
}

void raiseWindow(QWidget *window)
{
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
}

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
    const QString path = serverPath();
    if (!m_lock || path.isEmpty()) return false;
    // Holding the lock makes any socket file left there a stale one.
    QLocalServer::removeServer(path);
    auto *server = new QLocalServer(window);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(path)) {
        delete server;
        return false;
    }
    // A connection is the whole request: nothing is read from the peer.
    QObject::connect(server, &QLocalServer::newConnection, window, [server, window] {
        while (QLocalSocket *peer = server->nextPendingConnection()) {
            peer->disconnectFromServer();
            peer->deleteLater();
        }
        raiseWindow(window);
    });
    return true;
}

bool LocalInstance::raiseRunningCopy()
{
    const QString path = serverPath();
    if (path.isEmpty()) return false;
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(kConnectTimeoutMs)) return false;
    socket.disconnectFromServer();
    return true;
}
