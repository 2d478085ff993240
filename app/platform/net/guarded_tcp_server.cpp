#include "platform/net/guarded_tcp_server.h"

#include <QTimer>

#ifdef Q_OS_UNIX
#include <sys/ioctl.h>
#endif

#include <algorithm>

using httpanswer::errorAnswer;

GuardedTcpServer::GuardedTcpServer(const ConnectionLimits &limits, QObject *parent) : QTcpServer(parent), m_limits(limits)
{
    m_clock.start();
    // The server stops accepting while one connection waits here untaken: that is how a turn ends.
    setMaxPendingConnections(1);
    // Out of descriptors, Qt stops accepting for good; the server tries again once some are free.
    connect(this, &QTcpServer::acceptError, this, [this] { QTimer::singleShot(100, this, [this] { resumeAccepting(); }); });
}

QString GuardedTcpServer::peerKey(const QHostAddress &address)
{
    bool ok = false;
    const quint32 ipv4 = address.toIPv4Address(&ok);
    return ok ? QHostAddress(ipv4).toString() : address.toString();
}

void GuardedTcpServer::incomingConnection(qintptr descriptor)
{
    // No parent: a refused connection is closed and freed here and now, never left to pile up.
    auto socket = std::make_unique<QTcpSocket>();
    if (!socket->setSocketDescriptor(descriptor)) return;
    if (m_acceptedThisTurn++ == 0) QMetaObject::invokeMethod(this, [this] { nextTurn(); }, Qt::QueuedConnection);
    if (m_acceptedThisTurn > kAcceptsPerTurn) {
        m_heldBack = socket.release();
        addPendingConnection(m_heldBack.data());
        return;
    }
    take(std::move(socket));
}

void GuardedTcpServer::nextTurn()
{
    m_acceptedThisTurn = 0;
    QTcpSocket *waiting = m_heldBack.data();
    m_heldBack = nullptr;
    if (!waiting) return;
    QTcpServer::nextPendingConnection();   // off the list, and the server accepts again
    m_acceptedThisTurn = 1;
    QMetaObject::invokeMethod(this, [this] { nextTurn(); }, Qt::QueuedConnection);
    if (take(std::unique_ptr<QTcpSocket>(waiting))) emit newConnection();
}

bool GuardedTcpServer::take(std::unique_ptr<QTcpSocket> socket)
{
    const QString peer = peerKey(socket->peerAddress());
    if (!admits(peer)) {
        socket->abort();
        return false;
    }
    QTcpSocket *held = socket.release();
    held->setParent(this);
    ++m_open;
    ++m_perAddress[peer];
    auto reading = std::make_shared<Reading>();
    m_held.insert(held, Held{peer, m_clock.elapsed(), 0, false, reading});
    // Whichever comes first gives the slot back, once.
    connect(held, &QAbstractSocket::disconnected, this, [this, held] { release(held); });
    connect(held, &QObject::destroyed, this, [this, held] { release(held); });
    connect(held, &QAbstractSocket::disconnected, held, &QObject::deleteLater);
    guard(held, reading);
    addPendingConnection(held);
    return true;
}

bool GuardedTcpServer::admits(const QString &peer)
{
    const int held = m_perAddress.value(peer);
    if (held >= m_limits.perAddress) return false;
    const int shared = m_limits.connections - m_limits.connections * m_limits.reservedForNewPercent / 100;
    if (m_open < shared) return true;
    if (held > 0) return false;
    return m_open < m_limits.connections || evictIdlest();
}

// Every slot is taken and an address holding none knocks: the connection that has sent nothing for
// longest goes. One whose request is arriving goes only when no other may, and one that has its whole
// request in, or is taking its answer, never does.
bool GuardedTcpServer::evictIdlest()
{
    const qint64 now = m_clock.elapsed();
    // A few looks at most: each finds one more connection whose request waits unread in the kernel.
    for (int look = 0; look < 8; ++look) {
        QTcpSocket *idlest = nullptr;
        const Held *worst = nullptr;
        bool worstArriving = true;
        for (auto it = m_held.cbegin(); it != m_held.cend(); ++it) {
            const Held &h = it.value();
            QTcpSocket *socket = it.key();
            if (socket->state() != QAbstractSocket::ConnectedState || socket->bytesToWrite() > 0 || h.reading->whole()) continue;
            const bool arriving = h.arriving(now);
            const bool better = !worst || (worstArriving && !arriving)
                                || (worstArriving == arriving && h.lastArrivalMs < worst->lastArrivalMs);
            if (better) {
                worst = &h;
                worstArriving = arriving;
                idlest = socket;
            }
        }
        if (!idlest) return false;
        // A student's request comes with the connection, and this turn may not have read it yet.
        if (!worstArriving && worst->bytes == 0 && unreadInKernel(idlest)) {
            m_held[idlest].waiting = true;
            continue;
        }
        release(idlest);
        // Its descriptor is free at once; the object goes with the HTTP layer's, at the end of this turn.
        idlest->abort();
        return true;
    }
    return false;
}

