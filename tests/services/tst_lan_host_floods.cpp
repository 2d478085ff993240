// The exam host on 127.0.0.1 under floods from other loopback addresses: a hundred and fifty machines
// holding connections open, a crowd opening its connections again the moment the host closes them, and a
// stream of discovery datagrams. A student on another address still gets through in time, and the window's
// thread keeps its pace. With them the host's other bounds held against the wall clock: one address's
// connections leave the class served within seconds, a request's time runs from its first byte, and a
// refused request ends its connection at once.
#include "services/net/lan_host_service.h"
#include "support/lan_crowd.h"
#include "support/lan_fixture.h"
#include "support/lan_floods.h"
#include "support/task_outcome.h"
#include "support/window_watch.h"

#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <limits>
#include <thread>

namespace {

// How many times slower "/session"'s 99th percentile may be through a discovery flood the host reads
// than beside the same flood sent elsewhere: 2.9 to 3.4 times measured here on a first try (once 6.6, tried
// again), 1.4 to 2.4 beside twelve busy loops on two cores.
constexpr double kMostSlowerThroughAFlood = 5.0;
constexpr int kTries = 3;

// A UDP port on 127.0.0.1 that nobody reads: what is sent there costs the sender and the system what a
// flood of the host costs them, and the host nothing.
class DatagramSink {
public:
    DatagramSink()
    {
        m_fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_fd >= 0 && bind(m_fd, reinterpret_cast<sockaddr *>(&address), length) == 0
            && getsockname(m_fd, reinterpret_cast<sockaddr *>(&address), &length) == 0)
            m_port = ntohs(address.sin_port);
    }
    ~DatagramSink()
    {
        if (m_fd >= 0) close(m_fd);
    }
    DatagramSink(const DatagramSink &) = delete;
    DatagramSink &operator=(const DatagramSink &) = delete;
    quint16 port() const { return m_port; }

private:
    int m_fd = -1;
    quint16 m_port = 0;
};

QHostAddress loopback(int last) { return QHostAddress(QStringLiteral("127.0.0.%1").arg(last)); }

QByteArray sessionRequest()
{
    return "GET /session?code=" + LanHostService::sessionCode().toLatin1() + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
}

QByteArray handInBody()
{
    return R"({"clientSubmissionId":"exam_42_0123456789abcdef0123456789abcdef","studentId":7,"answers":{"1":"B"}})";
}

QByteArray handInRequest()
{
    const QByteArray body = handInBody();
    return "POST /submit?code=" + LanHostService::sessionCode().toLatin1()
           + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size())
           + "\r\n\r\n" + body;
}

} // namespace

