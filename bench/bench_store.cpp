// Measures the store engine against the floors it should stay close to: reading and checksumming the
// file, loading the same data from SQLite, and a bare append of the same bytes; and the memory an open
// store holds. A report, not a test: it always exits 0 unless it cannot run at all.
//
//   bench_store [--keys N] [--runs R] [--dir PATH]
//
// R is the number of rounds; every figure is the median over them.

#include "store/store_engine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <limits>
#include <malloc.h>
#include <random>
#include <unistd.h>
#include <vector>

using store::StoreEngine;
using store::StoreKey;
namespace format = store::format;

namespace {

// Defaults hold for any flag not given; an empty dir puts the scratch directory under the system's
// temporary path.
struct Options {
    int keys = 100000;
    int runs = 9;
    QString dir;
};

// One key and its value; the same samples fill the store, the SQLite table, the put rounds and the
// bare-write frames, so every figure covers identical data.
struct Sample {
    StoreKey key;
    Value value;
};

// ---- data that looks like a year of use by a class sharing one machine

const char *const kStudents[] = {"Ama_Owusu", "Kwame_Mensah", "Efua_Boateng", "Yaw_Asante", "Akosua_Darko",
                                 "Kofi_Adjei", "Abena_Sarpong", "Kojo_Appiah", "Adwoa_Frimpong", "Kwesi_Nyarko"};
// Picked with rng() % 4, which relies on exactly four entries here.
const char *const kLevels[] = {"recall", "understand", "apply", "analyse"};
// Indexed with rng() % std::size, so words can be added or removed freely.
const char *const kWords[] = {"the", "computer", "stores", "data", "in", "memory", "while", "a", "program",
                              "runs", "input", "output", "device", "keyboard", "screen", "network", "file"};

// Four numeric parts drawn from 1..4, 1..6, 1..5 and 1..9, e.g. "3.2.5.LI.7", so at most 4*6*5*9 =
// 1080 distinct lessons recur across the data set.
QString lessonId(std::mt19937 &rng)
{
    return QStringLiteral("%1.%2.%3.LI.%4").arg(rng() % 4 + 1).arg(rng() % 6 + 1).arg(rng() % 5 + 1).arg(rng() % 9 + 1);
}

// Joins words with single spaces and no trailing space; zero words gives an empty string, though
// the only caller asks for 3 to 8.
QString sentence(std::mt19937 &rng, int words)
{
    QString out;
    for (int i = 0; i < words; ++i) {
        if (i) out += QLatin1Char(' ');
        out += QLatin1String(kWords[rng() % std::size(kWords)]);
    }
    return out;
}

// Fifteen fields in the order the quiz writes them, with per-question results and per-concept scores.
Value progressRecord(std::mt19937 &rng, const QString &lesson)
{
    // A quiz of 4 to 8 questions, so total is never zero and masteryPercent's division is defined;
    // correct runs from 0 to total.
    const int total = int(rng() % 5) + 4;
    const int correct = int(rng() % (total + 1));
    ValueMap concepts;
    // Two concepts per record, each with halved counts by integer division; mastery needs correct
    // * 5 >= total * 4, i.e. at least 80%, e.g. total 5 and correct 4 gives 20 >= 20.
    for (int c = 0; c < 2; ++c)
        concepts.insert(QStringLiteral("c%1_%2").arg(lesson).arg(c),
                        ValueMap{{"answered", total / 2}, {"correct", correct / 2}, {"total", total / 2},
                                 {"bestCorrect", correct / 2}, {"mastered", correct * 5 >= total * 4}});
    // One result per question; q % 2 alternates conceptId between the two concepts above, so every
    // result names a concept that exists in conceptScores.
    ValueList results;
    for (int q = 0; q < total; ++q)
        results.append(ValueMap{{"questionId", QStringLiteral("%1_q%2").arg(lesson).arg(q + 1)},
                                {"conceptId", QStringLiteral("c%1_%2").arg(lesson).arg(q % 2)},
                                {"level", kLevels[rng() % 4]},
                                {"difficulty", int(rng() % 3) + 1},
                                {"correct", rng() % 3 != 0}});
    // masteryPercent truncates, e.g. 3 of 7 correct gives 300 / 7 = 42; the timestamp's day field
    // is zero-padded to two digits.
    return ValueMap{{"lessonId", lesson},
                    {"answered", total},
                    {"correct", correct},
                    {"total", total},
                    {"bestScore", correct},
                    {"firstTryCorrect", correct},
                    {"bestFirstTryScore", correct},
                    {"completed", true},
                    {"mastered", correct * 5 >= total * 4},
                    {"masteryThreshold", 80},
                    {"masteryPercent", correct * 100 / total},
                    {"attemptCount", int(rng() % 4) + 1},
                    {"conceptScores", concepts},
                    {"questionResults", results},
                    {"lastAttempt", QStringLiteral("2025-03-%1T10:15:30.123456").arg(rng() % 28 + 1, 2, 10, QLatin1Char('0'))}};
}

// box 0..4 and dueDay 1900..2099; ease is a real, so each review item carries a floating-point
// value besides its integers.
Value reviewItem(std::mt19937 &rng, const QString &lesson)
{
    return ValueMap{{"lessonId", lesson}, {"box", int(rng() % 5)}, {"dueDay", 1900 + int(rng() % 200)}, {"ease", 2.5}};
}

// Keys are unique: the running index is part of each.
std::vector<Sample> makeDataset(int count)
{
    // A fixed seed makes every run build the same data set, so figures from separate runs compare
    // like with like.
    std::mt19937 rng(20250304);
    std::vector<Sample> out;
    out.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        const QString student = QLatin1String(kStudents[rng() % std::size(kStudents)]);
        const QString lesson = lessonId(rng);
        // Of every 50 keys, kind 0 is a quiz record, 1..15 notes, 16..27 review items and 28..49
        // plain flags; with 100,000 keys that is 2,000, 30,000, 24,000 and 44,000.
        const int kind = i % 50;
        if (kind < 1)
            out.push_back({QStringLiteral("quiz_%1_%2_%3").arg(student, lesson).arg(i), progressRecord(rng, lesson)});
        else if (kind < 16)
            out.push_back({QStringLiteral("note_%1_%2_%3").arg(student, lesson).arg(i), sentence(rng, 3 + int(rng() % 6))});
        else if (kind < 28)
            out.push_back({QStringLiteral("review_%1_%2_q%3").arg(student, lesson).arg(i), reviewItem(rng, lesson)});
        else
            out.push_back({QStringLiteral("opened_%1_%2_%3").arg(student, lesson).arg(i), true});
    }
    // Returned in creation order, which is also the order the store, SQLite and the put rounds
    // receive them.
    return out;
}

