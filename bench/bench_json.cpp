// Measures the JSON codec against the JSON library's own plain parse and write of the same text, run back to
// back in the same process: objects of 1,000 to 1,000,000 keys, arrays of as many items, an exam package of
// 16 MiB holding one long array, and the sample content. For each shape it prints the time per MB of both,
// their ratio, and the peak memory of a parse over the text's size (each measured in a fresh process).
// A report, not a test: it always exits 0 unless it cannot run at all.
//
//   bench_json [--runs R] [--max-items N] [--assets PATH]
//
// Every time is the median over R rounds (5 unless told); a round repeats a parse until it has run for at
// least 20 ms, so the smallest shapes are timed as fairly as the largest.

#include "store/json_codec.h"

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <malloc.h>
#include <nlohmann/json.hpp>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
    int runs = 5;
    qsizetype maxItems = 1000000;
    QString assets = QStringLiteral(KORVANI_BENCH_ASSETS);
};

[[noreturn]] void die(const char *what, const QString &detail = {})
{
    std::fprintf(stderr, "bench_json: %s %s\n", what, qPrintable(detail));
    std::exit(2);
}

// ---- shapes

// A student's record under each key: whole numbers, reals, texts and a nested object, as the app stores them.
QByteArray objectOf(qsizetype keys)
{
    QByteArray out = "{";
    for (qsizetype i = 0; i < keys; ++i) {
        if (i) out += ',';
        out += "\"lesson_" + QByteArray::number(i) + "\":";
        switch (i % 4) {
        case 0: out += QByteArray::number(i); break;
        case 1: out += QByteArray::number(i) + ".25"; break;
        case 2: out += "\"opened on day " + QByteArray::number(i % 365) + "\""; break;
        default: out += "{\"score\":" + QByteArray::number(i % 100) + ",\"done\":true}"; break;
        }
    }
    return out + "}";
}

// A list of hand-ins, each a small object.
QByteArray arrayOf(qsizetype items)
{
    QByteArray out = "[";
    for (qsizetype i = 0; i < items; ++i) {
        if (i) out += ',';
        out += "{\"studentId\":" + QByteArray::number(i) + ",\"name\":\"Learner " + QByteArray::number(i)
               + "\",\"score\":" + QByteArray::number(i % 100) + ".5,\"leftDuringExam\":false}";
    }
    return out + "]";
}

// An exam package of 16 MiB whose bulk is one array of the shortest items there are.
QByteArray arrayPackage()
{
    constexpr qsizetype kSize = 16 * 1024 * 1024;
    QByteArray out = R"({"package":{"exam":{"title":"Term test","durationMinutes":40},"roster":[],"questions":[0)";
    const QByteArray tail = "]}}";
    const qsizetype items = (kSize - out.size() - tail.size()) / 2;
    out.reserve(kSize);
    for (qsizetype i = 0; i < items; ++i) out += ",0";
    return out + tail;
}

struct Shape {
    QString name;
    QList<QByteArray> texts;   // one text, or each file of the sample content
    QString group;             // shapes of one group have their time per MB compared from smallest to largest
    qsizetype bytes() const
    {
        qsizetype n = 0;
        for (const QByteArray &t : texts) n += t.size();
        return n;
    }
};

QList<QByteArray> sampleContent(const QString &assets)
{
    QList<QByteArray> texts;
    QStringList paths;
    QDirIterator it(assets, {QStringLiteral("*.json")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) paths.append(it.next());
    paths.sort();
    for (const QString &path : paths) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) die("cannot read", path);
        texts.append(file.readAll());
    }
    if (texts.isEmpty()) die("no sample content in", assets);
    return texts;
}

QString count(qsizetype n)
{
    return QLocale(QLocale::English).toString(n);
}

// Each shape is made only when it is measured, so a child measuring one holds no other.
QList<std::function<Shape()>> shapes(const Options &o)
{
    QList<std::function<Shape()>> out;
    for (qsizetype n = 1000; n <= o.maxItems; n *= 10)
        out.append([n] { return Shape{QStringLiteral("object, %1 keys").arg(count(n)), {objectOf(n)}, QStringLiteral("object")}; });
    for (qsizetype n = 1000; n <= o.maxItems; n *= 10)
        out.append([n] { return Shape{QStringLiteral("array, %1 items").arg(count(n)), {arrayOf(n)}, QStringLiteral("array")}; });
    out.append([] { return Shape{QStringLiteral("array package, 16 MiB"), {arrayPackage()}, QString()}; });
    out.append([assets = o.assets] {
        const QList<QByteArray> texts = sampleContent(assets);
        return Shape{QStringLiteral("sample content, %1 files").arg(texts.size()), texts, QString()};
    });
    return out;
}

// ---- timing

double seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// Seconds per run of `work`, repeated until the batch has run for at least 20 ms.
double timePerRun(const std::function<void()> &work)
{
    int repeats = 0;
    const auto start = Clock::now();
    Clock::duration took{};
    do {
        work();
        ++repeats;
        took = Clock::now() - start;
    } while (took < std::chrono::milliseconds(20));
    return seconds(took) / repeats;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t mid = v.size() / 2;
    return v.size() % 2 ? v[mid] : (v[mid - 1] + v[mid]) / 2;
}

struct Times {
    double parse = 0, plainParse = 0, write = 0, plainWrite = 0;   // seconds per pass over the shape
};

// Each round times both sides back to back, so a busy spell slows them alike; the medians of the rounds'
// own figures and ratios are kept.
struct Measured {
    Times times;
    double parseRatio = 0, writeRatio = 0;
};

Measured measure(const Shape &shape, int runs)
{
    std::vector<Value> ours(size_t(shape.texts.size()));
    std::vector<nlohmann::json> plain(size_t(shape.texts.size()));
    std::vector<double> parse, plainParse, write, plainWrite, parseRatio, writeRatio;
    qsizetype sink = 0;
    for (int r = 0; r < runs; ++r) {
        const double p = timePerRun([&] {
            for (qsizetype i = 0; i < shape.texts.size(); ++i) {
                std::optional<Value> v = store::parseJson(shape.texts[i]);
                if (!v) die("the codec refused", shape.name);
                ours[size_t(i)] = std::move(*v);
            }
        });
        const double pp = timePerRun([&] {
            for (qsizetype i = 0; i < shape.texts.size(); ++i)
                plain[size_t(i)] = nlohmann::json::parse(shape.texts[i].constBegin(), shape.texts[i].constEnd());
        });
        const double w = timePerRun([&] {
            for (const Value &v : ours) sink += store::toJson(v).size();
        });
        const double pw = timePerRun([&] {
            for (const nlohmann::json &j : plain) sink += qsizetype(j.dump().size());
        });
        parse.push_back(p);
        plainParse.push_back(pp);
        write.push_back(w);
        plainWrite.push_back(pw);
        parseRatio.push_back(p / pp);
        writeRatio.push_back(w / pw);
    }
    if (sink == 0) die("nothing was written for", shape.name);
    return {{median(parse), median(plainParse), median(write), median(plainWrite)}, median(parseRatio), median(writeRatio)};
}

// ---- memory, each shape in a fresh process

qint64 statusField(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field)) return line.mid(qsizetype(std::strlen(field))).trimmed().split(' ').first().toLongLong() * 1024;
    return -1;
}

// The child: makes the shape's text, then parses it with the codec or the plain library. It prints the
// process's resident peak and how far that peak rose during the parse, over what the process held with
// the text made.
int peakOfParse(const Options &o, int shapeIndex, bool plainLibrary)
{
    const auto all = shapes(o);
    if (shapeIndex < 0 || shapeIndex >= all.size()) return 2;
    const QList<QByteArray> texts = all[shapeIndex]().texts;
    {
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1) return 3;   // resets the resident peak
    }
    const qint64 before = statusField("VmRSS:");
    // Every result is held until the peak is read, as a caller holds what it parsed.
    std::vector<nlohmann::json> plain;
    std::vector<Value> ours;
    for (const QByteArray &t : texts) {
        if (plainLibrary) {
            plain.push_back(nlohmann::json::parse(t.constBegin(), t.constEnd()));
        } else {
            std::optional<Value> v = store::parseJson(t);
            if (!v) return 4;
            ours.push_back(std::move(*v));
        }
    }
    const qint64 peak = statusField("VmHWM:");
    std::printf("%lld %lld\n", qlonglong(peak), qlonglong(peak - before));
    return 0;
}

struct Peak {
    double process = 0;   // the process's resident peak, MB
    double growth = 0;    // its rise during the parse, MB
};

Peak peakInFreshProcess(const char *self, const Options &o, int shapeIndex, bool plainLibrary)
{
    QProcess child;
    child.start(QString::fromLocal8Bit(self),
                {QStringLiteral("--peak-of"), QString::number(shapeIndex), plainLibrary ? QStringLiteral("plain") : QStringLiteral("codec"),
                 QStringLiteral("--max-items"), QString::number(o.maxItems), QStringLiteral("--assets"), o.assets});
    if (!child.waitForFinished(600000) || child.exitCode() != 0) die("the memory measurement failed for shape", QString::number(shapeIndex));
    const QList<QByteArray> figures = child.readAllStandardOutput().trimmed().split(' ');
    if (figures.size() != 2) die("the memory measurement printed nothing");
    return {figures[0].toDouble() / 1e6, figures[1].toDouble() / 1e6};
}

Options parseOptions(int argc, char **argv, int first)
{
    Options o;
    for (int i = first; i + 1 < argc; i += 2) {
        const QByteArray flag = argv[i];
        if (flag == "--runs") o.runs = std::max(1, std::atoi(argv[i + 1]));
        else if (flag == "--max-items") o.maxItems = std::max<qsizetype>(1000, std::atoll(argv[i + 1]));
        else if (flag == "--assets") o.assets = QString::fromLocal8Bit(argv[i + 1]);
        else die("unknown option", QString::fromLocal8Bit(flag));
    }
    return o;
}

