// Sound-server connections closed from outside their event loop's thread, as the media library closes them.
#include "platform/media/pulse_context_guard.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QTest>

#include <pulse/context.h>
#include <pulse/thread-mainloop.h>
#include <pulse/timeval.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

// Connections sharing one running loop, whose thread goes round without pause, tidying its lists as the
// closings change them. Idle watches added last sit ahead of the connections' own in the loop's list, so each
// tidying walks past them: that widens the window a closing can fall into.
struct SharedLoop {
    pa_threaded_mainloop *loop = pa_threaded_mainloop_new();
    pa_mainloop_api *api = pa_threaded_mainloop_get_api(loop);
    std::vector<pa_context *> contexts;
    std::vector<pa_io_event *> idle;
    int pipe[2] = {-1, -1};
    pa_time_event *tick = nullptr;

    // The sound server's news wakes a real loop at any moment; here a timer that is always due does.
    static timeval soon()
    {
        timeval when{};
        pa_gettimeofday(&when);
        return when;
    }

    static void ticked(pa_mainloop_api *api, pa_time_event *event, const timeval *, void *)
    {
        const timeval next = soon();
        api->time_restart(event, &next);
    }

    static void stateChanged(pa_context *, void *loop)
    {
        pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop *>(loop), 0);
    }

    bool connect(int count)
    {
        pa_threaded_mainloop_lock(loop);
        bool ready = pa_threaded_mainloop_start(loop) >= 0;
        for (int i = 0; ready && i < count; ++i) {
            pa_context *context = pa_context_new(api, "guard test");
            contexts.push_back(context);
            pa_context_set_state_callback(context, &SharedLoop::stateChanged, loop);
            if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) ready = false;
            pa_context_state_t state;
            while (ready && (state = pa_context_get_state(context)) != PA_CONTEXT_READY) {
                if (!PA_CONTEXT_IS_GOOD(state)) ready = false;
                else pa_threaded_mainloop_wait(loop);
            }
        }
        const auto ignore = [](pa_mainloop_api *, pa_io_event *, int, pa_io_event_flags_t, void *) {};
        if (ready && ::pipe(pipe) == 0)
            for (int i = 0; i < 200; ++i) idle.push_back(api->io_new(api, pipe[0], PA_IO_EVENT_NULL, ignore, nullptr));
        const timeval first = soon();
        tick = api->time_new(api, &first, &SharedLoop::ticked, nullptr);
        pa_threaded_mainloop_unlock(loop);
        return ready;
    }

    // As the media library does: no lock taken around the closing. Returns how many ended as closed.
    int closeUnlocked()
    {
        int closed = 0;
        for (pa_context *context : contexts) {
            pa_context_disconnect(context);
            closed += pa_context_get_state(context) == PA_CONTEXT_TERMINATED;
        }
        for (pa_context *context : std::exchange(contexts, {})) pa_context_unref(context);
        return closed;
    }

    ~SharedLoop()
    {
        pa_threaded_mainloop_lock(loop);
        for (pa_io_event *event : idle) api->io_free(event);
        if (tick) api->time_free(tick);
        pa_threaded_mainloop_unlock(loop);
        pa_threaded_mainloop_stop(loop);
        for (int fd : pipe)
            if (fd >= 0) ::close(fd);
        for (pa_context *context : contexts) pa_context_unref(context);
        pa_threaded_mainloop_free(loop);
    }
};

} // namespace

class TestPulseContextGuard : public QObject {
    Q_OBJECT
private slots:
    // Without the loop held, PulseAudio aborted the process in every one of 70 runs on two to eight cores,
    // most within 10 rounds, the latest in round 118; on one core the closings seldom meet the loop's
    // thread at work, and the test can pass unguarded there.
    void closingFromAnotherThreadLeavesTheLoopWhole()
    {
        constexpr int kRounds = 200;
        constexpr int kConnections = 16;
        const int before = PulseContextGuard::watchedContexts();
        for (int round = 0; round < kRounds; ++round) {
            SharedLoop shared;
            QVERIFY2(shared.connect(kConnections), "no sound server to connect to");
            QCOMPARE(shared.closeUnlocked(), kConnections);
        }
        QCOMPARE(PulseContextGuard::watchedContexts(), before + kRounds * kConnections);
    }

    // While the closing runs, no other thread can take the loop's lock: the loop's thread cannot run either.
    void theClosingHoldsTheLoop()
    {
        SharedLoop shared;
        QVERIFY2(shared.connect(1), "no sound server to connect to");
        struct Probe {
            pa_threaded_mainloop *loop = nullptr;
            std::thread taker;
            std::atomic<bool> taken{false};
            bool heldWhileClosing = false;
        } probe;
        probe.loop = shared.loop;
        // Runs inside the closing, on the closing thread.
        const auto closing = [](pa_context *context, void *data) {
            auto *probe = static_cast<Probe *>(data);
            if (pa_context_get_state(context) != PA_CONTEXT_TERMINATED || probe->taker.joinable()) return;
            probe->taker = std::thread([probe] {
                pa_threaded_mainloop_lock(probe->loop);
                probe->taken = true;
                pa_threaded_mainloop_unlock(probe->loop);
            });
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            probe->heldWhileClosing = !probe->taken;
        };
        pa_context_set_state_callback(shared.contexts.front(), closing, &probe);
        QCOMPARE(shared.closeUnlocked(), 1);
        QVERIFY(probe.taker.joinable());
        probe.taker.join();
        QVERIFY(probe.taken);
        QVERIFY(probe.heldWhileClosing);
    }

    // The media library's own connections go through the same calls.
    void theMediaLibrarysConnectionsAreWatched()
    {
        const int before = PulseContextGuard::watchedContexts();
        QMediaDevices devices;
        Q_UNUSED(QMediaDevices::defaultAudioOutput());
        QVERIFY(PulseContextGuard::watchedContexts() > before);
    }
};

QTEST_MAIN(TestPulseContextGuard)
#include "tst_pulse_context_guard.moc"
