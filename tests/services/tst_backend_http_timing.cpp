// Replies from a server that means harm (far too large, endless, trickling, huge once unpacked): each call
// ends with its own failure in time, the process holds no more than the call's limit, and a timer on the
// window's thread keeps its pace meanwhile. The server runs on a thread of its own. Every case here is held
// against the wall clock (label "timing", tests/CMakeLists.txt).
#include "platform/backend_http.h"
#include "services/api_config.h"
#include "services/net/lan_client.h"
#include "support/flood_server.h"
#include "support/outside_calls.h"
#include "support/window_watch.h"

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

namespace {
constexpr qint64 kMaxGrowthBytes = 64 * 1024 * 1024;
constexpr qint64 kMaxTimerLagMs = 100;
constexpr qint64 kMaxGraceMs = 1000;
// Far below the 1 GiB on offer: what the kernel's socket buffers hold plus the call's own limit.
constexpr qint64 kMaxBytesLetThrough = 64 * 1024 * 1024;

// A JSON object that unpacks to 32 MiB (above every one of these calls' limits) yet packs below the smallest.
QByteArray deflatedBomb()
{
    QByteArray text = "{\"answer\":\"" + QByteArray(32 * 1024 * 1024, 'x') + "\"}";
    return FloodServer::deflate(text);
}

// A JSON object of `keys` members, each a short text, padded to about `bytes`, led by the tutor's answer.
QByteArray largeObject(int keys, qsizetype bytes)
{
    const QByteArray head = "{\"answer\":\"Memory that forgets.\"";
    const qsizetype perMember = (bytes - head.size() - 1) / keys;
    QByteArray out = head;
    out.reserve(bytes);
    for (int i = 0; i < keys; ++i) {
        const QByteArray name = ",\"key_" + QByteArray::number(i) + "\":\"";
        out += name + QByteArray(qMax<qsizetype>(1, perMember - name.size() - 1), 'v') + '"';
    }
    return out + '}';
}

struct Measured {
    QString outcome;
    qint64 elapsedMs = 0;
    qint64 growthBytes = 0;
    qint64 worstLagMs = 0;
    qint64 bytesSent = 0;
};

// One call against the server, with the memory and the timer watched from its start to its end.
Measured measure(OutsideCall call, const FloodServer &server)
{
    MemoryPeak memory;
    TimerLag lag;
    QElapsedTimer clock;
    clock.start();
    Measured m;
    m.outcome = callAgainst(call, server);
    m.elapsedMs = clock.elapsed();
    m.growthBytes = memory.growthBytes();
    m.worstLagMs = lag.worstMs();
    m.bytesSent = server.bodyBytesSent();
    return m;
}

} // namespace

Q_DECLARE_METATYPE(FloodServer::Shape)

