#include "services/net/lan_host_service.h"

#include "models/content_error.h"
#include "models/json_fields.h"
#include "platform/net/http_server_compat.h"
#include "services/net/lan_peer_limits.h"
#include "services/secret_hash.h"
#include "store/json_codec.h"
#include "store/store.h"
#include "ui/clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QPointer>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUdpSocket>
#include <QUrlQuery>

#ifdef Q_OS_UNIX
#include <sys/ioctl.h>
#include <sys/resource.h>
#endif

#include <algorithm>
#include <memory>

namespace {

struct HttpAnswer {
    int status = 200;
    QByteArray body;   // JSON; none for 204
    int retryAfterSeconds = 0;   // sent as Retry-After when above 0
    bool afterSync = false;      // goes out only once the store's writes are on the disk
};

HttpAnswer jsonAnswer(int status, const ValueMap &body) { return {status, store::toJson(Value(body))}; }
HttpAnswer errorAnswer(int status, const char *error) { return jsonAnswer(status, {{QStringLiteral("error"), error}}); }

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 411: return "Length Required";
    case 413: return "Payload Too Large";
    case 415: return "Unsupported Media Type";
    case 422: return "Unprocessable Entity";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 503: return "Service Unavailable";
    default: return status >= 500 ? "Internal Server Error" : "Error";
    }
}

// Every answer carries the same access-control headers and closes its connection.
httpcompat::Headers answerHeaders(const HttpAnswer &answer)
{
    httpcompat::Headers headers{{"Access-Control-Allow-Origin", "*"},
                                {"Access-Control-Allow-Methods", "GET, POST, OPTIONS"},
                                {"Access-Control-Allow-Headers", "Content-Type"}};
    if (answer.status != 204) headers.emplaceBack("Content-Type", "application/json; charset=utf-8");
    if (answer.retryAfterSeconds > 0) headers.emplaceBack("Retry-After", QByteArray::number(answer.retryAfterSeconds));
    headers.emplaceBack("Connection", "close");
    return headers;
}

// An answer written straight to the socket, for requests the HTTP layer never sees.
QByteArray serialised(const HttpAnswer &answer)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' + reasonPhrase(answer.status) + "\r\n";
    for (const auto &[name, value] : answerHeaders(answer)) out += name + ": " + value + "\r\n";
    if (answer.status != 204) out += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
    out += "\r\n";
    if (answer.status != 204) out += answer.body;
    return out;
}

void sendAndClose(QTcpSocket *socket, const HttpAnswer &answer)
{
    socket->write(serialised(answer));
    socket->disconnectFromHost();
}

// One key per machine: an IPv4 address in its own form, however the socket reports it.
QString peerKey(const QHostAddress &address)
{
    bool ok = false;
    const quint32 ipv4 = address.toIPv4Address(&ok);
    return ok ? QHostAddress(ipv4).toString() : address.toString();
}

struct HostState {
    std::optional<LanPackage> package;
    QString code;
    QPointer<QAbstractHttpServer> http;
    quint16 port = 0;
    QPointer<QUdpSocket> discovery;
    LanHandIns handIns{LanHostService::kMaxApartPerStudent};
    LanHostNetwork network;
    LanHostTimeouts timeouts;
    std::optional<QStringList> addressesOverride;
    // The package does not change while the host runs: its two views are made once per start.
    QByteArray sessionBody;
    QByteArray examBody;
    // Hand-ins answered once the store's sync after their writes is done; one sync serves all that came
    // meanwhile.
    std::vector<std::pair<std::unique_ptr<httpcompat::HttpExchange>, HttpAnswer>> afterSync;
    bool syncPosted = false;
    bool changedBeforeSync = false;   // the list to publish once the sync is done
    std::optional<int> slotsOverride;
    lanpeers::AttemptLimiter badCodes{LanHostService::kBadCodeLimit, LanHostService::kBadCodeWindowMs,
                                      LanHostService::kBadCodeLockoutMs};
    lanpeers::RateLimiter probeAnswers{LanHostService::kProbeAnswersPerSecond, 1000};
};

HostState &state()
{
    static HostState s;
    return s;
}

LanSubmissionList *g_submissions = nullptr;

void publish()
{
    const HostState &s = state();
    LanHostService::submissions().setValue(s.handIns.counted(), s.handIns.apart(), LanHostNotices{s.handIns.refused()});
}

