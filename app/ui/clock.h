#pragma once
// The one source of "now" and today's day number, and of a clock for durations that setting the computer's
// clock does not move; tests set them instead of sleeping.

#include <QDateTime>

class Clock {
public:
    static QDateTime now();
    static qint64 nowMs() { return now().toMSecsSinceEpoch(); }
    // Whole days from 2020-01-01 to the local calendar date of now().
    static int today();
    static int dayNumber(const QDate &date);
    static QDate dateOfDay(int dayNumber);
    // Milliseconds since some fixed point, only ever forward: what a countdown or a lock-out counts on.
    static qint64 monotonicMs();

    // Sets the wall clock only, as a user changing the computer's time does.
    static void setNowForTesting(const QDateTime &fixed);
    // Time passes: both clocks move on.
    static void advanceForTesting(qint64 milliseconds);
    static void resetForTesting();
};
