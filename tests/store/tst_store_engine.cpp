#include "store/store_engine.h"
#include "store/store_files.h"
#include "support/temp_store.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <random>

#include <cerrno>

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

using store::StoreEngine;
using store::StoreKey;

namespace {

QByteArray frameFor(const StoreKey &key, const Value *value)
{
    store::format::FrameBuffer buf;
    QString error;
    store::format::appendFrame(buf, key, value, &error);
    return QByteArray(buf.data(), qsizetype(buf.size()));
}

} // namespace

class TestStoreEngine : public QObject {
    Q_OBJECT
private slots:
    void putAndDeleteAppendExactBytes()
    {
        QTemporaryDir dir;
        auto s = openIn(dir);
        QVERIFY(s);
        QVERIFY(s->put("k", Value(5)).ok);
        QCOMPARE(fileBytes(s->storeFilePath()).toHex(' '), QByteArray("14 00 00 00 01 01 6b 01 00 00 00 00 00 00 14 40 e2 d7 88 e2"));

        QVERIFY(s->remove("k").ok);
        QCOMPARE(fileBytes(s->storeFilePath()).mid(20).toHex(' '), QByteArray("0b 00 00 00 01 01 6b 22 68 d2 5d"));
        QVERIFY(s->remove("k").ok);
        QCOMPARE(fileBytes(s->storeFilePath()).size(), 31);

        s.reset();
        s = openIn(dir);
        QVERIFY(s);
        QVERIFY(!s->contains("k"));
        QCOMPARE(s->size(), 0);
    }

    void valuesRoundTripWithTheirKinds()
    {
        QTemporaryDir dir;
        ValueMap record{{"lessonId", "L1"}, {"score", 3}, {"ratio", 3.0}, {"ok", true}, {"none", nullptr}};
        const QList<std::pair<QString, Value>> cases = {
            {"whole", Value(Q_INT64_C(-42))},
            {"real", Value(3.0)},
            {"text", Value(QString::fromUtf8("Akwaaba \xF0\x9F\x98\x80"))},
            {"bytes", Value(QByteArray("\x00\x01\xff", 3))},
            {"ints", Value(QList<qint64>{1, 2, 3})},
            {"reals", Value(QList<double>{1.5, 2.0})},
            {"bools", Value(QList<bool>{true, false})},
            {"texts", Value(QStringList{"a", "b"})},
            {"mixed", Value(ValueList{Value(1), Value("x"), Value(), Value(2.5)})},
            {"map", Value(record)},
        };
        {
            auto s = openIn(dir);
            for (const auto &[k, v] : cases) QVERIFY(s->put(k, v).ok);
        }
        auto s = openIn(dir);
        for (const auto &[k, v] : cases) {
            QCOMPARE(s->get(k).type(), v.type());
            QVERIFY2(s->get(k) == v, qPrintable(k));
        }
        QCOMPARE(s->get("map").toMap().keys(), QStringList({"lessonId", "score", "ratio", "ok", "none"}));
        QVERIFY(s->get("map")["score"].isInt());
        QVERIFY(s->get("map")["ratio"].isReal());
    }

    void listKindDecidesTypeByte()
    {
        const QStringList texts{"a", "b"};
        const Value typed(texts);
        const Value mixed(ValueList{Value("a"), Value("b")});
        QCOMPARE(quint8(frameFor("t", &typed).at(7)), quint8(9));
        QCOMPARE(quint8(frameFor("t", &mixed).at(7)), quint8(10));
    }

    void damagedEndIsCutBack_data()
    {
        QTest::addColumn<int>("damage");   // 0..2: stray bytes; 3: flipped bit in frame 3
        QTest::addColumn<int>("framesKept");
        QTest::newRow("one stray byte") << 1 << 5;
        QTest::newRow("three stray bytes") << 3 << 5;
        QTest::newRow("flipped bit in the third of five frames") << -1 << 2;
    }
    void damagedEndIsCutBack()
    {
        QFETCH(int, damage);
        QFETCH(int, framesKept);
        QTemporaryDir dir;
        QList<qint64> ends;
        QString path;
        {
            auto s = openIn(dir);
            for (int i = 0; i < 5; ++i) {
                QVERIFY(s->put(QStringLiteral("key%1").arg(i), Value(QStringLiteral("value %1").arg(i))).ok);
                ends.append(s->writeOffset());
            }
            path = s->storeFilePath();
        }
        QByteArray bytes = fileBytes(path);
        if (damage > 0)
            bytes.append(QByteArray(damage, '\x07'));
        else
            bytes[ends[1] + 9] = char(bytes[ends[1] + 9] ^ 0x10);
        writeBytes(path, bytes);

        auto s = openIn(dir);
        QVERIFY(s);
        QCOMPARE(s->size(), framesKept);
        QCOMPARE(QFileInfo(path).size(), ends[framesKept - 1]);
        QCOMPARE(s->writeOffset(), ends[framesKept - 1]);
        // Appends after the cut are found again on the next open.
        QVERIFY(s->put("after", Value(1)).ok);
        s.reset();
        s = openIn(dir);
        QCOMPARE(s->size(), framesKept + 1);
        QCOMPARE(s->get("after"), Value(1));
    }

