#pragma once
// The one source of "now" and today's day number; tests set it instead of sleeping.

#include <QDateTime>

class Clock {
public:
    static QDateTime now();
    static qint64 nowMs() { return now().toMSecsSinceEpoch(); }
    // Whole days from 2020-01-01 to the local calendar date of now().
    static int today();
    static int dayNumber(const QDate &date);
    static QDate dateOfDay(int dayNumber);

    static void setNowForTesting(const QDateTime &fixed);
    static void advanceForTesting(qint64 milliseconds);
    static void resetForTesting();
};
