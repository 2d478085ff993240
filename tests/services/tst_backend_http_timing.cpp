// Replies from a server that means harm (far too large, endless, trickling, huge once unpacked): each call
// ends with its own failure in time, the process holds no more than the call's limit, and a timer on the
// window's thread keeps its pace meanwhile. The server runs on a thread of its own. The calls' ends are held
// against their deadlines (label "timing", tests/CMakeLists.txt); the timer's lateness against a reply
// decoded on this thread in one piece, timed in the same try, so a busy machine slows both alike.
#include "platform/backend_http.h"
#include "platform/backend_http_unpack.h"
#include "services/api_config.h"
#include "services/net/lan_client.h"
#include "store/json_codec.h"
#include "support/flood_server.h"
#include "support/outside_calls.h"
#include "support/window_watch.h"

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <limits>

namespace {
constexpr qint64 kMaxGrowthBytes = 64 * 1024 * 1024;
// The most the window's 10 ms timer may fire late during a call, as a share of doing a reply's work on this
// thread in one piece: a call that unpacked or decoded its reply here would hold the timer up about that long.
// Measured here: 0 to 0.20 through a hostile reply and 0.01 to 0.06 reading a large answer, and beside twelve
// busy loops on two cores 0 to 0.04 and 0.02 to 0.05.
constexpr double kMostLateShare = 0.25;
// A busy machine can hold the thread up by chance: the best of a few tries counts.
constexpr int kTries = 3;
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

// At least a millisecond: what `work` took on this thread.
template <typename Work>
qint64 timedHereMs(Work work)
{
    QElapsedTimer clock;
    clock.start();
    work();
    return qMax<qint64>(1, clock.elapsed());
}

// The time this thread takes to unpack `body` and read it as JSON in one piece; -1 when that fails.
qint64 decodedHereMs(const QByteArray &encoding, const QByteArray &body)
{
    bool read = false;
    const qint64 ms = timedHereMs([&] {
        const BodyUnpacker::Whole whole = encoding == "identity" ? BodyUnpacker::Whole{BodyUnpacker::Step::more, body}
                                                                 : BodyUnpacker::unpackAll(encoding, {body}, kMaxGrowthBytes);
        read = whole.step == BodyUnpacker::Step::more && store::parseJson(whole.body);
    });
    return read ? ms : -1;
}

// The time this thread takes to unpack the bomb as far as the largest of these calls' limits (the host's
// exam package, 16 MiB): what any of them would cost here at the most.
qint64 bombUnpackedHereMs(const QByteArray &bomb)
{
    bool stopped = false;
    const qint64 ms = timedHereMs([&] {
        stopped = BodyUnpacker::unpackAll("deflate", {bomb}, 16 * 1024 * 1024).step == BodyUnpacker::Step::tooLarge;
    });
    return stopped ? ms : -1;
}

struct Measured {
    QString outcome;
    qint64 elapsedMs = 0;
    qint64 growthBytes = 0;
    qint64 worstLagMs = 0;
    qint64 bytesSent = 0;
    qint64 unpackedHereMs = 0;
    double lateShare() const { return double(worstLagMs) / double(unpackedHereMs); }
};

// One call against the server, with the memory and the timer watched from its start to its end, after the
// bomb unpacked here.
Measured measure(OutsideCall call, const FloodServer &server, const QByteArray &bomb)
{
    Measured m;
    m.unpackedHereMs = bombUnpackedHereMs(bomb);
    MemoryPeak memory;
    TimerLag lag;
    QElapsedTimer clock;
    clock.start();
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
        // Every shape is held against the bomb unpacked here: what a reader that did a reply's work on this
        // thread would cost at the most.
        const QByteArray bomb = deflatedBomb();
        const qint64 deadlineMs = BackendHttp::scaledDeadline(deadlineOf(call)).count();
        // The timings are wall-clock on a shared machine: a round that another process's load held up runs
        // again, at most three in all. Work of the call's own on this thread shows in every round.
        Measured m;
        for (int round = 0; round < kTries; ++round) {
            FloodServer server(shape, shape == FloodServer::Shape::packed ? bomb : QByteArray());
            m = measure(call, server, bomb);
            qInfo("%lld ms of a %lld ms deadline, memory +%.1f MB, timer at most %lld ms late beside %lld ms unpacking "
                  "here (%.2f), %.1f MB sent",
                  m.elapsedMs, deadlineMs, m.growthBytes / 1e6, m.worstLagMs, m.unpackedHereMs, m.lateShare(), m.bytesSent / 1e6);
            QVERIFY2(m.unpackedHereMs > 0, "the bomb unpacks here to the limit");
            QCOMPARE(m.outcome, networkFailureOf(call));
            QVERIFY2(m.growthBytes < kMaxGrowthBytes, "memory grew by 64 MB or more");
            if (shape == FloodServer::Shape::drip) {
                QVERIFY2(m.elapsedMs >= deadlineMs - 5, "a trickle within the limit runs until the deadline");
            } else {
                QVERIFY2(m.bytesSent < kMaxBytesLetThrough, "the reader hung up long before 1 GiB");
            }
            const qint64 endsBy = shape == FloodServer::Shape::drip ? deadlineMs + kMaxGraceMs : deadlineMs;
            if (m.elapsedMs <= endsBy && m.lateShare() <= kMostLateShare) break;
        }
        if (shape == FloodServer::Shape::drip)
            QVERIFY2(m.elapsedMs <= deadlineMs + kMaxGraceMs, "the deadline covers the whole reply");
        else
            QVERIFY2(m.elapsedMs < deadlineMs, "the size limit, not the clock, ended the call");
        QVERIFY2(m.lateShare() <= kMostLateShare,
                 qPrintable(QStringLiteral("the window's thread was held up %1 ms beside %2 ms unpacking here")
                                .arg(m.worstLagMs)
                                .arg(m.unpackedHereMs)));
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
        double bestShare = std::numeric_limits<double>::max();
        QString best;
        for (int round = 0; round < kTries && bestShare > kMostLateShare; ++round) {
            const qint64 hereMs = decodedHereMs(encoding, body);
            QVERIFY2(hereMs > 0, "the answer decodes here");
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
            const qint64 lateMs = lag.worstMs();
            const double share = double(lateMs) / double(hereMs);
            qInfo("timer at most %lld ms late beside %lld ms decoding here (%.2f)", lateMs, hereMs, share);
            QCOMPARE(got, outcome);
            if (share < bestShare) {
                bestShare = share;
                best = QStringLiteral("%1 ms beside %2 ms decoding here").arg(lateMs).arg(hereMs);
            }
        }
        QVERIFY2(bestShare <= kMostLateShare, qPrintable("the window's thread was held up " + best));
    }
};

QTEST_MAIN(TestBackendHttpTiming)
#include "tst_backend_http_timing.moc"
