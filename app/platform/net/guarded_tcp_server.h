#pragma once
// Accepts connections for a server with limits of its own: how many are open at once in all and per
// address, how long a request may take, and how large it may be, all checked before the HTTP layer buffers
// the request. One request per connection; a request past a limit, or framed so that two parsers could
// read it two ways, is answered here and closed.

#include "platform/net/http_answer.h"

#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>
#include <optional>

// What the server that owns the guard allows; it gives every figure.
struct ConnectionLimits {
    int connections = 0;             // open at once
    int perAddress = 0;              // connections one address may hold
    int reservedForNewPercent = 0;   // the last slots, only for addresses holding none
    qint64 maxHeaderBytes = 0;
    qint64 maxBodyBytes = 0;
    int idleMs = 0;      // from the connection to the request's first byte
    int headerMs = 0;    // from the first byte to the end of the headers
    int requestMs = 0;   // from the first byte to the end of the body and of the answer
};

class GuardedTcpServer : public QTcpServer {
public:
    // Accepted in one turn of the event loop; the rest wait in the kernel's queue for the next turn, so a
    // crowd that reconnects as fast as it is refused never keeps the window's thread in the accept loop.
    static constexpr int kAcceptsPerTurn = 32;
    // A connection that sent part of its request this recently is still sending it.
    static constexpr qint64 kArrivingMs = 5000;

    GuardedTcpServer(const ConnectionLimits &limits, QObject *parent);

    // One key per machine: an IPv4 address in its own form, however the socket reports it.
    static QString peerKey(const QHostAddress &address);
    // How many connections the process's descriptor limit leaves room for, within the two bounds.
    static int slotsWithin(int fewest, int most);

    // The connection held back at the end of a turn stays where it is until the next one.
    bool hasPendingConnections() const override { return !m_heldBack && QTcpServer::hasPendingConnections(); }
    QTcpSocket *nextPendingConnection() override { return m_heldBack ? nullptr : QTcpServer::nextPendingConnection(); }

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    struct Reading {
        QByteArray head;          // the request up to the end of its headers
        qsizetype checked = 0;    // bytes of the head whose every byte has been looked at
        bool headDone = false;
        qint64 received = 0;      // bytes after the headers so far
        qint64 declared = 0;      // the body's length as the headers give it
        bool stopped = false;     // the socket reads no more of the connection
        QElapsedTimer sinceFirstByte;
        bool whole() const { return headDone && received >= declared; }
    };
    struct Held {
        QString peer;
        qint64 lastArrivalMs = 0;   // when its last bytes came, or it connected
        qint64 bytes = 0;
        bool waiting = false;       // its first bytes are in the kernel, not read yet
        std::shared_ptr<const Reading> reading;
        // Part of a request came lately and the rest is still to come.
        bool arriving(qint64 nowMs) const
        {
            return (bytes > 0 || waiting) && !reading->whole() && nowMs - lastArrivalMs < kArrivingMs;
        }
    };

    void nextTurn();
    bool take(std::unique_ptr<QTcpSocket> socket);
    bool admits(const QString &peer);
    bool evictIdlest();
    void release(QTcpSocket *socket);
    void arrived(QTcpSocket *socket, qint64 bytes);
    void guard(QTcpSocket *socket, const std::shared_ptr<Reading> &reading);
    std::optional<HttpAnswer> check(Reading &r, const QByteArray &arrived) const;
    static void stopReading(QTcpSocket *socket, Reading &r);
    static bool unreadInKernel(QTcpSocket *socket);
    static void refuse(QTcpSocket *socket, const HttpAnswer &answer);

    const ConnectionLimits m_limits;
    int m_open = 0;
    int m_acceptedThisTurn = 0;
    QPointer<QTcpSocket> m_heldBack;   // accepted past this turn's count, judged in the next turn; a close frees it
    QHash<QString, int> m_perAddress;
    QHash<QTcpSocket *, Held> m_held;
    QElapsedTimer m_clock;
};