// ---- timing

using Clock = std::chrono::steady_clock;

// Measures up to the moment of the call, so each caller reads it right after the timed work and
// before any checks.
double seconds(Clock::time_point from)
{
    return std::chrono::duration<double>(Clock::now() - from).count();
}

// Takes a copy so sorting leaves the caller's figures in round order; with an even count it
// averages the two middle values, e.g. {1, 2, 4, 9} gives 3.
double median(std::vector<double> xs)
{
    std::sort(xs.begin(), xs.end());
    const size_t n = xs.size();
    return n % 2 ? xs[n / 2] : (xs[n / 2 - 1] + xs[n / 2]) / 2;
}

// Every measurement runs once per round and the rounds follow one another, so a stretch in which the
// host slows the machine falls on both figures of a ratio alike. The first round only warms up.
class Rounds {
public:
    // Returns the measurement's handle, its index into both vectors, which median() and ratio()
    // take later.
    int add(std::function<double()> run)
    {
        m_runs.push_back(std::move(run));
        m_times.emplace_back();
        return int(m_runs.size()) - 1;
    }
    // Runs rounds + 1 passes; pass 0 is the warm-up and is dropped, so each measurement keeps
    // exactly `rounds` times, one per round, in round order.
    void run(int rounds)
    {
        // With three measurements, pass 1 runs them as 1, 2, 0 and pass 2 as 2, 0, 1.
        for (int r = 0; r <= rounds; ++r)
            for (size_t i = 0; i < m_runs.size(); ++i) {
                // Each round starts one measurement later, so none always runs right after the same one.
                const size_t at = (i + size_t(r)) % m_runs.size();
                const double elapsed = m_runs[at]();
                if (r > 0) m_times[at].push_back(elapsed);
            }
    }
    // The median over the kept rounds of the measurement with handle m.
    double median(int m) const { return ::median(m_times[size_t(m)]); }
    // The median of each round's own ratio of the two.
    double ratio(int numerator, int denominator) const
    {
        // Both rows have one entry per round, so a[r] / b[r] pairs figures taken within the same
        // round.
        std::vector<double> ratios;
        const auto &a = m_times[size_t(numerator)], &b = m_times[size_t(denominator)];
        for (size_t r = 0; r < a.size(); ++r) ratios.push_back(a[r] / b[r]);
        return ::median(ratios);
    }

private:
    // Parallel vectors indexed by the handle add() returns.
    std::vector<std::function<double()>> m_runs;
    std::vector<std::vector<double>> m_times;
};

