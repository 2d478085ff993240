/*
 * Tests the app lifecycle model: how AppLifecycle::derive turns Qt's application state, window
 * visibility and a minimised flag into one State, that a FakeLifecycle jump signals each state in
 * between, and that watchWindow follows a real widget as it is shown, minimised and hidden.
 * Clock::today is also checked under a FakeClock, counting whole days from 1 January 2020.
 */
#include "support/fake_clock.h"
#include "support/fake_lifecycle.h"
#include "ui/app_lifecycle.h"
#include "ui/clock.h"

#include <QSignalSpy>
#include <QTest>

using State = AppLifecycle::State;
// Needed so Qt::ApplicationState can be a data column and pass through QFETCH.
Q_DECLARE_METATYPE(Qt::ApplicationState)

class TestAppLifecycle : public QObject {
    Q_OBJECT
private slots:
    void derivedState_data()
    {
        QTest::addColumn<Qt::ApplicationState>("appState");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<bool>("minimised");
        QTest::addColumn<State>("expected");
        QTest::newRow("focused window") << Qt::ApplicationActive << true << false << State::Resumed;
        QTest::newRow("window lost focus") << Qt::ApplicationInactive << true << false << State::Inactive;
        // Minimised wins over the application state: minimised while active is Hidden too.
        QTest::newRow("minimised") << Qt::ApplicationInactive << true << true << State::Hidden;
        QTest::newRow("minimised while active") << Qt::ApplicationActive << true << true << State::Hidden;
        // No visible window, or a suspended application, counts as Paused.
        QTest::newRow("no window shown") << Qt::ApplicationInactive << false << false << State::Paused;
        QTest::newRow("suspended") << Qt::ApplicationSuspended << true << false << State::Paused;
    }
    void derivedState()
    {
        QFETCH(Qt::ApplicationState, appState);
        QFETCH(bool, visible);
        QFETCH(bool, minimised);
        QFETCH(State, expected);
        QCOMPARE(AppLifecycle::derive(appState, visible, minimised), expected);
    }

    // Each jump is signalled one step at a time: from Resumed to Paused passes Inactive and
    // Hidden, and the way back passes Hidden and Inactive.
    void observersSeeEveryStateOnTheWay()
    {
        FakeLifecycle lifecycle;
        QSignalSpy spy(&AppLifecycle::instance(), &AppLifecycle::stateChanged);
        lifecycle.moveTo(State::Paused);
        lifecycle.moveTo(State::Resumed);
        lifecycle.moveTo(State::Detached);
        QList<State> seen;
        for (const auto &args : spy) seen << args.at(0).value<State>();
        QCOMPARE(seen, QList<State>({State::Inactive, State::Hidden, State::Paused, State::Hidden, State::Inactive,
                                     State::Resumed, State::Detached}));
    }

    void followsTheMainWindow()
    {
        QWidget window;
        AppLifecycle &lifecycle = AppLifecycle::instance();
        lifecycle.watchWindow(&window);
        QCOMPARE(lifecycle.state(), State::Resumed);   // not shown yet: the app counts as starting
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const State shown = lifecycle.state();
        // The window may not get the focus, so either state is allowed.
        QVERIFY(shown == State::Resumed || shown == State::Inactive);
        QSignalSpy spy(&lifecycle, &AppLifecycle::stateChanged);
        window.setWindowState(Qt::WindowMinimized);
        QCOMPARE(lifecycle.state(), State::Hidden);
        window.hide();
        QCOMPARE(lifecycle.state(), State::Paused);
        QCOMPARE(spy.last().at(0).value<State>(), State::Paused);
        window.setWindowState(Qt::WindowNoState);
        window.show();
        QCOMPARE(lifecycle.state(), shown);
        // Stops watching, so the singleton holds no pointer to this stack widget after it goes.
        lifecycle.watchWindow(nullptr);
    }

    void dayNumbersCountFromTheFirstOf2020_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<int>("day");
        QTest::newRow("the first day") << QDateTime(QDate(2020, 1, 1), QTime(0, 0)) << 0;
        QTest::newRow("late on the first day") << QDateTime(QDate(2020, 1, 1), QTime(23, 59, 59)) << 0;
        // 31 days of January plus 29 of February 2020 gives 60.
        QTest::newRow("across the leap day") << QDateTime(QDate(2020, 3, 1), QTime(8, 0)) << 60;
        // 366 + 365 + 365 + 365 = 1461 days to 1 January 2024, plus 31 + 29 gives 1521.
        QTest::newRow("a later year") << QDateTime(QDate(2024, 3, 1), QTime(9, 0)) << 1521;
    }
    void dayNumbersCountFromTheFirstOf2020()
    {
        QFETCH(QDateTime, now);
        QFETCH(int, day);
        FakeClock clock(now);
        QCOMPARE(Clock::today(), day);
        // 86,400,000 ms is exactly one day, so the number moves on by one.
        clock.advance(24 * 3600 * 1000);
        QCOMPARE(Clock::today(), day + 1);
    }
};

QTEST_MAIN(TestAppLifecycle)
#include "tst_app_lifecycle.moc"
