#include "services/lan_peer_limits.h"

#include <QElapsedTimer>
#include <QNetworkInterface>

namespace lanpeers {

namespace {
// Peers are many in a room, never unbounded: past this many keys the stale ones go.
constexpr int kMaxKeys = 4096;
qint64 g_offsetMs = 0;
constexpr qint64 kInterfaceListMs = 5000;
} // namespace

qint64 monotonicMs()
{
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer.elapsed() + g_offsetMs;
}

void advanceForTesting(qint64 milliseconds) { g_offsetMs += milliseconds; }

bool AttemptLimiter::isLocked(const QString &key)
{
    auto it = m_entries.find(key);
    return it != m_entries.end() && it->lockedUntil > monotonicMs();
}

void AttemptLimiter::recordFailure(const QString &key)
{
    const qint64 now = monotonicMs();
    if (m_entries.size() >= kMaxKeys && !m_entries.contains(key)) prune(now);
    Entry &entry = m_entries[key];
    entry.failures.append(now);
    while (!entry.failures.isEmpty() && entry.failures.first() <= now - m_windowMs) entry.failures.removeFirst();
    if (entry.failures.size() >= m_limit) {
        entry.lockedUntil = now + m_lockoutMs;
        entry.failures.clear();
    }
}

void AttemptLimiter::prune(qint64 now)
{
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        const bool stale = it->lockedUntil <= now && (it->failures.isEmpty() || it->failures.last() <= now - m_windowMs);
        it = stale ? m_entries.erase(it) : std::next(it);
    }
    // Still full of live keys: forget the oldest state rather than grow without end.
    if (m_entries.size() >= kMaxKeys) m_entries.clear();
}

bool RateLimiter::allow(const QString &key)
{
    const qint64 now = monotonicMs();
    if (m_entries.size() >= kMaxKeys && !m_entries.contains(key)) m_entries.clear();
    Entry &entry = m_entries[key];
    if (now - entry.periodStart >= m_periodMs || entry.used == 0) {
        entry.periodStart = now;
        entry.used = 0;
    }
    if (entry.used >= m_count) return false;
    ++entry.used;
    return true;
}

bool isOnOwnNetwork(const QHostAddress &sender)
{
    bool ok = false;
    const QHostAddress ipv4(sender.toIPv4Address(&ok));
    const QHostAddress address = ok ? ipv4 : sender;
    if (address.isLoopback()) return true;
    // Listing the interfaces costs system calls: a flood of datagrams reads a list a few seconds old.
    static QList<QNetworkAddressEntry> entries;
    static qint64 listedAt = -1;
    const qint64 now = monotonicMs();
    if (listedAt < 0 || now - listedAt > kInterfaceListMs) {
        entries.clear();
        for (const QNetworkInterface &iface : QNetworkInterface::allInterfaces()) entries += iface.addressEntries();
        listedAt = now;
    }
    for (const QNetworkAddressEntry &entry : std::as_const(entries)) {
        // A prefix of 0 would take in the whole internet.
        if (entry.prefixLength() <= 0 || entry.ip().protocol() != address.protocol()) continue;
        if (address.isInSubnet(entry.ip(), entry.prefixLength())) return true;
    }
    return false;
}

} // namespace lanpeers