    void cutBytesAreKeptBesideTheStore_data()
    {
        QTest::addColumn<int>("damageAt");   // byte offset into frame 4 of 10 that is flipped; -1 for none
        QTest::newRow("undamaged store") << -1;
        QTest::newRow("flipped byte in the middle") << 9;
        QTest::newRow("flipped length field in the middle") << 0;
    }
    void cutBytesAreKeptBesideTheStore()
    {
        QFETCH(int, damageAt);
        QTemporaryDir dir;
        QList<qint64> ends;
        QString path;
        {
            auto s = openIn(dir);
            for (int i = 0; i < 10; ++i) {
                QVERIFY(s->put(QStringLiteral("key%1").arg(i), Value(QStringLiteral("value %1").arg(i))).ok);
                ends.append(s->writeOffset());
            }
            path = s->storeFilePath();
        }
        QByteArray bytes = fileBytes(path);
        if (damageAt >= 0) {
            bytes[ends[2] + damageAt] = char(bytes[ends[2] + damageAt] ^ 0x10);
            writeBytes(path, bytes);
        }
        const auto sideFiles = [&] {
            return QDir(dir.path()).entryList({QStringLiteral("*") + QLatin1String(store::format::kDamagedExtension)}, QDir::Files);
        };

        auto s = openIn(dir);
        QVERIFY(s);
        if (damageAt < 0) {
            QVERIFY(s->damagedCopyPath().isEmpty());
            QVERIFY(sideFiles().isEmpty());
            QCOMPARE(s->size(), 10);
            return;
        }
        QCOMPARE(s->size(), 3);
        QCOMPARE(sideFiles().size(), 1);
        QCOMPARE(QFileInfo(s->damagedCopyPath()).fileName(), sideFiles().first());
        QCOMPARE(fileBytes(s->damagedCopyPath()), bytes.mid(ends[2]));
        QVERIFY(!s->damagedCopyPath().endsWith(QLatin1String(store::format::kStoreExtension)));
        QVERIFY(!s->damagedCopyPath().endsWith(QLatin1String(store::format::kCompactionExtension)));

        // The cut store opens clean; a second damage keeps its own copy and leaves the first one alone.
        const QString first = s->damagedCopyPath();
        const QByteArray firstBytes = fileBytes(first);
        s.reset();
        s = openIn(dir);
        QVERIFY(s->damagedCopyPath().isEmpty());
        s.reset();
        QFile tail(path);
        QVERIFY(tail.open(QIODevice::Append));
        tail.write("torn");
        tail.close();
        s = openIn(dir);
        QCOMPARE(sideFiles().size(), 2);
        QVERIFY(s->damagedCopyPath() != first);
        QCOMPARE(fileBytes(s->damagedCopyPath()), QByteArray("torn"));
        QCOMPARE(fileBytes(first), firstBytes);
    }

