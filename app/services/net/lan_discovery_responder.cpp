#include "services/net/lan_discovery_responder.h"

#include "services/lan_protocol.h"
#include "store/json_codec.h"

#include <QNetworkDatagram>
#include <QUdpSocket>

namespace landiscoveryresponder {

namespace {

// A few at a time: what is left is read in a later turn of the event loop, after the requests waiting there.
void answerProbes(QUdpSocket *socket, lanpeers::RateLimiter &answers, const QByteArray &reply)
{
    for (int i = 0; i < kDatagramsPerTurn && socket->hasPendingDatagrams(); ++i) {
        const QNetworkDatagram datagram = socket->receiveDatagram(512);
        const QHostAddress sender = datagram.senderAddress();
        // Malformed bytes turn into replacement characters and the probe test decides.
        const QString text = QString::fromUtf8(datagram.data());
        if (!text.startsWith(QLatin1String(lanprotocol::kProbe), Qt::CaseSensitive)) continue;
        if (!lanpeers::isOnOwnNetwork(sender)) continue;
        if (!answers.allow(sender.toString())) continue;
        socket->writeDatagram(reply, sender, quint16(datagram.senderPort()));
    }
}

} // namespace

QByteArray answer(quint16 httpPort, const std::optional<LanPackage> &package)
{
    ValueMap reply{{QStringLiteral("app"), lanprotocol::kAppName},
                   {QStringLiteral("port"), qint64(httpPort)},
                   {QStringLiteral("subject"), package ? package->exam.subject : QString()},
                   {QStringLiteral("title"), package && package->exam.title ? Value(*package->exam.title) : Value()}};
    return store::toJson(Value(reply));
}

QUdpSocket *start(const QHostAddress &address, quint16 port, lanpeers::RateLimiter &answers, const QByteArray &reply)
{
    auto *socket = new QUdpSocket;
    if (!socket->bind(address, port)) {
        delete socket;
        return nullptr;
    }
    QObject::connect(socket, &QUdpSocket::readyRead, socket,
                     [socket, &answers, reply] { answerProbes(socket, answers, reply); });
    return socket;
}

} // namespace landiscoveryresponder