// Exits with 2, the same code measureOpenMemory uses for an empty store, so a failing child makes
// its parent stop as well.
[[noreturn]] void die(const char *what, const QString &why = {})
{
    std::fprintf(stderr, "bench_store: %s %s\n", what, qPrintable(why));
    std::exit(2);
}

// ---- the measured operations

std::unique_ptr<StoreEngine> openStore(const QString &dir, const QString &name)
{
    QString error;
    // A null engine means the open failed and the error text says why; the bench cannot go on
    // without the store.
    auto engine = StoreEngine::open(name, dir, &error);
    if (!engine) die("cannot open the store:", error);
    return engine;
}

// Every frame of the file, checksummed but not decoded. Returns the frame count.
qint64 readAndCheck(const QString &path)
{
    // Reads the whole file first, so the figure includes the read as well as the checksums.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) die("cannot read", path);
    const QByteArray bytes = file.readAll();
    const char *data = bytes.constData();
    const qint64 size = bytes.size();
    qint64 p = 0, frames = 0;
    // At least four bytes must remain for the next frame's length field to be read.
    while (size - p >= 4) {
        const quint32 length = format::readU32(data + p);
        // A length below the format's minimum or one running past the file ends the walk, as does
        // a checksum mismatch; the caller compares the frame count with the key count.
        if (length < format::kMinFrameLength || length > size - p) break;
        // The last four bytes of each frame hold the CRC-32 of everything before them in that
        // frame, length field included.
        if (format::crc32(data + p, length - 4) != format::readU32(data + p + length - 4)) break;
        p += length;
        ++frames;
    }
    return frames;
}

// The value's bytes as the store file holds them, without the frame's length, key and checksum.
QByteArray encodedValue(const Sample &s)
{
    // Encodes a full frame and cuts out the middle: 4 length bytes and the key (2 bytes plus its
    // UTF-8 text) in front, 4 checksum bytes behind; a 20-byte frame for key "a" yields 9 value
    // bytes from offset 7.
    format::FrameBuffer buffer;
    QString error;
    if (!format::appendFrame(buffer, s.key, &s.value, &error)) die("cannot encode a value:", error);
    // The UTF-8 byte count, not the QString length, since a non-ASCII key takes more bytes than
    // characters.
    const size_t keyBytes = 2 + size_t(s.key.text.toUtf8().size());
    return QByteArray(buffer.data() + 4 + keyBytes, qsizetype(buffer.size() - 8 - keyBytes));
}

// sqlite3_step reports success as SQLITE_DONE or SQLITE_ROW, so those count as success alongside
// SQLITE_OK.
void sqliteCheck(int rc, sqlite3 *db, const char *what)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) die(what, QString::fromUtf8(sqlite3_errmsg(db)));
}

