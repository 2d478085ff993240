#pragma once
// Finds exam hosts on the local network: a few probes, then the answers that came back, one entry per
// host address and port.

#include "services/lan_protocol.h"

#include <QCoroTask>
#include <QHostAddress>
#include <QList>
#include <QString>

#include <optional>

struct DiscoveredHost {
    QString address;   // numeric IP, ":" and the port, as typed into the address field
    QString subject;
    std::optional<QString> title;
    // The subject, " — " and the title when there is one; otherwise the subject and " exam".
    QString label() const;
};

// Where the probes go and how long discovery listens. The defaults reach every host in the room.
struct LanDiscoveryTarget {
    QHostAddress probeAddress{QHostAddress::Broadcast};
    quint16 probePort = lanprotocol::kDiscoveryPort;
    QHostAddress bindAddress{QHostAddress::AnyIPv4};
    int probes = 3;
    int probeIntervalMs = 300;
    int listenMs = 2000;
};

class LanDiscovery {
public:
    // A room holds a handful of hosts; answers past this many are not kept.
    static constexpr int kMaxHosts = 64;

    // Hosts in the order they first answered; empty when none answered or the socket was unusable.
    static QCoro::Task<QList<DiscoveredHost>> discover();
    // Reads one answer datagram; nullopt when it is not a host's answer.
    static std::optional<DiscoveredHost> readAnswer(const QByteArray &payload, const QHostAddress &sender);

    static void setTargetForTesting(const LanDiscoveryTarget &target);
    static void resetForTesting();
};
