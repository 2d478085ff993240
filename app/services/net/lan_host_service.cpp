#include "services/net/lan_host_service.h"

#include "models/content_error.h"
#include "platform/net/guarded_tcp_server.h"
#include "platform/net/http_answer.h"
#include "platform/net/http_server_closing.h"
#include "platform/net/http_server_compat.h"
#include "platform/on_worker.h"
#include "services/lan_earlier_codes.h"
#include "services/lan_hand_in_saving.h"
#include "services/lan_host_views.h"
#include "services/lan_scoring.h"
#include "services/net/lan_discovery_responder.h"
#include "services/net/lan_peer_limits.h"
#include "store/json_codec.h"
#include "store/store.h"
#include "ui/clock.h"

#include <QNetworkInterface>
#include <QPointer>
#include <QStringDecoder>
#include <QTcpServer>
#include <QUdpSocket>
#include <QUrlQuery>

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

// What lets the store take the last exam's hand-ins, as the store says what keeps it from them.
QString unsavedRemedy()
{
    const store::StoreEngine *box = Store::box();
    switch (box ? box->holdup().cause : store::Holdup::Cause::None) {
    case store::Holdup::Cause::Room: return QStringLiteral("Free some disk space on this computer, then start again.");
    case store::Holdup::Cause::Replaced:
        return QStringLiteral("Another program put a different file in place of the progress saved on this computer, so nothing more is "
                              "saved until the program is opened again.");
    default: return QStringLiteral("Start again once they are saved; they are tried again every few seconds.");
    }
}

struct HostState;
HostState &state();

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
    std::optional<int> slotsOverride;
    // Codes given out before this one: a student still holding one is no guesser.
    LanEarlierCodes earlierCodes{[](const QString &peer) { state().badCodes.recordFailure(peer); }};
    // Counts starts and stops: a start that finds it moved on while it waited opens nothing.
    quint64 generation = 0;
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

void publish();

LanHandInSaving &saving()
{
    static LanHandInSaving pacing(&state().handIns, [] { publish(); });
    return pacing;
}

void publish()
{
    const HostState &s = state();
    LanHostService::submissions().setValue(s.handIns.counted(), s.handIns.apart(), LanHostNotices{s.handIns.refused()});
    saving().keepRetrying();
}

HttpAnswer notStored() { return errorAnswer(503, "not_stored"); }

// The answer goes out once the store's sync after the hand-in's write is done: "not stored" when it failed.
void answerAfterSync(httpcompat::HttpExchange &exchange, const HttpAnswer &answer)
{
    std::shared_ptr<httpcompat::HttpExchange> later = exchange.later();
    saving().afterSync([later, answer](bool stored) {
        const HttpAnswer sent = stored ? answer : notStored();
        later->write(sent.status, answerHeaders(sent), sent.body);
    });
}

// A code given out earlier is never given again: a student still holding it is no guesser. On a worker,
// beside the exit code's hash: the code's own hash is as slow.
QCoro::Task<LanEarlierCodes::NewCode> makeSessionCode(QSet<QString> inRun, QStringList stored)
{
    auto work = [inRun, stored] {   // named: see onWorker
        return LanEarlierCodes::make(QLatin1String(LanHostService::kCodeAlphabet), LanHostService::kCodeLength, inRun, stored);
    };
    co_return co_await onWorker(work);
}

bool isJsonContentType(const QByteArray &value)
{
    const QByteArray mime = value.split(';').first().trimmed().toLower();
    return mime == "application/json";
}

// A hand-in is answered "ok" only once it is in the store, on the disk: the student who hears otherwise
// hands in again. A refused one does not count against its address: an attempt's id is too long to guess,
// and a classmate who handed in first under a name would otherwise lock its student out.
RouteAnswer submit(const QHttpServerRequest &request, const QString &peer)
{
    if (!isJsonContentType(httpcompat::headerValue(request, "content-type"))) return errorAnswer(415, "unsupported_media_type");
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
    // Only this hand-in is written: what else waits is the paced retry's, and never decides this answer.
    if (!s.handIns.persistPlaced(store::Durability::Buffered)) {
        publish();
        return notStored();
    }
    const HttpAnswer answer = placed == LanHandIns::Placed::Apart
                                  ? errorAnswer(409, "already_submitted")
                                  : jsonAnswer(200, {{QStringLiteral("ok"), true},
                                                     {QStringLiteral("score"), submission.score},
                                                     {QStringLiteral("autoMarkedTotal"), submission.autoMarkedTotal}});
    // One already on the disk, sent again unchanged, is answered at once.
    return RouteAnswer(answer, s.handIns.placedWaiting());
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
    const QString code = query.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded).toUpper();
    if (!query.hasQueryItem(QStringLiteral("code")) || code != s.code) {
        // A student whose session the teacher restarted still holds an earlier code: refused, not counted.
        s.earlierCodes.refused(code, peer);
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

// Answers already written go out before their connections close, within this long; the rest are cut.
constexpr int kAnswersOutMs = 1000;

// Closes discovery and the exam server; what waited on the store's sync is answered first.
void closeHost()
{
    HostState &s = state();
    saving().saveNow();
    if (s.discovery) {
        s.discovery->close();
        s.discovery->deleteLater();
        s.discovery = nullptr;
    }
    if (s.http) httpclosing::closeAfterAnswers(std::exchange(s.http, nullptr), kAnswersOutMs);
    s.port = 0;
}

} // namespace

