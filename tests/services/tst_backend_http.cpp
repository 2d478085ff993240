// Replies from a server that means harm (far too large, endless, trickling, huge once unpacked): each call
// ends with its own failure in time, the process holds no more than the call's limit, and a timer on the
// window's thread keeps its pace meanwhile. The server runs on a thread of its own.
#include "platform/app_version.h"
#include "platform/backend_http.h"
#include "services/api_config.h"
#include "services/app_update_service.h"
#include "services/class_api.h"
#include "services/exam_api.h"
#include "services/guided_learning_api.h"
#include "services/host_api.h"
#include "services/lan_client.h"
#include "store/json_codec.h"
#include "support/backend_fixture.h"
#include "support/flood_server.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QTimer>

using namespace std::chrono_literals;

namespace {
// Deadlines run at a tenth: a trickle still meets the real clock, and no case waits the full 40 s.
constexpr double kDeadlineScale = 0.1;
constexpr qint64 kMaxGrowthBytes = 64 * 1024 * 1024;
constexpr qint64 kMaxTimerLagMs = 100;
constexpr qint64 kMaxGraceMs = 1000;
// Far below the 1 GiB on offer: what the kernel's socket buffers hold plus the call's own limit.
constexpr qint64 kMaxBytesLetThrough = 64 * 1024 * 1024;

qint64 statusKiB(const QByteArray &field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) qFatal("no /proc/self/status");
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field + ':')) return line.mid(field.size() + 1).trimmed().split(' ').first().toLongLong();
    qFatal("no %s in /proc/self/status", field.constData());
}

// The highest resident size since it was made, over the size it started from; short peaks count too.
class MemoryPeak {
public:
    MemoryPeak()
    {
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1) qFatal("cannot reset the peak resident size");
        clear.close();
        m_startKiB = statusKiB("VmRSS");
    }
    qint64 growthBytes() const { return (statusKiB("VmHWM") - m_startKiB) * 1024; }

private:
    qint64 m_startKiB = 0;
};

// A 10 ms timer on this thread, re-armed each time it fires: how far behind its due time it fired at worst.
class TimerLag {
public:
    TimerLag()
    {
        m_timer.setSingleShot(true);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_worstMs = qMax(m_worstMs, m_clock.elapsed() - m_dueMs);
            arm();
        });
        m_clock.start();
        arm();
    }
    // A hold that lasts to the moment of asking counts too, though the timer has not fired since.
    qint64 worstMs() const { return qMax(m_worstMs, m_clock.elapsed() - m_dueMs); }

private:
    void arm()
    {
        m_dueMs = m_clock.elapsed() + 10;
        m_timer.start(10);
    }
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_dueMs = 0;
    qint64 m_worstMs = 0;
};

// The nine calls that read outside replies: the local exam host's three, the update check, the host-code
// package, the tutor, and the class and class-exam backend's.
enum class Call { examSession, localExam, localHandIn, updateCheck, hostPackage, tutor, classes, classExam, examHandIn };

std::chrono::milliseconds deadlineOf(Call call)
{
    switch (call) {
    case Call::examSession:
    case Call::localExam: return std::chrono::milliseconds(LanClient::kReadDeadlineMs);
    case Call::localHandIn: return std::chrono::milliseconds(LanClient::kSubmitDeadlineMs);
    case Call::updateCheck: return std::chrono::milliseconds(AppUpdateService::kDeadlineMs);
    case Call::hostPackage: return std::chrono::milliseconds(HostApi::kDownloadDeadlineMs);
    case Call::tutor: return GuidedLearningApi::kAskDeadline;
    case Call::classes:
    case Call::classExam:
    case Call::examHandIn: return ClassApi::kDeadline;
    }
    return {};
}

