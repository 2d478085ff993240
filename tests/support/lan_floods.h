#pragma once
// Hostile classmates on loopback, each on a thread of its own with raw non-blocking sockets, so they keep at
// it whatever the exam host's thread is doing: many addresses holding connections open (silent, or
// dripping a byte now and then) and opening them again within 0.2 s of losing them, or at once; or a stream of
// discovery datagrams as fast as the machine sends them. Plus one timed request, blocking, for the student
// who tries to get through meanwhile.

#include <QByteArray>
#include <QHostAddress>
#include <QList>

#include <atomic>
#include <thread>
#include <vector>

class ConnectionFlood {
public:
    // Silent: sends nothing. Drip: a byte of a request that never ends now and then. Request: the given
    // request once, as soon as the connection is up.
    enum class Mode { Silent, Drip, Request };
    struct Group {
        QHostAddress from;
        int connections = 1;
    };
    static constexpr int kDripMs = 200;
    static constexpr int kReopenWithinMs = 200;

    // A lost connection is opened again after a random wait of up to `reopenWithinMs` (0: at once).
    ConnectionFlood(quint16 port, QList<Group> groups, Mode mode, int reopenWithinMs = kReopenWithinMs, QByteArray request = {});
    ~ConnectionFlood();
    ConnectionFlood(const ConnectionFlood &) = delete;
    ConnectionFlood &operator=(const ConnectionFlood &) = delete;

    // Connections the attackers hold open right now, and how many times they opened one again.
    int held() const { return m_held.load(); }
    qint64 reopened() const { return m_reopened.load(); }
    int wanted() const { return m_wanted; }

private:
    void run();

    quint16 m_port;
    QList<Group> m_groups;
    Mode m_mode;
    int m_reopenWithinMs;
    QByteArray m_request;
    int m_wanted = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_held{0};
    std::atomic<qint64> m_reopened{0};
    std::thread m_thread;
};

class DatagramFlood {
public:
    // `payload` to 127.0.0.1:`port` from `senders` threads, at most `perSecond` in all, each datagram from
    // the next of `sources` addresses 127.2.x.y in turn, so a table kept per sender fills.
    DatagramFlood(quint16 port, QByteArray payload, int senders, int perSecond, int sources);
    ~DatagramFlood();
    DatagramFlood(const DatagramFlood &) = delete;
    DatagramFlood &operator=(const DatagramFlood &) = delete;

    // Datagrams handed to the kernel per second since the start.
    double rate() const;

private:
    void run(int first, int perSecond);

    quint16 m_port;
    QByteArray m_payload;
    int m_sources;
    std::atomic<bool> m_stop{false};
    std::atomic<qint64> m_sent{0};
    qint64 m_startedNs = 0;
    std::vector<std::thread> m_threads;
};

// One request on a connection of its own from `from` to 127.0.0.1:`port`, blocking, waiting at most
// `timeoutMs` in all: the status (0 when no answer came) and how long it took. With `pauseAt`, the first
// `pauseAt` bytes go, then the rest `pauseMs` later.
struct TimedAnswer {
    int status = 0;
    double ms = 0;
};
TimedAnswer timedRequest(const QHostAddress &from, quint16 port, const QByteArray &wire, int timeoutMs, qsizetype pauseAt = -1,
                         int pauseMs = 0);
// The 0..1 quantile of `values`.
double quantile(std::vector<double> values, double q);