    void loneSurrogatesAreRefused_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<Value>("value");
        const QString lone = QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b");
        const QString trailing = QStringLiteral("ab") + QChar(0xDC00);
        QTest::newRow("text value") << QStringLiteral("k") << Value(lone);
        QTest::newRow("high surrogate at the end") << QStringLiteral("k") << Value(QStringLiteral("x") + QChar(0xDBFF));
        QTest::newRow("low surrogate alone") << QStringLiteral("k") << Value(trailing);
        QTest::newRow("key") << lone << Value(1);
        QTest::newRow("in a list of texts") << QStringLiteral("k") << Value(QStringList{"fine", lone});
        QTest::newRow("map key inside a list") << QStringLiteral("k") << Value(ValueList{Value(ValueMap{{lone, 1}})});
    }
    void loneSurrogatesAreRefused()
    {
        QFETCH(QString, key);
        QFETCH(Value, value);
        QTemporaryDir dir;
        auto s = openIn(dir);
        const store::WriteResult r = s->put(key, value);
        QVERIFY(!r.ok);
        QVERIFY2(r.error.contains(QLatin1String("lone surrogate")), qPrintable(r.error));
        QVERIFY(!s->contains(key));
        QCOMPARE(s->writeOffset(), 0);
        // A whole pair is fine and reads back as it was put.
        const QString pair = QStringLiteral("smile ") + QChar(0xD83D) + QChar(0xDE00);
        QVERIFY(s->put(pair, Value(pair)).ok);
        s.reset();
        s = openIn(dir);
        QCOMPARE(s->get(pair), Value(pair));
    }

    void firstReadAfterLaterWritesAndCompactionIsRight()
    {
        QTemporaryDir dir;
        const auto record = [](int i) {
            return Value(ValueMap{{"lessonId", QStringLiteral("L%1").arg(i)}, {"score", i}, {"ratio", i / 4.0},
                                  {"notes", QStringList{QStringLiteral("n%1").arg(i)}}});
        };
        {
            auto s = openIn(dir);
            for (int i = 0; i < 200; ++i) QVERIFY(s->put(QStringLiteral("k%1").arg(i), record(i)).ok);
            QVERIFY(s->put(StoreKey::fromInt(7), Value("int key")).ok);
        }
        auto s = openIn(dir);
        // Nothing below k100 is read before the writes and the compaction move every frame.
        const qint64 sizeBefore = s->writeOffset();
        for (int round = 0; round < 3; ++round)
            for (int i = 100; i < 200; ++i) QVERIFY(s->put(QStringLiteral("k%1").arg(i), record(i * 10 + round)).ok);
        QVERIFY(s->remove("k5").ok);
        QVERIFY(s->writeOffset() < sizeBefore * 2);   // a compaction ran
        QVERIFY(s->deadFrames() <= 60);
        for (int i = 0; i < 100; ++i) {
            if (i == 5) continue;
            QCOMPARE(s->get(QStringLiteral("k%1").arg(i)), record(i));
        }
        QVERIFY(!s->contains("k5"));
        QCOMPARE(s->get(StoreKey::fromInt(7)), Value("int key"));
        QCOMPARE(s->get(QStringLiteral("k150")), record(1502));
        s.reset();
        s = openIn(dir);
        QCOMPARE(s->size(), 200);
        QCOMPARE(s->get(QStringLiteral("k42")), record(42));
        QCOMPARE(s->get(QStringLiteral("k150")), record(1502));
    }

    void readsFollowEveryWriteWhateverTheKinds()
    {
        QTemporaryDir dir;
        const QList<Value> kinds{Value(), Value(3), Value(-0.5), Value(true), Value(false), Value("text"),
                                 Value(ValueMap{{"a", 1}})};
        QHash<QString, Value> last;
        {
            auto s = openIn(dir);
            // Every kind replaces every kind, and each read sees the latest put at once.
            for (qsizetype i = 0; i < kinds.size(); ++i) {
                for (qsizetype j = 0; j < kinds.size(); ++j) {
                    const QString key = QStringLiteral("k%1_%2").arg(i).arg(j);
                    QVERIFY(s->put(key, kinds[i]).ok);
                    QCOMPARE(s->get(key), kinds[i]);
                    QVERIFY(s->put(key, kinds[j]).ok);
                    QCOMPARE(s->get(key), kinds[j]);
                    last.insert(key, kinds[j]);
                }
            }
            // Enough overwrites to compact, after which every frame has moved.
            for (int round = 0; round < 3; ++round)
                for (auto it = last.cbegin(); it != last.cend(); ++it) QVERIFY(s->put(it.key(), it.value()).ok);
            QVERIFY(s->deadFrames() < 3 * last.size());
            for (auto it = last.cbegin(); it != last.cend(); ++it) QCOMPARE(s->get(it.key()), it.value());
            // A whole number past 2^53 is held as the file holds it, so a read before and after reopening agree.
            QVERIFY(s->put("big", Value((qint64(1) << 53) + 1)).ok);
            QCOMPARE(s->get("big").toInt(), qint64(1) << 53);
        }
        auto s = openIn(dir);
        for (auto it = last.cbegin(); it != last.cend(); ++it) QCOMPARE(s->get(it.key()), it.value());
        QCOMPARE(s->get("big").toInt(), qint64(1) << 53);
    }

    // Random puts, deletes and reads over thousands of keys, checked against a plain map: the index grows,
    // deletes move entries, and many keys are read for the first time only after their entry has moved.
    void randomWritesAndDeletesReadLikeAMap()
    {
        QTemporaryDir dir;
        std::mt19937 rng(7);
        QHash<QString, Value> model;
        const auto valueFor = [&](int n) {
            switch (n % 5) {
            case 0: return Value(n);
            case 1: return Value(QStringLiteral("text %1").arg(n));
            case 2: return Value(ValueMap{{"n", n}, {"s", QStringLiteral("s%1").arg(n)}});
            case 3: return Value(n % 2 == 0);
            default: return Value(ValueList{n, QStringLiteral("x")});
            }
        };
        {
            auto s = openIn(dir);
            for (int step = 0; step < 20000; ++step) {
                const QString key = QStringLiteral("key_%1").arg(rng() % 6000);
                const int op = int(rng() % 10);
                if (op < 6) {
                    const Value v = valueFor(int(rng() % 100000));
                    QVERIFY(s->put(key, v).ok);
                    model.insert(key, v);
                } else if (op < 8) {
                    QVERIFY(s->remove(key).ok);
                    model.remove(key);
                } else {
                    QCOMPARE(s->get(key), model.value(key));
                }
            }
            QCOMPARE(s->size(), model.size());
            for (auto it = model.cbegin(); it != model.cend(); ++it) QCOMPARE(s->get(it.key()), it.value());
        }
        // After a reopen nothing is decoded yet; deleting keys just read moves undecoded entries into their places.
        auto s = openIn(dir);
        QCOMPARE(s->size(), model.size());
        QStringList keys = model.keys();
        std::shuffle(keys.begin(), keys.end(), rng);
        for (qsizetype i = 0; i < keys.size(); ++i) {
            QCOMPARE(s->get(keys[i]), model.value(keys[i]));
            if (i % 7 != 3) continue;
            QVERIFY(s->remove(keys[i]).ok);
            model.remove(keys[i]);
            QVERIFY(!s->contains(keys[i]));
        }
        for (auto it = model.cbegin(); it != model.cend(); ++it) QCOMPARE(s->get(it.key()), it.value());
        QCOMPARE(s->keys().size(), model.size());
    }

    void emptyFileOpensEmpty()
    {
        QTemporaryDir dir;
        writeBytes(dir.filePath(QStringLiteral("lesson_progress.kvst")), QByteArray());
        auto s = openIn(dir);
        QVERIFY(s);
        QCOMPARE(s->size(), 0);
    }

    void unreadableFrameFailsOpenAndLeavesFileAlone_data()
    {
        QTest::addColumn<QByteArray>("body");   // key kind onwards, before the checksum
        QTest::newRow("unknown key kind") << QByteArray("\x02\x01k", 3);
        QTest::newRow("unknown value type") << QByteArray("\x01\x01k\x0d", 4);
        QTest::newRow("text count past the frame") << QByteArray("\x01\x01k\x04\xff\x00\x00\x00", 8);
        QTest::newRow("invalid utf-8 key") << QByteArray("\x01\x01\xc3\x00", 4);
        QTest::newRow("invalid utf-8 value") << QByteArray("\x01\x01k\x04\x02\x00\x00\x00\xc0\xaf", 10);
        // A short text with more of the frame after it, the bad byte at either end of each word it is read in.
        const auto listOfTwoTexts = [](const QByteArray &first) {
            const auto sized = [](const QByteArray &t) { return QByteArray(1, '\x04') + char(t.size()) + QByteArray(3, '\0') + t; };
            return QByteArray("\x01\x01k\x0a\x02\x00\x00\x00", 8) + sized(first) + sized(QByteArray(20, 'a'));
        };
        QTest::newRow("invalid utf-8 in the first byte of a short text") << listOfTwoTexts("\xff" "abc");
        QTest::newRow("invalid utf-8 in the eighth byte") << listOfTwoTexts("abcdefg\x80");
        QTest::newRow("invalid utf-8 in the ninth byte") << listOfTwoTexts("abcdefgh\xc3");
        QTest::newRow("invalid utf-8 in the sixteenth byte") << listOfTwoTexts("abcdefghijklmno\x80");
        QTest::newRow("invalid utf-8 inside a longer text") << listOfTwoTexts("abcdefghijkl\xffmnopqrstu");
    }
    void unreadableFrameFailsOpenAndLeavesFileAlone()
    {
        QFETCH(QByteArray, body);
        QTemporaryDir dir;
        QByteArray frame;
        const quint32 length = quint32(body.size() + 8);
        frame.append(reinterpret_cast<const char *>(&length), 4);
        frame.append(body);
        const quint32 crc = store::format::crc32(frame.constData(), size_t(frame.size()));
        frame.append(reinterpret_cast<const char *>(&crc), 4);
        const Value five(5);
        const QByteArray bytes = frameFor("good", &five) + frame;
        const QString path = dir.filePath(QStringLiteral("lesson_progress.kvst"));
        writeBytes(path, bytes);

        QString error;
        QVERIFY(!StoreEngine::open("lesson_progress", dir.path(), &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(fileBytes(path), bytes);
    }

    void compactionRule_data()
    {
        QTest::addColumn<int>("liveKeys");
        QTest::addColumn<int>("replacements");
        QTest::addColumn<bool>("compacts");
        QTest::newRow("60 dead never compact") << 100 << 60 << false;
        QTest::newRow("61 dead among 100 live compact") << 100 << 61 << true;
        QTest::newRow("61 dead among 1000 live do not") << 1000 << 61 << false;
    }
    void compactionRule()
    {
        QFETCH(int, liveKeys);
        QFETCH(int, replacements);
        QFETCH(bool, compacts);
        QTemporaryDir dir;
        auto s = openIn(dir);
        QList<std::pair<StoreKey, Value>> all;
        for (int i = 0; i < liveKeys; ++i) all.append({QStringLiteral("k%1").arg(i), Value(i)});
        QVERIFY(s->putAll(all).ok);
        for (int i = 0; i < replacements; ++i) {
            QCOMPARE(s->deadFrames(), i);
            QVERIFY(s->put(QStringLiteral("k%1").arg(i), Value(i + 1000)).ok);
        }
        QCOMPARE(s->deadFrames(), compacts ? 0 : replacements);
        if (!compacts) return;

        // One frame per live key, in the order their frames had been written, and no deletion frames.
        const QByteArray bytes = fileBytes(s->storeFilePath());
        QStringList order;
        store::format::replay(bytes.constData(), bytes.size(), [&](store::format::Frame &&f, qint64, quint32) {
            QVERIFY(!f.isDeletion);
            order.append(f.key.text);
        });
        QCOMPARE(order.size(), liveKeys);
        QCOMPARE(order.first(), QStringLiteral("k%1").arg(replacements));
        QCOMPARE(order.last(), QStringLiteral("k%1").arg(replacements - 1));
        s.reset();
        s = openIn(dir);
        QCOMPARE(s->size(), liveKeys);
        QCOMPARE(s->get("k0"), Value(1000));
        QCOMPARE(s->get(QStringLiteral("k%1").arg(liveKeys - 1)), Value(liveKeys - 1));
    }

    void compactionDropsDeletions()
    {
        QTemporaryDir dir;
        auto s = openIn(dir);
        for (int i = 0; i < 61; ++i) QVERIFY(s->put(QStringLiteral("gone%1").arg(i), Value(i)).ok);
        QVERIFY(s->put("kept", Value("yes")).ok);
        for (int i = 0; i < 61; ++i) QVERIFY(s->remove(QStringLiteral("gone%1").arg(i)).ok);
        QCOMPARE(s->deadFrames(), 0);
        const Value yes("yes");
        QCOMPARE(fileBytes(s->storeFilePath()), frameFor("kept", &yes));
    }

    void secondOpenOfALockedStoreFails()
    {
        QTemporaryDir dir;
        auto first = openIn(dir);
        QVERIFY(first);
        QString error;
        QVERIFY(!StoreEngine::open("LESSON_PROGRESS", dir.path(), &error));
        QVERIFY(error.contains(QStringLiteral("in use")));
        QVERIFY(first->put("still", Value(true)).ok);
        first.reset();
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("lesson_progress.kvlk"))));
        QVERIFY(openIn(dir));
    }

    void leftoverCompactionFileIsTidied()
    {
        const Value one(1), two(2);
        {
            QTemporaryDir dir;
            writeBytes(dir.filePath(QStringLiteral("lesson_progress.kvst")), frameFor("a", &one));
            writeBytes(dir.filePath(QStringLiteral("lesson_progress.kvsc")), frameFor("b", &two));
            auto s = openIn(dir);
            QCOMPARE(s->textKeys(), QStringList({"a"}));
            QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("lesson_progress.kvsc"))));
        }
        {
            QTemporaryDir dir;
            writeBytes(dir.filePath(QStringLiteral("lesson_progress.kvsc")), frameFor("b", &two));
            auto s = openIn(dir);
            QCOMPARE(s->textKeys(), QStringList({"b"}));
            QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("lesson_progress.kvst"))));
        }
    }

    void refusedWritesChangeNothing()
    {
        QTemporaryDir dir;
        auto s = openIn(dir);
        QVERIFY(s->put("a", Value(1)).ok);
        const qint64 before = s->writeOffset();
        const QString longKey(256, QLatin1Char('x'));
        QVERIFY(!s->put(longKey, Value(1)).ok);
        QVERIFY(s->put(QString(255, QLatin1Char('x')), Value(1)).ok);
        QVERIFY(!s->put("ref", Value::fromRefList({})).ok);
        // A batch with one bad entry writes none of it.
        QVERIFY(!s->putAll({{"b", Value(2)}, {longKey, Value(3)}}).ok);
        QVERIFY(!s->contains("b"));
        QVERIFY(!s->contains("ref"));
        QCOMPARE(s->writeOffset(), before + 255 + 2 + 4 + 9 + 4);
    }

    void failedWriteUndoesTheBatchAndKeepsTheFileSound()
    {
        QTemporaryDir dir;
        auto s = openIn(dir);
        QVERIFY(s->put("a", Value(1)).ok);
        QVERIFY(s->put("b", Value(2)).ok);
        const qint64 good = s->writeOffset();

        // A torn write: half the batch reaches the file, then the disk fails.
        s->setWriteHookForTesting([&](const char *data, qint64 size) {
            QFile f(s->storeFilePath());
            f.open(QIODevice::Append);
            f.write(data, size / 2);
            return size / 2;
        });
        const auto result = s->putAll({{"a", Value(10)}, {"c", Value(30)}});
        QVERIFY(!result.ok);
        QCOMPARE(s->get("a"), Value(1));
        QVERIFY(!s->contains("c"));
        QCOMPARE(s->deadFrames(), 0);
        QCOMPARE(QFileInfo(s->storeFilePath()).size(), good);

        // Later writes land and survive the next open; so does the state before the failure.
        s->setWriteHookForTesting({});
        QVERIFY(s->put("d", Value(4)).ok);
        QVERIFY(s->remove("b").ok);
        s.reset();
        s = openIn(dir);
        QCOMPARE(s->textKeys(), QStringList({"a", "d"}));
        QCOMPARE(s->get("a"), Value(1));
    }

    // What a failed batch replaced or deleted comes back whether it had been read (decoded) or not, and
    // what it added goes; the positions its deletes moved about are put back right as well.
    void failedBatchPutsBackReadAndUnreadValues()
    {
        QTemporaryDir dir;
        const auto record = [](int i) { return Value(ValueMap{{"n", i}, {"name", QStringLiteral("r%1").arg(i)}}); };
        {
            auto s = openIn(dir);
            for (int i = 0; i < 6; ++i) QVERIFY(s->put(QStringLiteral("k%1").arg(i), record(i)).ok);
        }
        auto s = openIn(dir);
        QCOMPARE(s->get("k1"), record(1));
        QCOMPARE(s->get("k4"), record(4));
        s->setWriteHookForTesting([](const char *, qint64) { return qint64(-1); });
        QVERIFY(!s->removeAll({"k1", "k0", "k4"}).ok);
        QVERIFY(!s->putAll({{"k3", record(30)}, {"k1", record(10)}, {"k9", record(90)}}).ok);
        s->setWriteHookForTesting({});
        QCOMPARE(s->size(), 6);
        QVERIFY(!s->contains("k9"));
        for (int i = 0; i < 6; ++i) QCOMPARE(s->get(QStringLiteral("k%1").arg(i)), record(i));
        QVERIFY(s->put("k9", record(9)).ok);
        s.reset();
        s = openIn(dir);
        for (int i : {0, 1, 2, 3, 4, 5, 9}) QCOMPARE(s->get(QStringLiteral("k%1").arg(i)), record(i));
    }

    // A kill can stop a write part-way (the kernel gives up between pages); what the file then holds must
    // show none of the batch, whether the cut came after its first whole frame or after its last byte.
    void batchCutShortByAKillShowsNoneOfIt_data()
    {
        QTest::addColumn<int>("droppedFromEnd");
        QTest::newRow("first frame whole") << 40;
        QTest::newRow("all but the last byte") << 1;
        QTest::newRow("every byte") << 0;
    }

    void batchCutShortByAKillShowsNoneOfIt()
    {
        QFETCH(int, droppedFromEnd);
        QTemporaryDir dir, afterKill;
        auto s = openIn(dir);
        QVERIFY(s->put("a", Value(1)).ok);
        QVERIFY(s->put("b", Value(2)).ok);

        // The file as the kill leaves it is copied away; the running engine then sees a failed write.
        const QString killedPath = afterKill.filePath(QStringLiteral("lesson_progress.kvst"));
        qint64 batchSize = 0;
        s->setWriteHookForTesting([&](const char *data, qint64 size) {
            batchSize = size;
            QFile f(s->storeFilePath());
            f.open(QIODevice::Append);
            f.write(data, size - droppedFromEnd);
            f.close();
            QFile::copy(s->storeFilePath(), killedPath);
            return qint64(-1);
        });
        // Three frames of 20 bytes each: dropping 40 leaves the first one whole.
        QVERIFY(!s->putAll({{"a", Value(10)}, {"c", Value(30)}, {"b", Value(20)}}).ok);
        QCOMPARE(batchSize, 60);

        auto killed = openIn(afterKill);
        QVERIFY(killed);
        QCOMPARE(killed->textKeys(), QStringList({"a", "b"}));
        QCOMPARE(killed->get("a"), Value(1));
        QCOMPARE(killed->get("b"), Value(2));
        QVERIFY(!killed->damagedCopyPath().isEmpty());

        // A batch that is written whole reads back whole.
        s->setWriteHookForTesting({});
        QVERIFY(s->putAll({{"a", Value(10)}, {"c", Value(30)}}).ok);
        s.reset();
        s = openIn(dir);
        QCOMPARE(s->get("a"), Value(10));
        QCOMPARE(s->get("c"), Value(30));
        QCOMPARE(s->get("b"), Value(2));
    }

    void undoAfterACompactionKeepsOffsetsTrue()
    {
        QTemporaryDir dir;
        auto s = openIn(dir);
        for (int i = 0; i < 10; ++i) QVERIFY(s->put(QStringLiteral("k%1").arg(i), Value(i)).ok);
        for (int i = 0; i < 61; ++i) QVERIFY(s->put("k9", Value(100 + i)).ok);
        QCOMPARE(s->deadFrames(), 0);   // compacted: every frame moved

        s->setWriteHookForTesting([](const char *, qint64) { return qint64(-1); });
        QVERIFY(!s->putAll({{"k0", Value(-1)}, {"k5", Value(-5)}}).ok);
        s->setWriteHookForTesting({});

        // The restored entries must point at their moved frames: another compaction copies them.
        for (int i = 0; i < 61; ++i) QVERIFY(s->put("k9", Value(200 + i)).ok);
        QCOMPARE(s->deadFrames(), 0);
        s.reset();
        s = openIn(dir);
        QCOMPARE(s->size(), 10);
        for (int i = 0; i < 9; ++i) QCOMPARE(s->get(QStringLiteral("k%1").arg(i)), Value(i));
        QCOMPARE(s->get("k9"), Value(260));
    }

    // A compaction that cannot finish (the disk fills up under it) leaves the write that set it off
    // standing and reported as done and leaves no part of its file behind; it is tried again later, not at
    // the very next write, and then shrinks the file.
    void failedCompactionKeepsTheWriteAndIsTriedAgain()
    {
        QTemporaryDir dir;
        auto s = openIn(dir);
        for (int i = 0; i < 10; ++i) QVERIFY(s->put(QStringLiteral("k%1").arg(i), Value(QString(40, QChar(u'a' + i)))).ok);
        s->setCompactionWriteLimitForTesting(100);
        for (int i = 0; i < 60; ++i) QVERIFY(s->put("k0", Value(100 + i)).ok);
        QVERIFY(s->put("k0", Value(999)).ok);      // the compaction it set off failed
        QCOMPARE(s->get("k0"), Value(999));
        QVERIFY(!QFileInfo::exists(s->compactionFilePath()));
        QVERIFY(s->put("k1", Value(7)).ok);
        QCOMPARE(s->deadFrames(), 62);

        s->setCompactionWriteLimitForTesting(-1);
        const qint64 grown = QFileInfo(s->storeFilePath()).size();
        int puts = 0;
        while (s->deadFrames() > 0 && puts < 200) QVERIFY(s->put("k2", Value(++puts)).ok);
        QCOMPARE(s->deadFrames(), 0);
        QVERIFY(QFileInfo(s->storeFilePath()).size() < grown / 2);
        s.reset();
        s = openIn(dir);
        QCOMPARE(s->get("k0"), Value(999));
        QCOMPARE(s->get("k1"), Value(7));
        QCOMPARE(s->get("k2"), Value(puts));
        QCOMPARE(s->get("k9"), Value(QString(40, QChar(u'j'))));
    }

    // One answer handed in again and again on a small disk: its old copies never take the room that
    // dropping them needs, so writes go on with nothing freed by anyone, and the file stays small.
    void aValueRewrittenOnASmallDiskKeepsBeingWritten()
    {
        QTemporaryDir dir;
        auto s = openIn(dir);
        SmallDisk disk(dir.path(), 400 * 1024);
        for (int i = 0; i < 10; ++i) QVERIFY(s->put(QStringLiteral("k%1").arg(i), Value(i)).ok);
        for (int i = 0; i < 300; ++i) {
            const auto result = s->put("answer", answer(i));
            QVERIFY2(result.ok, qPrintable(QStringLiteral("write %1: %2").arg(i).arg(result.error)));
            // Room for a copy of the live values is always left.
            QVERIFY(disk.free() >= s->liveBytes());
        }
        QVERIFY(!QFileInfo::exists(s->compactionFilePath()));
        s.reset();
        s = openIn(dir);
        QCOMPARE(s->get("answer"), answer(299));
        QCOMPARE(s->get("k9"), Value(9));
    }

    // Another program fills the disk to a few kilobytes while the file holds old copies: writes are
    // refused, each at the cost of the refusal alone. Once room for twice the live values is back, writes
    // go through at once and keep going, in the same run and after a restart.
    void aFullDiskTakesWritesAgainOnceRoomIsBack_data()
    {
        QTest::addColumn<bool>("restart");
        QTest::newRow("same run") << false;
        QTest::newRow("after a restart") << true;
    }
    void aFullDiskTakesWritesAgainOnceRoomIsBack()
    {
        QFETCH(bool, restart);
        QTemporaryDir dir;
        SmallDisk disk(dir.path(), 1024 * 1024);
        auto s = openIn(dir);
        qint64 clock = 0;
        s->setClockForTesting([&] { return clock; });
        for (int round = 0; round < 3; ++round)
            for (int i = 0; i < 5; ++i) QVERIFY(s->put(QStringLiteral("answer_%1").arg(i), answer(round + i)).ok);
        QVERIFY(s->deadFrames() >= 10);

        disk.setTakenByOthers(1024 * 1024 - disk.folderBytes() - 3000);
        const qint64 before = disk.written();
        for (int i = 0; i < 20; ++i) {
            QVERIFY(!s->put("answer_0", answer(i)).ok);
            clock += 500;
        }
        QVERIFY2(disk.written() - before <= 20 * 3000, qPrintable(QString::number(disk.written() - before)));
        // Asked for, it is tried whatever the figure says, and fails as the copy does not fit.
        const auto compaction = s->compactNow();
        QVERIFY2(!compaction.ok && compaction.error.contains(s->compactionFilePath()), qPrintable(compaction.error));
        QVERIFY(!QFileInfo::exists(s->compactionFilePath()));
        if (restart) {
            s.reset();
            s = openIn(dir);
            QVERIFY(s);
            s->setClockForTesting([&] { return clock; });
        }

        disk.setTakenByOthers(1024 * 1024 - disk.folderBytes() - 2 * s->liveBytes());
        const qint64 back = clock;
        while (!s->put("answer_0", answer(100)).ok && clock - back < 10000) clock += 500;
        QVERIFY2(clock - back < 10000, "no write went through within 10 s");
        for (int i = 0; i < 100; ++i) {
            const auto result = s->put(QStringLiteral("answer_%1").arg(i % 5), answer(200 + i));
            QVERIFY2(result.ok, qPrintable(QStringLiteral("write %1: %2").arg(i).arg(result.error)));
        }
        s.reset();
        s = openIn(dir);
        for (int i = 0; i < 5; ++i) QCOMPARE(s->get(QStringLiteral("answer_%1").arg(i)), answer(295 + i));
    }

    // A disk that keeps failing its syncs: nothing more is piled on the writes it did not take, their
    // retries are paced, so the file and the bytes written stay bounded; writes are taken again within
    // moments of the fault's end.
    void aSyncThatKeepsFailingIsBoundedAndHealsQuickly()
    {
        QTemporaryDir dir;
        SmallDisk disk(dir.path(), qint64(1) << 40);
        auto s = openIn(dir);
        qint64 clock = 0;
        s->setClockForTesting([&] { return clock; });
        for (int i = 0; i < 20; ++i) QVERIFY(s->put(QStringLiteral("k%1").arg(i), answer(i, 500)).ok);
        QVERIFY(s->sync().ok);
        bool fails = true;
        s->setSyncHookForTesting([&] {
            errno = EIO;
            return !fails;
        });
        // As an exam host does: each hand-in written, then synced before it is answered, for 30 s.
        const qint64 startSize = s->writeOffset();
        const qint64 startWritten = disk.written();
        int taken = 0;
        for (int i = 0; i < 300; ++i) {
            if (s->putAll({{QStringLiteral("hand_in_%1").arg(i % 60), answer(i, 2000)}}).ok) ++taken;
            QVERIFY(!s->sync().ok);
            clock += 100;
        }
        QCOMPARE(taken, 1);
        QVERIFY2(QFileInfo(s->storeFilePath()).size() <= startSize + 2100, qPrintable(QString::number(QFileInfo(s->storeFilePath()).size())));
        // One try at once, then one a second at most, each writing what came after the last good sync.
        QVERIFY2(disk.written() - startWritten <= 35 * (4096 + 2100), qPrintable(QString::number(disk.written() - startWritten)));

        fails = false;
        const qint64 ended = clock;
        while (!(s->put("after", Value(1)).ok && s->sync().ok) && clock - ended < 5000) clock += 100;
        QVERIFY2(clock - ended < 5000, "not writing again within 5 s");
        s->setSyncHookForTesting({});
        s.reset();
        s = openIn(dir);
        QCOMPARE(s->get("after"), Value(1));
        QCOMPARE(s->get("hand_in_0"), answer(0, 2000));
    }

    // A torn end on a disk too full for its copy: the store opens with the frames before it and leaves
    // the end where it is, writes wait, and once there is room the copy is made and writes go on.
    void aTornEndOnAFullDiskStillOpens()
    {
        QTemporaryDir dir;
        QString path;
        {
            auto s = openIn(dir);
            QVERIFY(s->putAll({{"a", Value(1)}, {"b", answer(1, 3000)}}).ok);
            path = s->storeFilePath();
        }
        const Value torn(2);
        QFile file(path);
        QVERIFY(file.open(QIODevice::Append));
        file.write(frameFor("c", &torn).chopped(3));
        file.close();
        const QByteArray bytes = fileBytes(path);

        SmallDisk disk(dir.path(), 0);
        disk.setCapacity(disk.folderBytes() + 3);
        QString error;
        auto s = StoreEngine::open("lesson_progress", dir.path(), &error);
        QVERIFY2(s, qPrintable(error));
        qint64 clock = 0;
        s->setClockForTesting([&] { return clock; });
        QCOMPARE(s->get("a"), Value(1));
        QCOMPARE(s->get("b"), answer(1, 3000));
        QVERIFY(!s->contains("c"));
        QVERIFY(s->damagedCopyPath().isEmpty());
        const auto refused = s->put("d", Value(4));
        QVERIFY(!refused.ok);
        QVERIFY2(refused.error.contains(QStringLiteral("damaged end")), qPrintable(refused.error));
        // While the copy waits its turn, the refusal names the damaged end, not some other fault.
        const auto waiting = s->put("d", Value(4));
        QVERIFY2(!waiting.ok && waiting.error.contains(QStringLiteral("unreadable end")) && waiting.error.contains(path),
                 qPrintable(waiting.error));
        QCOMPARE(fileBytes(path), bytes);
        s.reset();
        s = StoreEngine::open("lesson_progress", dir.path(), &error);
        QVERIFY2(s, qPrintable(error));
        QCOMPARE(fileBytes(path), bytes);

        disk.setCapacity(disk.folderBytes() + 64 * 1024);
        QVERIFY(s->put("d", Value(4)).ok);
        QCOMPARE(fileBytes(s->damagedCopyPath()), frameFor("c", &torn).chopped(3));
        s.reset();
        s = openIn(dir);
        QCOMPARE(s->textKeys(), QStringList({"a", "b", "d"}));
    }

    // A compaction's rename is on the disk only once its folder is synced: until then a synced write into
    // the new file is not reported safe, and it is once the folder's sync goes through.
    void aSyncedWriteWaitsForTheFolderOfACompaction()
    {
        QTemporaryDir dir;
        auto s = openIn(dir);
        for (int i = 0; i < 5; ++i) QVERIFY(s->put("a", Value(i)).ok);
        SmallDisk disk(dir.path(), 64 * 1024 * 1024);
        disk.setFolderSyncFails(true);
        QVERIFY(!s->compactNow().ok);
        const auto refused = s->putAll({{"b", Value(1)}}, store::Durability::Synced);
        QVERIFY(!refused.ok);
        QVERIFY2(refused.error.contains(QStringLiteral("folder")), qPrintable(refused.error));
        disk.setFolderSyncFails(false);
        QVERIFY(s->putAll({{"b", Value(2)}}, store::Durability::Synced).ok);
        s.reset();
        s = openIn(dir);
        QCOMPARE(s->get("a"), Value(4));
        QCOMPARE(s->get("b"), Value(2));
    }

    // A failed write whose torn end cannot be cut away leaves no lasting harm: if the program ended there
    // the next open would not show the batch, and the cut is tried again at the next write, which goes
    // through once it succeeds.
    void failedCutIsTriedAgainAtTheNextWrite_data()
    {
        QTest::addColumn<bool>("syncedWrite");
        QTest::newRow("torn write") << false;
        QTest::newRow("synced write whose sync fails") << true;
    }
    void failedCutIsTriedAgainAtTheNextWrite()
    {
        QFETCH(bool, syncedWrite);
        QTemporaryDir dir, afterExit;
        auto s = openIn(dir);
        QVERIFY(s->putAll({{"a", Value(1)}, {"b", Value(2)}}).ok);
        const qint64 good = s->writeOffset();
        if (syncedWrite) {
            s->setSyncHookForTesting([] { errno = EIO; return false; });
        } else {
            s->setWriteHookForTesting([&](const char *data, qint64 size) {
                QFile f(s->storeFilePath());
                f.open(QIODevice::Append);
                f.write(data, size - 3);
                errno = EIO;
                return qint64(-1);
            });
        }
        s->setCutHookForTesting([] {
            errno = EIO;
            return false;
        });
        QVERIFY(!s->putAll({{"a", Value(10)}, {"c", Value(30)}}, syncedWrite ? store::Durability::Synced : store::Durability::Buffered).ok);
        QCOMPARE(s->get("a"), Value(1));
        QVERIFY(!s->contains("c"));
        QVERIFY(QFileInfo(s->storeFilePath()).size() > good);   // the failed batch is still there
        QVERIFY(QFile::copy(s->storeFilePath(), afterExit.filePath(QStringLiteral("lesson_progress.kvst"))));
        auto exited = openIn(afterExit);
        QVERIFY(exited);
        QCOMPARE(exited->get("a"), Value(1));
        QVERIFY(!exited->contains("c"));

        s->setWriteHookForTesting({});
        s->setSyncHookForTesting({});
        // The next write tries the cut again; while it still fails nothing more is written, and says why.
        const auto refused = s->put("d", Value(4));
        QVERIFY(!refused.ok);
        QVERIFY(refused.error.contains(QStringLiteral("cut")));
        QVERIFY(!s->contains("d"));
        s->setCutHookForTesting({});
        QVERIFY(s->put("d", Value(4)).ok);
        QCOMPARE(QFileInfo(s->storeFilePath()).size(), s->writeOffset());
        QVERIFY(s->putAll({{"a", Value(11)}, {"e", Value(5)}}, store::Durability::Synced).ok);
        s.reset();
        s = openIn(dir);
        QVERIFY(s->damagedCopyPath().isEmpty());
        QCOMPARE(s->textKeys(), QStringList({"a", "b", "d", "e"}));
        QCOMPARE(s->get("a"), Value(11));
    }

    // A failed sync may have lost what was written since the last good one, and the system reports that
    // only once, so the next sync would succeed without it: nothing written before a failed sync counts as
    // on the disk until it was written again and synced, by a sync, a synced write or a compaction (which
    // copies the file).
    void aFailedSyncIsNotFollowedByAnUnfoundedSuccess_data()
    {
        QTest::addColumn<QString>("mendedBy");
        QTest::newRow("sync") << QStringLiteral("sync");
        QTest::newRow("synced write") << QStringLiteral("synced write");
        QTest::newRow("compaction") << QStringLiteral("compaction");
    }
    void aFailedSyncIsNotFollowedByAnUnfoundedSuccess()
    {
        QFETCH(QString, mendedBy);
        const bool bySyncedWrite = mendedBy == QLatin1String("synced write");
        QTemporaryDir dir;
        auto s = openIn(dir);
        QVERIFY(s->put("kept", Value(1)).ok);
        QVERIFY(s->hasUnsyncedWrites());
        QVERIFY(s->sync().ok);
        QVERIFY(!s->hasUnsyncedWrites());
        // The disk as a failed write-back leaves it: what had reached the file since the last good sync
        // is not there.
        qint64 onDisk = s->writeOffset();
        qint64 clock = 0;
        s->setClockForTesting([&] { return clock; });
        int syncs = 0;
        bool syncFails = true;
        s->setSyncHookForTesting([&] {
            ++syncs;
            QFile f(s->storeFilePath());
            f.open(QIODevice::ReadWrite);
            if (!syncFails) {
                onDisk = f.size();
                return true;
            }
            f.seek(onDisk);
            f.write(QByteArray(f.size() - onDisk, '\0'));
            errno = EIO;
            return false;
        });
        QVERIFY(s->sync().ok);                     // nothing written since: no sync at all
        QCOMPARE(syncs, 0);

        QVERIFY(s->put("buffered", Value(4)).ok);
        // A write that must be on the disk is undone when the sync fails, like a failed write.
        const qint64 before = s->writeOffset();
        QVERIFY(!s->putAll({{"kept", Value(2)}, {"new", Value(3)}}, store::Durability::Synced).ok);
        QCOMPARE(s->writeOffset(), before);
        QCOMPARE(s->get("kept"), Value(1));
        QVERIFY(!s->contains("new"));
        QVERIFY(s->hasUnsyncedWrites());
        QVERIFY(!s->sync().ok);
        QVERIFY(s->hasUnsyncedWrites());
        // Nothing is piled on writes the disk did not take, and a second retry waits its turn.
        const int syncsBefore = syncs;
        QVERIFY(!s->put("more", Value(5)).ok);
        QVERIFY(!s->contains("more"));
        QCOMPARE(s->writeOffset(), before);
        QCOMPARE(syncs, syncsBefore);

        syncFails = false;
        clock += store::StoreRecovery::kRetryMs;
        if (bySyncedWrite)
            QVERIFY(s->putAll({{"new", Value(3)}}, store::Durability::Synced).ok);
        else if (mendedBy == QLatin1String("compaction"))
            QVERIFY(s->compactNow().ok);
        else
            QVERIFY(s->sync().ok);
        QVERIFY(!s->hasUnsyncedWrites());
        QVERIFY(s->sync().ok);
        s.reset();
        s = openIn(dir);
        QVERIFY(s->damagedCopyPath().isEmpty());
        QCOMPARE(s->get("buffered"), Value(4));
        QCOMPARE(s->get("kept"), Value(1));
        if (bySyncedWrite) QCOMPARE(s->get("new"), Value(3));
    }

    // Whatever lies at the path of one of the store's files that is not a plain file with that one name
    // is refused at once with a reason naming the path, and left as it was: a FIFO does not hang the open,
    // a link's target is neither read, emptied nor written, another name of a file keeps its bytes.
    void storeFileThatIsNotAPlainFileFailsTheOpen_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("kind");
        const QString lock = QStringLiteral("lesson_progress.kvlk");
        const QString store = QStringLiteral("lesson_progress.kvst");
        const QString compaction = QStringLiteral("lesson_progress.kvsc");
        for (const char *kind : {"fifo", "link", "dangling", "folder", "socket", "hard link"})
            QTest::addRow("lock file: %s", kind) << lock << QString::fromLatin1(kind);
        for (const char *kind : {"fifo", "link", "dangling", "hard link"})
            QTest::addRow("store file: %s", kind) << store << QString::fromLatin1(kind);
        // With no store file, a compaction's file would be moved into its place.
        for (const char *kind : {"fifo", "link", "hard link"})
            QTest::addRow("compaction file: %s", kind) << compaction << QString::fromLatin1(kind);
    }
    void storeFileThatIsNotAPlainFileFailsTheOpen()
    {
#ifndef Q_OS_UNIX
        QSKIP("FIFOs, sockets and these links are made the POSIX way");
#else
        QFETCH(QString, file);
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString path = dir.filePath(file);
        const QByteArray pathName = QFile::encodeName(path);
        const QString target = dir.filePath(QStringLiteral("precious.txt"));
        const Value one(1);
        const QByteArray precious = frameFor("mine", &one);
        int socket = -1;
        if (kind == QLatin1String("fifo")) {
            QCOMPARE(::mkfifo(pathName.constData(), 0600), 0);
        } else if (kind == QLatin1String("link")) {
            writeBytes(target, precious);
            QVERIFY(QFile::link(target, path));
        } else if (kind == QLatin1String("dangling")) {
            QVERIFY(QFile::link(target, path));
        } else if (kind == QLatin1String("hard link")) {
            writeBytes(target, precious);
            QCOMPARE(::link(QFile::encodeName(target).constData(), pathName.constData()), 0);
        } else if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(path));
        } else {
            socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            QVERIFY(size_t(pathName.size()) < sizeof address.sun_path);
            std::memcpy(address.sun_path, pathName.constData(), size_t(pathName.size()));
            QCOMPARE(::bind(socket, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);
        }
        struct stat before {};
        QCOMPARE(::lstat(pathName.constData(), &before), 0);

        QString error;
        QVERIFY(!StoreEngine::open("lesson_progress", dir.path(), &error));
        QVERIFY2(error.contains(path), qPrintable(error));
        QVERIFY2(!error.contains(QStringLiteral("in use")), qPrintable(error));
        struct stat after {};
        QCOMPARE(::lstat(pathName.constData(), &after), 0);
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(after.st_mode, before.st_mode);
        QCOMPARE(after.st_nlink, before.st_nlink);
        if (kind == QLatin1String("link") || kind == QLatin1String("hard link")) QCOMPARE(fileBytes(target), precious);
        if (kind == QLatin1String("dangling")) QVERIFY(!QFileInfo::exists(target));
        QVERIFY(QDir(dir.path()).entryList({QStringLiteral("*.kvdamaged")}, QDir::Files).isEmpty());
        if (file.endsWith(QLatin1String(".kvsc"))) QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("lesson_progress.kvst"))));
        if (socket >= 0) ::close(socket);
