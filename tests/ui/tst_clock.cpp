// The app's clocks as the system keeps them, and as tests move them.
#include "support/fake_clock.h"
#include "ui/clock.h"

#include <QFile>
#include <QTest>

class TestClock : public QObject {
    Q_OBJECT
private slots:
    // Before any test holds it: the boot clock counts from the machine's start, as the kernel's own uptime
    // (which runs on through sleep) does, not from the program's start nor from some other origin.
    void theBootClockIsTheSystemsOwn()
    {
#ifdef Q_OS_LINUX
        const auto uptimeMs = [] {
            QFile file(QStringLiteral("/proc/uptime"));
            if (!file.open(QIODevice::ReadOnly)) return qint64(-1);
            return qint64(file.readAll().split(' ').value(0).toDouble() * 1000);
        };
        const qint64 before = uptimeMs();
        const qint64 ours = Clock::sinceBootMs();
        const qint64 after = uptimeMs();
        QVERIFY(before >= 0);
        // The kernel's figure is in hundredths of a second.
        QVERIFY2(before <= ours && ours <= after + 10, qPrintable(QStringLiteral("%1 %2 %3").arg(before).arg(ours).arg(after)));
#else
        QSKIP("the boot clock is compared with the kernel's uptime on Linux only");
#endif
    }

    void aSuspendMovesOnlyTheClocksThatCountSleep()
    {
        qint64 monotonic = 0, boot = 0;
        {
            FakeClock clock;
            const QDateTime wall = Clock::now();
            monotonic = Clock::monotonicMs();
            boot = Clock::sinceBootMs();
            clock.suspend(60'000);
            QCOMPARE(Clock::now(), wall.addSecs(60));
            QCOMPARE(Clock::sinceBootMs(), boot + 60'000);
            QCOMPARE(Clock::monotonicMs(), monotonic);
            clock.advance(1'000);
            QCOMPARE(Clock::sinceBootMs(), boot + 61'000);
            QCOMPARE(Clock::monotonicMs(), monotonic + 1'000);
        }
        // Let go, neither clock goes back.
        QVERIFY(Clock::sinceBootMs() >= boot + 61'000);
        QVERIFY(Clock::monotonicMs() >= monotonic + 1'000);
    }
};

QTEST_GUILESS_MAIN(TestClock)
#include "tst_clock.moc"