// Whether bytes wait for the socket that Qt has not read yet. Without this look, a student just accepted
// in a turn full of newcomers went before a classmate dripping a byte now and then (measured: 5 of 10
// tries served against 10 of 10).
bool GuardedTcpServer::unreadInKernel(QTcpSocket *socket)
{
#ifdef Q_OS_UNIX
    int waiting = 0;
    return ::ioctl(int(socket->socketDescriptor()), FIONREAD, &waiting) == 0 && waiting > 0;
#else
    Q_UNUSED(socket)
    return false;
#endif
}

void GuardedTcpServer::release(QTcpSocket *socket)
{
    const auto it = m_held.constFind(socket);
    if (it == m_held.cend()) return;
    const QString peer = it->peer;
    m_held.erase(it);
    --m_open;
    if (--m_perAddress[peer] <= 0) m_perAddress.remove(peer);
}

void GuardedTcpServer::arrived(QTcpSocket *socket, qint64 bytes)
{
    const auto it = m_held.find(socket);
    if (it == m_held.end()) return;
    it->lastArrivalMs = m_clock.elapsed();
    it->bytes += bytes;
}

// A connection's time runs from its first byte and never starts again: a request that trickles in one
// byte at a time is cut as surely as a silent one.
void GuardedTcpServer::guard(QTcpSocket *socket, const std::shared_ptr<Reading> &reading)
{
    auto *deadline = new QTimer(socket);
    deadline->setSingleShot(true);
    QObject::connect(deadline, &QTimer::timeout, socket, &QAbstractSocket::abort);
    deadline->start(m_limits.idleMs);
    // Connected before the HTTP layer sees the socket, so this runs first on every arrival and looks at
    // the bytes the HTTP layer is about to take. Until the request is whole the HTTP layer takes all it
    // is given, so what waits here now arrived since the last time.
    QObject::connect(socket, &QIODevice::readyRead, socket, [this, socket, deadline, reading] {
        if (reading->whole()) {
            socket->skip(socket->bytesAvailable());
            return;
        }
        const QByteArray arrivedBytes = socket->peek(socket->bytesAvailable());
        arrived(socket, arrivedBytes.size());
        const bool headWasDone = reading->headDone;
        if (!reading->sinceFirstByte.isValid()) {
            reading->sinceFirstByte.start();
            deadline->start(m_limits.headerMs);
        }
        if (std::optional<HttpAnswer> refusal = check(*reading, arrivedBytes)) {
            refuse(socket, *refusal);
            return;
        }
        if (reading->headDone && !headWasDone)
            deadline->start(int(std::max<qint64>(0, m_limits.requestMs - reading->sinceFirstByte.elapsed())));
    });
    // One request per connection, whatever the HTTP layer would keep alive: once the request is whole,
    // more bytes are dropped and the connection closes when its answer has gone out, so no request
    // skips the limits above by following another.
    QObject::connect(socket, &QIODevice::bytesWritten, socket, [socket, reading] {
        if (reading->whole() && socket->bytesToWrite() == 0) socket->disconnectFromHost();
    });
}

std::optional<HttpAnswer> GuardedTcpServer::check(Reading &r, const QByteArray &arrived) const
{
    if (r.headDone) {
        r.received += arrived.size();
    } else {
        r.head += arrived;
        const qsizetype end = r.head.indexOf("\r\n\r\n");
        if (end < 0) {
            if (r.head.size() > m_limits.maxHeaderBytes) return errorAnswer(431, "headers_too_large");
            return std::nullopt;
        }
        if (end > m_limits.maxHeaderBytes) return errorAnswer(431, "headers_too_large");
        r.headDone = true;
        r.received = r.head.size() - (end + 4);
        for (const QByteArray &line : r.head.left(end).split('\n')) {
            const qsizetype colon = line.indexOf(':');
            if (colon < 0) continue;
            const QByteArray name = line.left(colon).trimmed().toLower();
            // A body in chunks would end only where its own framing says, and whatever followed it could
            // pass for more requests on the same connection: the length must be given.
            if (name == "transfer-encoding") return errorAnswer(411, "length_required");
            if (name != "content-length") continue;
            bool ok = false;
            const qint64 length = line.mid(colon + 1).trimmed().toLongLong(&ok);
            if (!ok || length < 0 || length > m_limits.maxBodyBytes) return errorAnswer(413, "too_large");
            r.declared = length;
        }
        r.head.clear();
    }
    if (r.received > m_limits.maxBodyBytes) return errorAnswer(413, "too_large");
    return std::nullopt;
}

void GuardedTcpServer::refuse(QTcpSocket *socket, const HttpAnswer &answer)
{
    // The HTTP layer never gets this request; what still arrives is dropped unread until the close.
    QObject::disconnect(socket, &QIODevice::readyRead, nullptr, nullptr);
    QObject::connect(socket, &QIODevice::readyRead, socket, [socket] { socket->skip(socket->bytesAvailable()); });
    socket->skip(socket->bytesAvailable());
    httpanswer::sendAndClose(socket, answer);
}
