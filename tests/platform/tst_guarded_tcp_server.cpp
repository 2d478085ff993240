// The connection guard in front of Qt's HTTP layer: whatever way a request is framed, the two read it alike
// (the body the HTTP layer hands on is the one the guard counted) or the guard refuses it, and every
// connection ends once its one answer is out, long before any deadline.
#include "platform/net/guarded_tcp_server.h"
#include "platform/net/http_answer.h"
#include "platform/net/http_server_compat.h"

#include <QTcpSocket>
#include <QTest>

#include <sys/socket.h>

#include <memory>
#include <vector>

namespace {

// Answers every request with the length of the body it got: at once, or for "/later" in a later turn of the
// event loop, as the exam host answers a hand-in once it is stored.
class BodyLengthServer : public httpcompat::HttpServerBase {
public:
    using HttpServerBase::HttpServerBase;

protected:
    bool serve(const QHttpServerRequest &request, httpcompat::HttpExchange &exchange) override
    {
        const HttpAnswer answer{200, "{\"body\":" + QByteArray::number(request.body().size()) + "}"};
        if (request.url().path() != u"/later") {
            exchange.write(answer.status, httpanswer::answerHeaders(answer), answer.body);
            return true;
        }
        m_later.push_back(exchange.later());
        QMetaObject::invokeMethod(this, [this, answer] {
            for (auto &later : std::exchange(m_later, {})) later->write(answer.status, httpanswer::answerHeaders(answer), answer.body);
        }, Qt::QueuedConnection);
        return true;
    }

private:
    std::vector<std::unique_ptr<httpcompat::HttpExchange>> m_later;
};

// Deadlines far beyond the waits here: a connection that ends, ended because its answer was out.
constexpr int kDeadlineMs = 20000;
constexpr int kEndsWithinMs = 3000;

struct Exchange {
    QByteArray wire;
    bool ended = false;
    int status() const { return wire.startsWith("HTTP/1.") ? wire.mid(9, 3).toInt() : 0; }
};

// `request` on a connection of its own, at once or a byte at a time, half-closed after it when asked; what
// came back until the server closed the connection or the wait ran out.
Exchange send(quint16 port, const QByteArray &request, bool halfClose, bool byteByByte = false)
{
    QTcpSocket socket;
    socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(2000)) return {};
    for (qsizetype at = 0; at < request.size(); at += byteByByte ? 1 : request.size()) {
        socket.write(request.mid(at, byteByByte ? 1 : -1));
        while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(2000)) {
        }
        if (byteByByte) QTest::qWait(2);   // the server reads each byte on its own
    }
    if (halfClose) ::shutdown(int(socket.socketDescriptor()), SHUT_WR);
    Exchange out;
    QObject::connect(&socket, &QIODevice::readyRead, &socket, [&] { out.wire += socket.readAll(); });
    out.ended = QTest::qWaitFor([&] { return socket.state() == QAbstractSocket::UnconnectedState; }, kEndsWithinMs);
    out.wire += socket.readAll();
    return out;
}

QByteArray post(const QByteArray &headers, const QByteArray &body = "hello", const QByteArray &path = "/submit")
{
    return "POST " + path + " HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n" + headers + "\r\n" + body;
}

QByteArray get(const QByteArray &headers = {}) { return "GET /session HTTP/1.1\r\nHost: x\r\n" + headers + "\r\n"; }

} // namespace

