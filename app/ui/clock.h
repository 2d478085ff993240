#pragma once
// The one source of "now" and today's day number, and of clocks for durations that setting the computer's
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
    // Milliseconds since some fixed point, only ever forward, standing still while the machine sleeps:
    // what a lock-out or a rate counts on.
    static qint64 monotonicMs();
    // The same, but running on while the machine sleeps, as the wall clock does: what an exam's countdown
    // counts on, so closing the lid does not stop it.
    static qint64 sinceBootMs();

    // Sets the wall clock only, as a user changing the computer's time does.
    static void setNowForTesting(const QDateTime &fixed);
    // Time passes: every clock moves on.
    static void advanceForTesting(qint64 milliseconds);
    // The machine sleeps that long: the wall clock and the boot clock move on, the monotonic one does not.
    static void suspendForTesting(qint64 milliseconds);
    static void resetForTesting();
};
