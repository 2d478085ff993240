/*
 * Checks how GameSessionResult turns a bridge payload into fields. Numbers are clamped before
 * becoming integers, numeric text is read, and concepts of the wrong shape are dropped. A payload
 * that is not a map, or that has an overlong session id, raises GameResultFormatError with a fixed
 * message. Each case passes JSON text through parse, which runs store::parseJson and then
 * fromBridge. GameProgressSnapshot's two mastery counters are checked on a snapshot built by hand.
 */
#include "models/game_models.h"
#include "store/json_codec.h"

#include <QTest>

namespace {
// Calls value() on the parse result with no check, so every fixture here must be valid JSON.
GameSessionResult parse(const char *json)
{
    return GameSessionResult::fromBridge(store::parseJson(QString::fromUtf8(json)).value());
}
}

class TestGameModels : public QObject {
    Q_OBJECT
private slots:
    // Traced rows: a score of 250000 comes back as 100000, and a correct of 12 over a total of 10
    // is cut to 10. A real truncates (12.9 to 12), while the text "12.5" in correct reads as 0.
    // 1e300 and 1e308 land on the caps of 100000 and 10000 instead of overflowing qint64, and
    // -1e300 lands on 0. Missing keys read as 0.
    void numbersAreClampedBeforeConversion_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<qint64>("score");
        QTest::addColumn<qint64>("correct");
        QTest::addColumn<qint64>("total");
        QTest::newRow("score above the cap") << R"({"score":250000,"correct":3,"total":5})" << qint64(100000) << qint64(3) << qint64(5);
        QTest::newRow("correct above total") << R"({"score":1,"correct":12,"total":10})" << qint64(1) << qint64(10) << qint64(10);
        QTest::newRow("total as numeric text") << R"({"score":"7","correct":2,"total":"12"})" << qint64(7) << qint64(2) << qint64(12);
        QTest::newRow("reals truncate, bad text is 0") << R"({"score":12.9,"correct":"12.5","total":3})" << qint64(12) << qint64(0) << qint64(3);
        QTest::newRow("huge and negative reals") << R"({"score":1e300,"correct":-1e300,"total":1e308})" << qint64(100000) << qint64(0) << qint64(10000);
        QTest::newRow("missing values") << R"({})" << qint64(0) << qint64(0) << qint64(0);
    }
    void numbersAreClampedBeforeConversion()
    {
        QFETCH(QString, json);
        QFETCH(qint64, score);
        QFETCH(qint64, correct);
        QFETCH(qint64, total);
        // The column holds a QString, so it is turned back into UTF-8 bytes for parse.
        const GameSessionResult r = parse(json.toUtf8().constData());
        QCOMPARE(r.score, score);
        QCOMPARE(r.correct, correct);
        QCOMPARE(r.total, total);
    }

    void conceptsAndFlags()
    {
        // Of the four concepts, c2 (total 0) and c3 (not an object) are dropped. c1's correct of 9
        // is cut to its total of 4, and c4 reads the text "2" and truncates 2.7 to 2. The kept
        // pair stays in key order. A negative pointsLost reads as 0, and sessionId is trimmed.
        const GameSessionResult r = parse(R"({"sessionId":"  s-1 ","pointsEarned":5,"pointsLost":-3,
            "concepts":{"c1":{"correct":9,"total":4},"c2":{"correct":1,"total":0},"c3":"odd","c4":{"correct":"2","total":2.7}},
            "legacyImport":"true"})");
        QCOMPARE(r.sessionId, QStringLiteral("s-1"));
        QCOMPARE(r.pointsEarned, 5);
        QCOMPARE(r.pointsLost, 0);
        // The text "true" does not set legacyImport; only the JSON boolean true does, as the last
        // line shows.
        QVERIFY(!r.legacyImport);
        QCOMPARE(r.concepts.size(), 2);
        QCOMPARE(r.concepts[0].first, QStringLiteral("c1"));
        QCOMPARE(r.concepts[0].second, (GameConceptResult{4, 4}));
        QCOMPARE(r.concepts[1].first, QStringLiteral("c4"));
        QCOMPARE(r.concepts[1].second, (GameConceptResult{2, 2}));
        QVERIFY(parse(R"({"legacyImport":true})").legacyImport);
    }

    void refusedPayloads_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("error");
        // Any top-level value other than a map gets the same message; the second row builds an id
        // one character past kMaxSessionIdLength.
        QTest::newRow("not a map") << QStringLiteral("[1]") << QStringLiteral("Missing game result");
        QTest::newRow("session id too long")
            << QStringLiteral(R"({"sessionId":"%1"})").arg(QString(GameSessionResult::kMaxSessionIdLength + 1, 'x'))
            << QStringLiteral("Session id too long");
    }
    void refusedPayloads()
    {
        QFETCH(QString, json);
        QFETCH(QString, error);
        try {
            parse(json.toUtf8().constData());
            QFAIL("no error");
        } catch (const GameResultFormatError &e) {
            QCOMPARE(QString::fromUtf8(e.what()), error);
        }
        // The longest id a page may send is kept whole, blanks around it aside.
        const QString longest(GameSessionResult::kMaxSessionIdLength, 'x');
        // Builds the Value directly, so the padded id reaches fromBridge without going through
        // JSON text.
        QCOMPARE(GameSessionResult::fromBridge(Value(ValueMap{{QStringLiteral("sessionId"), "  " + longest + "  "}})).sessionId, longest);
    }

    void masteryCounts()
    {
        GameProgressSnapshot s;
        // Ratios of 0.8, none (0 of 0) and 0.2 give one mastered and two developing concepts.
        s.concepts = {{"a", {4, 5, 0.8}}, {"b", {0, 0, std::nullopt}}, {"c", {1, 5, 0.2}}};
        QCOMPARE(s.masteredConcepts(), 1);
        QCOMPARE(s.developingConcepts(), 2);
    }
};

// Runs with a core application only, since nothing here needs widgets.
QTEST_GUILESS_MAIN(TestGameModels)
#include "tst_game_models.moc"