// Runs once on a fresh path in the scratch directory; CREATE TABLE would fail if the table already
// existed.
void writeSqlite(const QString &path, const std::vector<Sample> &samples)
{
    sqlite3 *db = nullptr;
    sqliteCheck(sqlite3_open(QFile::encodeName(path).constData(), &db), db, "sqlite open");
    // BEGIN opens one transaction for all inserts, closed by the COMMIT below, so rows do not
    // commit one at a time.
    sqliteCheck(sqlite3_exec(db, "CREATE TABLE kv (key TEXT PRIMARY KEY, value BLOB); BEGIN", nullptr, nullptr, nullptr), db, "sqlite create");
    sqlite3_stmt *insert = nullptr;
    sqliteCheck(sqlite3_prepare_v2(db, "INSERT INTO kv VALUES (?, ?)", -1, &insert, nullptr), db, "sqlite prepare");
    for (const Sample &s : samples) {
        const QByteArray key = s.key.text.toUtf8();
        // The stored value holds exactly the store's own value bytes, so loading it costs what
        // reading the store's values would.
        const QByteArray value = encodedValue(s);
        // SQLITE_TRANSIENT makes SQLite copy the bytes, since key and value go out of scope at the
        // end of each iteration.
        sqlite3_bind_text(insert, 1, key.constData(), int(key.size()), SQLITE_TRANSIENT);
        sqlite3_bind_blob(insert, 2, value.constData(), int(value.size()), SQLITE_TRANSIENT);
        sqliteCheck(sqlite3_step(insert), db, "sqlite insert");
        // Reset lets the one prepared statement serve every row.
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqliteCheck(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "sqlite commit");
    sqlite3_close(db);
}

// Loads every row into `add`, from a fresh connection as an app start would.
template <typename Add>
qint64 loadSqlite(const QString &path, Add &&add)
{
    sqlite3 *db = nullptr;
    // Read-only and opened fresh on every call, so each load pays the connection's setup as an app
    // start would.
    sqliteCheck(sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr), db, "sqlite open");
    sqlite3_stmt *select = nullptr;
    sqliteCheck(sqlite3_prepare_v2(db, "SELECT key, value FROM kv", -1, &select, nullptr), db, "sqlite prepare");
    qint64 rows = 0;
    while (sqlite3_step(select) == SQLITE_ROW) {
        // Each column's text or blob is fetched before its byte count, the order SQLite asks for.
        const auto *key = reinterpret_cast<const char *>(sqlite3_column_text(select, 0));
        const int keyBytes = sqlite3_column_bytes(select, 0);
        const auto *value = static_cast<const char *>(sqlite3_column_blob(select, 1));
        const int valueBytes = sqlite3_column_bytes(select, 1);
        // Key and value are handed over as temporaries so `add` can move them into its container.
        add(QString::fromUtf8(key, keyBytes), QByteArray(value, valueBytes));
        ++rows;
    }
    sqlite3_finalize(select);
    sqlite3_close(db);
    // Callers check the size of their own container against the key count rather than this total.
    return rows;
}

std::vector<QByteArray> encodedFrames(const std::vector<Sample> &samples)
{
    // Whole frames, length and checksum included, encoded ahead of the rounds so the bare-write
    // figure holds no encoding.
    std::vector<QByteArray> frames;
    frames.reserve(samples.size());
    format::FrameBuffer buffer;
    for (const Sample &s : samples) {
        // Cleared each time so each QByteArray holds exactly one frame.
        buffer.clear();
        QString error;
        if (!format::appendFrame(buffer, s.key, &s.value, &error)) die("cannot encode a value:", error);
        frames.emplace_back(buffer.data(), qsizetype(buffer.size()));
    }
    return frames;
}

// ---- report

void figure(const char *label, double value, const char *unit)
{
    // Label padded to 58 columns so the values line up.
    std::printf("  %-58s %10.3f %s\n", label, value, unit);
}

void ratio(const char *label, double value, const char *goalText, bool met)
{
    // goalText is only printed; whether the goal is met is decided by the caller.
    std::printf("  %-44s %6.2fx   goal %-6s %s\n", label, value, goalText, met ? "goal met" : "goal missed");
}

qint64 residentBytes()
{
    // Reads VmRSS from /proc/self/status, given in kB and scaled to bytes; -1 when the file or
    // line is absent.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    return -1;
}

// Run in a fresh process with the allocator as it ships, so nothing that earlier work freed hides in the
// figure: the growth of the resident set from before the open to after it, with the store still open.
int measureOpenMemory(const QString &dir, const QString &name)
{
    // Only the store opened between these two readings accounts for the growth, since the child
    // process does nothing else.
    const qint64 before = residentBytes();
    auto engine = openStore(dir, name);
    const qint64 after = residentBytes();
    std::printf("%lld\n", qlonglong(after - before));
    // An empty store gives exit code 2, which makes the parent stop.
    return engine->size() > 0 ? 0 : 2;
}

