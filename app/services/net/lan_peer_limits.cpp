#include "services/net/lan_peer_limits.h"

#include "ui/clock.h"

#include <QNetworkInterface>

#include <algorithm>

namespace lanpeers {

namespace {
constexpr qint64 kInterfaceListMs = 5000;
} // namespace

qint64 AttemptLimiter::lockedForMs(const QString &key)
{
    auto it = m_entries.find(key);
    return it == m_entries.end() ? 0 : std::max<qint64>(0, it->lockedUntil - Clock::monotonicMs());
}

void AttemptLimiter::recordFailure(const QString &key)
{
    const qint64 now = Clock::monotonicMs();
    if (m_entries.size() >= m_pruneAt && !m_entries.contains(key)) prune(now);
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
    // Only what no longer counts goes: a locked address stays locked for its full time, and one with
    // failures in the window keeps them, however many other addresses guess. Entries live a few minutes
    // at most and each takes a request to make, so the table stays as small as the guessing is slow.
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        const bool stale = it->lockedUntil <= now && (it->failures.isEmpty() || it->failures.last() <= now - m_windowMs);
        it = stale ? m_entries.erase(it) : std::next(it);
    }
    // Full of live entries: look again only once the table has doubled, so a flood costs no scan per request.
    m_pruneAt = std::max<qsizetype>(kMaxKeys, m_entries.size() * 2);
}

bool RateLimiter::allow(const QString &key)
{
    const qint64 now = Clock::monotonicMs();
    auto it = m_entries.find(key);
    if (it == m_entries.end()) {
        if (m_entries.size() >= kMaxKeys) {
            m_entries.remove(m_byLastAsked.front());
            m_byLastAsked.pop_front();
        }
        m_byLastAsked.push_back(key);
        it = m_entries.insert(key, Entry{0, 0, std::prev(m_byLastAsked.end())});
    } else {
        m_byLastAsked.splice(m_byLastAsked.end(), m_byLastAsked, it->lastAsked);
    }
    Entry &entry = *it;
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
    const qint64 now = Clock::monotonicMs();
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
