#include "ui/clock.h"

#include <QElapsedTimer>

#include <optional>

namespace {
std::optional<QDateTime> &fixedNow()
{
    static std::optional<QDateTime> value;
    return value;
}
const QDate kEpochDay(2020, 1, 1);
qint64 g_monotonicOffsetMs = 0;
} // namespace

QDateTime Clock::now()
{
    return fixedNow() ? *fixedNow() : QDateTime::currentDateTime();
}

int Clock::today()
{
    return dayNumber(now().toLocalTime().date());
}

int Clock::dayNumber(const QDate &date)
{
    return int(kEpochDay.daysTo(date));
}

QDate Clock::dateOfDay(int dayNumber)
{
    return kEpochDay.addDays(dayNumber);
}

qint64 Clock::monotonicMs()
{
    static const QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer.elapsed() + g_monotonicOffsetMs;
}

void Clock::setNowForTesting(const QDateTime &fixed)
{
    fixedNow() = fixed;
}

void Clock::advanceForTesting(qint64 milliseconds)
{
    fixedNow() = now().addMSecs(milliseconds);
    g_monotonicOffsetMs += std::max<qint64>(0, milliseconds);
}

void Clock::resetForTesting()
{
    fixedNow().reset();
}