HttpAnswer notStored() { return errorAnswer(503, "not_stored"); }

// Syncs the store once for every hand-in written since the last sync, then answers them all: "ok" (or
// kept apart) when the sync held, "not stored" when it failed, and what they wrote is written again with
// the next write.
void answerSynced()
{
    HostState &s = state();
    s.syncPosted = false;
    if (s.afterSync.empty()) return;
    store::StoreEngine *box = Store::box();
    const bool synced = box && box->sync().ok;
    s.handIns.synced(synced);
    auto waiting = std::exchange(s.afterSync, {});
    for (auto &[exchange, answer] : waiting) {
        const HttpAnswer sent = synced ? answer : notStored();
        exchange->write(sent.status, answerHeaders(sent), sent.body);
    }
    if (std::exchange(s.changedBeforeSync, false) || !synced) publish();
}

// The answer goes out in a later turn of the event loop, after the requests that came meanwhile have been
// read and written: one sync then covers them all. The call is posted, so it runs before the deletion
// (also posted) of any of their connections that closes meanwhile.
void answerAfterSync(httpcompat::HttpExchange &exchange, const HttpAnswer &answer)
{
    HostState &s = state();
    s.afterSync.emplace_back(exchange.later(), answer);
    if (std::exchange(s.syncPosted, true)) return;
    QMetaObject::invokeMethod(QCoreApplication::instance(), [] { answerSynced(); }, Qt::QueuedConnection);
}

QString makeSessionCode()
{
    const QLatin1String alphabet(LanHostService::kCodeAlphabet);
    QString code;
    for (int i = 0; i < LanHostService::kCodeLength; ++i)
        code += alphabet.at(int(QRandomGenerator::system()->bounded(quint32(alphabet.size()))));
    return code;
}

bool isJsonContentType(const QByteArray &value)
{
    const QByteArray mime = value.split(';').first().trimmed().toLower();
    return mime == "application/json";
}

QByteArray headerValue(const QHttpServerRequest &request, const QByteArray &name)
{
    for (const auto &[key, value] : httpcompat::requestHeaders(request))
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    return {};
}

ValueMap sessionView(const LanPackage &package)
{
    ValueList roster;
    for (const RosterStudent &student : package.roster) roster.append(Value(student.toJson()));
    const LanExamMeta &exam = package.exam;
    return ValueMap{{QStringLiteral("subject"), exam.subject},
                    {QStringLiteral("title"), exam.title ? Value(*exam.title) : Value()},
                    {QStringLiteral("questionCount"), qint64(package.questions.size())},
                    {QStringLiteral("roster"), roster}};
}

// The exit code keeps students in the exam, so it never leaves the host in clear: the student's screen
// gets a salted slow hash of it to check a typed code against.
ValueMap examView(const LanPackage &package)
{
    ValueMap exam = package.exam.toJson();
    const QString exitCode = package.exam.exitCode.value_or(QString());
    exam.insert(QStringLiteral("exitCode"), Value());
    exam.insert(QStringLiteral("exitCodeHash"), exitCode.isEmpty() ? Value() : Value(SecretHash::hash(exitCode.trimmed().toUpper())));
    ValueList questions;
    for (const LanQuestion &question : package.questions) questions.append(Value(question.toStudentJson()));
    exam.insert(QStringLiteral("questions"), questions);
    return ValueMap{{QStringLiteral("exam"), exam}};
}

