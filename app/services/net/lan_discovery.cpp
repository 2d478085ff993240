/*
 * Broadcasts discovery probes over UDP and gathers the hosts' JSON answers while a fixed listening
 * time runs. discover copies the target settings, binds a socket and sends the probes with a pause
 * after each, then sleeps listenMs and returns what was gathered. Meanwhile its readyRead handler
 * passes every datagram through readAnswer and merges each accepted host into a shared list by
 * address. The test hooks replace or restore the global target that each discover reads when it
 * begins.
 */
#include "services/net/lan_discovery.h"

#include "models/lan_models.h"
#include "services/lan_protocol.h"
#include "store/json_codec.h"

#include <QCoroTimer>
#include <QNetworkDatagram>
#include <QPointer>
#include <QUdpSocket>

#include <memory>

namespace {
// Copied at the start of each discover, so setTargetForTesting affects only later runs.
LanDiscoveryTarget g_target;

QString numericAddress(const QHostAddress &sender)
{
    bool ok = false;
    const quint32 ipv4 = sender.toIPv4Address(&ok);
    return ok ? QHostAddress(ipv4).toString() : sender.toString();
}
} // namespace

QString DiscoveredHost::label() const
{
    return lanExamLabel(subject, title);
}

std::optional<DiscoveredHost> LanDiscovery::readAnswer(const QByteArray &payload, const QHostAddress &sender)
{
    const std::optional<Value> value = store::parseJson(payload);   // strict UTF-8
    if (!value || !value->isMap()) return std::nullopt;
    const ValueMap answer = value->toMap();
    const Value app = answer.value(QStringLiteral("app"));
    if (!app.isText() || app.toText() != QLatin1String(lanprotocol::kAppName)) return std::nullopt;
    const Value port = answer.value(QStringLiteral("port"));
    const Value subject = answer.value(QStringLiteral("subject"));
    const Value title = answer.value(QStringLiteral("title"));
    // A missing or null port falls back to kDefaultHttpPort. A present one must be an integer from
    // 1 to 65535, or the whole answer is dropped.
    if (!port.isNull() && (!port.isInt() || port.toInt() < 1 || port.toInt() > 65535)) return std::nullopt;
    if (!subject.isNull() && !subject.isText()) return std::nullopt;
    if (!title.isNull() && !title.isText()) return std::nullopt;
    DiscoveredHost host;
    host.address = numericAddress(sender) + u':'
                   + QString::number(port.isNull() ? qint64(lanprotocol::kDefaultHttpPort) : port.toInt());
    host.subject = subject.toText();
    if (title.isText()) host.title = title.toText();
    return host;
}

QCoro::Task<QList<DiscoveredHost>> LanDiscovery::discover()
{
    const LanDiscoveryTarget target = g_target;
    // Shared because both the readyRead handler and the coroutine's result use the list.
    auto found = std::make_shared<QList<DiscoveredHost>>();
    // The socket lives in the coroutine frame, so it is destroyed when discover returns and no
    // later datagram reaches the handler.
    auto socket = std::make_unique<QUdpSocket>();
    if (!socket->bind(target.bindAddress, 0)) co_return {};
    QUdpSocket *raw = socket.get();
    QObject::connect(raw, &QUdpSocket::readyRead, raw, [raw, found] {
        while (raw->hasPendingDatagrams()) {
            const QNetworkDatagram datagram = raw->receiveDatagram(4096);
            const std::optional<DiscoveredHost> host = readAnswer(datagram.data(), datagram.senderAddress());
            if (!host) continue;
            auto same = std::find_if(found->begin(), found->end(),
                                     [&](const DiscoveredHost &h) { return h.address == host->address; });
            // A repeat answer from the same address replaces the earlier entry where it stands,
            // keeping the first-answer order. New addresses beyond kMaxHosts are ignored.
            if (same != found->end()) *same = *host;
            else if (found->size() < kMaxHosts) found->append(*host);
        }
    });
    const QByteArray probe(lanprotocol::kProbe);
    for (int i = 0; i < target.probes; ++i) {
        // A failed or short send ends discovery early with whatever has answered so far.
        if (raw->writeDatagram(probe, target.probeAddress, target.probePort) != probe.size()) co_return *found;
        co_await QCoro::sleepFor(std::chrono::milliseconds(target.probeIntervalMs));
    }
    // With the defaults, a run takes about 3 × 300 ms + 2000 ms = 2.9 s.
    co_await QCoro::sleepFor(std::chrono::milliseconds(target.listenMs));
    co_return *found;
}

void LanDiscovery::setTargetForTesting(const LanDiscoveryTarget &target) { g_target = target; }
void LanDiscovery::resetForTesting() { g_target = LanDiscoveryTarget{}; }
