/*
 * Exercises store::parseJson, store::toJson and the Value and ValueMap types they read and write.
 * Parsing keeps whole numbers and reals as separate kinds and keeps object key order; for a key
 * given twice it keeps the first place with the last value. toJson writes compactly, so a
 * parse-then-write round trip reproduces its input. Malformed text and nesting past 256 levels
 * fail with a message. Other checks cover ValueMap copies, removals and non-text keys, and copy,
 * move and assignment of Value across every kind.
 */
#include "store/json_codec.h"

#include <QTest>
#include <cmath>

class TestValueJson : public QObject {
    Q_OBJECT
private slots:
    void wholeNumbersAndRealsStayApart()
    {
        // -9007199254740993 is -(2^53 + 1), which no double holds exactly, so the exact toInt
        // result shows that whole numbers are kept as 64-bit integers.
        const auto v = store::parseJson(QByteArray(R"({"points": 2.0, "count": 3, "big": -9007199254740993})"));
        QVERIFY(v);
        QVERIFY((*v)["points"].isReal());
        QCOMPARE((*v)["points"].toReal(), 2.0);
        QVERIFY((*v)["count"].isInt());
        QCOMPARE((*v)["count"].toInt(), 3);
        QCOMPARE((*v)["big"].toInt(), Q_INT64_C(-9007199254740993));
        QVERIFY(Value(2) != Value(2.0));
        // The real is written back as 2.0, not 2, and the spaces are dropped, so the kind survives
        // a round trip.
        QCOMPARE(store::toJson(*v), QByteArray(R"({"points":2.0,"count":3,"big":-9007199254740993})"));
    }

    void keyOrderIsKept()
    {
        const auto v = store::parseJson(QByteArray(R"({"z":1,"a":{"y":true,"b":null},"m":[1,"x",2.5]})"));
        QVERIFY(v);
        // Keys come back in document order, not sorted, at every level.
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
        // Empty input counts as malformed too.
        QTest::newRow("empty") << QByteArray();
    }
    void malformedInputFails()
    {
        QFETCH(QByteArray, text);
        QString error;
        QVERIFY(!store::parseJson(text, &error));
        // Every failure must also report a non-empty message.
        QVERIFY(!error.isEmpty());
    }

    void unicodeRoundTrips()
    {
        // A leading U+FEFF is kept as text through toJson and then parseJson.
        const QString text = QChar(0xFEFF) + QString::fromUtf8("Akwaaba \xE2\x9C\x93 \xF0\x9F\x98\x80");
        const auto v = store::parseJson(store::toJson(Value(ValueList{Value(text)})));
        QVERIFY(v);
        QCOMPARE(v->toList().first().toText(), text);
    }

