#pragma once
// The exam host's side of discovery: answers students' probes over UDP with where the exam server listens
// and what exam it serves, only to senders on this machine's own networks, a few times a second each.

#include "models/lan_models.h"
#include "services/net/lan_peer_limits.h"

#include <QByteArray>
#include <QHostAddress>

#include <optional>

class QUdpSocket;

namespace landiscoveryresponder {

// Datagrams read from the socket in one turn of the event loop, so a flood of them waits its turn behind
// the students' requests.
inline constexpr int kDatagramsPerTurn = 32;

// What a probe is answered: the exam server's port and the exam's subject and title.
QByteArray answer(quint16 httpPort, const std::optional<LanPackage> &package);

// Listens on address and port and answers each probe with `reply`, as often as `answers` allows its sender.
// Null when the port cannot be bound: students type the address instead.
QUdpSocket *start(const QHostAddress &address, quint16 port, lanpeers::RateLimiter &answers, const QByteArray &reply);

} // namespace landiscoveryresponder
