// The app's clocks as the system keeps them, and as tests move them.
#include "support/fake_clock.h"
#include "ui/clock.h"

#include <QTest>

#ifdef Q_OS_LINUX
#include <time.h>
#endif

class TestClock : public QObject {
    Q_OBJECT
private slots:
    // Before any test holds it: the boot clock is the system's, which counts the time asleep.
    void theBootClockIsTheSystemsOwn()
    {
#ifdef Q_OS_LINUX
        const auto boot = [] {
            timespec ts{};
            clock_gettime(CLOCK_BOOTTIME, &ts);
            return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
        };
        const qint64 before = boot();
        const qint64 ours = Clock::sinceBootMs();
        const qint64 after = boot();
        QVERIFY2(before <= ours && ours <= after, qPrintable(QStringLiteral("%1 %2 %3").arg(before).arg(ours).arg(after)));
#else
        QSKIP("the boot clock is compared with the system's on Linux only");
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
