/*
 * Keeps a process-wide registry of open store engines, keyed by lower-cased name, along with the
 * directory new engines open in. open reuses an engine already registered under that name;
 * otherwise it opens one in the home directory and keeps ownership of it. The key-value calls go
 * to box() called without a name. When no engine is found, they answer with the fallback, false,
 * an empty list or a failed write.
 */
#include "store/store.h"

#include <QStandardPaths>
#include <map>

namespace store {

namespace {
struct Registry {
    QString home;
    std::map<QString, std::unique_ptr<StoreEngine>> open;
};
Registry &registry()
{
    static Registry r;
    return r;
}
} // namespace

void Store::setHomeDirectory(const QString &directory)
{
    registry().home = directory;
}

QString Store::homeDirectory()
{
    // An empty home falls back to the documents folder, and that choice is kept. A later
    // setHomeDirectory affects only engines opened after it.
    if (registry().home.isEmpty())
        registry().home = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return registry().home;
}

StoreEngine *Store::open(const QString &name, QString *error, bool *noRoom)
{
    // Lower-casing makes names that differ only in case share one engine; box looks names up the
    // same way.
    const QString key = name.toLower();
    if (noRoom) *noRoom = false;
    if (StoreEngine *existing = box(key)) return existing;
    auto engine = StoreEngine::open(key, homeDirectory(), error, noRoom);
    // A failed open registers nothing, so a later call tries again.
    if (!engine) return nullptr;
    StoreEngine *raw = engine.get();
    registry().open[key] = std::move(engine);
    return raw;
}

StoreEngine *Store::box(const QString &name)
{
    auto &open = registry().open;
    auto it = open.find(name.toLower());
    return it == open.end() ? nullptr : it->second.get();
}

Value Store::get(const QString &key, const Value &fallback)
{
    StoreEngine *s = box();
    return s ? s->get(key, fallback) : fallback;
}

bool Store::contains(const QString &key)
{
    StoreEngine *s = box();
    return s && s->contains(key);
}

WriteResult Store::put(const QString &key, const Value &value)
{
    StoreEngine *s = box();
    return s ? s->put(key, value) : WriteResult{false, QStringLiteral("the store is not open")};
}

WriteResult Store::remove(const QString &key)
{
    StoreEngine *s = box();
    return s ? s->remove(key) : WriteResult{false, QStringLiteral("the store is not open")};
}

WriteResult Store::compact()
{
    StoreEngine *s = box();
    return s ? s->compactPaced() : WriteResult{false, QStringLiteral("the store is not open")};
}

QStringList Store::keys()
{
    StoreEngine *s = box();
    return s ? s->textKeys() : QStringList();
}

void Store::resetForTesting()
{
    // Destroys every engine; pointers from open or box become invalid.
    registry().open.clear();
    registry().home.clear();
}

} // namespace store
