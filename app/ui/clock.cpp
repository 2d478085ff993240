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

// While a test holds the wall clock, the monotonic one stands still too and moves only with it.
struct Monotonic {
    QElapsedTimer timer;
    qint64 offsetMs = 0;
    std::optional<qint64> heldAt;
    Monotonic() { timer.start(); }
    qint64 running() const { return timer.elapsed() + offsetMs; }
};

Monotonic &monotonic()
{
    static Monotonic value;
    return value;
}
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
    const Monotonic &m = monotonic();
    return m.heldAt ? *m.heldAt : m.running();
}

void Clock::setNowForTesting(const QDateTime &fixed)
{
    fixedNow() = fixed;
    if (!monotonic().heldAt) monotonic().heldAt = monotonicMs();
}

void Clock::advanceForTesting(qint64 milliseconds)
{
    fixedNow() = now().addMSecs(milliseconds);
    Monotonic &m = monotonic();
    m.heldAt = monotonicMs() + std::max<qint64>(0, milliseconds);
}

void Clock::resetForTesting()
{
    fixedNow().reset();
    // Let go, it runs on from where it stood and never back.
    Monotonic &m = monotonic();
    if (m.heldAt) m.offsetMs = std::max(m.offsetMs, *m.heldAt - m.timer.elapsed());
    m.heldAt.reset();
}
