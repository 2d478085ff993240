// A store must read back after a reopen exactly what is in its file: every text as written, and every
// well-formed frame of the kinds the reader accepts. The expected failures mark reader faults still open.

#include "store/store_engine.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <bit>

using store::StoreEngine;
namespace format = store::format;

namespace {

// File name stem given to StoreEngine::open; the tests that write raw bytes add
// format::kStoreExtension to it, so the engine opens exactly the file they wrote.
const QString kName = QStringLiteral("roundtrip");

// Wraps a body as one frame: a 4-byte length that counts itself, the body and the trailing
// checksum, then the body, then a CRC-32 over the length and body as buffered so far. A 10-byte
// body gives a length of 18 and an 18-byte frame.
QByteArray frameAround(const QByteArray &body)
{
    format::FrameBuffer buffer;
    buffer.appendU32(quint32(body.size() + 8));
    buffer.append(body.constData(), size_t(body.size()));
    buffer.appendU32(format::crc32(buffer.data(), buffer.size()));
    return QByteArray(buffer.data(), qsizetype(buffer.size()));
}

// Encodes a key as one leading byte, a single length byte, then the UTF-8 bytes. The length is cut
// to one byte, so keys here must stay under 256 bytes. An empty key encodes as the two bytes 01
// 00.
QByteArray textKey(const QByteArray &utf8)
{
    return QByteArray(1, '\x01') + char(utf8.size()) + utf8;
}

// Little-endian 32-bit encoding, lowest byte first: 0x01020304 becomes 04 03 02 01.
QByteArray le32(quint32 v)
{
    const char b[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
    return QByteArray(b, 4);
}

// Encodes a text value as its leading byte, a 32-bit little-endian byte count, then the UTF-8
// bytes, so unlike textKey it has no one-byte length limit.
QByteArray textValue(const QByteArray &utf8)
{
    return QByteArray(1, '\x04') + le32(quint32(utf8.size())) + utf8;
}

// Writes a whole number as the bit pattern of a double, low word first. For 1 the double 1.0 has
// bits 0x3FF0000000000000, giving 00 00 00 00 00 00 F0 3F. Numbers are exact only up to 2^53 in
// magnitude.
QByteArray wholeValue(qint64 n)
{
    const auto bits = std::bit_cast<quint64>(double(n));
    return QByteArray(1, '\x01') + le32(quint32(bits)) + le32(quint32(bits >> 32));
}

} // namespace

class TestStoreRoundTrip : public QObject {
    Q_OBJECT
private slots:
    // Writes two keys that differ only in a leading U+FEFF, then reopens. A size of 2 shows the
    // reader neither stripped the mark from the key nor merged the two keys, and the value read
    // keeps its own leading mark.
    void textsKeepALeadingByteOrderMark()
    {
        QTemporaryDir dir;
        const QString bom(QChar(0xFEFF));
        QString error;
        {
            // The engine lives only in this block, so it is gone before the second open reads the
            // file back.
            auto engine = StoreEngine::open(kName, dir.path(), &error);
            QVERIFY2(engine, qPrintable(error));
            QVERIFY(engine->put(bom + QStringLiteral("note"), bom + QStringLiteral("hello")));
            QVERIFY(engine->put(QStringLiteral("note"), 2));
        }
        auto engine = StoreEngine::open(kName, dir.path(), &error);
        QVERIFY2(engine, qPrintable(error));
        QCOMPARE(engine->size(), 2);
        QCOMPARE(engine->get(bom + QStringLiteral("note")).toText(), bom + QStringLiteral("hello"));
        QCOMPARE(engine->get(QStringLiteral("note")).toInt(), 2);
    }

    // Short texts are shared between values as they are read; texts that differ in a single byte, at any
    // place and at every length around the shared ones' limit, must still read back each as itself.
    void shortTextsDifferingInOneByteReadBackApart()
    {
        QTemporaryDir dir;
        QStringList texts;
        // For each length from 1 to 26 and each position, one text of 'a's with a 'b' there and
        // one with a 'c': 2n texts per length, 702 in all.
        for (int n = 1; n <= 26; ++n)
            for (int i = 0; i < n; ++i)
                for (char c : {'b', 'c'}) {
                    QByteArray t(n, 'a');
                    t[i] = c;
                    texts.append(QString::fromLatin1(t));
                }
        QString error;
        {
            auto engine = StoreEngine::open(kName, dir.path(), &error);
            QVERIFY2(engine, qPrintable(error));
            for (qsizetype i = 0; i < texts.size(); ++i) {
                // Each text is stored twice, as a plain value and as the only key of a one-entry
                // map, so both read paths are checked.
                QVERIFY(engine->put(QStringLiteral("t%1").arg(i), texts[i]).ok);
                QVERIFY(engine->put(QStringLiteral("m%1").arg(i), ValueMap{{texts[i], int(i)}}).ok);
            }
        }
        auto engine = StoreEngine::open(kName, dir.path(), &error);
        QVERIFY2(engine, qPrintable(error));
        // The second pass reads every text again after the first pass has already read each one
        // once.
        for (int pass = 0; pass < 2; ++pass) {
            for (qsizetype i = 0; i < texts.size(); ++i) {
                QCOMPARE(engine->get(QStringLiteral("t%1").arg(i)).toText(), texts[i]);
                QCOMPARE(engine->get(QStringLiteral("m%1").arg(i)).toMap().keys(), QStringList{texts[i]});
            }
        }
    }

