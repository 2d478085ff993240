// A store must read back after a reopen exactly what is in its file: every text as written, and every
// well-formed frame of the kinds the reader accepts. The expected failures mark reader faults still open.

#include "store/store_engine.h"

#include <QTest>

using store::StoreEngine;
namespace format = store::format;

namespace {

const QString kName = QStringLiteral("roundtrip");

QByteArray frameAround(const QByteArray &body)
{
    format::FrameBuffer buffer;
    buffer.appendU32(quint32(body.size() + 8));
    buffer.append(body.constData(), size_t(body.size()));
    buffer.appendU32(format::crc32(buffer.data(), buffer.size()));
    return QByteArray(buffer.data(), qsizetype(buffer.size()));
}

QByteArray textKey(const QByteArray &utf8)
{
    return QByteArray(1, '\x01') + char(utf8.size()) + utf8;
}

QByteArray le32(quint32 v)
{
    const char b[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
    return QByteArray(b, 4);
}

} // namespace

class TestStoreRoundTrip : public QObject {
    Q_OBJECT
private slots:
    void textsKeepALeadingByteOrderMark()
    {
        QTemporaryDir dir;
        const QString bom(QChar(0xFEFF));
        QString error;
        {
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
        QByteArray body = textKey("refs") + char(12) + le32(quint32(keys.size() + 1)) + char(5) + QByteArray("other");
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
