#include "services/net/lan_host_service.h"

#include "models/content_error.h"
#include "platform/net/guarded_tcp_server.h"
#include "platform/net/http_answer.h"
#include "platform/net/http_server_compat.h"
#include "services/lan_scoring.h"
#include "services/net/lan_discovery_responder.h"
#include "services/net/lan_peer_limits.h"
#include "services/secret_hash.h"
#include "store/json_codec.h"
#include "store/store.h"
#include "ui/clock.h"

#include <QCoreApplication>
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
#include <sys/resource.h>
#endif

#include <algorithm>
#include <memory>

namespace {

using httpanswer::answerHeaders;
using httpanswer::errorAnswer;
using httpanswer::jsonAnswer;

// A route's answer; a hand-in's goes out only once the store's writes are on the disk.
struct RouteAnswer : HttpAnswer {
    RouteAnswer(HttpAnswer answer, bool afterSync = false) : HttpAnswer(std::move(answer)), afterSync(afterSync) {}
    bool afterSync;
};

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
    QPointer<QTimer> retry;   // runs while a hand-in waits to be stored
};

HostState &state()
{
    static HostState s;
    return s;
}

LanSubmissionList *g_submissions = nullptr;

// What a failed write left is written again every few seconds until it is stored, also after a stop: the
// teacher was told it would be.
void keepRetrying()
{
    HostState &s = state();
    if (!s.handIns.hasUnsaved()) {
        if (s.retry) s.retry->stop();
        return;
    }
    if (!s.retry) {
        s.retry = new QTimer(QCoreApplication::instance());
        QObject::connect(s.retry, &QTimer::timeout, s.retry, [] { LanHostService::saveWaiting(); });
    }
    s.retry->setInterval(s.timeouts.retryUnsavedMs);
    if (!s.retry->isActive()) s.retry->start();
}

void publish()
{
    const HostState &s = state();
    LanHostService::submissions().setValue(s.handIns.counted(), s.handIns.apart(), LanHostNotices{s.handIns.refused()});
    keepRetrying();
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
// gets a salted slow hash of it to check a typed code against, worked out on a worker thread.
QCoro::Task<Value> exitCodeHash(QString exitCode)
{
    if (exitCode.isEmpty()) co_return Value();
    const QString code = exitCode.trimmed().toUpper();
    const QString hashed = co_await SecretHash::hashInBackground(code);
    co_return Value(hashed);
}

ValueMap examView(const LanPackage &package, const Value &exitCodeHash)
{
    ValueMap exam = package.exam.toJson();
    exam.insert(QStringLiteral("exitCode"), Value());
    exam.insert(QStringLiteral("exitCodeHash"), exitCodeHash);
    ValueList questions;
    for (const LanQuestion &question : package.questions) questions.append(Value(question.toStudentJson()));
    exam.insert(QStringLiteral("questions"), questions);
    return ValueMap{{QStringLiteral("exam"), exam}};
}

// A hand-in is answered "ok" only once it is in the store, on the disk: the student who hears otherwise
// hands in again. A refused one does not count against its address: an attempt's id is too long to guess,
// and a classmate who handed in first under a name would otherwise lock its student out.
RouteAnswer submit(const QHttpServerRequest &request, const QString &peer)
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
        submission = lanscoring::score(package, body->toMap(), Clock::now());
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
    const HttpAnswer answer = placed == LanHandIns::Placed::Apart
                                  ? errorAnswer(409, "already_submitted")
                                  : jsonAnswer(200, {{QStringLiteral("ok"), true},
                                                     {QStringLiteral("score"), submission.score},
                                                     {QStringLiteral("autoMarkedTotal"), submission.autoMarkedTotal}});
    s.changedBeforeSync |= placed != LanHandIns::Placed::Unchanged || writesLeftOver;
    return RouteAnswer(answer, true);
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

RouteAnswer answer(const QHttpServerRequest &request)
{
    using Method = QHttpServerRequest::Method;
    if (request.method() == Method::Options) return HttpAnswer{204, {}};
    HostState &s = state();
    const QString peer = GuardedTcpServer::peerKey(request.remoteAddress());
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
    if (request.method() == Method::Get && path == u"/session") return HttpAnswer{200, s.sessionBody};
    if (request.method() == Method::Get && path == u"/exam") return HttpAnswer{200, s.examBody};
    if (request.method() == Method::Post && path == u"/submit") return submit(request, peer);
    return errorAnswer(404, "not_found");
}

ConnectionLimits connectionLimits()
{
    const LanHostTimeouts &timeouts = state().timeouts;
    return {.connections = LanHostService::connectionSlots(),
            .perAddress = LanHostService::kMaxConnectionsPerAddress,
            .reservedForNewPercent = LanHostService::kReservedForNewAddressesPercent,
            .maxHeaderBytes = LanHostService::kMaxHeaderBytes,
            .maxBodyBytes = LanHostService::kMaxBodyBytes,
            .idleMs = timeouts.idleMs,
            .headerMs = timeouts.headerMs,
            .requestMs = timeouts.requestMs};
}

class LanHttpServer : public httpcompat::HttpServerBase {
public:
    using HttpServerBase::HttpServerBase;

protected:
    bool serve(const QHttpServerRequest &request, httpcompat::HttpExchange &exchange) override
    {
        const RouteAnswer a = answer(request);
        if (a.afterSync) answerAfterSync(exchange, a);
        else exchange.write(a.status, answerHeaders(a), a.status == 204 ? QByteArray() : a.body);
        return true;
    }
};

void startDiscovery()
{
    HostState &s = state();
    // The port and the package stay as they are until the session stops, and discovery with it.
    s.discovery = landiscoveryresponder::start(s.network.discoveryAddress, s.network.discoveryPort, s.probeAnswers,
                                               landiscoveryresponder::answer(s.port, s.package));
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
    // Before anything of a running host changes, so the rest of the start runs as one step.
    const QString exitCode = package.exam.exitCode.value_or(QString());
    const Value exitHash = co_await exitCodeHash(exitCode);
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
    s.examBody = store::toJson(Value(examView(*s.package, exitHash)));

    auto *http = new LanHttpServer;
    QString lastError;
    for (quint16 port : s.network.httpPorts) {
        auto *tcp = new GuardedTcpServer(connectionLimits(), http);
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
    saveWaiting();   // the hand-ins still waiting for the sync are answered before their connections go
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

bool LanHostService::saveWaiting()
{
    answerSynced();   // what waits on the store's sync is settled first
    HostState &s = state();
    if (s.handIns.hasUnsaved() && s.handIns.persist()) publish();
    keepRetrying();
    return !s.handIns.hasUnsaved();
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
    saveWaiting();
    co_return;
}

void LanHostService::setNetworkForTesting(const LanHostNetwork &network) { state().network = network; }
void LanHostService::setTimeoutsForTesting(const LanHostTimeouts &timeouts) { state().timeouts = timeouts; }
void LanHostService::setLocalAddressesForTesting(std::optional<QStringList> addresses) { state().addressesOverride = std::move(addresses); }
void LanHostService::setConnectionSlotsForTesting(std::optional<int> count) { state().slotsOverride = count; }

void LanHostService::resetForTesting()
{
    HostState &s = state();
    s.afterSync.clear();   // before the connections they answer
    delete s.retry.data();
    if (s.discovery) delete s.discovery.data();
    if (s.http) delete s.http.data();
    s = HostState{};
    submissions().setValue({});
}
