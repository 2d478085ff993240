#pragma once
// The application's open stores, reached by name; "lesson_progress" holds all local state.

#include "store/store_engine.h"

namespace store {

class Store {
public:
    static constexpr char kMainStore[] = "lesson_progress";

    // Where stores live: the user's documents directory unless set (tests set a temp dir).
    static void setHomeDirectory(const QString &directory);
    static QString homeDirectory();

    // Opens the named store once; later calls return the same one. nullptr with a reason on failure, and
    // noRoom set when the disk being full was that reason.
    static StoreEngine *open(const QString &name = QString::fromLatin1(kMainStore), QString *error = nullptr, bool *noRoom = nullptr);
    // The open store of that name, or nullptr.
    static StoreEngine *box(const QString &name = QString::fromLatin1(kMainStore));

    // Shortcuts on "lesson_progress". Before it is open reads give the fallback and writes fail.
    static Value get(const QString &key, const Value &fallback = {});
    static bool contains(const QString &key);
    static WriteResult put(const QString &key, const Value &value);
    static WriteResult remove(const QString &key);
    static QStringList keys();
    // Rewrites "lesson_progress" with its live values only, paced after a failure (see
    // StoreEngine::compactPaced).
    static WriteResult compact();

    // Closes every store and forgets the home directory.
    static void resetForTesting();
};

} // namespace store

using store::Store;
