/*
 * MemoryPeak reads Linux /proc/self figures and aborts through qFatal when they are missing.
 * TimerLag records how late a repeating 10 ms timer fires.
 */
#include "support/window_watch.h"

#include <QFile>

namespace {

qint64 statusKiB(const QByteArray &field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) qFatal("no /proc/self/status");
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field + ':')) return line.mid(field.size() + 1).trimmed().split(' ').first().toLongLong();
    qFatal("no %s in /proc/self/status", field.constData());
}

} // namespace

MemoryPeak::MemoryPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    // Writing 5 to clear_refs resets the peak (VmHWM) to the current resident size, so later peaks
    // are measured from here.
    if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1) qFatal("cannot reset the peak resident size");
    clear.close();
    m_startKiB = statusKiB("VmRSS");
}

qint64 MemoryPeak::growthBytes() const { return (statusKiB("VmHWM") - m_startKiB) * 1024; }

TimerLag::TimerLag()
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        m_worstMs = qMax(m_worstMs, m_clock.elapsed() - m_dueMs);
        arm();
    });
    m_clock.start();
    arm();
}

void TimerLag::arm()
{
    // The due time is set just before starting, so each timeout is compared against its own
    // arming.
    m_dueMs = m_clock.elapsed() + 10;
    m_timer.start(10);
}
