#pragma once
// What a test watches of its own process while something outside presses on it: the highest resident size
// since a point, and how late a 10 ms timer on the window's thread fires at worst.

#include <QElapsedTimer>
#include <QTimer>

// The highest resident size since it was made, over the size it started from; short peaks count too.
class MemoryPeak {
public:
    MemoryPeak();
    qint64 growthBytes() const;
    qint64 startBytes() const { return m_startKiB * 1024; }

private:
    qint64 m_startKiB = 0;
};

// A 10 ms timer on this thread, re-armed each time it fires: how far behind its due time it fired at worst.
class TimerLag {
public:
    TimerLag();
    // A hold that lasts to the moment of asking counts too, though the timer has not fired since.
    qint64 worstMs() const { return qMax(m_worstMs, m_clock.elapsed() - m_dueMs); }

private:
    void arm();
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_dueMs = 0;
    qint64 m_worstMs = 0;
};
