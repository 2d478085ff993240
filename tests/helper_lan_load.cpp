// Load on the offline exam host, on loopback only: a class of simulated students, each from an address of
// its own in 127.0.0.0/8, fetch the session and the exam and hand in at once, round after round, from a thread of their own while the host runs on the main
// thread as it does in the app. Prints throughput, p50/p99 latency, and the "/session" request rate beside
// a static server given with --compare-port (serving session.json written into --compare-dir).
//
// helper_lan_load [--students 60] [--rounds 20] [--seconds 3] [--compare-port N --compare-dir DIR]

#include "services/net/lan_host_service.h"
#include "store/json_codec.h"
#include "support/lan_fixture.h"
#include "support/temp_store.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpSocket>
#include <QSet>
#include <QThread>

#ifdef Q_OS_LINUX
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <latch>
#include <memory>
#include <mutex>

namespace {

struct Sample {
    double ms = 0;
    int status = 0;
    QByteArray body;
};

// Each simulated machine has an address of its own on loopback, as each student's computer has in a room.
QHostAddress machine(int index)
{
    return QHostAddress(QStringLiteral("127.0.%1.%2").arg(index / 200).arg(10 + index % 200));
}

// Connects from `from`. The port is left to the connect: a bind that picks one itself searches past every
// connection still in TIME_WAIT and would measure the kernel rather than the host.
bool connectFrom(QTcpSocket &socket, const QHostAddress &from, quint16 port)
{
#ifdef Q_OS_LINUX
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(from.toIPv4Address());
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(port);
    remote.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::setsockopt(fd, IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &one, sizeof one) != 0
        || ::bind(fd, reinterpret_cast<const sockaddr *>(&local), sizeof local) != 0
        || ::connect(fd, reinterpret_cast<const sockaddr *>(&remote), sizeof remote) != 0) {
        if (fd >= 0) ::close(fd);
        return false;
    }
    return socket.setSocketDescriptor(fd);
#else
    socket.bind(from, 0);
    socket.connectToHost(QHostAddress::LocalHost, port);
    return socket.waitForConnected(5000);
#endif
}

// One request on a connection of its own from `from`, answered and closed; blocking, for the driver's threads.
Sample request(const QHostAddress &from, quint16 port, const QByteArray &wire)
{
    QElapsedTimer timer;
    timer.start();
    QTcpSocket socket;
    if (!connectFrom(socket, from, port)) return {double(timer.nsecsElapsed()) / 1e6, 0};
    socket.write(wire);
    QByteArray answer;
    while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(5000)) answer += socket.readAll();
    answer += socket.readAll();
    const int status = answer.startsWith("HTTP/1.") ? answer.mid(9, 3).toInt() : 0;
    const qsizetype end = answer.indexOf("\r\n\r\n");
    return {double(timer.nsecsElapsed()) / 1e6, status, end < 0 ? QByteArray() : answer.mid(end + 4)};
}

QByteArray get(const QByteArray &pathAndQuery)
{
    return "GET " + pathAndQuery + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
}

QByteArray post(const QByteArray &pathAndQuery, const QByteArray &json)
{
    return "POST " + pathAndQuery + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nContent-Type: application/json\r\n"
           "Content-Length: " + QByteArray::number(json.size()) + "\r\n\r\n" + json;
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5))];
}

// Runs `work(student)` for every student at once, each on a thread of its own, and waits for all.
template <typename Work>
void everyoneAtOnce(int students, Work work)
{
    std::vector<std::unique_ptr<QThread>> threads;
    // Waiting threads sleep rather than spin, so they take no time from the host they are about to load.
    std::latch ready(students);
    std::latch go(1);
    for (int s = 0; s < students; ++s) {
        threads.emplace_back(QThread::create([s, &work, &ready, &go] {
            ready.count_down();
            go.wait();
            work(s);
        }));
        threads.back()->start();
    }
    ready.wait();
    go.count_down();
    for (auto &t : threads) t->wait();
}

