// The student's side of an offline exam: finding hosts on 127.0.0.1 and talking to one.
#include "services/net/lan_client.h"
#include "services/net/lan_discovery.h"
#include "services/net/lan_host_service.h"
#include "support/fake_backend.h"
#include "support/lan_fixture.h"
#include "support/task_outcome.h"

#include <QNetworkDatagram>
#include <QUdpSocket>
#include <QTest>

namespace {

// Answers every probe with the given datagrams, like one or more hosts on this machine.
class FakeResponders {
public:
    // Binds an ephemeral loopback UDP port and aborts the run if that fails. Each datagram
    // received counts as one probe and gets every answer sent back to its sender, so one probe
    // yields all the answers at once.
    explicit FakeResponders(QList<QByteArray> answers)
    {
        if (!m_socket.bind(QHostAddress::LocalHost, 0)) qFatal("no UDP port");
        QObject::connect(&m_socket, &QUdpSocket::readyRead, &m_socket, [this, answers] {
            while (m_socket.hasPendingDatagrams()) {
                const QNetworkDatagram probe = m_socket.receiveDatagram();
                ++probes;
                for (const QByteArray &a : answers) m_socket.writeDatagram(a, probe.senderAddress(), quint16(probe.senderPort()));
            }
        });
    }
    quint16 port() const { return m_socket.localPort(); }
    // Counts datagrams received, which lets the test check how many probes discovery sent.
    int probes = 0;

private:
    QUdpSocket m_socket;
};

// Formats each host as address|label so the expected results can be written as plain strings.
QStringList described(const QList<DiscoveredHost> &hosts)
{
    QStringList out;
    for (const DiscoveredHost &h : hosts) out.append(h.address + u'|' + h.label());
    return out;
}

} // namespace

class TestLanClient : public QObject {
    Q_OBJECT
private slots:
    // Of the six answers per probe, only the first is complete. The app-only answer is kept, with
    // port 8080 and the label falling back to " exam". The answers from another app, with a text
    // port, in plain text or with a numeric subject are dropped. Each responder answers every
    // probe, yet each host appears once, and exactly three probes are expected per discover call.
    void discoveryKeepsOneEntryPerHostAndIgnoresStrangers()
    {
        LanFixture lan;
        FakeResponders responders({R"({"app":"korvani","port":9000,"subject":"Computing","title":"Mock"})",
                                   R"({"app":"korvani"})",
                                   R"({"app":"other","port":9001,"subject":"X"})",
                                   R"({"app":"korvani","port":"8081","subject":"X"})",
                                   "KORVANI_DISCOVER_V1",
                                   R"({"app":"korvani","port":9002,"subject":3})"});
        LanDiscoveryTarget target;
        target.probeAddress = QHostAddress::LocalHost;
        target.probePort = responders.port();
        target.bindAddress = QHostAddress::LocalHost;
        target.probeIntervalMs = 30;
        target.listenMs = 200;
        // Points discovery at the fake responders' port on loopback instead of the fixture's
        // defaults.
        LanDiscovery::setTargetForTesting(target);
        const QList<DiscoveredHost> hosts = QCoro::waitFor(LanDiscovery::discover());
        QCOMPARE(responders.probes, 3);
        QCOMPARE(described(hosts), QStringList({"127.0.0.1:9000|Computing — Mock", "127.0.0.1:8080| exam"}));
    }

    // With nothing running, discovery finds nothing. Once LanHostService runs the sample package,
    // exactly that host is found at the fixture's address.
    void discoveryFindsTheRealHostAndNothingWhenNoneRuns()
    {
        LanFixture lan;
        QVERIFY(QCoro::waitFor(LanDiscovery::discover()).isEmpty());
        QVERIFY(!runTask(LanHostService::start(samplePackage())).failed());
        const QList<DiscoveredHost> hosts = QCoro::waitFor(LanDiscovery::discover());
        QCOMPARE(described(hosts), QStringList({lan.address() + QStringLiteral("|Computing — Term test")}));
    }