// A hand-in is answered "ok" only once it is in the store, on the disk: the student who hears otherwise
// hands in again. A refused one does not count against its address: an attempt's id is too long to guess,
// and a classmate who handed in first under a name would otherwise lock its student out.
HttpAnswer submit(const QHttpServerRequest &request, const QString &peer)
{
    if (!isJsonContentType(headerValue(request, "content-type"))) return errorAnswer(415, "unsupported_media_type");
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(request.body());
    if (decoder.hasError()) return errorAnswer(500, "server_error");
    const std::optional<Value> body = store::parseJson(text);
    if (!body || !body->isMap()) return errorAnswer(500, "server_error");
    HostState &s = state();
    const LanPackage &package = *s.package;
    LanSubmission submission;
    try {
        submission = LanHostService::score(package, body->toMap(), Clock::now());
    } catch (const ContentError &) {
        return errorAnswer(500, "server_error");
    }
    // Only a student of the class may hand in, and under the roster's own name.
    const RosterStudent *student = submission.studentId > 0 ? package.rosterStudent(submission.studentId) : nullptr;
    if (!student) return errorAnswer(422, "unknown_student");
    submission.studentName = student->name;
    const LanHandIns::Placed placed = s.handIns.place(submission, peer);
    if (placed == LanHandIns::Placed::Refused) {
        publish();
        return errorAnswer(403, "too_many_hand_ins");
    }
    // Also when nothing changed: what an earlier failed write left is written now.
    const bool writesLeftOver = s.handIns.hasUnsaved();
    if (!s.handIns.persist(store::Durability::Buffered)) {
        publish();
        return notStored();
    }
    HttpAnswer answer = placed == LanHandIns::Placed::Apart
                            ? errorAnswer(409, "already_submitted")
                            : jsonAnswer(200, {{QStringLiteral("ok"), true},
                                               {QStringLiteral("score"), submission.score},
                                               {QStringLiteral("autoMarkedTotal"), submission.autoMarkedTotal}});
    answer.afterSync = true;
    s.changedBeforeSync |= placed != LanHandIns::Placed::Unchanged || writesLeftOver;
    return answer;
}

// Locked out: the answer says for how long, so the student's screen can tell them when to try again.
HttpAnswer lockedOut(qint64 ms)
{
    const int seconds = int((ms + 999) / 1000);
    HttpAnswer answer = jsonAnswer(429, {{QStringLiteral("error"), QStringLiteral("too_many_attempts")},
                                         {QStringLiteral("retryAfterSeconds"), qint64(seconds)}});
    answer.retryAfterSeconds = seconds;
    return answer;
}

HttpAnswer answer(const QHttpServerRequest &request)
{
    using Method = QHttpServerRequest::Method;
    if (request.method() == Method::Options) return {204, {}};
    HostState &s = state();
    const QString peer = peerKey(request.remoteAddress());
    if (const qint64 locked = s.badCodes.lockedForMs(peer)) return lockedOut(locked);
    const QUrl url = request.url();
    if (!url.isValid()) return errorAnswer(500, "server_error");
    const QUrlQuery query(url);
    if (!query.hasQueryItem(QStringLiteral("code"))
        || query.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded).toUpper() != s.code) {
        s.badCodes.recordFailure(peer);
        return errorAnswer(401, "bad_session_code");
    }
    const QString path = url.path(QUrl::FullyEncoded);
    if (!s.package) return errorAnswer(500, "server_error");
    if (request.method() == Method::Get && path == u"/session") return {200, s.sessionBody};
    if (request.method() == Method::Get && path == u"/exam") return {200, s.examBody};
    if (request.method() == Method::Post && path == u"/submit") return submit(request, peer);
    return errorAnswer(404, "not_found");
}

// Accepts connections for the exam server with limits of its own: how many are open at once in all and
// per address, how long a request may take, and how large it may be, all checked before the HTTP layer
// buffers the request.
class GuardedTcpServer : public QTcpServer {
public:
    // Accepted in one turn of the event loop; the rest wait in the kernel's queue for the next turn, so a
    // crowd that reconnects as fast as it is refused never keeps the window's thread in the accept loop.
    static constexpr int kAcceptsPerTurn = 32;
    // A connection that sent part of its request this recently is still sending it.
    static constexpr qint64 kArrivingMs = 5000;

    explicit GuardedTcpServer(QObject *parent) : QTcpServer(parent), m_slots(LanHostService::connectionSlots())
    {
        m_clock.start();
        // The server stops accepting while one connection waits here untaken: that is how a turn ends.
        setMaxPendingConnections(1);
        // Out of descriptors, Qt stops accepting for good; the host tries again once some are free.
        connect(this, &QTcpServer::acceptError, this, [this] { QTimer::singleShot(100, this, [this] { resumeAccepting(); }); });
    }