LanSubmissionList &LanHostService::submissions()
{
    if (!g_submissions) g_submissions = new LanSubmissionList;
    return *g_submissions;
}

bool LanHostService::isRunning() { return !state().http.isNull(); }

int LanHostService::connectionSlots()
{
    return state().slotsOverride.value_or(GuardedTcpServer::slotsWithin(kMinConnections, kMaxConnections));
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
    HostState &s = state();
    const quint64 mine = ++s.generation;
    // Before anything of a running host changes, so the rest of the start runs as one step; the two hashes
    // are worked out at once.
    const QStringList storedCodes = LanEarlierCodes::storedHashes(package.exam.id);
    QCoro::Task<LanEarlierCodes::NewCode> making = makeSessionCode(s.earlierCodes.inRun() << s.code, storedCodes);
    const QString exitCode = package.exam.exitCode.value_or(QString());
    const Value exitHash = co_await lanhostviews::exitCodeHash(exitCode);
    const LanEarlierCodes::NewCode fresh = co_await std::move(making);
    // A stop or another start came meanwhile and wins: this one opens nothing.
    if (s.generation != mine) throw LanHostError(QStringLiteral("The session was stopped while it was starting."));
    closeHost();
    // Hand-ins the store has not taken yet are never dropped: another exam waits until they are stored.
    if (s.package && s.package->exam.id != package.exam.id && s.handIns.hasUnsaved())
        throw LanHostError(QStringLiteral("Hand-ins of the last exam are not saved yet (%1). %2")
                               .arg(submissions().waitingNames().join(QStringLiteral(", ")), unsavedRemedy()));
    // Those of this exam stay held, to be written by the retry; everything else comes from the store.
    const bool keepHeld = s.package && s.package->exam.id == package.exam.id && s.handIns.hasUnsaved();
    s.package = std::move(package);
    if (!keepHeld) s.handIns.restore(storageKey(s.package->exam.id));
    publish();
    s.earlierCodes.started(s.package->exam.id, s.code, storedCodes, fresh.hash);
    s.code = fresh.code;
    s.sessionBody = store::toJson(Value(lanhostviews::sessionView(*s.package)));
    s.examBody = store::toJson(Value(lanhostviews::examView(*s.package, exitHash)));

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
    ++state().generation;   // a start still under way opens nothing
    closeHost();
    co_return;
}

bool LanHostService::saveWaiting()
{
    return saving().saveNow();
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

QCoro::Task<> LanHostService::clearUploaded(QList<LanHandIn> sent, QList<LanHandIn> seenApart)
{
    QList<std::pair<qint64, quint64>> revisions;
    for (const LanHandIn &h : std::as_const(sent)) revisions.append({h.submission.studentId, h.revision});
    QSet<quint64> apart;
    for (const LanHandIn &h : std::as_const(seenApart)) apart.insert(h.revision);
    if (state().package) state().handIns.removeUploaded(revisions, apart);
    publish();
    co_return;
}

void LanHostService::setNetworkForTesting(const LanHostNetwork &network) { state().network = network; }
void LanHostService::setTimeoutsForTesting(const LanHostTimeouts &timeouts)
{
    state().timeouts = timeouts;
    saving().setRetryMs(timeouts.retryUnsavedMs);
}
void LanHostService::setLocalAddressesForTesting(std::optional<QStringList> addresses) { state().addressesOverride = std::move(addresses); }
void LanHostService::setConnectionSlotsForTesting(std::optional<int> count) { state().slotsOverride = count; }

void LanHostService::resetForTesting()
{
    HostState &s = state();
    saving().reset();   // before the connections its answers go to
    if (s.discovery) delete s.discovery.data();
    if (s.http) delete s.http.data();
    const quint64 generation = s.generation;
    s = HostState{};
    s.generation = generation + 1;   // a start still under way opens nothing
    saving().setRetryMs(s.timeouts.retryUnsavedMs);
    submissions().setValue({});
}