// Requests per second on "/session" from `clients` connections at a time for `seconds`.
double sessionRate(quint16 port, const QByteArray &path, int clients, double seconds, int *failures)
{
    std::atomic<int> done{0}, failed{0};
    QElapsedTimer clock;
    clock.start();
    everyoneAtOnce(clients, [&](int client) {
        while (clock.elapsed() < seconds * 1000) {
            const Sample s = request(machine(client), port, get(path));
            (s.status == 200 ? done : failed)++;
        }
    });
    *failures = failed;
    return done / (double(clock.elapsed()) / 1000.0);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int students = toolArgument(args, QStringLiteral("--students"), 60);
    const int rounds = toolArgument(args, QStringLiteral("--rounds"), 20);
    const int seconds = toolArgument(args, QStringLiteral("--seconds"), 3);
    const int comparePort = toolArgument(args, QStringLiteral("--compare-port"), 0);
    const qsizetype dirAt = args.indexOf(QStringLiteral("--compare-dir"));
    const QString compareDir = dirAt >= 0 && dirAt + 1 < args.size() ? args[dirAt + 1] : QString();

    TempStore store;
    LanHostService::setNetworkForTesting(LanFixture::loopbackNetwork());
    const LanPackage package = samplePackage(students - 2);   // roster ids 7, 8, 100...
    QCoro::waitFor(LanHostService::start(package));
    const quint16 port = LanHostService::port();
    const QByteArray code = "?code=" + LanHostService::sessionCode().toLatin1();

    int exitCode = 0;
    // The driver works from its own thread; the host answers on this one, in its event loop.
    QThread *driver = QThread::create([&] {
        std::vector<double> latencies;
        std::vector<double> perRoute[3];
        std::mutex lock;
        std::atomic<int> errors{0};
        QElapsedTimer wall;
        wall.start();
        for (int round = 0; round < rounds; ++round) {
            everyoneAtOnce(students, [&](int s) {
                const qint64 id = s < 2 ? 7 + s : 100 + (s - 2);
                const QByteArray body = R"({"clientSubmissionId":"load_)" + QByteArray::number(id) + R"(","studentId":)"
                                        + QByteArray::number(id) + R"(,"answers":{"1":"B"},"timeUsedSeconds":)" + QByteArray::number(round) + "}";
                const QHostAddress from = machine(s);
                const Sample samples[] = {request(from, port, get("/session" + code)), request(from, port, get("/exam" + code)),
                                          request(from, port, post("/submit" + code, body))};
                std::lock_guard guard(lock);
                for (int r = 0; r < 3; ++r) perRoute[r].push_back(samples[r].ms);
                for (const Sample &sample : samples) {
                    latencies.push_back(sample.ms);
                    if (sample.status != 200) ++errors;
                }
            });
        }
        const double elapsed = double(wall.elapsed()) / 1000.0;
        std::printf("students %d, rounds %d: %zu requests in %.2f s, %.0f requests/s, p50 %.2f ms, p99 %.2f ms, %d failed\n",
                    students, rounds, latencies.size(), elapsed, double(latencies.size()) / elapsed, percentile(latencies, 0.5),
                    percentile(latencies, 0.99), int(errors));
        const char *routes[] = {"/session", "/exam", "/submit"};
        for (int r = 0; r < 3; ++r)
            std::printf("  %-8s p50 %.2f ms, p99 %.2f ms\n", routes[r], percentile(perRoute[r], 0.5), percentile(perRoute[r], 0.99));
        if (errors || percentile(latencies, 0.99) >= 50) exitCode = 1;

        int failures = 0;
        const double ours = sessionRate(port, "/session" + code, 16, seconds, &failures);
        std::printf("/session from the exam host: %.0f requests/s (%d failed)\n", ours, failures);
        if (comparePort > 0 && !compareDir.isEmpty()) {
            QFile file(compareDir + QStringLiteral("/session.json"));
            // The very bytes the host serves, so both servers answer the same JSON.
            if (file.open(QIODevice::WriteOnly)) file.write(request(machine(0), port, get("/session" + code)).body);
            file.close();
            int theirFailures = 0;
            const double theirs = sessionRate(quint16(comparePort), "/session.json", 16, seconds, &theirFailures);
            std::printf("/session as a static file from the comparison server: %.0f requests/s (%d failed); ratio %.2f\n", theirs,
                        theirFailures, theirs > 0 ? ours / theirs : 0.0);
            if (theirs > 0 && ours < theirs / 2) exitCode = 1;
        }
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    });
    driver->start();
    app.exec();
    driver->wait();
    delete driver;

    // No lost or doubled hand-in: one kept per student, each from the last round.
    const QList<LanSubmission> &kept = LanHostService::submissions().value();
    QSet<qint64> ids;
    bool lastRound = true;
    for (const LanSubmission &s : kept) {
        ids.insert(s.studentId);
        lastRound &= s.timeUsedSeconds == rounds - 1;
    }
    const bool whole = kept.size() == students && ids.size() == students && lastRound;
    std::printf("kept %lld submissions for %lld students, all from the last round: %s\n", qlonglong(kept.size()),
                qlonglong(ids.size()), lastRound ? "yes" : "no");
    QCoro::waitFor(LanHostService::stop());
    return whole ? exitCode : 1;
}
