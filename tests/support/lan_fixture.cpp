/*
 * Builds the sample class package and a per-test loopback setup for the exam host and discovery,
 * and undoes that setup on destruction. It also sends raw HTTP requests and parses the host's
 * reply by hand. The host runs on the calling thread, so every helper that waits does so through
 * Qt's event-processing waits. That lets the host accept, read and answer meanwhile. restarted()
 * reuses the network chosen at construction, so the discovery port stays the same across a
 * restart.
 */
#include "support/lan_fixture.h"

#include "services/net/lan_discovery.h"
#include "services/net/lan_host_service.h"
#include "platform/backend_http.h"
#include "store/json_codec.h"
#include "support/task_outcome.h"

#include <QCoreApplication>
#include <QTcpSocket>
#include <QThreadPool>
#include <QUdpSocket>
#include <QTest>

#include <algorithm>

QByteArray samplePackageJson(int extraRosterStudents)
{
    QByteArray roster = R"([{"id":7,"name":"Ama"},{"id":8,"name":"Kofi"})";
    // Extra students get ids from 100 and names S0, S1...; e.g. 2 extra adds {100,"S0"} and
    // {101,"S1"} after Kofi.
    for (int i = 0; i < extraRosterStudents; ++i) roster += ",{\"id\":" + QByteArray::number(100 + i) + ",\"name\":\"S" + QByteArray::number(i) + "\"}";
    roster += "]";
    return R"({"exam":{"id":42,"subject":"Computing","title":"Term test","durationMinutes":30,
        "startCode":"GO","allowExitWithoutCode":true},
      "questions":[
        {"id":1,"type":"mcq","prompt":"Pick B","points":2,"options":["A","B"],"correctAnswer":"B"},
        {"id":2,"prompt":"Two plus two","options":[1,"B",true],"correctAnswer":"4"},
        {"id":3,"type":"theory","prompt":"Why?","points":5,"options":["x"]}],
      "roster":)" + roster + "}";
}

LanPackage samplePackage(int extraRosterStudents)
{
    const auto value = store::parseJson(samplePackageJson(extraRosterStudents));
    // A fixture that does not parse aborts the whole test run rather than one test.
    if (!value) qFatal("bad package fixture");
    return LanPackage::fromJson(value->toMap());
}

int toolArgument(const QStringList &args, const QString &name, int fallback)
{
    const qsizetype i = args.indexOf(name);
    // Only the first occurrence of `name` counts, and it needs a following argument: "--n 5" gives
    // 5, a trailing "--n" gives the fallback, and a non-number gives 0.
    return i >= 0 && i + 1 < args.size() ? args[i + 1].toInt() : fallback;
}

