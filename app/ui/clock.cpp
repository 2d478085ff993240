#include "ui/clock.h"

#include <optional>

namespace {
std::optional<QDateTime> &fixedNow()
{
    static std::optional<QDateTime> value;
    return value;
}
const QDate kEpochDay(2020, 1, 1);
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

void Clock::setNowForTesting(const QDateTime &fixed)
{
    fixedNow() = fixed;
}

void Clock::advanceForTesting(qint64 milliseconds)
{
    fixedNow() = now().addMSecs(milliseconds);
}

void Clock::resetForTesting()
{
    fixedNow().reset();
}
