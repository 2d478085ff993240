#pragma once
// Limits the exam host puts on its peers: how often one address may guess a session code, how often it is
// answered, and which senders count as being on this machine's own networks.

#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QString>

#include <list>

namespace lanpeers {

// Peers are many in a room, never unbounded: past this many keys the stale ones go.
inline constexpr qsizetype kMaxKeys = 4096;

// Failures per key within a window; reaching the limit locks the key out for a while.
class AttemptLimiter {
public:
    AttemptLimiter(int limit, int windowMs, int lockoutMs) : m_limit(limit), m_windowMs(windowMs), m_lockoutMs(lockoutMs) {}
    // How long the key stays locked out, in milliseconds; 0 when it is not.
    qint64 lockedForMs(const QString &key);
    void recordFailure(const QString &key);

private:
    struct Entry { QList<qint64> failures; qint64 lockedUntil = 0; };
    void prune(qint64 now);
    int m_limit;
    int m_windowMs;
    int m_lockoutMs;
    QHash<QString, Entry> m_entries;
    qsizetype m_pruneAt = kMaxKeys;
};

// At most `count` allowed events per key within each period. Full, it forgets the key asked for least
// lately, so a key that keeps asking keeps its limit however many others come.
class RateLimiter {
public:
    RateLimiter(int count, int periodMs) : m_count(count), m_periodMs(periodMs) {}
    // Moving keeps the list's nodes, so the entries' places in it stay good; a copy would not.
    RateLimiter(RateLimiter &&) = default;
    RateLimiter &operator=(RateLimiter &&) = default;
    RateLimiter(const RateLimiter &) = delete;
    RateLimiter &operator=(const RateLimiter &) = delete;
    bool allow(const QString &key);

private:
    struct Entry {
        qint64 periodStart = 0;
        int used = 0;
        std::list<QString>::iterator lastAsked;
    };
    int m_count;
    int m_periodMs;
    QHash<QString, Entry> m_entries;
    std::list<QString> m_byLastAsked;   // least lately first
};

// Loopback, or inside the subnet of one of this machine's own addresses.
bool isOnOwnNetwork(const QHostAddress &sender);

} // namespace lanpeers