QByteArray RawHttpAnswer::header(const QByteArray &name) const
{
    // Header names match case-insensitively; the first match wins and an absent header gives an
    // empty value.
    for (const auto &[key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    return {};
}

LanFixture::LanFixture()
{
    // Kept in a member so restarted() can install the same network after the host's test settings
    // are reset.
    m_network = loopbackNetwork();
    m_discoveryPort = m_network.discoveryPort;
    LanHostService::setNetworkForTesting(m_network);
    LanDiscoveryTarget target;
    target.probeAddress = QHostAddress::LocalHost;
    target.probePort = m_discoveryPort;
    target.bindAddress = QHostAddress::LocalHost;
    // Probes every 30 ms and listens 200 ms, and backend deadlines shrink to 5%, so timeouts in
    // tests take a fraction of their real length.
    target.probeIntervalMs = 30;
    target.listenMs = 200;
    LanDiscovery::setTargetForTesting(target);
    BackendHttp::setDeadlineScaleForTesting(0.05);
}

LanFixture::~LanFixture()
{
    LanHostService::resetForTesting();
    LanDiscovery::resetForTesting();
    BackendHttp::resetForTesting();
}

QString LanFixture::address() const
{
    return QStringLiteral("127.0.0.1:%1").arg(LanHostService::port());
}

LanHostNetwork LanFixture::loopbackNetwork()
{
    LanHostNetwork network;
    network.httpAddress = QHostAddress::LocalHost;
    // Port 0 lets the system pick a free HTTP port; address() reads the one actually bound.
    network.httpPorts = {0};
    network.discoveryAddress = QHostAddress::LocalHost;
    network.discoveryPort = freeUdpPort();
    return network;
}

quint16 LanFixture::freeUdpPort()
{
    QUdpSocket probe;
    // The probe socket closes on return, so the port is only known to be free at this moment.
    if (!probe.bind(QHostAddress::LocalHost, 0)) qFatal("no UDP port on loopback");
    return probe.localPort();
}

void LanFixture::workersDone()
{
    // QVERIFY returns from this function on failure, so the event processing below is skipped.
    QVERIFY(QThreadPool::globalInstance()->waitForDone(30000));
    // A worker's result comes back as a posted event, and the step it resumes may await another that is done.
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

QTcpSocket *LanFixture::open(const QHostAddress &from, QObject *parent)
{
    auto *socket = new QTcpSocket(parent);
    // Binding to a chosen 127.0.0.x address with port 0 lets one test act as several machines.
    socket->bind(from, 0);
    socket->connectToHost(QHostAddress::LocalHost, LanHostService::port());
    return socket;
}

QString withCode(const QString &path, const QString &code)
{
    return path + QStringLiteral("?code=") + code;
}

QList<QTcpSocket *> openConnections(const QList<QHostAddress> &from, int count, QObject *owner)
{
    QList<QTcpSocket *> out;
    for (const QHostAddress &address : from)
        for (int i = 0; i < count; ++i) out.append(LanFixture::open(address, owner));
    // qWait keeps this thread's event loop running, so the host, which shares this thread, accepts
    // the connections during the 400 ms.
    QTest::qWait(400);
    return out;
}

int stillOpen(const QList<QTcpSocket *> &sockets)
{
    return int(std::count_if(sockets.begin(), sockets.end(), [](QTcpSocket *s) { return s->state() == QAbstractSocket::ConnectedState; }));
}

RawHttpAnswer LanFixture::raw(const QByteArray &request, const QHostAddress &from)
{
    QTcpSocket socket;
    socket.bind(from, 0);
    socket.connectToHost(QHostAddress::LocalHost, LanHostService::port());
    // A failed connect yields status 0 with no headers or body.
    if (!socket.waitForConnected(2000)) return {};
    socket.write(request);
    QByteArray wire;
    // The host runs on this thread: let it work while waiting for its close. It ends every connection
    // once answered, so one still open reads as no answer.
    const bool closed = QTest::qWaitFor([&] {
        wire += socket.readAll();
        return socket.state() == QAbstractSocket::UnconnectedState;
    }, 5000);
    if (!closed) return {};
    wire += socket.readAll();
    RawHttpAnswer answer;
    // Without the blank line that ends the headers, the answer stays at status 0.
    const qsizetype end = wire.indexOf("\r\n\r\n");
    if (end < 0) return answer;
    const QList<QByteArray> lines = wire.left(end).split('\n');
    // The status is the second space-separated word of the first line: "HTTP/1.1 404 Not Found"
    // gives 404.
    answer.status = lines.value(0).split(' ').value(1).toInt();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        // Lines were split on '\n' only, so trimmed() removes the trailing '\r'; lines with no
        // name before a colon are skipped.
        if (colon > 0) answer.headers.append({lines[i].left(colon).trimmed(), lines[i].mid(colon + 1).trimmed()});
    }
    // The body is everything after the four separator bytes, read to the close, whatever
    // Content-Length said.
    answer.body = wire.mid(end + 4);
    return answer;
}

RawHttpAnswer LanFixture::get(const QString &pathAndQuery, const QHostAddress &from)
{
    return raw("GET " + pathAndQuery.toUtf8() + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", from);
}

RawHttpAnswer LanFixture::post(const QString &pathAndQuery, const QByteArray &json, const QByteArray &contentType,
                               const QHostAddress &from)
{
    // Content-Length counts the bytes of `json` as given.
    return raw("POST " + pathAndQuery.toUtf8() + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: " + contentType
                   + "\r\nContent-Length: " + QByteArray::number(json.size()) + "\r\n\r\n" + json,
               from);
}

QString LanFixture::restarted()
{
    // Blocks until the host has fully stopped before its state is wiped.
    QCoro::waitFor(LanHostService::stop());
    // Nothing the host held in memory outlives the program.
    LanHostService::resetForTesting();
    LanHostService::setNetworkForTesting(m_network);
    // Reopens the same store files, so what the host persisted is all that the new start sees.
    store.reopen();
    const auto outcome = runTask(LanHostService::start(samplePackage()));
    return outcome.failed() ? outcome.error : QString();
}