    // The connection held back at the end of a turn stays where it is until the next one.
    bool hasPendingConnections() const override { return !m_heldBack && QTcpServer::hasPendingConnections(); }
    QTcpSocket *nextPendingConnection() override { return m_heldBack ? nullptr : QTcpServer::nextPendingConnection(); }

protected:
    void incomingConnection(qintptr descriptor) override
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

private:
    struct Reading {
        QByteArray head;          // the request up to the end of its headers
        bool headDone = false;
        qint64 received = 0;      // bytes after the headers so far
        qint64 declared = 0;      // the body's length as the headers give it
        QElapsedTimer sinceFirstByte;
        bool whole() const { return headDone && received >= declared; }
    };
    struct Held {
        QString peer;
        qint64 lastArrivalMs = 0;   // when its last bytes came, or it connected
        qint64 bytes = 0;
        bool waiting = false;       // its first bytes are in the kernel, not read yet
        std::shared_ptr<const Reading> reading;
        // Part of a request came lately and the rest is still to come.
        bool arriving(qint64 nowMs) const
        {
            return (bytes > 0 || waiting) && !reading->whole() && nowMs - lastArrivalMs < kArrivingMs;
        }
    };

    void nextTurn()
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

    bool take(std::unique_ptr<QTcpSocket> socket)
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

    bool admits(const QString &peer)
    {
        const int held = m_perAddress.value(peer);
        if (held >= LanHostService::kMaxConnectionsPerAddress) return false;
        const int shared = m_slots - m_slots * LanHostService::kReservedForNewAddressesPercent / 100;
        if (m_open < shared) return true;
        if (held > 0) return false;
        return m_open < m_slots || evictIdlest();
    }

    // Every slot is taken and an address holding none knocks: the connection that has sent nothing for
    // longest goes. One whose request is arriving goes only when no other may, and one that has its whole
    // request in, or is taking its answer, never does.
    bool evictIdlest()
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
    static bool unreadInKernel(QTcpSocket *socket)
    {
#ifdef Q_OS_UNIX
        int waiting = 0;
        return ::ioctl(int(socket->socketDescriptor()), FIONREAD, &waiting) == 0 && waiting > 0;
#else
        Q_UNUSED(socket)
        return false;
#endif
    }

    void release(QTcpSocket *socket)
    {
        const auto it = m_held.constFind(socket);
        if (it == m_held.cend()) return;
        const QString peer = it->peer;
        m_held.erase(it);
        --m_open;
        if (--m_perAddress[peer] <= 0) m_perAddress.remove(peer);
    }

    void arrived(QTcpSocket *socket, qint64 bytes)
    {
        const auto it = m_held.find(socket);
        if (it == m_held.end()) return;
        it->lastArrivalMs = m_clock.elapsed();
        it->bytes += bytes;
    }

    // A connection's time runs from its first byte and never starts again: a request that trickles in one
    // byte at a time is cut as surely as a silent one.
    void guard(QTcpSocket *socket, const std::shared_ptr<Reading> &reading)
    {
        const LanHostTimeouts timeouts = state().timeouts;
        auto *deadline = new QTimer(socket);
        deadline->setSingleShot(true);
        QObject::connect(deadline, &QTimer::timeout, socket, &QAbstractSocket::abort);
        deadline->start(timeouts.idleMs);
        // Connected before the HTTP layer sees the socket, so this runs first on every arrival and looks at
        // the bytes the HTTP layer is about to take. Until the request is whole the HTTP layer takes all it
        // is given, so what waits here now arrived since the last time.
        QObject::connect(socket, &QIODevice::readyRead, socket, [this, socket, deadline, reading, timeouts] {
            if (reading->whole()) {
                socket->skip(socket->bytesAvailable());
                return;
            }
            const QByteArray arrivedBytes = socket->peek(socket->bytesAvailable());
            arrived(socket, arrivedBytes.size());
            const bool headWasDone = reading->headDone;
            if (!reading->sinceFirstByte.isValid()) {
                reading->sinceFirstByte.start();
                deadline->start(timeouts.headerMs);
            }
            if (std::optional<HttpAnswer> refusal = check(*reading, arrivedBytes)) {
                refuse(socket, *refusal);
                return;
            }
            if (reading->headDone && !headWasDone)
                deadline->start(int(std::max<qint64>(0, timeouts.requestMs - reading->sinceFirstByte.elapsed())));
        });
        // One request per connection, whatever the HTTP layer would keep alive: once the request is whole,
        // more bytes are dropped and the connection closes when its answer has gone out, so no request
        // skips the limits above by following another.
        QObject::connect(socket, &QIODevice::bytesWritten, socket, [socket, reading] {
            if (reading->whole() && socket->bytesToWrite() == 0) socket->disconnectFromHost();
        });
    }

