// How late a 10 ms timer on the exam host's thread fires while a crowd reconnects at once (100, 300 and 1000
// addresses holding eight connections each, from a process of its own, under a desktop session's descriptor
// limit), against the same timer over the same time with the host serving the student alone. The test
// (tst_lan_host_floods) holds what gets through; this holds the thread's pace, which has no baseline doing
// the crowd's work in one piece to be held against. A report, not a test: it exits 0 unless it cannot run.
//
//   bench_lan_crowd [--helper-dir DIR]   (DIR holds helper_lan_flooder; build/tests unless told)

#include "services/net/lan_host_service.h"
#include "support/lan_crowd.h"
#include "support/lan_fixture.h"
#include "support/lan_floods.h"
#include "support/task_outcome.h"
#include "support/window_watch.h"

#include <QCoreApplication>
#include <QDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

namespace {

struct Pace {
    qint64 worstLateMs = 0;
    int served = 0;
    QString error;
};

// Ten "/session" tries from one student 300 ms apart while `crowdOf` addresses press (none: 0), with the
// host's timer watched throughout.
Pace paceWith(int crowdOf, const QString &helperDir)
{
    const DescriptorLimit desktop(1024);
    LanFixture lan;
    Pace pace;
    if (runTask(LanHostService::start(samplePackage())).failed()) {
        pace.error = QStringLiteral("the host did not start");
        return pace;
    }
    const quint16 port = LanHostService::port();
    const QByteArray session = "GET /session?code=" + LanHostService::sessionCode().toLatin1() + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    TimerLag lag;
    whileServing([&] {
        std::optional<Crowd> crowd;
        if (crowdOf > 0) {
            crowd.emplace(port, crowdOf, QByteArray(), helperDir);
            pace.error = crowd->error();
            if (!pace.error.isEmpty()) return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        for (int i = 0; i < 10; ++i) {
            if (timedRequest(QHostAddress(QStringLiteral("127.0.0.200")), port, session, 3000).status == 200) ++pace.served;
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
    }, 120000);
    pace.worstLateMs = lag.worstMs();
    return pace;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QString helperDir = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../tests"));
    const QStringList arguments = app.arguments();
    const qsizetype at = arguments.indexOf(QStringLiteral("--helper-dir"));
    if (at > 0 && at + 1 < arguments.size()) helperDir = arguments.at(at + 1);

    std::printf("The host's 10 ms timer while a crowd reconnects, against the student served alone (worst lateness)\n\n");
    std::printf("  %-22s %10s %10s %8s %8s\n", "crowd", "late ms", "alone ms", "ratio", "served");
    for (const int addresses : {100, 300, 1000}) {
        const Pace alone = paceWith(0, helperDir);
        const Pace crowded = paceWith(addresses, helperDir);
        if (!alone.error.isEmpty() || !crowded.error.isEmpty()) {
            std::fprintf(stderr, "bench_lan_crowd: %s\n", qPrintable(alone.error + crowded.error));
            return 2;
        }
        const double ratio = double(crowded.worstLateMs) / double(std::max<qint64>(1, alone.worstLateMs));
        std::printf("  %4d addresses x %-5d %10lld %10lld %8.1f %5d/10\n", addresses, LanHostService::kMaxConnectionsPerAddress,
                    qlonglong(crowded.worstLateMs), qlonglong(alone.worstLateMs), ratio, crowded.served);
    }
    return 0;
}