class TestBackendHttpTiming : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The network stack's one-time start (its plugins, its thread) is not a reply's doing.
        OutsideCallWorld world;
        FloodServer server(FloodServer::Shape::packed, FloodServer::deflate(R"({"answer":"warm"})"));
        QCOMPARE(callAgainst(OutsideCall::tutor, server), QStringLiteral("answer warm"));
    }

    void hostileReplyEndsInTimeWithinBounds_data()
    {
        QTest::addColumn<OutsideCall>("call");
        QTest::addColumn<FloodServer::Shape>("shape");
        const QList<QPair<const char *, OutsideCall>> calls{
            {"exam session", OutsideCall::examSession}, {"local exam", OutsideCall::localExam},
            {"local hand-in", OutsideCall::localHandIn}, {"update check", OutsideCall::updateCheck},
            {"host package", OutsideCall::hostPackage}, {"tutor", OutsideCall::tutor},
            {"classes", OutsideCall::classes},          {"class exam", OutsideCall::classExam},
            {"exam hand-in", OutsideCall::examHandIn}};
        const QList<QPair<const char *, FloodServer::Shape>> shapes{{"announced 1 GiB", FloodServer::Shape::announcedHuge},
                                                                    {"never ends", FloodServer::Shape::endless},
                                                                    {"1 GiB that completes", FloodServer::Shape::hugeThenEnd},
                                                                    {"slow drip", FloodServer::Shape::drip},
                                                                    {"deflated bomb", FloodServer::Shape::packed}};
        for (const auto &[callName, call] : calls)
            for (const auto &[shapeName, shape] : shapes)
                QTest::addRow("%s, %s", callName, shapeName) << call << shape;
    }
    void hostileReplyEndsInTimeWithinBounds()
    {
        QFETCH(OutsideCall, call);
        QFETCH(FloodServer::Shape, shape);
        OutsideCallWorld world;
        const QByteArray bomb = shape == FloodServer::Shape::packed ? deflatedBomb() : QByteArray();
        const qint64 deadlineMs = BackendHttp::scaledDeadline(deadlineOf(call)).count();
        // The timings are wall-clock on a shared machine: a round that another process's load held up runs
        // again, at most three in all. Work of the call's own on this thread shows in every round. A bomb gets
        // one round: all its unpacking is a worker's, so a late timer here is the call's doing.
        const int rounds = shape == FloodServer::Shape::packed ? 1 : 3;
        Measured m;
        for (int round = 0; round < rounds; ++round) {
            FloodServer server(shape, bomb);
            m = measure(call, server);
            qInfo("%lld ms of a %lld ms deadline, memory +%.1f MB, timer at most %lld ms late, %.1f MB sent", m.elapsedMs,
                  deadlineMs, m.growthBytes / 1e6, m.worstLagMs, m.bytesSent / 1e6);
            QCOMPARE(m.outcome, networkFailureOf(call));
            QVERIFY2(m.growthBytes < kMaxGrowthBytes, "memory grew by 64 MB or more");
            if (shape == FloodServer::Shape::drip) {
                QVERIFY2(m.elapsedMs >= deadlineMs - 5, "a trickle within the limit runs until the deadline");
            } else {
                QVERIFY2(m.bytesSent < kMaxBytesLetThrough, "the reader hung up long before 1 GiB");
            }
            const qint64 endsBy = shape == FloodServer::Shape::drip ? deadlineMs + kMaxGraceMs : deadlineMs;
            if (m.elapsedMs <= endsBy && m.worstLagMs <= kMaxTimerLagMs) break;
        }
        if (shape == FloodServer::Shape::drip)
            QVERIFY2(m.elapsedMs <= deadlineMs + kMaxGraceMs, "the deadline covers the whole reply");
        else
            QVERIFY2(m.elapsedMs < deadlineMs, "the size limit, not the clock, ended the call");
        QVERIFY2(m.worstLagMs <= kMaxTimerLagMs, "the window's thread was held up");
    }

    // Answers as large as their calls accept are read while a timer on the window's thread keeps its pace.
    void largeAnswerLeavesTheWindowFree_data()
    {
        QTest::addColumn<OutsideCall>("call");
        QTest::addColumn<QByteArray>("encoding");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("outcome");
        const QByteArray session = largeObject(100000, 4 * 1024 * 1024 - 64);
        QVERIFY(session.size() <= 4 * 1024 * 1024 && session.size() > 4 * 1000 * 1000);
        QTest::newRow("exam session, 4 MiB object of 100,000 keys") << OutsideCall::examSession << QByteArray("identity") << session
                                                                    << QStringLiteral("100001 members");
        const QByteArray tutor = largeObject(20000, 2 * 1024 * 1024 - 64);
        QVERIFY(tutor.size() <= 2 * 1024 * 1024 && tutor.size() > 2 * 1000 * 1000);
        QTest::newRow("tutor, 2 MiB object, packed") << OutsideCall::tutor << QByteArray("deflate") << FloodServer::deflate(tutor)
                                                     << QStringLiteral("answer Memory that forgets.");
        // Half a million keys: freeing them is work too, and the student's side keeps only what it reads.
        QByteArray handIn = "{\"ok\":true,\"score\":3,\"autoMarkedTotal\":4";
        for (int i = 0; handIn.size() < 4 * 1024 * 1024 - 16; ++i) handIn += ",\"" + QByteArray::number(i, 36) + "\":0";
        handIn += '}';
        QTest::newRow("local hand-in, 4 MiB object of about 490,000 keys") << OutsideCall::localHandIn << QByteArray("identity") << handIn
                                                                          << QStringLiteral("score 3 of 4");
    }
    void largeAnswerLeavesTheWindowFree()
    {
        QFETCH(OutsideCall, call);
        QFETCH(QByteArray, encoding);
        QFETCH(QByteArray, body);
        QFETCH(QString, outcome);
        OutsideCallWorld world;
        // Wall-clock on a shared machine: a round that another process's load held up runs again, at most
        // three in all. Work of the call's own on this thread shows in every round.
        qint64 worstLagMs = 0;
        for (int round = 0; round < 3; ++round) {
            FloodServer server(FloodServer::Shape::packed, body, encoding);   // answers one request
            ApiConfig::setBaseUrlForTesting(server.baseUrl());
            TimerLag lag;
            QString got;
            if (call == OutsideCall::examSession) {
                const std::optional<ValueMap> answer = QCoro::waitFor(LanClient::session(server.address(), QStringLiteral("ABC123")));
                got = answer ? QStringLiteral("%1 members").arg(answer->size()) : QStringLiteral("none");
            } else if (call == OutsideCall::localHandIn) {
                const LanReply reply = QCoro::waitFor(LanClient::handIn(server.address(), QStringLiteral("ABC123"), ValueMap{}));
                got = reply.answer ? QStringLiteral("score %1 of %2").arg(reply.answer->value(QStringLiteral("score")).toInt())
                                         .arg(reply.answer->value(QStringLiteral("autoMarkedTotal")).toInt())
                                   : QStringLiteral("none");
            } else {
                got = callAgainst(call, server);
            }
            worstLagMs = lag.worstMs();
            qInfo("timer at most %lld ms late", worstLagMs);
            QCOMPARE(got, outcome);
            if (worstLagMs <= kMaxTimerLagMs) break;
        }
        QVERIFY2(worstLagMs <= kMaxTimerLagMs, "the window's thread was held up");
    }
};

QTEST_MAIN(TestBackendHttpTiming)
#include "tst_backend_http_timing.moc"