    static std::optional<HttpAnswer> check(Reading &r, const QByteArray &arrived)
    {
        if (r.headDone) {
            r.received += arrived.size();
        } else {
            r.head += arrived;
            const qsizetype end = r.head.indexOf("\r\n\r\n");
            if (end < 0) {
                if (r.head.size() > LanHostService::kMaxHeaderBytes) return errorAnswer(431, "headers_too_large");
                return std::nullopt;
            }
            if (end > LanHostService::kMaxHeaderBytes) return errorAnswer(431, "headers_too_large");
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
                if (!ok || length < 0 || length > LanHostService::kMaxBodyBytes) return errorAnswer(413, "too_large");
                r.declared = length;
            }
            r.head.clear();
        }
        if (r.received > LanHostService::kMaxBodyBytes) return errorAnswer(413, "too_large");
        return std::nullopt;
    }

    static void refuse(QTcpSocket *socket, const HttpAnswer &answer)
    {
        // The HTTP layer never gets this request; what still arrives is dropped unread until the close.
        QObject::disconnect(socket, &QIODevice::readyRead, nullptr, nullptr);
        QObject::connect(socket, &QIODevice::readyRead, socket, [socket] { socket->skip(socket->bytesAvailable()); });
        socket->skip(socket->bytesAvailable());
        sendAndClose(socket, answer);
    }

    const int m_slots;
    int m_open = 0;
    int m_acceptedThisTurn = 0;
    QPointer<QTcpSocket> m_heldBack;   // accepted past this turn's count, judged in the next turn; a close frees it
    QHash<QString, int> m_perAddress;
    QHash<QTcpSocket *, Held> m_held;
    QElapsedTimer m_clock;
};

class LanHttpServer : public httpcompat::HttpServerBase {
public:
    using HttpServerBase::HttpServerBase;

protected:
    bool serve(const QHttpServerRequest &request, httpcompat::HttpExchange &exchange) override
    {
        const HttpAnswer a = answer(request);
        if (a.afterSync) answerAfterSync(exchange, a);
        else exchange.write(a.status, answerHeaders(a), a.status == 204 ? QByteArray() : a.body);
        return true;
    }
};

QByteArray discoveryAnswer()
{
    const HostState &s = state();
    ValueMap reply{{QStringLiteral("app"), lanprotocol::kAppName},
                   {QStringLiteral("port"), qint64(s.port)},
                   {QStringLiteral("subject"), s.package ? s.package->exam.subject : QString()},
                   {QStringLiteral("title"), s.package && s.package->exam.title ? Value(*s.package->exam.title) : Value()}};
    return store::toJson(Value(reply));
}

// A few at a time: what is left is read in a later turn of the event loop, after the requests waiting there.
void answerProbes(QUdpSocket *socket)
{
    for (int i = 0; i < LanHostService::kDatagramsPerTurn && socket->hasPendingDatagrams(); ++i) {
        const QNetworkDatagram datagram = socket->receiveDatagram(512);
        const QHostAddress sender = datagram.senderAddress();
        // Malformed bytes turn into replacement characters and the probe test decides.
        const QString text = QString::fromUtf8(datagram.data());
        if (!text.startsWith(QLatin1String(lanprotocol::kProbe), Qt::CaseSensitive)) continue;
        if (!lanpeers::isOnOwnNetwork(sender)) continue;
        if (!state().probeAnswers.allow(sender.toString())) continue;
        socket->writeDatagram(discoveryAnswer(), sender, quint16(datagram.senderPort()));
    }
}

void startDiscovery()
{
    HostState &s = state();
    auto *socket = new QUdpSocket;
    if (!socket->bind(s.network.discoveryAddress, s.network.discoveryPort)) {
        delete socket;   // students type the address instead
        return;
    }
    QObject::connect(socket, &QUdpSocket::readyRead, socket, [socket] { answerProbes(socket); });
    s.discovery = socket;
}

} // namespace

void LanSubmissionList::setValue(QList<LanHandIn> counted, QList<LanHandIn> apart, LanHostNotices notices)
{
    m_counted = std::move(counted);
    m_value.clear();
    m_from.clear();
    for (const LanHandIn &h : std::as_const(m_counted)) {
        if (!h.saved) continue;
        m_value.append(h.submission);
        m_from.append(h.from);
    }
    m_apart = std::move(apart);
    m_notices = std::move(notices);
    emit changed();
}

