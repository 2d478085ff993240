// The JSON codec's time grows with the text's size alone: a body as large as an exam host accepts parses
// within a few times the JSON library's own parse of the same text, timed beside it, however many keys it
// holds, and a text sixteen times larger takes about sixteen times as long to read and to write.
#include "store/json_codec.h"
#include "support/thread_time.h"

#include <QTest>
#include <limits>
#include <nlohmann/json.hpp>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

constexpr qsizetype kHostBodyBytes = 256 * 1024;
// The codec's parse of a host's body against the JSON library's plain parse of the same text, timed beside
// it: 0.08 to 0.15 measured here, quiet or beside a busy machine; a codec four times slower is past it.
constexpr double kMaxAgainstLibrary = 0.5;
// Per byte, the large text against the small one; a quadratic reader would be at sixteen.
constexpr double kMaxGrowth = 2.5;

// The least of `runs` timings of `work` on this thread's processor time: what is left of a busy spell
// slows one run, not all.
template <typename Work>
qint64 bestOf(int runs, Work work)
{
    qint64 best = std::numeric_limits<qint64>::max();
    for (int i = 0; i < runs; ++i) {
        const qint64 started = threadTimeNanos();
        work();
        best = std::min(best, threadTimeNanos() - started);
    }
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

    void hostRequestBodyParsesQuickly_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("19,000 keys") << objectOf(19000, kHostBodyBytes - 16);
        QTest::newRow("one long text") << "[\"" + QByteArray(kHostBodyBytes - 16, 'a') + "\"]";
        QTest::newRow("records") << recordsOf(3000);
    }
    void hostRequestBodyParsesQuickly()
    {
        QFETCH(QByteArray, text);
        QVERIFY(text.size() <= kHostBodyBytes);
        const qint64 took = bestOf(5, [&] { QVERIFY(store::parseJson(text)); });
        const qint64 library = bestOf(5, [&] { QVERIFY(!nlohmann::json::parse(text.cbegin(), text.cend()).is_discarded()); });
        const double ratio = double(took) / double(std::max<qint64>(1, library));
        const QString figures = QStringLiteral("%1 ms against the library's %2 ms: %3x").arg(took / 1e6).arg(library / 1e6).arg(ratio);
        qInfo("%s", qPrintable(figures));
        QVERIFY2(ratio <= kMaxAgainstLibrary, qPrintable(figures));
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
