#pragma once
// A crowd of classmates from a process of its own (helper_lan_flooder), the descriptor limit of a desktop
// session, and a way to run blocking requests while this thread's event loop serves the exam host: what
// the floods test and bench/bench_lan_crowd share.

#include <QByteArray>
#include <QEventLoop>
#include <QProcess>
#include <QString>
#include <QTimer>

#include <sys/resource.h>

#include <thread>

// Runs `work` on a thread of its own while this thread's event loop serves the host without pause (a
// test's wait sleeps between its turns), and waits for it; false when it ran past `timeoutMs`.
template <typename Work>
bool whileServing(Work work, int timeoutMs)
{
    QEventLoop loop;
    bool timedOut = false;
    QTimer::singleShot(timeoutMs, &loop, [&] {
        timedOut = true;
        loop.quit();
    });
    std::thread worker([&] {
        work();
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
    return !timedOut;
}

// The process's descriptor limit for as long as it lives, then the one before.
class DescriptorLimit {
public:
    explicit DescriptorLimit(rlim_t soft);
    ~DescriptorLimit();

private:
    rlimit m_before{};
};

// `addresses` machines holding the host's most connections each, silent or sending `request`, opening one
// again the moment the host closes it. Started and ended on the thread that calls. `helperDir` holds
// helper_lan_flooder (the program's own folder unless told).
class Crowd {
public:
    Crowd(quint16 port, int addresses, const QByteArray &request = {}, const QString &helperDir = {});
    ~Crowd() { leave(); }
    QString error() const { return m_error; }
    // Gone, every connection closed: what it says of itself.
    QString leave();

private:
    QProcess m_process;
    QString m_error;
};