    // Only host:port is accepted, with a decimal port no larger than 65535, for IPv4 addresses,
    // host names or bracketed IPv6. A scheme, a missing or bad port, a path, user info or spaces
    // yield no URL at all. The code is percent-encoded into the query.
    void addressesAreCheckedBeforeAnyUrlIsMade_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("url");
        QTest::newRow("ip and port") << "192.168.43.1:8080" << "http://192.168.43.1:8080/session?code=AB%20C";
        QTest::newRow("host name") << "teacher-pc.local:8081" << "http://teacher-pc.local:8081/session?code=AB%20C";
        QTest::newRow("ipv6") << "[::1]:8080" << "http://[::1]:8080/session?code=AB%20C";
        QTest::newRow("with a scheme") << "http://192.168.43.1:8080" << "";
        QTest::newRow("no port") << "192.168.43.1" << "";
        QTest::newRow("port not a number") << "192.168.43.1:80a" << "";
        QTest::newRow("port too large") << "192.168.43.1:70000" << "";
        QTest::newRow("a path smuggled in") << "evil.example/x:8080" << "";
        QTest::newRow("user info") << "me@host:8080" << "";
        QTest::newRow("spaces") << "teacher pc:8080" << "";
    }

    void addressesAreCheckedBeforeAnyUrlIsMade()
    {
        QFETCH(QString, address);
        QFETCH(QString, url);
        const std::optional<QUrl> made = LanClient::url(address, QStringLiteral("/session"), QStringLiteral("AB C"));
        QCOMPARE(made ? made->toString(QUrl::FullyEncoded) : QString(), url);
    }

    // Runs against a real host service. A wrong code makes the session call yield nothing, while
    // the right code lets the exam fetch and the submit succeed. After stop, the same submit
    // yields no value.
    void theClientTakesOnlyTheAnswersItExpects()
    {
        LanFixture lan;
        QVERIFY(!runTask(LanHostService::start(samplePackage())).failed());
        const QString code = LanHostService::sessionCode();
        const auto session = QCoro::waitFor(LanClient::session(lan.address(), code));
        QVERIFY(session);
        QCOMPARE(session->value(QStringLiteral("questionCount")).toInt(), 3);
        QVERIFY(!QCoro::waitFor(LanClient::session(lan.address(), QStringLiteral("WRONG"))));
        const auto exam = QCoro::waitFor(LanClient::fetchExam(lan.address(), code));
        QVERIFY(exam);
        QCOMPARE(exam->value(QStringLiteral("id")).toInt(), 42);
        ValueMap body{{QStringLiteral("clientSubmissionId"), "c_1"}, {QStringLiteral("studentId"), 8},
                      {QStringLiteral("studentName"), "Kofi"}, {QStringLiteral("answers"), ValueMap{{QStringLiteral("1"), "B"}}}};
        const auto result = QCoro::waitFor(LanClient::submit(lan.address(), code, body));
        QVERIFY(result);
        QCOMPARE(result->value(QStringLiteral("score")).toInt(), 2);
        QCoro::waitFor(LanHostService::stop());
        QVERIFY(!QCoro::waitFor(LanClient::submit(lan.address(), code, body)));
    }

    // A plain FakeBackend plays the host so statuses can be chosen freely. The session call
    // refuses a 201 and the exam fetch refuses this 200 body, but submit accepts 201. The submit
    // request must still send JSON with the code carried in the query.
    void statusesDecideAsEachCallExpects()
    {
        LanFixture lan;
        FakeBackend host;
        // Strips the scheme so the address has the host:port form that LanClient::url accepts.
        const QString address = host.baseUrl().mid(QStringLiteral("http://").size());
        host.on("GET", QStringLiteral("/session"), FakeBackend::json(201, R"({"subject":"S"})"));
        host.on("POST", QStringLiteral("/submit"), FakeBackend::json(201, R"({"ok":true})"));
        host.on("GET", QStringLiteral("/exam"), FakeBackend::json(200, R"({"exam":[1]})"));
        QVERIFY(!QCoro::waitFor(LanClient::session(address, QStringLiteral("ABCDE"))));
        QVERIFY(!QCoro::waitFor(LanClient::fetchExam(address, QStringLiteral("ABCDE"))));
        const auto submitted = QCoro::waitFor(LanClient::submit(address, QStringLiteral("ABCDE"), ValueMap{}));
        QVERIFY(submitted && submitted->value(QStringLiteral("ok")).toBool());
        const auto sent = host.requests("POST", QStringLiteral("/submit"));
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(sent.first().query, QStringLiteral("code=ABCDE"));
    }
};

QTEST_GUILESS_MAIN(TestLanClient)
#include "tst_lan_client.moc"
