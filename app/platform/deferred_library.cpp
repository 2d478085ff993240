#include "platform/deferred_library.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

#include <future>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#ifdef Q_OS_UNIX
#include <dlfcn.h>
#endif

namespace {

// Beside this library.
QString libraryPath(const char *name)
{
    QString folder = QCoreApplication::applicationDirPath();
#ifdef Q_OS_UNIX
    Dl_info info{};
    if (dladdr(reinterpret_cast<void *>(&libraryPath), &info) && info.dli_fname)
        folder = QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
#endif
    return QDir(folder).filePath(QString::fromLatin1(name));
}

bool loadNow(const char *name)
{
    // Loaded for the rest of the process.
    auto *library = new QLibrary(libraryPath(name));
    if (library->load()) return true;
    qWarning("%s", qPrintable(library->errorString()));
    return false;
}

std::mutex &loadsMutex()
{
    static std::mutex mutex;
    return mutex;
}

// The background loads, one after the other on a thread of their own.
std::future<void> &preloading()
{
    static std::future<void> loading;
    return loading;
}

// One load per library, shared by whoever waits for it.
std::map<std::string, std::shared_future<bool>> &loads()
{
    static std::map<std::string, std::shared_future<bool>> started;
    return started;
}

} // namespace

bool DeferredLibrary::load(const char *name)
{
    std::shared_future<bool> done;
    std::promise<bool> loaded;
    bool ours = false;
    {
        std::lock_guard lock(loadsMutex());
        auto found = loads().find(name);
        if (found == loads().end()) {
            found = loads().emplace(name, loaded.get_future().share()).first;
            ours = true;
        }
        done = found->second;
    }
    // The lock only guards the table: a library's own start-up, or another library's load, never waits on it.
    if (ours) loaded.set_value(loadNow(name));
    return done.get();
}

void DeferredLibrary::preloadAll()
{
    std::lock_guard lock(loadsMutex());
    // The network first: the first call to the backend waits for it. Then the web engine, the larger, which
    // opening an activity waits for.
    std::vector<std::pair<const char *, std::shared_ptr<std::promise<bool>>>> pending;
    for (const char *name : {kNet, kWeb, kMedia}) {
        if (loads().count(name)) continue;
        auto loaded = std::make_shared<std::promise<bool>>();
        loads().emplace(name, loaded->get_future().share());
        pending.emplace_back(name, loaded);
    }
    if (pending.empty()) return;
    preloading() = std::async(std::launch::async, [pending] {
        for (const auto &[name, loaded] : pending) loaded->set_value(loadNow(name));
    });
}

void DeferredLibrary::finishPreloading()
{
    std::future<void> loading;
    {
        std::lock_guard lock(loadsMutex());
        loading = std::move(preloading());
    }
    if (loading.valid()) loading.wait();
}
