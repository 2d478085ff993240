// The exam host on 127.0.0.1 under floods from other loopback addresses: a hundred and fifty machines
// holding connections open, a crowd opening its connections again the moment the host closes them, and a
// stream of discovery datagrams. A student on another address still gets through in time, and the window's
// thread keeps its pace. With them the host's other bounds held against the wall clock: one address's
// connections leave the class served within seconds, a request's time runs from its first byte, and a
// refused request ends its connection at once.
#include "services/net/lan_host_service.h"
#include "support/lan_fixture.h"
#include "support/lan_floods.h"
#include "support/task_outcome.h"
#include "support/window_watch.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <sys/resource.h>

#include <thread>

namespace {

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

// Runs `work` on a thread of its own while this thread's event loop serves the host without pause (a
// test's wait sleeps between its turns), and waits for it.
template <typename Work>
bool whileServing(Work work, int timeoutMs)
{
    QEventLoop loop;
    bool timedOut = false;
    QTimer::singleShot(timeoutMs, &loop, [&] {
        timedOut = true;
        loop.quit();
    });
    std::thread worker([&] {
        work();
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
    return !timedOut;
}

// The process's descriptor limit for as long as it lives, then the one before.
class DescriptorLimit {
public:
    explicit DescriptorLimit(rlim_t soft)
    {
        getrlimit(RLIMIT_NOFILE, &m_before);
        rlimit now = m_before;
        now.rlim_cur = std::min(soft, m_before.rlim_max);
        setrlimit(RLIMIT_NOFILE, &now);
    }
    ~DescriptorLimit() { setrlimit(RLIMIT_NOFILE, &m_before); }

private:
    rlimit m_before{};
};

// The crowd of helper_lan_flooder: `addresses` machines holding eight connections each, silent or sending
// `request`, opening one again the moment the host closes it. Started and ended on the thread that calls.
class Crowd {
public:
    Crowd(quint16 port, int addresses, const QByteArray &request = {})
    {
        QStringList arguments{QStringLiteral("--port"), QString::number(port), QStringLiteral("--addresses"), QString::number(addresses),
                              QStringLiteral("--per-address"), QString::number(LanHostService::kMaxConnectionsPerAddress)};
        if (!request.isEmpty()) arguments << QStringLiteral("--request") << QString::fromLatin1(request);
        m_process.start(QCoreApplication::applicationDirPath() + QStringLiteral("/helper_lan_flooder"), arguments);
        if (!m_process.waitForReadyRead(10000) || !m_process.readLine().startsWith("ready"))
            m_error = QStringLiteral("the crowd did not start: ") + QString::fromLocal8Bit(m_process.readAllStandardError());
    }
    ~Crowd() { leave(); }
    QString error() const { return m_error; }
    // Gone, every connection closed: what it says of itself.
    QString leave()
    {
        if (m_process.state() == QProcess::NotRunning) return {};
        m_process.closeWriteChannel();
        m_process.waitForFinished(30000);
        return QString::fromLatin1(m_process.readAllStandardOutput().trimmed());
    }

private:
    QProcess m_process;
    QString m_error;
};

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
    // host lives under a desktop session's descriptor limit: a student on another address is served, the
    // window's 10 ms timer stays within a quarter of a second, memory stays bounded, and within a second of
    // the crowd leaving everyone is served again. The crowd sends nothing, or requests whose bodies never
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
        TimerLag lag;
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
                const TimedAnswer read = timedRequest(student, port, session, 3000);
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
        }, 120000));
        QVERIFY2(flooderError.isEmpty(), qPrintable(flooderError));
        qInfo("timer at most %lld ms late, memory +%.1f MB over idle, served again %.0f ms after the crowd left; student: %s",
              lag.worstMs(), memory.growthBytes() / 1e6, servedAgainMs, qPrintable(tries.join(QStringLiteral(", "))));
        QVERIFY2(through >= 9, qPrintable(QString::number(through)));
        QVERIFY2(lag.worstMs() <= 250, "the window's thread was held up");
        QVERIFY2(memory.growthBytes() < 150 * 1000 * 1000, "memory grew by 150 MB or more");
        QVERIFY2(servedAgainMs >= 0 && servedAgainMs <= 1000, "not served within a second after the crowd left");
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

    void sessionAnswersInTimeThroughADatagramFlood()
    {
        LanFixture lan;
        QVERIFY(!runTask(LanHostService::start(samplePackage())).failed());
        const quint16 port = LanHostService::port();
        // From six thousand addresses: more senders than the answer limiter keeps.
        DatagramFlood flood(lan.discoveryPort(), "KORVANI_DISCOVER_V1", 2, 300'000, 6000);
        QTest::qWait(300);
        const QByteArray session = sessionRequest();
        std::vector<double> ms;
        int failed = 0;
        QVERIFY(whileServing([&] {
            for (int i = 0; i < 200; ++i) {
                const TimedAnswer a = timedRequest(loopback(2), port, session, 5000);
                if (a.status != 200) ++failed;
                ms.push_back(a.ms);
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }, 120000));
        const double p99 = quantile(ms, 0.99);
        qInfo("%.0f datagrams a second; \"/session\" p50 %.1f ms, p99 %.1f ms, %d failed", flood.rate(), quantile(ms, 0.5), p99, failed);
        QCOMPARE(failed, 0);
        QVERIFY2(p99 <= 100, qPrintable(QString::number(p99)));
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
