/*
 * Feeds a VelocityTracker recorded pointer samples, one start, then moves, then a release, and
 * checks the speed it reports at the release in units per second. The data rows cover steady
 * flicks in both directions, coarse pointers whose release lags the last move by a whole interval,
 * a single move after a long press, a release that moves the pointer, a pause before letting go,
 * and a press with no move at all.
 */
#include "ui/velocity_tracker.h"

#include <QTest>

using Samples = QList<QPointF>;   // (ms, x): the press, then the moves

class TestVelocityTracker : public QObject {
    Q_OBJECT

private slots:
    void speedAtRelease_data()
    {
        QTest::addColumn<Samples>("samples");
        QTest::addColumn<QPointF>("release");
        QTest::addColumn<double>("expected");   // NaN: no speed at all
        // NaN marks the one row where release must return an empty optional.
        const double none = qQNaN();

        // A move of 16 units every 16 ms is 1 unit per ms, so 1000 per second; the release 8 ms
        // after the last move adds no travel.
        Samples flick60Hz{{0, 0}};
        for (int k = 1; k <= 10; ++k) flick60Hz << QPointF(16 * k, 16 * k);
        QTest::newRow("60 Hz flick, let go 8 ms after the last move") << flick60Hz << QPointF(168, 160) << 1000.0;

        Samples left60Hz{{0, 500}};
        for (int k = 1; k <= 10; ++k) left60Hz << QPointF(16 * k, 500 - 16 * k);
        QTest::newRow("the same flick to the left") << left60Hz << QPointF(168, 340) << -1000.0;

        // A coarse pointer (a remote display): the release may follow the last move by a whole interval.
        QTest::newRow("20 Hz moves, let go 50 ms later") << Samples{{0, 0}, {50, 48}, {100, 96}, {150, 144}, {200, 192}}
                                                         << QPointF(250, 192) << 960.0;
        // 100 units every 100 ms is again 1000 per second, with the release 60 ms after the last
        // move.
        QTest::newRow("10 Hz moves") << Samples{{0, 0}, {100, 100}, {200, 200}, {300, 300}} << QPointF(360, 300) << 1000.0;
        // 200 units in 500 ms gives 400 per second.
        QTest::newRow("one move after a long press is measured from the press") << Samples{{0, 0}, {500, 200}}
                                                                               << QPointF(505, 200) << 400.0;
        // 500 matches the 30 units travelled from the move at 50 ms to the release at 110 ms, over
        // 60 ms.
        QTest::newRow("a release that moves the pointer counts") << Samples{{0, 0}, {50, 10}, {100, 20}} << QPointF(110, 40)
                                                                 << 500.0;
        // The pointer rests for 128 ms between the last move at 32 ms and the release, so the
        // speed is 0.
        QTest::newRow("rested before letting go") << Samples{{0, 0}, {16, 30}, {32, 60}} << QPointF(160, 60) << 0.0;
        QTest::newRow("pressed and let go without moving") << Samples{{0, 10}} << QPointF(40, 10) << none;
    }
    void speedAtRelease()
    {
        QFETCH(Samples, samples);
        QFETCH(QPointF, release);
        QFETCH(double, expected);
        VelocityTracker tracker;
        // Each sample's x is the time in ms and its y the position; the first sample is the press.
        tracker.start(qint64(samples.first().x()), samples.first().y());
        for (const QPointF &s : samples.mid(1)) tracker.add(qint64(s.x()), s.y());
        const std::optional<double> speed = tracker.release(qint64(release.x()), release.y());
        if (qIsNaN(expected)) {
            QVERIFY(!speed);
            return;
        }
        QVERIFY(speed);
        // Speeds within half a unit per second of the expected value pass.
        QVERIFY2(qAbs(*speed - expected) < 0.5, qPrintable(QString::number(*speed)));
    }
};

QTEST_GUILESS_MAIN(TestVelocityTracker)
#include "tst_velocity_tracker.moc"
