// What large hand-ins cost the offline exam host, on loopback only: every student of a class of 62 hands in
// a body near the host's size limit, then one student hands in again and again, each time with a change.
// Meanwhile another machine asks for "/session" every 50 ms. Prints the process's peak memory (the host and
// this driver), the store file's largest and final size, and the longest wait of a request.
//
// helper_lan_hand_ins [--students 62] [--resubmits 70] [--filler-keys 0] [--max-memory-mb 400] [--max-store-mb 200]
// --filler-keys puts that many other 1 KiB entries in the store first, as a store in long use holds.
// Exits non-zero when a hand-in fails or a figure passes its limit.

#include "services/net/lan_host_service.h"
#include "store/store.h"
#include "support/lan_fixture.h"
#include "support/temp_store.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTcpSocket>
#include <QThread>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cstdio>

namespace {

struct Reply {
    int status = 0;
    double ms = 0;
};

Reply request(const QHostAddress &from, quint16 port, const QByteArray &wire)
{
    QElapsedTimer timer;
    timer.start();
    QTcpSocket socket;
    socket.bind(from, 0);
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(10000)) return {0, double(timer.elapsed())};
    socket.write(wire);
    QByteArray answer;
    while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(30000)) answer += socket.readAll();
    answer += socket.readAll();
    return {answer.startsWith("HTTP/1.") ? answer.mid(9, 3).toInt() : 0, double(timer.nsecsElapsed()) / 1e6};
}

QByteArray handIn(const QByteArray &query, qint64 studentId, int round, qsizetype essayBytes)
{
    QByteArray json = R"({"clientSubmissionId":"big_)" + QByteArray::number(studentId) + '_' + QByteArray::number(round)
                      + R"(","studentId":)" + QByteArray::number(studentId) + R"(,"answers":{"1":"B"},"theoryAnswers":{"3":")";
    json += QByteArray(essayBytes, char('a' + round % 26));
    json += R"("},"timeUsedSeconds":)" + QByteArray::number(round) + "}";
    return "POST /submit" + query + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nContent-Length: "
           + QByteArray::number(json.size()) + "\r\n\r\n" + json;
}

QHostAddress machine(int index) { return QHostAddress(QStringLiteral("127.0.%1.%2").arg(1 + index / 200).arg(10 + index % 200)); }

double peakMemoryMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;   // kilobytes on Linux
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int students = toolArgument(args, QStringLiteral("--students"), 62);
    const int resubmits = toolArgument(args, QStringLiteral("--resubmits"), 70);
    const int fillerKeys = toolArgument(args, QStringLiteral("--filler-keys"), 0);
    const int maxMemoryMb = toolArgument(args, QStringLiteral("--max-memory-mb"), 400);
    const int maxStoreMb = toolArgument(args, QStringLiteral("--max-store-mb"), 200);

    TempStore store;
    if (fillerKeys > 0) {
        QList<std::pair<store::StoreKey, Value>> filler;
        for (int i = 0; i < fillerKeys; ++i) filler.append({store::StoreKey(QStringLiteral("filler_%1").arg(i)), Value(QString(512, u'f'))});
        Store::box()->putAll(filler);
    }
    LanHostService::setNetworkForTesting(LanFixture::loopbackNetwork());
    QCoro::waitFor(LanHostService::start(samplePackage(students - 2)));   // roster ids 7, 8, 100...
    const quint16 port = LanHostService::port();
    const QByteArray query = "?code=" + LanHostService::sessionCode().toLatin1();
    const QString storeFile = Store::box()->storeFilePath();
    // Near the host's limit on a body, with room for the rest of the hand-in.
    const qsizetype essayBytes = LanHostService::kMaxBodyBytes - 200;

    std::atomic<bool> done{false};
    std::atomic<int> failed{0};
    std::atomic<qint64> largestStore{0};
    double longestHandIn = 0;
    double longestOther = 0;
    QThread *observer = QThread::create([&] {
        // Another student's machine, asking all along.
        while (!done) {
            const Reply r = request(machine(students + 1), port, "GET /session" + query + " HTTP/1.1\r\nHost: x\r\n\r\n");
            if (r.status != 200) ++failed;
            longestOther = std::max(longestOther, r.ms);
            QThread::msleep(50);
        }
    });
    QThread *driver = QThread::create([&] {
        auto send = [&](int index, qint64 id, int round) {
            const Reply r = request(machine(index), port, handIn(query, id, round, essayBytes));
            if (r.status != 200) ++failed;
            longestHandIn = std::max(longestHandIn, r.ms);
            largestStore = std::max(largestStore.load(), QFileInfo(storeFile).size());
        };
        for (int s = 0; s < students; ++s) send(s, s < 2 ? 7 + s : 100 + (s - 2), 0);
        for (int round = 1; round <= resubmits; ++round) send(0, 7, round);
        done = true;
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    });
    QElapsedTimer wall;
    wall.start();
    observer->start();
    driver->start();
    app.exec();
    driver->wait();
    observer->wait();
    delete driver;
    delete observer;
    QCoro::waitFor(LanHostService::stop());

    const double storeMb = double(QFileInfo(storeFile).size()) / (1024.0 * 1024.0);
    const double largestMb = double(largestStore.load()) / (1024.0 * 1024.0);
    const double memoryMb = peakMemoryMb();
    const bool kept = LanHostService::submissions().value().size() == students
                      && LanHostService::submissions().value().first().timeUsedSeconds == resubmits;
    std::printf("%d hand-ins of %lld bytes, then %d by one student, %d other store keys: %.1f s\n", students,
                qlonglong(essayBytes), resubmits, fillerKeys, double(wall.elapsed()) / 1000.0);
    std::printf("peak memory %.0f MB (limit %d), store file %.1f MB at its largest, %.1f MB at the end (limit %d)\n", memoryMb,
                maxMemoryMb, largestMb, storeMb, maxStoreMb);
    std::printf("longest hand-in %.0f ms, longest \"/session\" from another machine %.0f ms, %d failed, all kept: %s\n",
                longestHandIn, longestOther, int(failed), kept ? "yes" : "no");
    return failed == 0 && kept && memoryMb < maxMemoryMb && largestMb < maxStoreMb ? 0 : 1;
}
