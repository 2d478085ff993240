// The exam host on 127.0.0.1 under floods from other loopback addresses: a hundred and fifty machines
// holding connections open, and a stream of discovery datagrams. A student on another address still gets
// through in time.
#include "services/lan_host_service.h"
#include "support/lan_fixture.h"
#include "support/lan_floods.h"
#include "support/task_outcome.h"

#include <QEventLoop>
#include <QTest>
#include <QTimer>

#include <thread>

namespace {

QHostAddress loopback(int last) { return QHostAddress(QStringLiteral("127.0.0.%1").arg(last)); }

QByteArray sessionRequest()
{
    return "GET /session?code=" + LanHostService::sessionCode().toLatin1() + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
}

QByteArray handInRequest()
{
    const QByteArray body = R"({"clientSubmissionId":"exam_42_0123456789abcdef0123456789abcdef","studentId":7,"answers":{"1":"B"}})";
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
};

QTEST_GUILESS_MAIN(TestLanHostFloods)
#include "tst_lan_host_floods.moc"