// Time per MB counts as flat while the largest shape of a kind costs at most this much more per MB than
// the smallest: the smallest runs within the processor's caches and the largest, a thousand times larger,
// far beyond them, which costs a walk over scattered values up to about 1.8 times; a reader of quadratic
// time would be hundreds of times off.
constexpr double kFlatGoal = 2.0;

void ratioLine(const char *label, double value, double goal)
{
    std::printf("  %-58s %6.2fx   goal <= %.1f   %s\n", label, value, goal, value <= goal ? "goal met" : "goal missed");
}

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 4 && QByteArray(argv[1]) == "--peak-of")
        return peakOfParse(parseOptions(argc, argv, 4), std::atoi(argv[2]), QByteArray(argv[3]) == "plain");
    const Options o = parseOptions(argc, argv, 1);
    // Virtual machines can charge far more for a first touch of memory than the work itself costs, and the
    // allocator hands small blocks back again but maps large ones afresh. Freed memory stays in the process,
    // so after the first round every size is timed on the same terms. The memory is measured in fresh
    // processes with the allocator as it ships.
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max());
    const auto all = shapes(o);
    std::printf("JSON codec against the library's plain parse and write of the same text, %d rounds, medians\n\n", o.runs);
    std::printf("  %-28s %9s | %9s %9s %6s | %9s %9s %6s | %8s %8s %8s\n", "shape", "text MB", "parse", "plain", "ratio",
                "write", "plain", "ratio", "peak MB", "peak/txt", "plain");
    std::printf("  %-28s %9s | %9s %9s %6s | %9s %9s %6s | %8s %8s %8s\n", "", "", "ms/MB", "ms/MB", "", "ms/MB", "ms/MB", "", "process",
                "growth", "peak/txt");
    double worstParse = 0, worstWrite = 0, packagePeak = 0;
    QHash<QString, std::pair<double, double>> perMbRange;   // group -> (smallest's, largest's) parse ms per MB
    QHash<QString, std::pair<double, double>> writeMbRange;
    for (int i = 0; i < all.size(); ++i) {
        const Shape shape = all[i]();
        const double mb = double(shape.bytes()) / 1e6;
        const Measured m = measure(shape, o.runs);
        const Peak ours = peakInFreshProcess(argv[0], o, i, false);
        const Peak plain = peakInFreshProcess(argv[0], o, i, true);
        const double parseMs = m.times.parse * 1e3 / mb, writeMs = m.times.write * 1e3 / mb;
        std::printf("  %-28s %9.3f | %9.2f %9.2f %6.2f | %9.2f %9.2f %6.2f | %8.1f %8.2f %8.2f\n", qPrintable(shape.name), mb, parseMs,
                    m.times.plainParse * 1e3 / mb, m.parseRatio, writeMs, m.times.plainWrite * 1e3 / mb, m.writeRatio, ours.process,
                    ours.growth / mb, plain.growth / mb);
        std::fflush(stdout);
        worstParse = std::max(worstParse, m.parseRatio);
        worstWrite = std::max(worstWrite, m.writeRatio);
        if (!shape.group.isEmpty()) {
            if (!perMbRange.contains(shape.group)) perMbRange[shape.group] = {parseMs, parseMs};
            if (!writeMbRange.contains(shape.group)) writeMbRange[shape.group] = {writeMs, writeMs};
            perMbRange[shape.group].second = parseMs;
            writeMbRange[shape.group].second = writeMs;
        }
        if (shape.name.startsWith(u"array package")) packagePeak = ours.process;
    }
    std::printf("\n  peak MB: the parsing process's resident peak, program and text included; peak/txt: how far that\n"
                "  peak rose during the parse, over the text's size (codec, then the plain library).\n");
    std::printf("\nflatness (time per MB of the largest shape over the smallest's)\n");
    for (const QString &group : {QStringLiteral("object"), QStringLiteral("array")}) {
        if (!perMbRange.contains(group)) continue;
        const auto [small, large] = perMbRange[group];
        const auto [wSmall, wLarge] = writeMbRange[group];
        ratioLine(qPrintable(group + QStringLiteral(" parse, largest / smallest")), large / small, kFlatGoal);
        ratioLine(qPrintable(group + QStringLiteral(" write, largest / smallest")), wLarge / wSmall, kFlatGoal);
    }
    std::printf("\n  %-58s %6.1f MB   goal < 250   %s\n", "array package, 16 MiB: process peak", packagePeak,
                packagePeak < 250 ? "goal met" : "goal missed");
    std::printf("\nratios (codec / plain library, the worst shape's median)\n");
    ratioLine("write / plain write", worstWrite, 2.0);
    ratioLine("parse / plain parse", worstParse, 2.0);
    return 0;
}
