#include "store/json_codec.h"

#include <QtTest>

class TestValueJson : public QObject {
    Q_OBJECT
private slots:
    void wholeNumbersAndRealsStayApart()
    {
        const auto v = store::parseJson(QByteArray(R"({"points": 2.0, "count": 3, "big": -9007199254740993})"));
        QVERIFY(v);
        QVERIFY((*v)["points"].isReal());
        QCOMPARE((*v)["points"].toReal(), 2.0);
        QVERIFY((*v)["count"].isInt());
        QCOMPARE((*v)["count"].toInt(), 3);
        QCOMPARE((*v)["big"].toInt(), Q_INT64_C(-9007199254740993));
        QVERIFY(Value(2) != Value(2.0));
        QCOMPARE(store::toJson(*v), QByteArray(R"({"points":2.0,"count":3,"big":-9007199254740993})"));
    }

    void keyOrderIsKept()
    {
        const auto v = store::parseJson(QByteArray(R"({"z":1,"a":{"y":true,"b":null},"m":[1,"x",2.5]})"));
        QVERIFY(v);
        QCOMPARE(v->toMap().keys(), QStringList({"z", "a", "m"}));
        QCOMPARE((*v)["a"].toMap().keys(), QStringList({"y", "b"}));
        QCOMPARE(store::toJson(*v), QByteArray(R"({"z":1,"a":{"y":true,"b":null},"m":[1,"x",2.5]})"));
    }

    void malformedInputFails_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("invalid utf-8 in a string") << QByteArray("{\"a\":\"\xC3\x28\"}");
        QTest::newRow("overlong encoding") << QByteArray("[\"\xC0\xAF\"]");
        QTest::newRow("lone surrogate escape is fine but raw surrogate bytes are not") << QByteArray("[\"\xED\xA0\x80\"]");
        QTest::newRow("trailing garbage") << QByteArray("{} x");
        QTest::newRow("truncated") << QByteArray("{\"a\": [1, 2");
        QTest::newRow("empty") << QByteArray();
    }
    void malformedInputFails()
    {
        QFETCH(QByteArray, text);
        QString error;
        QVERIFY(!store::parseJson(text, &error));
        QVERIFY(!error.isEmpty());
    }

    void unicodeRoundTrips()
    {
        const QString text = QChar(0xFEFF) + QString::fromUtf8("Akwaaba \xE2\x9C\x93 \xF0\x9F\x98\x80");
        const auto v = store::parseJson(store::toJson(Value(ValueList{Value(text)})));
        QVERIFY(v);
        QCOMPARE(v->toList().first().toText(), text);
    }

    void mapInsertKeepsFirstPosition()
    {
        ValueMap m{{"lessonId", "L1"}, {"opened", true}};
        m.insert("score", 3);
        m.insert("lessonId", "L2");
        QCOMPARE(m.keys(), QStringList({"lessonId", "opened", "score"}));
        QCOMPARE(m.value("lessonId").toText(), QStringLiteral("L2"));
        QVERIFY(m.value("missing").isNull());
    }
};

QTEST_GUILESS_MAIN(TestValueJson)
#include "tst_value_json.moc"