// The call's outcome as its caller sees it: the answer, or the failure it reports.
QString callAgainst(Call call, const FloodServer &server)
{
    ApiConfig::setBaseUrlForTesting(server.baseUrl());
    switch (call) {
    case Call::examSession: {
        const std::optional<ValueMap> session = QCoro::waitFor(LanClient::session(server.address(), QStringLiteral("ABC123")));
        return session ? QString::fromUtf8(store::toJson(Value(*session))) : QStringLiteral("none");
    }
    case Call::localExam:
        return QCoro::waitFor(LanClient::fetchExam(server.address(), QStringLiteral("ABC123"))) ? QStringLiteral("exam") : QStringLiteral("none");
    case Call::localHandIn:
        return QCoro::waitFor(LanClient::submit(server.address(), QStringLiteral("ABC123"), ValueMap{})) ? QStringLiteral("handed in")
                                                                                                         : QStringLiteral("none");
    case Call::hostPackage: return QCoro::waitFor(HostApi::downloadPackage(QStringLiteral("HOST1"))).message.value_or(QStringLiteral("package"));
    case Call::classes: return QStringLiteral("%1 classes").arg(QCoro::waitFor(ClassApi::myClasses()).size());
    case Call::classExam: return QCoro::waitFor(ExamApi::fetchExam(42)).message.value_or(QStringLiteral("exam"));
    case Call::examHandIn: return QCoro::waitFor(ExamApi::submitExam(42, ExamSubmission{})).message.value_or(QStringLiteral("handed in"));
    case Call::tutor: {
        GuidedLearningAsk ask;
        ask.lessonId = QStringLiteral("1.1.1.LI.1");
        ask.mode = QStringLiteral("lesson_qa");
        ask.question = QStringLiteral("What is RAM?");
        const GuidedLearningResult result = QCoro::waitFor(GuidedLearningApi::ask(ask));
        return result.ok ? QStringLiteral("answer ") + result.answer : result.error + QStringLiteral(": ") + result.message;
    }
    case Call::updateCheck: {
        const UpdateCheck check = QCoro::waitFor(AppUpdateService::checkNow());
        const QString outcome = check.outcome == UpdateCheckOutcome::failed     ? QStringLiteral("failed")
                                : check.outcome == UpdateCheckOutcome::upToDate ? QStringLiteral("up to date")
                                                                                : QStringLiteral("update");
        // A failure without the installed version is the check's network failure.
        return check.installedVersion ? outcome + u' ' + *check.installedVersion : outcome;
    }
    }
    return {};
}

// What each call reports when its answer never comes whole.
QString networkFailureOf(Call call)
{
    switch (call) {
    case Call::examSession:
    case Call::localExam:
    case Call::localHandIn: return QStringLiteral("none");
    case Call::updateCheck: return QStringLiteral("failed");
    case Call::hostPackage: return QStringLiteral("Network error. Connect to the internet and try again.");
    case Call::tutor: return QStringLiteral("offline: Could not reach the server. Check your internet and try again.");
    case Call::classes: return QStringLiteral("0 classes");
    case Call::classExam: return QStringLiteral("Network error. Check your connection and try again.");
    case Call::examHandIn: return QStringLiteral("Network error. Please try again.");
    }
    return {};
}

constexpr char kSmallAnswer[] = R"({"answer":"Memory that forgets."})";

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
Measured measure(Call call, const FloodServer &server)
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

struct World {
    World()
    {
        AppVersion::setProductVersionForTesting(QStringLiteral("1.0.3+4"));
        BackendHttp::setDeadlineScaleForTesting(kDeadlineScale);
    }
    ~World()
    {
        AppVersion::setProductVersionForTesting(std::nullopt);
        AppUpdateService::resetForTesting();
    }
    BackendFixture backend;   // signed in; its own fake is not used
};
} // namespace

Q_DECLARE_METATYPE(Call)
Q_DECLARE_METATYPE(FloodServer::Shape)