#endif
    }

    void keysAreInIndexOrder()
    {
        QTemporaryDir dir;
        auto s = openIn(dir);
        QVERIFY(s->putAll({{"b", Value(1)}, {StoreKey::fromInt(7), Value(2)}, {QString::fromUtf8("\xC3\xA9"), Value(3)},
                           {"B", Value(4)}, {StoreKey::fromInt(2), Value(5)}, {"a", Value(6)}}).ok);
        QStringList order;
        for (const StoreKey &k : s->keys()) order.append(k.isInt ? QString::number(k.intKey) : k.text);
        QCOMPARE(order, QStringList({"2", "7", "B", "a", "b", QString::fromUtf8("\xC3\xA9")}));
    }

    void sameKeyTwiceInOneBatchKeepsTheLastFrame()
    {
        QTemporaryDir dir;
        auto s = openIn(dir);
        QVERIFY(s->putAll({{"x", Value(1)}, {"x", Value(2)}}).ok);
        QCOMPARE(s->deadFrames(), 1);
        QVERIFY(s->removeAll({"x", "x"}).ok);
        s.reset();
        s = openIn(dir);
        QVERIFY(!s->contains("x"));
        QCOMPARE(s->deadFrames(), 2);
    }
};

QTEST_GUILESS_MAIN(TestStoreEngine)
#include "tst_store_engine.moc"
