// Plays the app's sounds and leaves while they still play, as a window closed mid-sound would. Exits with 0
// when every player was released with the application object and every sound-server connection closed
// holding its event loop; 3 when a player outlived the application object; 4 when a connection closed
// without its loop held (PulseAudio then now and then finds its lists changed under it and aborts); 5 when
// no connection was seen closing at all.
#include "platform/sound_player.h"
#include "services/sound_service.h"
#include "support/temp_store.h"

#include <QApplication>
#include <QCoroTask>
#include <QPointer>

#include <pulse/context.h>
#include <pulse/thread-mainloop.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>

#include <dlfcn.h>
#include <unistd.h>

// This program's own definitions of these PulseAudio calls come first in the look-up order: the media
// library's calls reach them, and each hands on to the next definition (the guard's, where the app builds
// one, then PulseAudio's). PulseAudio itself is not linked, so that it loads with the media library, after
// the guard, as in the app; its other calls are looked up once it has.
namespace {

// The definition the media library would have reached without this one: the libraries it loads with are not
// in the program's own look-up order, so they are asked from the media library's side, the guard first.
template <typename Function>
Function next(const char *name)
{
    void *found = dlsym(RTLD_NEXT, name);
    for (const char *library : {"libapp_media.so", "libpulse.so.0"}) {
        if (found) break;
        if (void *loaded = dlopen(library, RTLD_LAZY | RTLD_NOLOAD)) found = dlsym(loaded, name);
    }
    if (!found) {
        std::fprintf(stderr, "%s was not found\n", name);
        std::abort();
    }
    return reinterpret_cast<Function>(found);
}

struct Seen {
    std::mutex mutex;
    std::set<pa_threaded_mainloop *> loops;
    std::map<pa_context *, std::pair<pa_context_notify_cb_t, void *>> callbacks;
    int closed = 0;
    int closedUnheld = 0;
};

Seen &seen()
{
    static Seen *const s = new Seen;
    return *s;
}

// Loops whose lock this thread holds through the public calls.
thread_local int heldLoops = 0;

bool onALoopThread()
{
    static const auto inThread = next<int (*)(pa_threaded_mainloop *)>("pa_threaded_mainloop_in_thread");
    Seen &s = seen();
    std::lock_guard lock(s.mutex);
    for (pa_threaded_mainloop *loop : s.loops)
        if (inThread(loop)) return true;
    return false;
}

// Runs inside the closing itself: PulseAudio tells a connection's end to its state callback at once.
void stateChanged(pa_context *context, void *)
{
    static const auto stateOf = next<pa_context_state_t (*)(const pa_context *)>("pa_context_get_state");
    Seen &s = seen();
    if (stateOf(context) == PA_CONTEXT_TERMINATED) {
        const bool held = heldLoops > 0 || onALoopThread();
        std::lock_guard lock(s.mutex);
        ++s.closed;
        s.closedUnheld += !held;
    }
    std::pair<pa_context_notify_cb_t, void *> forward{};
    {
        std::lock_guard lock(s.mutex);
        if (const auto found = s.callbacks.find(context); found != s.callbacks.end()) forward = found->second;
    }
    if (forward.first) forward.first(context, forward.second);
}

// Reads what was seen after the media library's own clean-up at exit, which runs before this.
struct Verdict {
    ~Verdict()
    {
        Seen &s = seen();
        if (s.closedUnheld > 0) {
            std::fprintf(stderr, "%d of %d sound-server connections closed without their loop held\n", s.closedUnheld, s.closed);
            _exit(4);
        }
        if (s.closed == 0) {
            std::fprintf(stderr, "no sound-server connection was seen closing\n");
            _exit(5);
        }
    }
} verdict;

} // namespace

extern "C" {

__attribute__((visibility("default"))) pa_threaded_mainloop *pa_threaded_mainloop_new()
{
    static const auto own = next<pa_threaded_mainloop *(*)()>("pa_threaded_mainloop_new");
    pa_threaded_mainloop *loop = own();
    std::lock_guard lock(seen().mutex);
    if (loop) seen().loops.insert(loop);
    return loop;
}

__attribute__((visibility("default"))) void pa_threaded_mainloop_free(pa_threaded_mainloop *loop)
{
    static const auto own = next<void (*)(pa_threaded_mainloop *)>("pa_threaded_mainloop_free");
    {
        std::lock_guard lock(seen().mutex);
        seen().loops.erase(loop);
    }
    own(loop);
}

__attribute__((visibility("default"))) void pa_threaded_mainloop_lock(pa_threaded_mainloop *loop)
{
    static const auto own = next<void (*)(pa_threaded_mainloop *)>("pa_threaded_mainloop_lock");
    own(loop);
    ++heldLoops;
}

__attribute__((visibility("default"))) void pa_threaded_mainloop_unlock(pa_threaded_mainloop *loop)
{
    static const auto own = next<void (*)(pa_threaded_mainloop *)>("pa_threaded_mainloop_unlock");
    --heldLoops;
    own(loop);
}

__attribute__((visibility("default"))) void pa_context_set_state_callback(pa_context *context, pa_context_notify_cb_t callback,
                                                                         void *userdata)
{
    static const auto own = next<void (*)(pa_context *, pa_context_notify_cb_t, void *)>("pa_context_set_state_callback");
    {
        std::lock_guard lock(seen().mutex);
        seen().callbacks[context] = {callback, userdata};
    }
    own(context, &stateChanged, nullptr);
}

} // extern "C"

int main(int argc, char **argv)
{
    QList<QPointer<SoundPlayer>> made;
    {
        QApplication application(argc, argv);
        TempStore store;
        SoundService::setPlayerFactoryForTesting([&made] {
            SoundPlayer *player = SoundPlayer::createEffectPlayer();
            made.append(player);
            return player;
        });
        for (AppSound sound : {AppSound::levelUp, AppSound::reward, AppSound::gift}) QCoro::waitFor(SoundService::play(sound));
        if (made.size() != 3) {
            std::fprintf(stderr, "expected three players, made %d\n", int(made.size()));
            return 2;
        }
    }
    for (const QPointer<SoundPlayer> &player : made)
        if (player) {
            std::fprintf(stderr, "a player outlived the application object\n");
            return 3;
        }
    return 0;
}