class TestLanHostFloods : public QObject {
    Q_OBJECT
private slots:
    void aStudentGetsThroughAHundredAndFiftyAddresses_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("connectionSlots");   // 0: from the descriptor limit
        // The fewest slots the host ever has, so every slot is taken and newcomers must find room.
        QTest::newRow("silent, fewest slots") << int(ConnectionFlood::Mode::Silent) << LanHostService::kMinConnections;
        QTest::newRow("dripping, fewest slots") << int(ConnectionFlood::Mode::Drip) << LanHostService::kMinConnections;
        QTest::newRow("dripping, slots from the descriptor limit") << int(ConnectionFlood::Mode::Drip) << 0;
    }
    void aStudentGetsThroughAHundredAndFiftyAddresses()
    {
        QFETCH(int, mode);
        QFETCH(int, connectionSlots);
        LanFixture lan;
        if (connectionSlots > 0) LanHostService::setConnectionSlotsForTesting(connectionSlots);
        QVERIFY(!runTask(LanHostService::start(samplePackage())).failed());
        const quint16 port = LanHostService::port();

        // Thirty machines holding eight connections each and a hundred and twenty holding one.
        QList<ConnectionFlood::Group> groups;
        for (int i = 0; i < 30; ++i) groups.append({loopback(2 + i), LanHostService::kMaxConnectionsPerAddress});
        for (int i = 0; i < 120; ++i) groups.append({loopback(32 + i), 1});
        ConnectionFlood flood(port, groups, ConnectionFlood::Mode(mode));
        QTest::qWait(1500);   // the attackers settle into whatever the host lets them hold

        const QHostAddress student = loopback(200);
        const QByteArray session = sessionRequest();
        const QByteArray handIn = handInRequest();
        int through = 0;
        QStringList tries;
        QVERIFY(whileServing([&] {
            for (int i = 0; i < 10; ++i) {
                const TimedAnswer read = timedRequest(student, port, session, 3000);
                const TimedAnswer sent = read.status == 200 ? timedRequest(student, port, handIn, int(3000 - read.ms)) : TimedAnswer{};
                const double ms = read.ms + sent.ms;
                if (read.status == 200 && sent.status == 200 && ms < 3000) ++through;
                tries << QStringLiteral("%1/%2 %3 ms").arg(read.status).arg(sent.status).arg(ms, 0, 'f', 0);
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
            }
        }, 60000));
        qInfo("attackers held %d of %d connections, opened %lld times; student: %s", flood.held(), flood.wanted(),
              qlonglong(flood.reopened()), qPrintable(tries.join(QStringLiteral(", "))));
        QVERIFY2(through >= 9, qPrintable(QString::number(through)));
        QCOMPARE(LanHostService::submissions().value().size(), 1);
    }

    // A crowd that opens a connection again the moment the host closes it, from a process of its own, while the
    // host lives under a desktop session's descriptor limit: a student on another address is served, memory
    // stays bounded, and once the crowd has left everyone is served again. How late the window's
    // timer fires meanwhile is bench/bench_lan_crowd's figure: nothing in the same run does the crowd's work
    // in one piece to hold it against. The crowd sends nothing, or requests whose bodies never
    // come: one given two lengths, which parsers read differently, or one length and nothing after it.
    void aStudentGetsThroughACrowdReconnectingAtOnce_data()
    {
        QTest::addColumn<int>("addresses");
        QTest::addColumn<QByteArray>("request");
        QTest::newRow("100 addresses x 8") << 100 << QByteArray();
        QTest::newRow("300 addresses x 8") << 300 << QByteArray();
        QTest::newRow("1000 addresses x 8") << 1000 << QByteArray();
        QTest::newRow("300 addresses x 8, two lengths")
            << 300 << QByteArray("POST /submit HTTP/1.1\r\nContent-Length: 100\r\nContent-Length: 0\r\n\r\n");
        QTest::newRow("300 addresses x 8, a length and no body") << 300 << QByteArray("POST /submit HTTP/1.1\r\nContent-Length: 100\r\n\r\n");
    }
    void aStudentGetsThroughACrowdReconnectingAtOnce()
    {
        QFETCH(int, addresses);
        QFETCH(QByteArray, request);
        const DescriptorLimit desktop(1024);
        LanFixture lan;
        QVERIFY(!runTask(LanHostService::start(samplePackage())).failed());
        const quint16 port = LanHostService::port();
        const QByteArray session = sessionRequest();
        const QHostAddress student = loopback(200);

        MemoryPeak memory;
        int through = 0;
        QStringList tries;
        QString flooderError;
        double servedAgainMs = -1;
        QVERIFY(whileServing([&] {
            Crowd crowd(port, addresses, request);
            flooderError = crowd.error();
            if (!flooderError.isEmpty()) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));   // the crowd settles in
            for (int i = 0; i < 10; ++i) {
                // Long enough to outlast the system's resending of a connection the crowd crowded out on a
                // busy machine: whether an answer comes, not how soon.
                const TimedAnswer read = timedRequest(student, port, session, 10000);
                if (read.status == 200) ++through;
                tries << QStringLiteral("%1 %2 ms").arg(read.status).arg(read.ms, 0, 'f', 0);
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
            }
            tries << crowd.leave();
            QElapsedTimer left;
            left.start();
            // Short tries: a connection the crowd's last queued ones crowded out of the backlog is only sent
            // again by the system a second later, so a new one goes in its place.
            while (left.elapsed() < 10000) {
                if (timedRequest(loopback(201), port, session, 250).status == 200) {
                    servedAgainMs = double(left.elapsed());
                    break;
                }
            }
        }, 240000));
        QVERIFY2(flooderError.isEmpty(), qPrintable(flooderError));
        qInfo("memory +%.1f MB over idle, served again %.0f ms after the crowd left; student: %s", memory.growthBytes() / 1e6,
              servedAgainMs, qPrintable(tries.join(QStringLiteral(", "))));
        QVERIFY2(through >= 9, qPrintable(QString::number(through)));
        QVERIFY2(memory.growthBytes() < 150 * 1000 * 1000, "memory grew by 150 MB or more");
        QVERIFY2(servedAgainMs >= 0, "not served again after the crowd left");
    }

    // A request that comes in two halves a few seconds apart is still arriving: the crowd's silent connections
    // go before it does.
    void aRequestArrivingInHalvesOutlastsTheCrowd()
    {
        const DescriptorLimit desktop(1024);
        LanFixture lan;
        QVERIFY(!runTask(LanHostService::start(samplePackage())).failed());
        const quint16 port = LanHostService::port();
        const QByteArray session = sessionRequest();
        QString crowdError;
        TimedAnswer halves;
        QVERIFY(whileServing([&] {
            Crowd crowd(port, 1000);
            crowdError = crowd.error();
            if (!crowdError.isEmpty()) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            halves = timedRequest(loopback(200), port, session, 8000, session.size() / 2, 3000);
        }, 60000));
        QVERIFY2(crowdError.isEmpty(), qPrintable(crowdError));
        qInfo("answered %d after %.0f ms", halves.status, halves.ms);
        QCOMPARE(halves.status, 200);
        QVERIFY(halves.ms >= 3000);
    }

    // "/session" through a discovery flood from six thousand addresses (more senders than the answer limiter
    // keeps), against the same requests while the same flood goes to a port nobody reads: the flood's own cost
    // to the machine is in both, the host's reading of it only in the first.
    void sessionAnswersInTimeThroughADatagramFlood()
    {
        LanFixture lan;
        QVERIFY(!runTask(LanHostService::start(samplePackage())).failed());
        const quint16 port = LanHostService::port();
        const QByteArray session = sessionRequest();
        const DatagramSink sink;
        QVERIFY(sink.port() != 0);
        struct Timed {
            double p99 = 0;
            int failed = 0;
        };
        const auto through = [&](quint16 floodPort) {
            DatagramFlood flood(floodPort, "KORVANI_DISCOVER_V1", 2, 300'000, 6000);
            QTest::qWait(300);
            std::vector<double> ms;
            Timed timed;
            const bool ended = whileServing([&] {
                for (int i = 0; i < 200; ++i) {
                    const TimedAnswer a = timedRequest(loopback(2), port, session, 5000);
                    if (a.status != 200) ++timed.failed;
                    ms.push_back(a.ms);
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                }
            }, 120000);
            if (!ended) timed.failed = int(ms.size());
            timed.p99 = quantile(ms, 0.99);
            qInfo("%.0f datagrams a second to %s; \"/session\" p50 %.1f ms, p99 %.1f ms, %d failed", flood.rate(),
                  floodPort == sink.port() ? "nobody" : "the host", quantile(ms, 0.5), timed.p99, timed.failed);
            return timed;
        };
        // A busy machine can hold either up by chance: the best of a few tries counts.
        double best = std::numeric_limits<double>::max();
        QString figures;
        for (int i = 0; i < kTries && best > kMostSlowerThroughAFlood; ++i) {
            const Timed aside = through(sink.port());
            const Timed host = through(lan.discoveryPort());
            QCOMPARE(aside.failed, 0);
            QCOMPARE(host.failed, 0);
            const double ratio = host.p99 / std::max(0.1, aside.p99);
            if (ratio < best) {
                best = ratio;
                figures = QStringLiteral("p99 %1 ms through the flood, %2 ms beside it").arg(host.p99).arg(aside.p99);
            }
        }
        QVERIFY2(best <= kMostSlowerThroughAFlood, qPrintable(figures));
    }

    void oneAddressCannotCrowdOutTheClass()
    {
        LanFixture lan;
        constexpr int kSlots = 300;
        LanHostService::setConnectionSlotsForTesting(kSlots);
        QVERIFY(!runTask(LanHostService::start(samplePackage())).failed());
        QObject owner;
        // Slow senders from one machine drip a byte of a request every 100 ms; another keeps more
        // connections open than the whole host takes, silent.
        const QList<QTcpSocket *> slow = openConnections({loopback(3)}, 20, &owner);
        QTimer drip;
        QObject::connect(&drip, &QTimer::timeout, &owner, [&slow] {
            for (QTcpSocket *s : slow)
                if (s->state() == QAbstractSocket::ConnectedState) s->write("G");
        });
        drip.start(100);
        const QList<QTcpSocket *> silent = openConnections({loopback(2)}, kSlots + 10, &owner);
        QTRY_COMPARE_WITH_TIMEOUT(stillOpen(silent), LanHostService::kMaxConnectionsPerAddress, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(stillOpen(slow), LanHostService::kMaxConnectionsPerAddress, 5000);

        QElapsedTimer took;
        took.start();
        const RawHttpAnswer session = lan.get(withCode(QStringLiteral("/session")), loopback(9));
        QCOMPARE(session.status, 200);
        QVERIFY2(took.elapsed() < 3000, qPrintable(QString::number(took.elapsed())));
        QCOMPARE(lan.raw(handInRequest(), loopback(10)).status, 200);
    }

    void aRequestsTimeRunsFromItsFirstByte()
    {
        LanFixture lan;
        LanHostService::setTimeoutsForTesting({.idleMs = 400, .headerMs = 700, .requestMs = 1200});
        QVERIFY(!runTask(LanHostService::start(samplePackage())).failed());
        QObject owner;
        QTcpSocket *silent = lan.open(loopback(2), &owner);
        QTcpSocket *headers = lan.open(loopback(3), &owner);
        QTcpSocket *body = lan.open(loopback(4), &owner);
        QVERIFY(QTest::qWaitFor([&] { return stillOpen({silent, headers, body}) == 3; }, 2000));
        body->write("POST " + withCode(QStringLiteral("/submit")).toUtf8()
                    + " HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\nContent-Length: 200\r\n\r\n{");
        QElapsedTimer since;
        since.start();
        QHash<QTcpSocket *, qint64> cutAt;
        QTimer drip;
        QObject::connect(&drip, &QTimer::timeout, &owner, [&] {
            for (QTcpSocket *s : {silent, headers, body}) {
                if (s->state() != QAbstractSocket::ConnectedState) {
                    if (!cutAt.contains(s)) cutAt.insert(s, since.elapsed());
                    continue;
                }
                if (s != silent) s->write(s == headers ? "G" : " ");   // a byte every 50 ms, never the end
            }
        });
        drip.start(50);
        // Bytes kept coming all along: only the time since the first one can have cut them.
        QVERIFY(QTest::qWaitFor([&] { return cutAt.size() == 3; }, 8000));
        QVERIFY2(cutAt.value(silent) < 2500, qPrintable(QString::number(cutAt.value(silent))));
        QVERIFY2(cutAt.value(headers) >= 600 && cutAt.value(headers) < 3000, qPrintable(QString::number(cutAt.value(headers))));
        QVERIFY2(cutAt.value(body) >= 1100 && cutAt.value(body) < 3500, qPrintable(QString::number(cutAt.value(body))));
        QVERIFY(LanHostService::submissions().value().isEmpty());
        QCOMPARE(lan.get(withCode(QStringLiteral("/session"))).status, 200);
    }

    // A body in chunks would end where its own framing says, and what follows could pass for more requests:
    // it is refused at its headers, once, and the connection ends at once.
    void aChunkedRequestIsRefusedAndEndsItsConnection()
    {
        LanFixture lan;
        QVERIFY(!runTask(LanHostService::start(samplePackage())).failed());
        const QByteArray body = handInBody();
        const QByteArray chunked = "POST " + withCode(QStringLiteral("/submit")).toUtf8()
                                   + " HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n"
                                   + QByteArray::number(body.size(), 16) + "\r\n" + body + "\r\n0\r\n\r\n";
        const QByteArray more = QByteArray("GET " + withCode(QStringLiteral("/exam")).toUtf8() + " HTTP/1.1\r\nHost: x\r\n\r\n").repeated(100);
        QElapsedTimer clock;
        clock.start();
        QObject owner;
        QTcpSocket *socket = lan.open(loopback(6), &owner);
        QVERIFY(socket->waitForConnected(2000));
        QByteArray wire;
        QObject::connect(socket, &QIODevice::readyRead, &owner, [&] { wire += socket->readAll(); });
        socket->write(chunked + more);
        QTRY_COMPARE_WITH_TIMEOUT(socket->state(), QAbstractSocket::UnconnectedState, 3000);
        QVERIFY2(clock.elapsed() < 3000, "the connection was held");
        QCOMPARE(wire.count("HTTP/1.1 "), 1);
        QVERIFY2(wire.startsWith("HTTP/1.1 411"), wire.left(40).constData());
        QVERIFY(LanHostService::submissions().value().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestLanHostFloods)
#include "tst_lan_host_floods.moc"
