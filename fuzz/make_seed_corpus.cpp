// Writes a small seed corpus for fuzz_store_replay: one store file per value type the reader knows, plus
// logs with replacements, deletions, a torn end and a bad checksum.
//
//   make_seed_corpus DIR

#include "store/store_frame_writer.h"

#include <QDir>
#include <QFile>
#include <cstdio>

namespace format = store::format;
using format::StoreKey;

namespace {

// Goes through the store's own writer, and qFatal ends the run if it refuses, so every seed saved
// through one() is a frame the writer accepts; a null value gives a deletion frame.
QByteArray frameOf(const StoreKey &key, const Value *value)
{
    format::FrameBuffer buffer;
    QString error;
    if (!format::appendFrame(buffer, key, value, &error)) qFatal("cannot encode a seed: %s", qPrintable(error));
    return QByteArray(buffer.data(), qsizetype(buffer.size()));
}

// For the types the writer never produces: the frame around a hand-made body.
QByteArray rawFrame(const QByteArray &body)
{
    format::FrameBuffer buffer;
    // The length counts the 4-byte length field and the 4-byte checksum as well as the body, so a
    // 5-byte body gives 13.
    buffer.appendU32(quint32(body.size() + 8));
    buffer.append(body.constData(), size_t(body.size()));
    // The checksum covers the length field and the body, everything written so far, and closes the
    // frame.
    buffer.appendU32(format::crc32(buffer.data(), buffer.size()));
    return QByteArray(buffer.data(), qsizetype(buffer.size()));
}

QByteArray le32(quint32 v)
{
    // Least significant byte first, so 42 becomes 2a 00 00 00.
    const char b[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
    return QByteArray(b, 4);
}

QByteArray le64Real(double d)
{
    format::FrameBuffer b;
    b.appendReal(d);
    // Keeps the 8 bytes appendReal wrote for d, so hand-made bodies carry a real in the writer's
    // own byte order.
    return QByteArray(b.data(), 8);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_seed_corpus DIR\n");
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(dir);
    auto save = [&](const char *name, const QByteArray &bytes) {
        QFile f(dir + QLatin1Char('/') + QLatin1String(name));
        // A failed open or a short write ends the run, so a missing or cut-off seed never passes
        // unnoticed.
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) qFatal("cannot write %s", name);
    };
    auto one = [&](const char *name, const StoreKey &key, const Value &value) { save(name, frameOf(key, &value)); };

    one("null", "k", Value());
    // Its magnitude is 2^53 + 1, one past what a double holds exactly.
    one("int", StoreKey::fromInt(7), Value(qint64(-9007199254740993LL)));
    one("real", "r", Value(0.1));
    one("bool", "b", Value(true));
    one("text", QStringLiteral("t\u00e9"), Value(QStringLiteral("h\u00e9llo \U0001F600")));
    one("bytes", "y", Value(QByteArray("\x00\x01\xff", 3)));
    one("int_list", "il", Value(QList<qint64>{1, -2, 3}));
    // -0.0 differs from 0.0 only in its sign bit.
    one("real_list", "rl", Value(QList<double>{1.5, -0.0}));
    one("bool_list", "bl", Value(QList<bool>{true, false}));
    // The second element is an empty QString.
    one("text_list", "tl", Value(QStringList{QStringLiteral("a"), QString()}));
    one("mixed_list", "ml", Value(ValueList{Value(), Value(1), Value("x"), Value(ValueList{Value(2.5)})}));
    one("map", "quiz_Ama_1.1.1.LI.1",
        Value(ValueMap{{"lessonId", "1.1.1.LI.1"}, {"total", 8}, {"completed", true},
                       {"questionResults", ValueList{ValueMap{{"questionId", "q1"}, {"correct", false}}}}}));
    one("datetime", "d", Value::fromDateTime({1.7e12, true, true}));
    one("bigint", "n", Value::fromBigInt(QStringLiteral("-123456789012345678901234567890")));

    // Kinds only other writers produce: a date and time without zone, and a reference list.
    save("local_datetime", rawFrame(QByteArray("\x01\x01l\x10", 4) + le64Real(1.7e12)));
    // This goes through rawFrame because the writer refuses reference lists.
    save("ref_list", rawFrame(QByteArray("\x01\x01g\x0c", 4) + le32(2) + QByteArray("\x05other", 6)
                              + QByteArray("\x00", 1) + le32(42) + QByteArray("\x01\x03key", 5)));

    const Value counter(3);
    // The same value is written under a text key and an integer key.
    QByteArray log = frameOf("counter", &counter) + frameOf(StoreKey::fromInt(1), &counter);
    const Value later(4);
    // This replaces counter, deletes integer key 1, and deletes "gone", which the log never wrote.
    log += frameOf("counter", &later) + frameOf(StoreKey::fromInt(1), nullptr) + frameOf("gone", nullptr);
    save("log", log);
    // Only the first nine bytes of a further frame follow the complete log.
    save("log_torn", log + frameOf("tail", &later).left(9));
    QByteArray badChecksum = frameOf("x", &later);
    // XOR with a nonzero constant always changes the last checksum byte, and good frames on both
    // sides leave the bad one in the middle.
    badChecksum[badChecksum.size() - 1] = char(badChecksum.back() ^ 0x5a);
    save("bad_checksum", frameOf("ok", &counter) + badChecksum + frameOf("after", &counter));
    // The body ends in four extra bytes, yet rawFrame still gives it a correct length and
    // checksum.
    save("trailing_bytes", rawFrame(QByteArray("\x01\x01z\x03\x01", 5) + QByteArray("junk")));
    return 0;
}
