#include "platform/net/guarded_tcp_server.h"

#include <QTimer>

#ifdef Q_OS_UNIX
#include <sys/ioctl.h>
#include <sys/resource.h>
#endif

#include <algorithm>
#include <string_view>
#include <utility>

using httpanswer::errorAnswer;

namespace {

// The request's head is read the one way every HTTP/1.1 parser reads it, or it is refused: whatever two
// parsers could read two ways (where a line ends, which header a line is, how long the body is) never
// reaches the HTTP layer, so the guard and it always agree on where the request ends.

struct HeadEnd {
    qsizetype lines = 0;   // where the last header line ends
    qsizetype after = 0;   // where the blank line after it ends
};

// A line ends at LF, with or without a CR before it; the head ends at the first empty line.
std::optional<HeadEnd> findHeadEnd(const QByteArray &head, qsizetype from)
{
    for (qsizetype lf = head.indexOf('\n', from); lf >= 0; lf = head.indexOf('\n', lf + 1)) {
        if (lf + 1 < head.size() && head[lf + 1] == '\n') return HeadEnd{lf, lf + 2};
        if (lf + 2 < head.size() && head[lf + 1] == '\r' && head[lf + 2] == '\n') return HeadEnd{lf, lf + 3};
    }
    return std::nullopt;
}

// No control byte but the tab, and a CR only right before an LF: a parser may end a line at a lone CR,
// or a header's name at a NUL. A CR at the very end waits for the byte after it.
bool headBytesAllowed(const QByteArray &head, qsizetype &checked, qsizetype upTo)
{
    for (; checked < upTo; ++checked) {
        const auto c = uchar(head[checked]);
        if (c == '\r') {
            if (checked + 1 == head.size()) return true;
            if (head[checked + 1] != '\n') return false;
        } else if ((c < 0x20 && c != '\t' && c != '\n') || c == 0x7f) {
            return false;
        }
    }
    return true;
}

bool isToken(QByteArrayView text)
{
    static constexpr std::string_view kSymbols = "!#$%&'*+-.^_`|~";
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || kSymbols.find(c) != std::string_view::npos;
    });
}

// "METHOD /target HTTP/1.1", one space apart. CONNECT turns the connection into a tunnel once its
// head is read.
bool requestLineAllowed(const QByteArray &line)
{
    const QList<QByteArray> parts = line.split(' ');
    return parts.size() == 3 && isToken(parts[0]) && parts[0] != "CONNECT" && !parts[1].isEmpty() && !parts[1].contains('\t')
           && (parts[2] == "HTTP/1.1" || parts[2] == "HTTP/1.0");
}

// Digits only. A sign, a list or a space inside is a number parsers read differently: refused as
// malformed; anything else is no length at all, refused as one past the limit.
std::optional<HttpAnswer> readLength(QByteArrayView value, qint64 maxBodyBytes, qint64 &length)
{
    const bool digits = !value.isEmpty() && std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!digits) {
        const bool ambiguous = std::any_of(value.begin(), value.end(), [](char c) { return c == ',' || c == '+' || c == ' ' || c == '\t'; });
        return ambiguous ? errorAnswer(400, "bad_request") : errorAnswer(413, "too_large");
    }
    bool ok = false;
    length = value.size() <= 18 ? value.toLongLong(&ok) : 0;
    if (!ok || length > maxBodyBytes) return errorAnswer(413, "too_large");
    return std::nullopt;
}

// The body's length from the head's lines, or the answer that refuses the request.
std::optional<HttpAnswer> readHead(const QByteArray &lines, qint64 maxBodyBytes, qint64 &declared)
{
    QList<QByteArray> split = lines.split('\n');
    for (QByteArray &line : split)
        if (line.endsWith('\r')) line.chop(1);
    if (!requestLineAllowed(split.first())) return errorAnswer(400, "bad_request");
    bool lengthSeen = false;
    for (qsizetype i = 1; i < split.size(); ++i) {
        const QByteArray &line = split[i];
        const qsizetype colon = line.indexOf(':');
        // A name is a token right before its colon: a line that starts with a space continues the one
        // before in some parsers and not in others, and a space before the colon makes a name of its own.
        if (colon < 0 || !isToken(QByteArrayView(line).first(colon))) return errorAnswer(400, "bad_request");
        const QByteArray name = line.left(colon).toLower();
        const QByteArrayView value = QByteArrayView(line).sliced(colon + 1).trimmed();
        // A body in chunks would end only where its own framing says, and whatever followed it could
        // pass for more requests on the same connection: the length must be given.
        if (name == "transfer-encoding") return errorAnswer(411, "length_required");
        // The HTTP layer hands an upgraded connection over to another protocol.
        if (name == "upgrade") return errorAnswer(400, "bad_request");
        if (name != "content-length") continue;
        // One parser takes the first of two lengths and another the last.
        if (std::exchange(lengthSeen, true)) return errorAnswer(400, "bad_request");
        if (std::optional<HttpAnswer> refusal = readLength(value, maxBodyBytes, declared)) return refusal;
    }
    return std::nullopt;
}

} // namespace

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