class TestBackendHttp : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The network stack's one-time start (its plugins, its thread) is not a reply's doing.
        World world;
        FloodServer server(FloodServer::Shape::packed, FloodServer::deflate(R"({"answer":"warm"})"));
        QCOMPARE(callAgainst(Call::tutor, server), QStringLiteral("answer warm"));
    }

    void hostileReplyEndsInTimeWithinBounds_data()
    {
        QTest::addColumn<Call>("call");
        QTest::addColumn<FloodServer::Shape>("shape");
        const QList<QPair<const char *, Call>> calls{{"exam session", Call::examSession}, {"local exam", Call::localExam},
                                                     {"local hand-in", Call::localHandIn}, {"update check", Call::updateCheck},
                                                     {"host package", Call::hostPackage}, {"tutor", Call::tutor},
                                                     {"classes", Call::classes},          {"class exam", Call::classExam},
                                                     {"exam hand-in", Call::examHandIn}};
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
        QFETCH(Call, call);
        QFETCH(FloodServer::Shape, shape);
        World world;
        const QByteArray bomb = shape == FloodServer::Shape::packed ? deflatedBomb() : QByteArray();
        const qint64 deadlineMs = BackendHttp::scaledDeadline(deadlineOf(call)).count();
        // The timings are wall-clock on a shared machine: a round that another process's load held up runs
        // again, at most three in all. Work of the call's own on this thread shows in every round.
        Measured m;
        for (int round = 0; round < 3; ++round) {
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
        QTest::addColumn<Call>("call");
        QTest::addColumn<QByteArray>("encoding");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("outcome");
        const QByteArray session = largeObject(100000, 4 * 1024 * 1024 - 64);
        QVERIFY(session.size() <= 4 * 1024 * 1024 && session.size() > 4 * 1000 * 1000);
        QTest::newRow("exam session, 4 MiB object of 100,000 keys") << Call::examSession << QByteArray("identity") << session
                                                                    << QStringLiteral("100001 members");
        const QByteArray tutor = largeObject(20000, 2 * 1024 * 1024 - 64);
        QVERIFY(tutor.size() <= 2 * 1024 * 1024 && tutor.size() > 2 * 1000 * 1000);
        QTest::newRow("tutor, 2 MiB object, packed") << Call::tutor << QByteArray("deflate") << FloodServer::deflate(tutor)
                                                     << QStringLiteral("answer Memory that forgets.");
    }
    void largeAnswerLeavesTheWindowFree()
    {
        QFETCH(Call, call);
        QFETCH(QByteArray, encoding);
        QFETCH(QByteArray, body);
        QFETCH(QString, outcome);
        World world;
        // Wall-clock on a shared machine: a round that another process's load held up runs again, at most
        // three in all. Work of the call's own on this thread shows in every round.
        qint64 worstLagMs = 0;
        for (int round = 0; round < 3; ++round) {
            FloodServer server(FloodServer::Shape::packed, body, encoding);   // answers one request
            ApiConfig::setBaseUrlForTesting(server.baseUrl());
            TimerLag lag;
            QString got;
            if (call == Call::examSession) {
                const std::optional<ValueMap> answer = QCoro::waitFor(LanClient::session(server.address(), QStringLiteral("ABC123")));
                got = answer ? QStringLiteral("%1 members").arg(answer->size()) : QStringLiteral("none");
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

    void compressedAnswerWithinLimitIsRead_data()
    {
        QTest::addColumn<Call>("call");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("exam session") << Call::examSession << QByteArray(R"({"subject":"Computing"})")
                                      << QStringLiteral(R"({"subject":"Computing"})");
        QTest::newRow("tutor") << Call::tutor << QByteArray(R"({"answer":"Memory that forgets."})")
                               << QStringLiteral("answer Memory that forgets.");
        QTest::newRow("update check") << Call::updateCheck << QByteArray(R"({"windows":{"latest_version":"1.0.3"}})")
                                      << QStringLiteral("up to date 1.0.3");
    }
    void compressedAnswerWithinLimitIsRead()
    {
        QFETCH(Call, call);
        QFETCH(QByteArray, body);
        QFETCH(QString, outcome);
        World world;
        FloodServer server(FloodServer::Shape::packed, FloodServer::deflate(body));
        QCOMPARE(callAgainst(call, server), outcome);
    }

    void packedBodyIsReadOnlyWhole_data()
    {
        QTest::addColumn<QByteArray>("packed");
        QTest::addColumn<QByteArray>("encoding");
        QTest::addColumn<bool>("read");
        const QByteArray zlib = FloodServer::deflate(kSmallAnswer);
        QTest::newRow("zlib stream") << zlib << QByteArray("deflate") << true;
        QTest::newRow("bare deflate stream") << zlib.mid(2).chopped(4) << QByteArray("deflate") << true;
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
        FloodServer server(FloodServer::Shape::packed, packed, encoding);
        const HttpResponse response =
            QCoro::waitFor(BackendHttp::send("GET", QUrl(server.baseUrl() + QStringLiteral("/x")), {}, QByteArray(), 20s, 1024));
        QCOMPARE(response.answered(), read);
        QCOMPARE(response.body, read ? QByteArray(kSmallAnswer) : QByteArray());
        QVERIFY(!response.tooLarge);
    }

    void replyCutShortIsNoAnswer_data()
    {
        QTest::addColumn<FloodServer::Shape>("shape");
        QTest::addColumn<QByteArray>("encoding");
        QTest::addColumn<QByteArray>("body");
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
