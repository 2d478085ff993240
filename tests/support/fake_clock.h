#pragma once
// Holds the app's Clock at a chosen moment for one test; time moves only when the test moves it.

#include "ui/clock.h"

class FakeClock {
public:
    explicit FakeClock(const QDateTime &start = QDateTime(QDate(2024, 3, 1), QTime(9, 0)));
    ~FakeClock();
    void advance(qint64 ms) { Clock::advanceForTesting(ms); }
    void set(const QDateTime &now) { Clock::setNowForTesting(now); }
    // The machine sleeps: no timer fires, and the clocks that count sleep move on.
    void suspend(qint64 ms) { Clock::suspendForTesting(ms); }
};