qint64 openMemoryInFreshProcess(const char *self, const QString &dir, const QString &name)
{
    // Reruns this executable with --rss-of-open; main handles that before any mallopt call, so the
    // child keeps the default allocator settings.
    QProcess child;
    child.start(QString::fromLocal8Bit(self), {QStringLiteral("--rss-of-open"), dir, name});
    // A child that hangs for two minutes or exits nonzero ends the whole bench.
    if (!child.waitForFinished(120000) || child.exitCode() != 0) die("the memory measurement failed");
    return child.readAllStandardOutput().trimmed().toLongLong();
}

// Writes the data set into a new store, a thousand keys per batch.
void buildStore(const QString &dir, const std::vector<Sample> &samples)
{
    // The engine is destroyed on return, closing the store before anything times opening it.
    auto engine = openStore(dir, QStringLiteral("bench"));
    QList<std::pair<StoreKey, Value>> chunk;
    for (size_t i = 0; i < samples.size(); ++i) {
        chunk.append({samples[i].key, samples[i].value});
        // Flushes every 1000 samples and once more at the last, e.g. 2500 samples go in as 1000,
        // 1000 and 500.
        if (chunk.size() == 1000 || i + 1 == samples.size()) {
            if (!engine->putAll(chunk)) die("cannot build the store");
            chunk.clear();
        }
    }
}

// Per-put time including compactions, the number of compactions seen, and puts that failed.
struct Replacing {
    double secondsPerPut = 0;
    int compactions = 0;
    int failures = 0;
};

// Replacing every key of the full store: dead frames pile up and compactions run inside the puts.
Replacing replaceEveryKey(const QString &dir, const std::vector<Sample> &samples)
{
    // A put that replaces a key adds a dead frame, so a drop in deadFrames after a put marks a
    // compaction that ran inside it.
    Replacing out;
    auto engine = openStore(dir, QStringLiteral("bench"));
    int lastDead = engine->deadFrames();
    const auto t = Clock::now();
    for (const Sample &s : samples) {
        if (!engine->put(s.key, s.value)) ++out.failures;
        if (engine->deadFrames() < lastDead) ++out.compactions;
        lastDead = engine->deadFrames();
    }
    out.secondsPerPut = seconds(t) / double(samples.size());
    return out;
}

// The rounds' measurement of each figure.
struct Figures {
    // Each field holds the handle Rounds::add returned for that measurement.
    int open = 0, check = 0, openAndRead = 0, sqliteHash = 0, sqliteVector = 0, sqliteDecoded = 0, put = 0, write = 0;
};

// Times are seconds per measurement, scaled here to ms for whole operations and to us for single
// puts and writes.
void report(const Rounds &rounds, const Figures &f, const Replacing &replacing, double openMemory, qint64 storeBytes,
            qsizetype keyCount)
{
    std::printf("\nfigures\n");
    figure("(a) open the store", rounds.median(f.open) * 1e3, "ms");
    figure("    open the store and read every key once", rounds.median(f.openAndRead) * 1e3, "ms");
    figure("(b) read the file and check every frame's CRC-32", rounds.median(f.check) * 1e3, "ms");
    figure("(c) SQLite: load every row into a QHash", rounds.median(f.sqliteHash) * 1e3, "ms");
    figure("    SQLite: load every row into a std::vector (for reference)", rounds.median(f.sqliteVector) * 1e3, "ms");
    figure("    SQLite: load every row into a QHash, each value decoded (ref.)", rounds.median(f.sqliteDecoded) * 1e3, "ms");
    figure("(d) put of one key on an open store", rounds.median(f.put) * 1e6, "us per put");
    figure("(e) bare write() of the same frame, O_APPEND", rounds.median(f.write) * 1e6, "us per write");
    figure("    put replacing a key of the full store (for reference)", replacing.secondsPerPut * 1e6, "us per put");
    std::printf("      (%d compactions during those %lld puts)\n", replacing.compactions, qlonglong(keyCount));
    figure("(f) resident-set growth of a fresh process opening the store", openMemory / 1e6, "MB");
    figure("    the store file", double(storeBytes) / 1e6, "MB");

    const double openVsCheck = rounds.ratio(f.open, f.check);
    const double openVsSqliteVector = rounds.ratio(f.open, f.sqliteVector);
    const double readAllVsSqliteHash = rounds.ratio(f.openAndRead, f.sqliteHash);
    const double putVsWrite = rounds.ratio(f.put, f.write);
    // Taken outside the rounds: the median of three fresh processes over the file's size.
    const double memoryVsFile = openMemory / double(storeBytes);
    std::printf("\nratios (each the median over the rounds of that round's own ratio)\n");
    ratio("open / read-and-check", openVsCheck, "<= 2.5", openVsCheck <= 2.5);
    ratio("open / SQLite load into a vector", openVsSqliteVector, "< 1", openVsSqliteVector < 1.0);
    ratio("open and read every key / SQLite load into a QHash", readAllVsSqliteHash, "< 1", readAllVsSqliteHash < 1.0);
    std::printf("  %-44s %6.2fx   (for reference)\n", "open and read every key / SQLite, decoded", rounds.ratio(f.openAndRead, f.sqliteDecoded));
    ratio("put / bare write", putVsWrite, "<= 1.5", putVsWrite <= 1.5);
    ratio("memory after open / file size", memoryVsFile, "<= 2", memoryVsFile <= 2.0);
}

