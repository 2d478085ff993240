#pragma once
// What the teacher's exam host and the students' machines agree on over the local network.

#include <QList>

namespace lanprotocol {
// A discovery probe is this text and nothing else; the host answers any datagram that begins with it.
inline constexpr char kProbe[] = "KORVANI_DISCOVER_V1";
inline constexpr char kAppName[] = "korvani";
inline constexpr quint16 kDiscoveryPort = 8079;
// Tried in this order; the first that binds serves the exam.
inline const QList<quint16> kHttpPorts{8080, 8081, 8090, 8123};
// A discovery answer without a port means this one.
inline constexpr quint16 kDefaultHttpPort = 8080;
} // namespace lanprotocol