QStringList LanSubmissionList::waitingNames() const
{
    QStringList out;
    for (const QList<LanHandIn> *list : {&m_counted, &m_apart})
        for (const LanHandIn &h : *list)
            if (!h.saved && !out.contains(h.submission.studentName)) out.append(h.submission.studentName);
    return out;
}

LanSubmissionList &LanHostService::submissions()
{
    if (!g_submissions) g_submissions = new LanSubmissionList;
    return *g_submissions;
}

bool LanHostService::isRunning() { return !state().http.isNull(); }

int LanHostService::connectionSlots()
{
    if (state().slotsOverride) return *state().slotsOverride;
#ifdef Q_OS_UNIX
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return kMinConnections;
    if (limit.rlim_cur == RLIM_INFINITY) return kMaxConnections;
    // Each connection holds a descriptor; the app keeps a few hundred for its own files and libraries.
    constexpr rlim_t kOwnFiles = 256;
    const rlim_t room = limit.rlim_cur > kOwnFiles ? limit.rlim_cur - kOwnFiles : 0;
    return int(std::clamp<rlim_t>(room, kMinConnections, kMaxConnections));
#else
    return kMinConnections;
#endif
}

LanHostService::Swap LanHostService::countInstead(qint64 studentId, const QString &from, quint64 apartRevision, quint64 countedRevision)
{
    const Swap swap = state().handIns.countInstead(studentId, from, apartRevision, countedRevision);
    publish();
    return swap;
}
QString LanHostService::sessionCode() { return state().code; }
quint16 LanHostService::port() { return state().port; }
std::optional<LanPackage> LanHostService::currentPackage() { return state().package; }

QString LanHostService::storageKey(qint64 examId)
{
    return QLatin1String(kStoragePrefix) + QString::number(examId);
}

QCoro::Task<QStringList> LanHostService::start(LanPackage package)
{
    co_await stop();
    HostState &s = state();
    // Hand-ins the store has not taken yet are never dropped: another exam waits until they are stored.
    if (s.package && s.package->exam.id != package.exam.id && s.handIns.hasUnsaved())
        throw LanHostError(QStringLiteral("Hand-ins of the last exam are not saved yet (%1). Free some disk space on this computer, then start again.")
                               .arg(submissions().waitingNames().join(QStringLiteral(", "))));
    // Those of this exam stay held, to be written with the next change; everything else comes from the store.
    const bool keepHeld = s.package && s.package->exam.id == package.exam.id && s.handIns.hasUnsaved();
    s.package = std::move(package);
    if (!keepHeld) s.handIns.restore(storageKey(s.package->exam.id));
    publish();
    s.code = makeSessionCode();
    s.sessionBody = store::toJson(Value(sessionView(*s.package)));
    s.examBody = store::toJson(Value(examView(*s.package)));

    auto *http = new LanHttpServer;
    QString lastError;
    for (quint16 port : s.network.httpPorts) {
        auto *tcp = new GuardedTcpServer(http);
        // A whole class connects at the same moment; a short queue would drop some and make them wait.
        tcp->setListenBacklogSize(connectionSlots());
        if (tcp->listen(s.network.httpAddress, port)) {
            http->bind(tcp);
            s.port = tcp->serverPort();
            break;
        }
        lastError = tcp->errorString();
        delete tcp;
    }
    if (s.port == 0) {
        delete http;
        throw LanHostError(QStringLiteral("Could not start the exam server: ") + lastError);
    }
    s.http = http;
    startDiscovery();
    co_return co_await localAddresses();
}

QCoro::Task<> LanHostService::stop()
{
    HostState &s = state();
    answerSynced();   // the hand-ins still waiting for the sync are answered before their connections go
    // One more try for what a failed write left.
    if (s.handIns.hasUnsaved() && s.handIns.persist()) publish();
    if (s.discovery) {
        s.discovery->close();
        s.discovery->deleteLater();
        s.discovery = nullptr;
    }
    if (s.http) {
        // Cut open connections at once; the objects go once the current event is over.
        for (QTcpServer *tcp : s.http->findChildren<QTcpServer *>()) {
            tcp->close();
            for (QTcpSocket *socket : tcp->findChildren<QTcpSocket *>()) socket->abort();
        }
        s.http->deleteLater();
        s.http = nullptr;
    }
    s.port = 0;
    co_return;
}