// Flags come in flag-value pairs; a final flag with no value is ignored, and non-numeric keys or
// runs fall back to 1.
Options parseOptions(int argc, char **argv)
{
    Options o;
    for (int i = 1; i + 1 < argc; i += 2) {
        const QByteArray flag = argv[i];
        if (flag == "--keys") o.keys = std::max(1, std::atoi(argv[i + 1]));
        else if (flag == "--runs") o.runs = std::max(1, std::atoi(argv[i + 1]));
        else if (flag == "--dir") o.dir = QString::fromLocal8Bit(argv[i + 1]);
        else die("unknown option", QString::fromLocal8Bit(flag));
    }
    return o;
}

} // namespace

int main(int argc, char **argv)
{
    // Child mode is checked first so it never reaches the mallopt calls below.
    if (argc == 4 && QByteArray(argv[1]) == "--rss-of-open") return measureOpenMemory(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    const Options opt = parseOptions(argc, argv);
    // Virtual machines can charge far more for a first touch of memory than the work itself costs.
    // Freed memory stays in the process, so after the warm-up run every figure measures the work.
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max());
    // The scratch directory and every file in it are removed when main returns.
    QTemporaryDir scratch(opt.dir.isEmpty() ? QDir::tempPath() + QStringLiteral("/bench_store-XXXXXX")
                                            : opt.dir + QStringLiteral("/bench_store-XXXXXX"));
    if (!scratch.isValid()) die("cannot create a temporary directory");
    const QString dir = scratch.path();
    const auto keyCount = qsizetype(opt.keys);

    const std::vector<Sample> samples = makeDataset(opt.keys);
    buildStore(dir, samples);
    // The same name that buildStore and openStore use, with the format's file extension.
    const QString storePath = dir + QStringLiteral("/bench") + QLatin1String(format::kStoreExtension);
    const qint64 storeBytes = QFileInfo(storePath).size();
    std::printf("store: %lld keys, %.2f MB file, %d rounds, each running every figure once; figures are medians\n", qlonglong(keyCount),
                double(storeBytes) / 1e6, opt.runs);

    std::vector<double> memory;
    // Three fresh processes, their median taken to smooth the resident-set readings.
    for (int r = 0; r < 3; ++r) memory.push_back(double(openMemoryInFreshProcess(argv[0], dir, QStringLiteral("bench"))));
    const double openMemory = median(memory);

    Rounds rounds;
    Figures figures;
    // Most ratios' two measurements are added one after the other, so they run back to back; every ratio
    // is taken within a round.
    figures.open = rounds.add([&] {
        const auto t = Clock::now();
        auto engine = openStore(dir, QStringLiteral("bench"));
        const double elapsed = seconds(t);
        if (engine->size() != keyCount) die("the reopened store lost keys");
        return elapsed;
    });

    figures.check = rounds.add([&] {
        const auto t = Clock::now();
        const qint64 frames = readAndCheck(storePath);
        const double elapsed = seconds(t);
        if (frames != keyCount) die("the frame walk stopped early");
        return elapsed;
    });

    // The key list is fetched once outside timing, so openAndRead times only the open and the
    // gets.
    const QList<StoreKey> allKeys = openStore(dir, QStringLiteral("bench"))->keys();
    figures.openAndRead = rounds.add([&] {
        const auto t = Clock::now();
        auto engine = openStore(dir, QStringLiteral("bench"));
        qsizetype found = 0;
        for (const StoreKey &k : allKeys) found += engine->get(k).isNull() ? 0 : 1;
        const double elapsed = seconds(t);
        if (found != keyCount) die("a key read back as nothing");
        return elapsed;
    });

    const QString sqlitePath = dir + QStringLiteral("/bench.sqlite");
    // Written once, before the rounds, so no round pays for building the table.
    writeSqlite(sqlitePath, samples);
    figures.sqliteHash = rounds.add([&] {
        const auto t = Clock::now();
        QHash<QString, QByteArray> rows;
        // Reserved up front so hash growth does not tilt this figure against the store.
        rows.reserve(keyCount);
        loadSqlite(sqlitePath, [&](QString &&k, QByteArray &&v) { rows.insert(std::move(k), std::move(v)); });
        const double elapsed = seconds(t);
        if (rows.size() != keyCount) die("SQLite lost rows");
        return elapsed;
    });
    // What an application keeping its data in SQLite would also do before using a row.
    figures.sqliteDecoded = rounds.add([&] {
        const auto t = Clock::now();
        QHash<QString, Value> rows;
        rows.reserve(keyCount);
        // One cache shared across every row of this load and handed to each decode.
        format::TextCache texts;
        qint64 unreadable = 0;
        loadSqlite(sqlitePath, [&](QString &&k, QByteArray &&v) {
            Value value;
            if (!format::decodeValue(v.constData(), size_t(v.size()), value, &texts)) ++unreadable;
            rows.insert(std::move(k), std::move(value));
        });
        const double elapsed = seconds(t);
        if (rows.size() != keyCount || unreadable) die("SQLite rows did not decode");
        return elapsed;
    });
    // Only a timing reference; unlike the hash loads, its row count is not checked.
    figures.sqliteVector = rounds.add([&] {
        const auto t = Clock::now();
        std::vector<std::pair<QString, QByteArray>> rows;
        rows.reserve(size_t(keyCount));
        loadSqlite(sqlitePath, [&](QString &&k, QByteArray &&v) { rows.emplace_back(std::move(k), std::move(v)); });
        return seconds(t);
    });

    int putFailures = 0;
    figures.put = rounds.add([&] {
        // A new directory each round, so every round puts into an empty store; engine is declared
        // after it and thus closed before the directory is removed.
        QTemporaryDir putDir(dir + QStringLiteral("/puts-XXXXXX"));
        auto engine = openStore(putDir.path(), QStringLiteral("puts"));
        const auto t = Clock::now();
        for (const Sample &s : samples)
            if (!engine->put(s.key, s.value)) ++putFailures;
        return seconds(t) / double(samples.size());
    });

    const std::vector<QByteArray> frames = encodedFrames(samples);
    int writeFailures = 0;
    figures.write = rounds.add([&] {
        const QByteArray path = QFile::encodeName(dir + QStringLiteral("/bare.log"));
        ::unlink(path.constData());
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (fd < 0) die("cannot create the bare log");
        const auto t = Clock::now();
        for (const QByteArray &f : frames)
            if (::write(fd, f.constData(), size_t(f.size())) != f.size()) ++writeFailures;
        // Taken before close, so closing the file is not part of the per-write time.
        const double elapsed = seconds(t) / double(frames.size());
        ::close(fd);
        return elapsed;
    });

    // Every measurement runs once per round, in a rotating order.
    rounds.run(opt.runs);

    // Runs after the rounds because it rewrites the "bench" store; the open figures would
    // otherwise include its dead frames.
    const Replacing replacing = replaceEveryKey(dir, samples);
    putFailures += replacing.failures;

    // Failures only warn; the report still prints.
    if (putFailures || writeFailures) std::printf("warning: %d puts and %d bare writes failed\n", putFailures, writeFailures);

    report(rounds, figures, replacing, openMemory, storeBytes, keyCount);
    return 0;
}
