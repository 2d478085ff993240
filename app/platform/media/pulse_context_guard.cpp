#include "platform/media/pulse_context_guard.h"

#include <pulse/context.h>
#include <pulse/thread-mainloop.h>

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

#include <map>
#include <mutex>

namespace {

struct Watch {
    std::mutex mutex;
    std::map<const pa_mainloop_api *, pa_threaded_mainloop *> loops;
    std::map<const pa_context *, pa_threaded_mainloop *> contexts;
    int watched = 0;
};

// Never destroyed: the media library closes its connections from its own clean-up at exit.
Watch &watch()
{
    static Watch *const w = new Watch;
    return *w;
}

// PulseAudio's own definition: the next one after this library, or, should PulseAudio come first in the
// look-up order (then nothing reaches these but by name), the library's own.
template <typename Function>
Function pulseOwn(const char *name)
{
    void *found = dlsym(RTLD_NEXT, name);
    if (!found)
        if (void *pulse = dlopen("libpulse.so.0", RTLD_LAZY | RTLD_NOLOAD)) found = dlsym(pulse, name);
    if (!found) {
        std::fprintf(stderr, "PulseAudio's %s was not found\n", name);
        std::abort();
    }
    return reinterpret_cast<Function>(found);
}

pa_threaded_mainloop *loopOf(const pa_context *context)
{
    Watch &w = watch();
    std::lock_guard lock(w.mutex);
    const auto found = w.contexts.find(context);
    return found == w.contexts.end() ? nullptr : found->second;
}

// The loop's own thread already holds its lock while it runs callbacks; the lock is recursive.
template <typename Call>
void holdingLoopOf(const pa_context *context, Call call)
{
    pa_threaded_mainloop *loop = loopOf(context);
    const bool hold = loop && !pa_threaded_mainloop_in_thread(loop);
    if (hold) pa_threaded_mainloop_lock(loop);
    call();
    if (hold) pa_threaded_mainloop_unlock(loop);
}

// PulseAudio may make one kind of connection through the other; the outer call counts it once.
thread_local int creating = 0;

template <typename Create>
pa_context *watched(const pa_mainloop_api *api, Create create)
{
    ++creating;
    pa_context *context = create();
    --creating;
    if (!context || creating) return context;
    Watch &w = watch();
    std::lock_guard lock(w.mutex);
    // A new connection may sit where a freed one was.
    w.contexts.erase(context);
    if (const auto found = w.loops.find(api); found != w.loops.end()) {
        w.contexts[context] = found->second;
        ++w.watched;
    }
    return context;
}

} // namespace

int PulseContextGuard::watchedContexts()
{
    Watch &w = watch();
    std::lock_guard lock(w.mutex);
    return w.watched;
}

extern "C" {

__attribute__((visibility("default"))) pa_mainloop_api *pa_threaded_mainloop_get_api(pa_threaded_mainloop *loop)
{
    static const auto own = pulseOwn<pa_mainloop_api *(*)(pa_threaded_mainloop *)>("pa_threaded_mainloop_get_api");
    pa_mainloop_api *api = own(loop);
    if (api) {
        Watch &w = watch();
        std::lock_guard lock(w.mutex);
        w.loops[api] = loop;
    }
    return api;
}

__attribute__((visibility("default"))) void pa_threaded_mainloop_free(pa_threaded_mainloop *loop)
{
    static const auto own = pulseOwn<void (*)(pa_threaded_mainloop *)>("pa_threaded_mainloop_free");
    {
        Watch &w = watch();
        std::lock_guard lock(w.mutex);
        std::erase_if(w.loops, [loop](const auto &entry) { return entry.second == loop; });
        std::erase_if(w.contexts, [loop](const auto &entry) { return entry.second == loop; });
    }
    own(loop);
}

__attribute__((visibility("default"))) pa_context *pa_context_new(pa_mainloop_api *api, const char *name)
{
    static const auto own = pulseOwn<pa_context *(*)(pa_mainloop_api *, const char *)>("pa_context_new");
    return watched(api, [&] { return own(api, name); });
}

__attribute__((visibility("default"))) pa_context *pa_context_new_with_proplist(pa_mainloop_api *api, const char *name,
                                                                                 const pa_proplist *properties)
{
    static const auto own = pulseOwn<pa_context *(*)(pa_mainloop_api *, const char *, const pa_proplist *)>(
        "pa_context_new_with_proplist");
    return watched(api, [&] { return own(api, name, properties); });
}

__attribute__((visibility("default"))) void pa_context_disconnect(pa_context *context)
{
    static const auto own = pulseOwn<void (*)(pa_context *)>("pa_context_disconnect");
    holdingLoopOf(context, [&] { own(context); });
}

__attribute__((visibility("default"))) void pa_context_unref(pa_context *context)
{
    static const auto own = pulseOwn<void (*)(pa_context *)>("pa_context_unref");
    holdingLoopOf(context, [&] { own(context); });
}

} // extern "C"