QCoro::Task<QStringList> LanHostService::localAddresses()
{
    if (state().addressesOverride) co_return *state().addressesOverride;
    QStringList out;
    for (const QNetworkInterface &iface : QNetworkInterface::allInterfaces()) {
        for (const QNetworkAddressEntry &entry : iface.addressEntries()) {
            const QHostAddress ip = entry.ip();
            // The exam server listens on IPv4 only, so only those addresses lead students to it.
            if (ip.protocol() != QAbstractSocket::IPv4Protocol || ip.isLoopback() || ip.isLinkLocal()) continue;
            out.append(ip.toString());
        }
    }
    co_return out;
}

QCoro::Task<> LanHostService::clearPersisted()
{
    if (state().package) state().handIns.removePersisted();
    co_return;
}

QCoro::Task<> LanHostService::clearUploaded(QList<LanHandIn> sent)
{
    QList<std::pair<qint64, quint64>> revisions;
    for (const LanHandIn &h : std::as_const(sent)) revisions.append({h.submission.studentId, h.revision});
    if (state().package) state().handIns.removeUploaded(revisions);
    co_return;
}

LanSubmission LanHostService::score(const LanPackage &package, const ValueMap &body, const QDateTime &receivedAt)
{
    auto integer = [&](const char *key) -> qint64 {
        const Value v = body.value(QLatin1String(key));
        if (v.isNull()) return 0;
        if (!v.isInt()) throw ContentError(QLatin1String(key) + QStringLiteral(" must be a whole number"));
        return v.toInt();
    };
    auto object = [&](const char *key) -> ValueMap {
        const Value v = body.value(QLatin1String(key));
        if (v.isNull()) return {};
        if (!v.isMap()) throw ContentError(QLatin1String(key) + QStringLiteral(" must be an object"));
        return v.toMap();
    };
    auto textAt = [](const ValueMap &map, const QString &key) -> std::optional<QString> {
        const Value v = map.value(key);
        if (v.isNull()) return std::nullopt;
        return fields::textForm(v);
    };

    LanSubmission s;
    s.studentId = integer("studentId");
    const ValueMap answers = object("answers");
    const ValueMap theoryAnswers = object("theoryAnswers");
    for (const LanQuestion &question : package.questions) {
        const QString key = QString::number(question.id);
        if (question.isChoice()) {
            const std::optional<QString> selected = textAt(answers, key);
            const bool correct = selected && question.correctAnswer && *selected == *question.correctAnswer;
            s.autoMarkedTotal += question.points;
            if (correct) s.score += question.points;
            s.mcqReview.append(Value(ValueMap{
                {QStringLiteral("prompt"), question.prompt},
                {QStringLiteral("selected"), selected.value_or(QString())},
                {QStringLiteral("correct"), question.correctAnswer ? Value(*question.correctAnswer) : Value()},
                {QStringLiteral("awarded"), correct ? question.points : qint64(0)}}));
        } else {
            s.theoryReview.append(Value(ValueMap{{QStringLiteral("question"), question.prompt},
                                                 {QStringLiteral("answer"), textAt(theoryAnswers, key).value_or(QString())}}));
        }
    }
    const Value clientId = body.value(QStringLiteral("clientSubmissionId"));
    s.clientSubmissionId = clientId.isNull() ? QStringLiteral("lan_") + QString::number(s.studentId) : fields::textForm(clientId);
    s.studentName = fields::optionalText(body, QStringLiteral("studentName")).value_or(QString());
    s.indexNumber = fields::optionalText(body, QStringLiteral("indexNumber"));
    s.leftDuringExam = fields::optionalBool(body, QStringLiteral("leftDuringExam"), false);
    s.timeUsedSeconds = integer("timeUsedSeconds");
    s.submittedAt = receivedAt;
    return s;
}

void LanHostService::setNetworkForTesting(const LanHostNetwork &network) { state().network = network; }
void LanHostService::setTimeoutsForTesting(const LanHostTimeouts &timeouts) { state().timeouts = timeouts; }
void LanHostService::setLocalAddressesForTesting(std::optional<QStringList> addresses) { state().addressesOverride = std::move(addresses); }
void LanHostService::setConnectionSlotsForTesting(std::optional<int> count) { state().slotsOverride = count; }

void LanHostService::resetForTesting()
{
    HostState &s = state();
    s.afterSync.clear();   // before the connections they answer
    if (s.discovery) delete s.discovery.data();
    if (s.http) delete s.http.data();
    s = HostState{};
    submissions().setValue({});
}