    // A map written by another program may name a key twice: the last value wins, in the first place.
    void mapKeyNamedTwiceKeepsItsLastValue_data()
    {
        QTest::addColumn<int>("entries"); // before the repeat of the first key
        QTest::addColumn<bool>("wholeNumberKey");
        QTest::newRow("small map") << 3 << false;
        QTest::newRow("small map with a whole-number key") << 3 << true;
        QTest::newRow("map just below the hashed size") << 29 << false;
        QTest::newRow("large map") << 40 << false;
    }

    void mapKeyNamedTwiceKeepsItsLastValue()
    {
        QFETCH(int, entries);
        QFETCH(bool, wholeNumberKey);
        QByteArray map;
        // Built with ValueMap::insert, which keeps a key's first position and takes its new value,
        // so it holds what the reader must produce.
        ValueMap expected;
        for (int i = 0; i < entries; ++i) {
            const QByteArray key = "key" + QByteArray::number(i);
            map += textValue(key) + wholeValue(i);
            expected.insert(QString::fromLatin1(key), i);
        }
        if (wholeNumberKey) {
            // The whole-number key 7 is given twice with different texts, and only "SEVEN" is
            // expected to remain.
            map += wholeValue(7) + textValue("seven") + wholeValue(7) + textValue("SEVEN");
            expected.insertEntry(7, QStringLiteral("SEVEN"));
        }
        map += textValue("key0") + wholeValue(-1) + textValue("key1") + wholeValue(-2);
        expected.insert(QStringLiteral("key0"), -1);
        expected.insert(QStringLiteral("key1"), -2);
        // The frame declares every raw pair, repeats included. With 3 entries and a whole-number
        // key that is 7 pairs, which collapse to 4 distinct keys: key0 to key2 and 7.
        const int count = entries + (wholeNumberKey ? 4 : 2);

        QTemporaryDir dir;
        QFile file(dir.filePath(kName + QLatin1String(format::kStoreExtension)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The map follows key "m" as one byte, a 32-bit pair count and then the key/value pairs,
        // all in a single frame written straight to the store file.
        file.write(frameAround(textKey("m") + '\x0b' + le32(quint32(count)) + map));
        file.close();
        QString error;
        auto engine = StoreEngine::open(kName, dir.path(), &error);
        QVERIFY2(engine, qPrintable(error));
        const ValueMap read = engine->get(QStringLiteral("m")).toMap();
        QCOMPARE(read.size(), expected.size());
        QVERIFY(read == expected);
        // Checks the overriding value for key0 directly, beyond the equality of the whole maps.
        QCOMPARE(read.value(QStringLiteral("key0")), Value(-1));
    }

    void referenceListsAreReadable_data()
    {
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("keys of three bytes and more") << QStringList{"abc", "defgh"};
        QTest::newRow("one-byte keys") << QStringList{"a", "b", "c", "d"};
        QTest::newRow("empty keys") << QStringList{"", "", "", ""};
    }

    void referenceListsAreReadable()
    {
        QFETCH(QStringList, keys);
        // The list body after key "refs" is one byte, the entry count including the whole-number
        // entry, then the store name "other" with its one-byte length 5.
        QByteArray body = textKey("refs") + char(12) + le32(quint32(keys.size() + 1)) + char(5) + QByteArray("other");
        // The first entry is a zero byte and a 32-bit 7, read back as the whole-number key 7. The
        // text keys follow in textKey form, so the one-byte-keys row has 5 entries.
        body += QByteArray(1, '\x00') + le32(7);
        for (const QString &k : keys) body += textKey(k.toUtf8());

        QTemporaryDir dir;
        QFile file(dir.filePath(kName + QLatin1String(format::kStoreExtension)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(frameAround(body));
        file.close();

        QString error;
        auto engine = StoreEngine::open(kName, dir.path(), &error);
        QVERIFY2(engine, qPrintable(error));
        const store::ValueRefList refs = engine->get(QStringLiteral("refs")).toRefList();
        QCOMPARE(refs.storeName, QStringLiteral("other"));
        QCOMPARE(refs.keys.size(), keys.size() + 1);
        QVERIFY(refs.keys[0].isInt);
        QCOMPARE(refs.keys[0].intKey, 7u);
        for (qsizetype i = 0; i < keys.size(); ++i) QCOMPARE(refs.keys[i + 1].textKey, keys[i]);
    }
};

QTEST_GUILESS_MAIN(TestStoreRoundTrip)
#include "tst_store_round_trip.moc"
