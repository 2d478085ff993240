#pragma once
// This thread's own processor time, in nanoseconds, where the system keeps one (the wall clock elsewhere):
// a timing taken with it leaves out the time spent waiting for a busy machine's cores.

#include <QElapsedTimer>
#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <time.h>
#endif

inline qint64 threadTimeNanos()
{
#ifdef Q_OS_UNIX
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
#else
    static QElapsedTimer wall;
    if (!wall.isValid()) wall.start();
    return wall.nsecsElapsed();
#endif
}