int GuardedTcpServer::slotsWithin(int fewest, int most)
{
#ifdef Q_OS_UNIX
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return fewest;
    if (limit.rlim_cur == RLIM_INFINITY) return most;
    // Each connection holds a descriptor; the app keeps a few hundred for its own files and libraries.
    constexpr rlim_t kOwnFiles = 256;
    const rlim_t room = limit.rlim_cur > kOwnFiles ? limit.rlim_cur - kOwnFiles : 0;
    return int(std::clamp<rlim_t>(room, rlim_t(fewest), rlim_t(most)));
#else
    Q_UNUSED(most)
    return fewest;
#endif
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
            // Once reading has stopped, all that waits is the byte that keeps it stopped.
            if (!reading->stopped) socket->skip(socket->bytesAvailable());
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
    // Emitted after readyRead, once the HTTP layer has taken what arrived.
    QObject::connect(socket, &QIODevice::channelReadyRead, socket, [socket, reading] {
        if (reading->whole()) stopReading(socket, *reading);
    });
    // One request per connection, whatever the HTTP layer would keep alive: once the request is whole,
    // nothing more is read and the connection closes when its answer has gone out, so no request skips
    // the limits above by following another.
    QObject::connect(socket, &QIODevice::bytesWritten, socket, [socket, reading] {
        if (reading->whole() && socket->bytesToWrite() == 0) socket->disconnectFromHost();
    });
}

std::optional<HttpAnswer> GuardedTcpServer::check(Reading &r, const QByteArray &arrived) const
{
    if (r.headDone) {
        r.received += arrived.size();
    } else {
        const qsizetype before = r.head.size();
        r.head += arrived;
        const std::optional<HeadEnd> end = findHeadEnd(r.head, std::max<qsizetype>(0, before - 2));
        // Every byte of the head is looked at as it comes, before the HTTP layer reads it.
        if (!headBytesAllowed(r.head, r.checked, end ? end->after : r.head.size())) return errorAnswer(400, "bad_request");
        if (!end) {
            if (r.head.size() > m_limits.maxHeaderBytes) return errorAnswer(431, "headers_too_large");
            return std::nullopt;
        }
        if (end->lines > m_limits.maxHeaderBytes) return errorAnswer(431, "headers_too_large");
        r.headDone = true;
        r.received = r.head.size() - end->after;
        if (std::optional<HttpAnswer> refusal = readHead(r.head.left(end->lines), m_limits.maxBodyBytes, r.declared)) return refusal;
        r.head.clear();
    }
    if (r.received > m_limits.maxBodyBytes) return errorAnswer(413, "too_large");
    return std::nullopt;
}

// The request is whole: nothing more is read from its connection. A sender that half-closes once its
// request is out would otherwise be read as gone, and its answer dropped with the connection.
void GuardedTcpServer::stopReading(QTcpSocket *socket, Reading &r)
{
    // Bytes past the request may still wait; more than those, and the HTTP layer has not read yet.
    if (r.stopped || socket->bytesAvailable() > r.received - r.declared) return;
    r.stopped = true;
    socket->skip(socket->bytesAvailable());
    // A full read buffer stops the socket reading, for as long as the byte put back stays: Qt 6.8's HTTP
    // layer signals readyRead again once it has answered, and the guard leaves the byte there. It is a
    // line end, which the HTTP layer passes over as the blank line before a request.
    socket->setReadBufferSize(1);
    socket->ungetChar('\n');
}

void GuardedTcpServer::refuse(QTcpSocket *socket, const HttpAnswer &answer)
{
    // The HTTP layer never gets this request; what still arrives is dropped unread until the close.
    QObject::disconnect(socket, &QIODevice::readyRead, nullptr, nullptr);
    QObject::disconnect(socket, &QIODevice::channelReadyRead, nullptr, nullptr);
    QObject::connect(socket, &QIODevice::readyRead, socket, [socket] { socket->skip(socket->bytesAvailable()); });
    socket->skip(socket->bytesAvailable());
    httpanswer::sendAndClose(socket, answer);
}