    void nestingIsLimited_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("accepted");
        const auto nested = [](int depth, const char *open, const char *inner, const char *close) {
            // Builds depth copies of open, then the inner text, then depth copies of close;
            // nested(2, "[", "1", "]") is [[1]].
            return QByteArray(open).repeated(depth) + inner + QByteArray(close).repeated(depth);
        };
        QTest::newRow("one level") << nested(1, "[", "1", "]") << true;
        QTest::newRow("256 arrays") << nested(256, "[", "1", "]") << true;
        // 255 wrappers around an empty object make 256 object levels, exactly at the limit.
        QTest::newRow("256 objects") << nested(255, "{\"a\":", "{}", "}") << true;
        QTest::newRow("257 arrays") << nested(257, "[", "1", "]") << false;
        // Each "[{"k":" adds two levels, so 128 repeats give 256, and the inner [] makes 257.
        QTest::newRow("257 mixed") << nested(128, "[{\"k\":", "[]", "}]") << false;
        // Only the 200 outer arrays count; the brackets and the escaped quote inside the string
        // are text.
        QTest::newRow("brackets inside strings do not count") << nested(200, "[", "\"[[[[[[[[[[\\\"{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{\"", "]") << true;
        QTest::newRow("100,000 arrays") << nested(100000, "[", "", "]") << false;
        // These objects are never closed, yet the depth message is expected rather than an
        // end-of-input one, so the limit must be reached before the end of the input.
        QTest::newRow("1,000,000 unclosed objects") << QByteArray("{\"a\":").repeated(1000000) << false;
        QTest::newRow("1,000,000 arrays") << nested(1000000, "[", "", "]") << false;
    }
    void nestingIsLimited()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, accepted);
        QString error;
        const std::optional<Value> v = store::parseJson(text, &error);
        QCOMPARE(bool(v), accepted);
        // Every input that nests too deep fails with exactly this message.
        if (!accepted) QCOMPARE(error, QStringLiteral("the JSON nests deeper than 256 levels"));
    }

    void entriesOfATemporaryMapStayValid()
    {
        // A range-for over a map that a call returned by value walks entries that are still alive.
        const Value v(ValueMap{{"a", QStringLiteral("first text long enough to live on the heap")}, {"b", 2}});
        QStringList seen;
        for (const auto &[key, item] : v.toMap().entries()) seen.append(key.toText() + QLatin1Char('=') + store::toJsonText(item));
        // toJsonText writes a text with its quotes, as the expected a="..." shows.
        QCOMPARE(seen, QStringList({R"(a="first text long enough to live on the heap")", "b=2"}));
    }

    void largeMapsKeepOrderAndLastValue()
    {
        ValueMap m;
        // Keys i and i + 500 are the same, so 500 keys stay in their first places "0" to "499"
        // with their second values: "7" ends up as 507.
        for (int i = 0; i < 1000; ++i) m.insert(QString::number(i % 500), i);
        QCOMPARE(m.size(), 500);
        QCOMPARE(m.keys().first(), QStringLiteral("0"));
        QCOMPARE(m.keys().last(), QStringLiteral("499"));
        QCOMPARE(m.value("7").toInt(), 507);
        // After "7" is removed, the other keys must still be found, for example "8" as 508.
        QVERIFY(m.remove("7"));
        QVERIFY(!m.contains("7"));
        QCOMPARE(m.value("8").toInt(), 508);
        QCOMPARE(m.size(), 499);
        // insertEntry takes a non-text key. The real 2.5 is appended after "499", and giving it
        // again replaces its value in place, leaving the size at 500.
        m.insertEntry(Value(2.5), "real key");
        m.insertEntry(Value(2.5), "replaced");
        QCOMPARE(m.size(), 500);
        QCOMPARE(m.entries().last().second.toText(), QStringLiteral("replaced"));
    }

    void valuesOfEveryKindCopyMoveAndAssign()
    {
        // One value of each kind, NaN included. Copies must compare equal to the original, so a
        // NaN value must equal its copy.
        const QList<Value> samples{
            Value(), Value(7), Value(2.5), Value(std::nan("")), Value(true),
            Value(QStringLiteral("a text long enough to live on the heap")), Value(QByteArray("\x00\x01", 2)),
            Value(QList<qint64>{1, 2}), Value(QStringList{"x"}), Value(ValueList{1, "two"}),
            Value(ValueMap{{"k", ValueMap{{"inner", 1}}}}), Value::fromBigInt(QStringLiteral("123456789012345678901234567890")),
            Value::fromDateTime({1.5e12, true, true}),
        };
        for (const Value &original : samples) {
            const QString kind = store::typeName(original.type());
            Value copy(original);
            QVERIFY2(copy == original, qPrintable(kind));
            Value moved(std::move(copy));
            QVERIFY2(moved == original, qPrintable(kind));
            QVERIFY2(copy.isNull(), qPrintable(kind)); // a moved-from value reads as null
            // Assigning over each other kind replaces it whole, in both directions.
            for (const Value &other : samples) {
                Value target(other);
                target = original;
                QVERIFY2(target == original && target.type() == original.type(), qPrintable(kind));
                Value source(original);
                target = other;
                // Moving in over a value of another kind must also replace it whole.
                target = std::move(source);
                QVERIFY2(target == original, qPrintable(kind));
            }
            Value self(original);
            const Value &alias = self;
            // Self-assignment through a reference must leave the value intact.
            self = alias;
            QVERIFY2(self == original, qPrintable(kind));
        }
        // Texts and big integers share a representation but never compare equal.
        QVERIFY(Value(QStringLiteral("12")) != Value::fromBigInt(QStringLiteral("12")));
        QCOMPARE(Value::fromBigInt(QStringLiteral("12")).bigIntText(), QStringLiteral("12"));
        // toText of a big integer is empty; its digits come only from bigIntText.
        QVERIFY(Value::fromBigInt(QStringLiteral("12")).toText().isEmpty());
    }

    // Large shapes read and write back exactly, whatever their size.
    void largeShapesRoundTrip_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("written");   // what the value read writes back
        QTest::addColumn<qsizetype>("members");    // of the outermost object or array
        // Writes open, then the members separated by commas, then close: joined(2, f, '[', ']') is
        // [f(0),f(1)].
        const auto joined = [](qsizetype count, const auto &member, char open, char close) {
            QByteArray out(1, open);
            for (qsizetype i = 0; i < count; ++i) out += (i ? "," : "") + member(i);
            return out + close;
        };
        // Cycles the members by i % 4 through a whole number, a real ending in .25, a text and a
        // nested object.
        const auto mixed = [](qsizetype i) {
            const QByteArray name = "\"lesson_" + QByteArray::number(i) + "\":";
            switch (i % 4) {
            case 0: return name + QByteArray::number(i);
            case 1: return name + QByteArray::number(i) + ".25";
            case 2: return name + "\"day " + QByteArray::number(i % 365) + "\"";
            default: return name + "{\"score\":" + QByteArray::number(i % 100) + ",\"done\":true}";
            }
        };
        const QByteArray object = joined(100000, mixed, '{', '}');
        QTest::newRow("object of 100,000 keys") << object << object << qsizetype(100000);

        // Each key again in the opposite order with a new value: the first place, the last value.
        const auto first = [](qsizetype i) { return "\"k" + QByteArray::number(i) + "\":" + QByteArray::number(i); };
        const auto again = [](qsizetype i) { return "\"k" + QByteArray::number(99999 - i) + "\":\"v" + QByteArray::number(99999 - i) + "\""; };
        const auto last = [](qsizetype i) { return "\"k" + QByteArray::number(i) + "\":\"v" + QByteArray::number(i) + "\""; };
        // The first half is joined(..., '{', ',') minus its trailing comma, and the second half is
        // joined(..., ',', '}') minus its leading comma. Together they form one 200,000-member
        // object, which must write back as k0 to k99999 with their "v" texts.
        QTest::newRow("object of 100,000 keys, each given twice")
            << joined(100000, first, '{', ',').chopped(1) + "," + joined(100000, again, ',', '}').mid(1) << joined(100000, last, '{', '}')
            << qsizetype(100000);

        // Every tenth number is negated; i = 0 still gives 0.
        const QByteArray numbers = joined(1000000, [](qsizetype i) { return QByteArray::number(i % 10 ? i : -i); }, '[', ']');
        QTest::newRow("array of 1,000,000 whole numbers") << numbers << numbers << qsizetype(1000000);

        const auto record = [](qsizetype i) {
            return "{\"id\":" + QByteArray::number(i) + ",\"name\":\"Learner " + QByteArray::number(i) + "\",\"score\":"
                   + QByteArray::number(i % 100) + ".5,\"done\":" + (i % 2 ? "true" : "false") + "}";
        };
        const QByteArray records = joined(100000, record, '[', ']');
        QTest::newRow("array of 100,000 records") << records << records << qsizetype(100000);

        const auto longKey = [](qsizetype i) {
            // A non-ASCII prefix, 40 x's and the index make every key longer than 32 bytes.
            return "\"\xD0\xBA\xD0\xBB\xD1\x8E\xD1\x87_" + QByteArray(40, 'x') + QByteArray::number(i) + "\":" + QByteArray::number(i);
        };
        const QByteArray longKeys = joined(50000, longKey, '{', '}');
        QTest::newRow("keys longer than 32 bytes, beyond ASCII") << longKeys << longKeys << qsizetype(50000);

        // Two units ahead, so the writer's first piece of 4,095 units ends inside a surrogate pair.
        const QByteArray unit = "a\\\"\\n\\u0001\xC3\xA9\xF0\x9F\x98\x80";
        // 150,000 repeats plus "xy" make 1,050,002 units, so each repeat counts as 7 units.
        const QByteArray longText = "[\"xy" + unit.repeated(150000) + "\"]";
        QTest::newRow("text of 1,050,002 units") << longText << longText << qsizetype(1);

        QByteArray deep;
        // Each level holds 400 keys, followed by "next": to open the following level.
        for (int level = 0; level < 256; ++level) deep += joined(400, first, '{', ',') + "\"next\":";
        // chopped(8) drops the last ,"next": (eight bytes). The "}" then closes the innermost
        // object and 255 more close the rest, so the outermost object has its 400 keys plus next,
        // 401 members.
        deep = deep.chopped(8) + "}" + QByteArray("}").repeated(255);
        QTest::newRow("256 levels of 400 keys") << deep << deep << qsizetype(401);
    }
    void largeShapesRoundTrip()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, written);
        QFETCH(qsizetype, members);
        QString error;
        const std::optional<Value> v = store::parseJson(text, &error);
        QVERIFY2(v, qPrintable(error));
        // Counts only the outermost members, taken from whichever of map or list was parsed.
        QCOMPARE(v->isMap() ? v->mapIfMap()->size() : v->listIfList()->size(), members);
        QCOMPARE(store::toJson(*v), written);
        // Parsing the written text again must give an equal value.
        QCOMPARE(store::parseJson(written), v);
    }

    void largeMapIndexFollowsCopiesAndRemovals()
    {
        ValueMap original;
        for (int i = 0; i < 1000; ++i) original.insert(QStringLiteral("k%1").arg(i), i);
        // Changes made to the copy must not reach the original's entries or lookup.
        ValueMap copy = original;
        copy.insert("k5", "changed");
        copy.insert("new", true);
        QVERIFY(copy.remove("k10"));
        copy.insertEntry(Value(7), "a whole-number key");
        // The original keeps its own entries and index.
        QCOMPARE(original.size(), 1000);
        QCOMPARE(original.value("k5"), Value(5));
        QVERIFY(original.contains("k10") && !original.contains("new"));
        // The copy finds every key at its new place after the removal.
        QCOMPARE(copy.size(), 1001);
        QCOMPARE(copy.value("k5"), Value("changed"));
        QVERIFY(!copy.contains("k10"));
        // Removing k10 moves every later key up one place, and each must still be found.
        for (int i = 11; i < 1000; ++i) QCOMPARE(copy.value(QStringLiteral("k%1").arg(i)), Value(i));
        QCOMPARE(copy.value("new"), Value(true));
        QVERIFY(!copy.contains("7"));   // a text key is not the whole number of the same digits
        // The whole-number key 7 was appended last.
        QCOMPARE(copy.entries().last().first, Value(7));
        copy.insertEntry(Value(7), "replaced");
        QCOMPARE(copy.size(), 1001);
        QCOMPARE(copy.entries().last().second, Value("replaced"));
    }

    void mapInsertKeepsFirstPosition()
    {
        ValueMap m{{"lessonId", "L1"}, {"opened", true}};
        m.insert("score", 3);
        // Inserting an existing key changes its value but keeps its first position.
        m.insert("lessonId", "L2");
        QCOMPARE(m.keys(), QStringList({"lessonId", "opened", "score"}));
        QCOMPARE(m.value("lessonId").toText(), QStringLiteral("L2"));
        // A missing key reads as null.
        QVERIFY(m.value("missing").isNull());
    }
};

QTEST_GUILESS_MAIN(TestValueJson)
#include "tst_value_json.moc"
