// How a reply's body is read: packed bodies only when whole and in an encoding asked for, a reply cut
// short is no answer, the size limit counts the whole body, and a packed answer within its limit reaches
// the caller. Deadlines and the window's pace under a hostile server are tst_backend_http_timing's.
#include "platform/backend_http.h"
#include "services/api_config.h"
#include "support/backend_fixture.h"
#include "support/flood_server.h"
#include "support/outside_calls.h"

#include <QTest>

using namespace std::chrono_literals;

namespace {
// A small JSON answer; packed forms of it are expected back as exactly these bytes.
constexpr char kSmallAnswer[] = R"({"answer":"Memory that forgets."})";
} // namespace

// Lets FloodServer::Shape serve as a column of test data.
Q_DECLARE_METATYPE(FloodServer::Shape)

class TestBackendHttp : public QObject {
    Q_OBJECT
private slots:
    // Each outside call gets its answer packed with deflate and must report its normal outcome, as
    // callAgainst renders it.
    void compressedAnswerWithinLimitIsRead_data()
    {
        QTest::addColumn<OutsideCall>("call");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("exam session") << OutsideCall::examSession << QByteArray(R"({"subject":"Computing"})")
                                      << QStringLiteral(R"({"subject":"Computing"})");
        QTest::newRow("tutor") << OutsideCall::tutor << QByteArray(R"({"answer":"Memory that forgets."})")
                               << QStringLiteral("answer Memory that forgets.");
        QTest::newRow("update check") << OutsideCall::updateCheck << QByteArray(R"({"windows":{"latest_version":"1.0.3"}})")
                                      << QStringLiteral("up to date 1.0.3");
    }
    void compressedAnswerWithinLimitIsRead()
    {
        QFETCH(OutsideCall, call);
        QFETCH(QByteArray, body);
        QFETCH(QString, outcome);
        OutsideCallWorld world;
        FloodServer server(FloodServer::Shape::packed, FloodServer::deflate(body));
        QCOMPARE(callAgainst(call, server), outcome);
    }

    // A packed body is read only when it decodes completely in the encoding the reply names, and
    // only when the request offered that encoding. The rows cover truncation, trailing bytes, a
    // second gzip member and an encoding not asked for.
    void packedBodyIsReadOnlyWhole_data()
    {
        QTest::addColumn<QByteArray>("packed");
        QTest::addColumn<QByteArray>("encoding");
        QTest::addColumn<bool>("read");
        const QByteArray zlib = FloodServer::deflate(kSmallAnswer);
        QTest::newRow("zlib stream") << zlib << QByteArray("deflate") << true;
        // Dropping the zlib stream's 2-byte header and 4-byte checksum leaves raw deflate data,
        // which is accepted under the same deflate label.
        QTest::newRow("bare deflate stream") << zlib.mid(2).chopped(4) << QByteArray("deflate") << true;
        // Cutting six bytes removes the checksum and some of the data, so the stream never
        // completes.
        QTest::newRow("cut short") << zlib.chopped(6) << QByteArray("deflate") << false;
        QTest::newRow("not a packed stream") << QByteArray(kSmallAnswer) << QByteArray("gzip") << false;
        QTest::newRow("an encoding we never asked for") << zlib << QByteArray("br") << false;
        const QByteArray gzip = FloodServer::gzip(kSmallAnswer);
        QTest::newRow("gzip member") << gzip << QByteArray("gzip") << true;
        QTest::newRow("bytes after a gzip member") << gzip + "{}" << QByteArray("gzip") << false;
        QTest::newRow("a second gzip member") << gzip + FloodServer::gzip("{}") << QByteArray("gzip") << false;
        QTest::newRow("bytes after a zlib stream") << zlib + "\n" << QByteArray("deflate") << false;
    }
    void packedBodyIsReadOnlyWhole()
    {
        QFETCH(QByteArray, packed);
        QFETCH(QByteArray, encoding);
        QFETCH(bool, read);
        // The server sends these bytes as they are, labelled with the row's encoding.
        FloodServer server(FloodServer::Shape::packed, packed, encoding);
        const HttpResponse response =
            QCoro::waitFor(BackendHttp::send("GET", QUrl(server.baseUrl() + QStringLiteral("/x")), {}, QByteArray(), 20s, 1024));
        QCOMPARE(response.answered(), read);
        // A refused body leaves nothing behind, not a partial decode.
        QCOMPARE(response.body, read ? QByteArray(kSmallAnswer) : QByteArray());
        QVERIFY(!response.tooLarge);
    }

    void replyCutShortIsNoAnswer_data()
    {
        QTest::addColumn<FloodServer::Shape>("shape");
        QTest::addColumn<QByteArray>("encoding");
        QTest::addColumn<QByteArray>("body");
        // An answer of over 4000 bytes, sent both unpacked and packed.
        const QByteArray answer = "{\"answer\":\"" + QByteArray(4000, 'x') + "\"}";
        QTest::newRow("shorter than its length") << FloodServer::Shape::cutShort << QByteArray() << answer;
        QTest::newRow("packed, shorter than its length") << FloodServer::Shape::cutShort << QByteArray("deflate")
                                                         << FloodServer::deflate(answer);
    }
    void replyCutShortIsNoAnswer()
    {
        QFETCH(FloodServer::Shape, shape);
        QFETCH(QByteArray, encoding);
        QFETCH(QByteArray, body);
        FloodServer server(shape, body, encoding);
        const HttpResponse response =
            QCoro::waitFor(BackendHttp::send("GET", QUrl(server.baseUrl() + QStringLiteral("/x")), {}, QByteArray(), 20s, 1024 * 1024));
        // A reply shorter than its stated length counts as a failed call: it has an error and no
        // body, and it is not a timeout.
        QVERIFY(!response.answered());
        QCOMPARE(response.body, QByteArray());
        QVERIFY(!response.error.isEmpty());
        QVERIFY(!response.timedOut);
    }

    void limitCountsTheWholeBody_data()
    {
        QTest::addColumn<qsizetype>("limit");
        QTest::addColumn<bool>("read");
        QTest::newRow("exactly the limit") << qsizetype(3000) << true;
        QTest::newRow("one byte over") << qsizetype(2999) << false;
    }
    void limitCountsTheWholeBody()
    {
        QFETCH(qsizetype, limit);
        QFETCH(bool, read);
        BackendFixture f(false);
        // Six bytes of opening, 2992 x's and two closing bytes make a body of exactly 3000 bytes.
        const QByteArray body = "{\"a\":\"" + QByteArray(3000 - 8, 'x') + "\"}";
        f.backend.on("GET", QStringLiteral("/x"), FakeBackend::json(200, body));
        const HttpResponse response =
            QCoro::waitFor(BackendHttp::send("GET", ApiConfig::endpoint(QStringLiteral("/x")), {}, QByteArray(), 20s, limit));
        QCOMPARE(response.answered(), read);
        QCOMPARE(response.tooLarge, !read);
        QCOMPARE(response.body, read ? body : QByteArray());
    }
};

QTEST_MAIN(TestBackendHttp)
#include "tst_backend_http.moc"
