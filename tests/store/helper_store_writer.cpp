// Writes batches to a store until it is killed, announcing each batch once its write has returned.
// tst_store_kill includes this file for the batch plan, so the expected state has one definition.
//
//   helper_store_writer DIR
//
// Batch n puts three keys of its own, one of seven rotating slots and the counter (= n) in one putAll,
// then deletes batch n-4's keys (keeping its "a" key when n-4 is a multiple of 10) in one removeAll.
// Prints "put n" and "retired n" after each; "compacted n" when batch n's write compacted the file.

#include "store/store_engine.h"

#include <QElapsedTimer>
#include <cstdio>

namespace storekill {

inline constexpr char kStoreName[] = "killed";
inline constexpr int kRetireLag = 4;
inline constexpr int kSlots = 7;

inline QString counterKey() { return QStringLiteral("counter"); }
inline QString batchKey(int n, char part) { return QStringLiteral("batch_%1_%2").arg(n).arg(QLatin1Char(part)); }
inline QString slotKey(int j) { return QStringLiteral("slot_%1").arg(j); }
inline bool keepsA(int n) { return n % 10 == 0; }

// Every value is a function of its batch; now and then a text long enough to span several pages.
inline Value record(int n, char part)
{
    if (part == 'c') {
        const int repeat = n % 16 == 0 ? 400 : 2;
        return QStringLiteral("note %1 \u00e9\u4e2d ").arg(n).repeated(repeat);
    }
    return ValueMap{{"batch", n},
                    {"part", QString(QLatin1Char(part))},
                    {"score", (n * 37) % 101},
                    {"ratio", n / 8.0},
                    {"done", n % 2 == 0},
                    {"answers", QList<qint64>{n, n + 1, n + 2}}};
}

inline QList<std::pair<store::StoreKey, Value>> putsOf(int n)
{
    QList<std::pair<store::StoreKey, Value>> out;
    for (char part : {'a', 'b', 'c'}) out.append({batchKey(n, part), record(n, part)});
    out.append({slotKey(n % kSlots), record(n, 's')});
    out.append({counterKey(), n});
    return out;
}

inline QList<store::StoreKey> retiredBy(int n)
{
    const int m = n - kRetireLag;
    if (m < 1) return {};
    QList<store::StoreKey> out{batchKey(m, 'b'), batchKey(m, 'c')};
    if (!keepsA(m)) out.append(batchKey(m, 'a'));
    return out;
}

// What the store holds once batches 1..last are in and every retirement but possibly last's is done.
inline QHash<QString, Value> expectedState(int last, bool lastRetired)
{
    QHash<QString, Value> out;
    if (last < 1) return out;
    out.insert(counterKey(), last);
    for (int m = 1; m <= last; ++m) {
        const int retirer = m + kRetireLag;
        const bool retired = retirer < last || (retirer == last && lastRetired);
        if (retired && !keepsA(m)) continue;
        for (char part : {'a', 'b', 'c'})
            if (!retired || part == 'a') out.insert(batchKey(m, part), record(m, part));
    }
    for (int n = std::max(1, last - kSlots + 1); n <= last; ++n) out.insert(slotKey(n % kSlots), record(n, 's'));
    return out;
}

} // namespace storekill

#ifndef KORVANI_STORE_KILL_PLAN_ONLY

namespace {

void announce(const char *what, int n)
{
    std::printf("%s %d\n", what, n);
    std::fflush(stdout);
}

bool succeeded(const store::WriteResult &r, const char *what, int n)
{
    if (r) {
        announce(what, n);
        return true;
    }
    std::fprintf(stderr, "helper_store_writer: %s %d failed: %s\n", what, n, qPrintable(r.error));
    return false;
}

bool retire(store::StoreEngine &engine, int n)
{
    return succeeded(engine.removeAll(storekill::retiredBy(n)), "retired", n);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: helper_store_writer DIR\n");
        return 2;
    }
    QString error;
    auto engine = store::StoreEngine::open(QLatin1String(storekill::kStoreName), QString::fromLocal8Bit(argv[1]), &error);
    if (!engine) {
        std::fprintf(stderr, "helper_store_writer: cannot open the store: %s\n", qPrintable(error));
        return 1;
    }
    int n = int(engine->get(storekill::counterKey()).toInt());
    // The last run may have been killed between a batch and its retirement.
    if (!retire(*engine, n)) return 1;

    // Bounded in case nobody kills it.
    QElapsedTimer running;
    running.start();
    while (running.elapsed() < 30000) {
        ++n;
        const int deadBefore = engine->deadFrames();
        if (!succeeded(engine->putAll(storekill::putsOf(n)), "put", n) || !retire(*engine, n)) return 1;
        // Without a compaction every batch after the first only adds dead frames.
        if (engine->deadFrames() < deadBefore) announce("compacted", n);
    }
    return 0;
}

#endif
