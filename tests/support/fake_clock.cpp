/*
 * Pins the app Clock for one test's scope and releases it on destruction.
 */
#include "support/fake_clock.h"

FakeClock::FakeClock(const QDateTime &start)
{
    Clock::setNowForTesting(start);
}

FakeClock::~FakeClock()
{
    Clock::resetForTesting();
}
