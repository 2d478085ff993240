// The JSON codec's time grows with the text's size alone: a body as large as an exam host accepts parses
// within a little more than the JSON library's own parse of the same text, timed beside it, however many
// keys it holds, and a text sixteen times larger takes about sixteen times as long to read and to write.
#include "baselines/json_library.h"
#include "store/json_codec.h"
#include "support/thread_time.h"

#include <QTest>
#include <algorithm>
#include <limits>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

constexpr qsizetype kHostBodyBytes = 256 * 1024;
// Turns of the codec's parse and the library's, each keeping its best.
constexpr int kTurns = 9;
// Per byte, the large text against the small one: read 0.86-1.51 and write 0.64-1.37 measured here, quiet and
// beside twelve busy loops on two cores; a quadratic reader would be at sixteen.
constexpr double kMaxGrowth = 2.5;

// `work`'s time on this thread's processor time.
template <typename Work>
qint64 timed(Work work)
{
    const qint64 started = threadTimeNanos();
    work();
    return threadTimeNanos() - started;
}

// The least of `runs` timings of `work`: what is left of a busy spell slows one run, not all.
template <typename Work>
qint64 bestOf(int runs, Work work)
{
    qint64 best = std::numeric_limits<qint64>::max();
    for (int i = 0; i < runs; ++i) best = std::min(best, timed(work));
    return best;
}

// An object of `keys` members, each a short text, about `bytes` long in all.
QByteArray objectOf(int keys, qsizetype bytes)
{
    QByteArray out = "{";
    const qsizetype perMember = bytes / keys;
    for (int i = 0; i < keys; ++i) {
        const QByteArray name = (i ? ",\"" : "\"") + QByteArray::number(i) + "\":\"";
        out += name + QByteArray(qMax<qsizetype>(0, perMember - name.size() - 1), 'a') + '"';
    }
    return out + '}';
}

QByteArray recordsOf(int count)
{
    QByteArray out = "[";
    for (int i = 0; i < count; ++i)
        out += (i ? ",{\"studentId\":" : "{\"studentId\":") + QByteArray::number(i) + ",\"name\":\"Learner " + QByteArray::number(i)
               + "\",\"score\":" + QByteArray::number(i % 100) + ".5,\"leftDuringExam\":false}";
    return out + ']';
}

} // namespace

class TestJsonCodecSpeed : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
#ifdef __GLIBC__
        // A virtual machine can charge far more for the first touch of fresh memory than the work costs, and
        // the allocator hands small blocks back again but maps large ones afresh: freed memory stays in the
        // process, so the small and the large text are timed on the same terms.
        mallopt(M_MMAP_MAX, 0);
        mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max());
#endif
    }

    // The codec's parse of a host's body against the JSON library's plain parse of the same text, both built
    // as the application is. Measured here, quiet and beside twelve busy loops on two cores: 19,000 keys
    // 1.08-1.54 times, one long text 0.79-1.44, records 1.03-1.25; a codec that parsed everything twice
    // measured 2.27-2.99, 1.91-2.44 and 2.07-2.31, past each bound.
    void hostRequestBodyParsesQuickly_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<double>("most");
        QTest::newRow("19,000 keys") << objectOf(19000, kHostBodyBytes - 16) << 2.0;
        QTest::newRow("one long text") << "[\"" + QByteArray(kHostBodyBytes - 16, 'a') + "\"]" << 1.6;
        QTest::newRow("records") << recordsOf(3000) << 1.6;
    }
    void hostRequestBodyParsesQuickly()
    {
        QFETCH(QByteArray, text);
        QFETCH(double, most);
        QVERIFY(text.size() <= kHostBodyBytes);
        // By turns, so what is left of a busy spell weighs on both alike.
        qint64 took = std::numeric_limits<qint64>::max(), library = took;
        for (int i = 0; i < kTurns; ++i) {
            took = std::min(took, timed([&] { QVERIFY(store::parseJson(text)); }));
            library = std::min(library, timed([&] { QVERIFY(jsonLibraryParses(text)); }));
        }
        const double ratio = double(took) / double(std::max<qint64>(1, library));
        const QString figures = QStringLiteral("%1 ms against the library's %2 ms: %3x").arg(took / 1e6).arg(library / 1e6).arg(ratio);
        qInfo("%s", qPrintable(figures));
        QVERIFY2(ratio <= most, qPrintable(figures));
    }

    void timeGrowsWithTheSizeAlone_data()
    {
        QTest::addColumn<QByteArray>("small");
        QTest::addColumn<QByteArray>("large");
        QTest::newRow("object") << objectOf(25000, 25000 * 24) << objectOf(400000, 400000 * 24);
        QTest::newRow("array of records") << recordsOf(6250) << recordsOf(100000);
    }
    void timeGrowsWithTheSizeAlone()
    {
        QFETCH(QByteArray, small);
        QFETCH(QByteArray, large);
        const std::optional<Value> smallValue = store::parseJson(small);
        const std::optional<Value> largeValue = store::parseJson(large);
        QVERIFY(smallValue && largeValue);
        const auto perByte = [](qint64 nanos, const QByteArray &text) { return double(nanos) / double(text.size()); };
        const double readGrowth = perByte(bestOf(3, [&] { store::parseJson(large); }), large)
                                  / perByte(bestOf(5, [&] { store::parseJson(small); }), small);
        const double writeGrowth = perByte(bestOf(3, [&] { store::toJson(*largeValue); }), large)
                                   / perByte(bestOf(5, [&] { store::toJson(*smallValue); }), small);
        qInfo("per byte, 16 times the text: read %.2fx, write %.2fx", readGrowth, writeGrowth);
        QVERIFY2(readGrowth <= kMaxGrowth, qPrintable(QStringLiteral("read %1x").arg(readGrowth)));
        QVERIFY2(writeGrowth <= kMaxGrowth, qPrintable(QStringLiteral("write %1x").arg(writeGrowth)));
    }
};

QTEST_GUILESS_MAIN(TestJsonCodecSpeed)
#include "tst_json_codec_speed.moc"