class TestGuardedTcpServer : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        m_server = std::make_unique<BodyLengthServer>();
        auto *tcp = new GuardedTcpServer({.connections = 64,
                                          .perAddress = 8,
                                          .reservedForNewPercent = 20,
                                          .maxHeaderBytes = 16 * 1024,
                                          .maxBodyBytes = 256 * 1024,
                                          .idleMs = kDeadlineMs,
                                          .headerMs = kDeadlineMs,
                                          .requestMs = kDeadlineMs},
                                         m_server.get());
        QVERIFY(tcp->listen(QHostAddress::LocalHost, 0));
        m_server->bind(tcp);
        m_port = tcp->serverPort();
    }
    void cleanup() { m_server.reset(); }

    void eachFramingIsReadOneWayOrRefused_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<bool>("halfClose");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("body");   // the body's length as the HTTP layer got it, for those answered 200

        // Read alike by every parser.
        QTest::newRow("a length") << post("Content-Length: 5\r\n") << false << 200 << 5;
        QTest::newRow("a length in lower case") << post("content-length: 5\r\n") << false << 200 << 5;
        QTest::newRow("a length between tabs") << post("Content-Length:\t5\t\r\n") << false << 200 << 5;
        QTest::newRow("a length with leading zeros") << post("Content-Length: 005\r\n") << false << 200 << 5;
        QTest::newRow("HTTP/1.0") << QByteArray("GET /session HTTP/1.0\r\n\r\n") << false << 200 << 0;
        QTest::newRow("lines ending in LF alone") << QByteArray("POST /submit HTTP/1.1\nHost: x\nContent-Length: 5\n\nhello") << false << 200 << 5;
        QTest::newRow("line ends mixed") << QByteArray("GET /session HTTP/1.1\r\nHost: x\n\r\n") << false << 200 << 0;
        QTest::newRow("a second request after the first") << get() + get() << false << 200 << 0;
        // The sender half-closes once its request is out, and still reads the answer.
        QTest::newRow("half-closed") << post("Content-Length: 5\r\n") << true << 200 << 5;
        QTest::newRow("half-closed, answered later") << post("Content-Length: 5\r\n", "hello", "/later") << true << 200 << 5;
        QTest::newRow("half-closed, LF alone") << QByteArray("GET /session HTTP/1.1\n\n") << true << 200 << 0;

        // Where the body ends, read two ways.
        QTest::newRow("two lengths, no body") << post("Content-Length: 100\r\nContent-Length: 0\r\n", {}) << false << 400 << 0;
        QTest::newRow("two lengths, the first one's body") << post("Content-Length: 5\r\nContent-Length: 0\r\n") << false << 400 << 0;
        QTest::newRow("two equal lengths") << post("Content-Length: 5\r\nContent-Length: 5\r\n") << false << 400 << 0;
        QTest::newRow("two lengths, names in two cases") << post("content-length: 5\r\nCONTENT-LENGTH: 5\r\n") << false << 400 << 0;
        QTest::newRow("a list of lengths") << post("Content-Length: 5, 0\r\n") << false << 400 << 0;
        QTest::newRow("a length with a plus") << post("Content-Length: +5\r\n") << false << 400 << 0;
        QTest::newRow("a length with a space inside") << post("Content-Length: 0 5\r\n") << false << 400 << 0;
        QTest::newRow("a length folded onto the next line") << post("Content-Length: 0\r\n 5\r\n") << false << 400 << 0;
        // Which header a line is, read two ways.
        QTest::newRow("a space before the colon") << post("Content-Length : 5\r\n") << false << 400 << 0;
        QTest::newRow("a tab before the colon") << post("Content-Length\t: 5\r\n") << false << 400 << 0;
        QTest::newRow("a folded line") << post("X-Note: a\r\n Content-Length: 5\r\nContent-Length: 5\r\n") << false << 400 << 0;
        QTest::newRow("a line without a colon") << get("Content-Length 5\r\n") << false << 400 << 0;
        QTest::newRow("an empty name") << get(": 5\r\n") << false << 400 << 0;
        QTest::newRow("a lone CR") << post("X-Note: a\rContent-Length: 5\r\n") << false << 400 << 0;
        QTest::newRow("a NUL in a value") << post(QByteArray("Content-Length: 5\0" "0\r\n", 21)) << false << 400 << 0;
        QTest::newRow("a NUL in a name") << post(QByteArray("Content-Length\0X: 5\r\n", 21)) << false << 400 << 0;
        QTest::newRow("a control byte") << post("Content-Length\x01: 5\r\n") << false << 400 << 0;
        QTest::newRow("a DEL") << get("X-Note: a\x7f\r\n") << false << 400 << 0;
        QTest::newRow("a space before the colon of Transfer-Encoding") << post("Transfer-Encoding : chunked\r\nContent-Length: 5\r\n") << false
                                                                      << 400 << 0;
        // Where the request starts and what the connection is, read two ways.
        QTest::newRow("a blank line before the request") << "\r\n" + get() << false << 400 << 0;
        QTest::newRow("two spaces in the request line") << QByteArray("GET  /session HTTP/1.1\r\n\r\n") << false << 400 << 0;
        QTest::newRow("no version") << QByteArray("GET /session\r\n\r\n") << false << 400 << 0;
        QTest::newRow("another version") << QByteArray("GET /session HTTP/2.0\r\n\r\n") << false << 400 << 0;
        QTest::newRow("an upgrade") << get("Connection: Upgrade\r\nUpgrade: websocket\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                                           "Sec-WebSocket-Version: 13\r\n")
                                    << false << 400 << 0;
        QTest::newRow("a tunnel") << QByteArray("CONNECT x:80 HTTP/1.1\r\nHost: x\r\n\r\n") << false << 400 << 0;

        // Refused as before.
        QTest::newRow("chunked") << post("Transfer-Encoding: chunked\r\n", "5\r\nhello\r\n0\r\n\r\n") << false << 411 << 0;
        QTest::newRow("a length and chunked") << post("Content-Length: 5\r\nTransfer-Encoding: chunked\r\n") << false << 411 << 0;
        QTest::newRow("a negative length") << post("Content-Length: -5\r\n") << false << 413 << 0;
        QTest::newRow("a huge length") << post("Content-Length: 99999999999999999999\r\n") << false << 413 << 0;
        QTest::newRow("a length that is no number") << post("Content-Length: five\r\n") << false << 413 << 0;
        QTest::newRow("ten thousand headers") << get(QByteArray("X-A: 1\r\n").repeated(10000)) << false << 431 << 0;
        QTest::newRow("a request line of a megabyte") << "GET /" + QByteArray(1024 * 1024, 'a') + " HTTP/1.1\r\n\r\n" << false << 431 << 0;
    }
    void eachFramingIsReadOneWayOrRefused()
    {
        QFETCH(QByteArray, request);
        QFETCH(bool, halfClose);
        QFETCH(int, status);
        QFETCH(int, body);
        const Exchange e = send(m_port, request, halfClose);
        QVERIFY2(e.status() == status, e.wire.left(60).constData());
        QCOMPARE(e.wire.count("HTTP/1."), 1);
        if (status == 200) QVERIFY2(e.wire.endsWith("{\"body\":" + QByteArray::number(body) + "}"), e.wire.constData());
        QVERIFY2(e.ended, "the connection was held after its answer");
        // The server still serves the next one.
        QCOMPARE(send(m_port, get(), false).status(), 200);
    }

    // A line end cut between its CR and its LF, or a blank line cut anywhere, is still read as one.
    void aRequestSentAByteAtATimeIsReadWhole_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::newRow("CR LF") << post("Content-Length: 5\r\n");
        QTest::newRow("LF") << QByteArray("POST /submit HTTP/1.1\nHost: x\nContent-Length: 5\n\nhello");
        QTest::newRow("LF, then CR LF") << QByteArray("POST /submit HTTP/1.1\nHost: x\nContent-Length: 5\n\r\nhello");
    }
    void aRequestSentAByteAtATimeIsReadWhole()
    {
        QFETCH(QByteArray, request);
        const Exchange e = send(m_port, request, false, true);
        QVERIFY2(e.status() == 200, e.wire.left(60).constData());
        QVERIFY2(e.wire.endsWith("{\"body\":5}"), e.wire.constData());
        QVERIFY(e.ended);
    }

private:
    std::unique_ptr<BodyLengthServer> m_server;
    quint16 m_port = 0;
};

QTEST_GUILESS_MAIN(TestGuardedTcpServer)
#include "tst_guarded_tcp_server.moc"
