#include "ui/clock.h"

#include <QElapsedTimer>

#include <optional>

#if defined(Q_OS_LINUX) || defined(Q_OS_DARWIN)
#include <time.h>
#elif defined(Q_OS_WIN)
#include <windows.h>
#endif

namespace {
std::optional<QDateTime> &fixedNow()
{
    static std::optional<QDateTime> value;
    return value;
}
const QDate kEpochDay(2020, 1, 1);

qint64 awakeMs()
{
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer.elapsed();
}

// A clock that counts the time the machine spent asleep.
qint64 bootMs()
{
#if defined(Q_OS_LINUX)
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
#elif defined(Q_OS_DARWIN)
    // Apple's monotonic clock, unlike Linux's, runs on through sleep.
    return qint64(clock_gettime_nsec_np(CLOCK_MONOTONIC) / 1000000);
#elif defined(Q_OS_WIN)
    // Counts sleep and hibernation (the "unbiased" interrupt time would leave them out).
    return qint64(GetTickCount64());
#else
    return awakeMs();
#endif
}

// One running clock. While a test holds the wall clock it stands still too and moves only when told.
struct Running {
    qint64 (*read)();
    qint64 offsetMs = 0;
    std::optional<qint64> heldAt;
    qint64 value() const { return heldAt ? *heldAt : read() + offsetMs; }
    void hold() { if (!heldAt) heldAt = value(); }
    void move(qint64 ms) { heldAt = value() + std::max<qint64>(0, ms); }
    // Let go, it runs on from where it stood and never back.
    void release()
    {
        if (heldAt) offsetMs = std::max(offsetMs, *heldAt - read());
        heldAt.reset();
    }
};

Running &monotonic()
{
    static Running value{awakeMs};
    return value;
}

Running &sinceBoot()
{
    static Running value{bootMs};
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

qint64 Clock::monotonicMs() { return monotonic().value(); }

qint64 Clock::sinceBootMs() { return sinceBoot().value(); }

void Clock::setNowForTesting(const QDateTime &fixed)
{
    fixedNow() = fixed;
    monotonic().hold();
    sinceBoot().hold();
}

void Clock::advanceForTesting(qint64 milliseconds)
{
    fixedNow() = now().addMSecs(milliseconds);
    monotonic().move(milliseconds);
    sinceBoot().move(milliseconds);
}

void Clock::suspendForTesting(qint64 milliseconds)
{
    fixedNow() = now().addMSecs(milliseconds);
    monotonic().hold();
    sinceBoot().move(milliseconds);
}

void Clock::resetForTesting()
{
    fixedNow().reset();
    monotonic().release();
    sinceBoot().release();
}
