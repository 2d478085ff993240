/*
 * Checks the table of sub-strand games and the lookups built on it: the table's size and makeup,
 * exact rows fetched by assessment key, the config a row yields, and which games a sub-strand is
 * given. Lookups go either by an assessment key or by a key built by subStrandTitleKey from
 * strand, year and title. The two helpers build a sub-strand with an optional assessment, and turn
 * looked-up games into their ids, in order, so that whole lists can be compared.
 */
#include "models/sub_strand_games.h"

#include <QTest>

namespace {
// An empty key leaves the sub-strand with no assessment, so only a title key can match it; the
// other assessment fields are fixed filler.
OutlineSubStrand subStrand(const QString &title, const QString &assessmentKey = {})
{
    OutlineSubStrand s;
    s.title = title;
    if (!assessmentKey.isEmpty()) s.assessment = OutlineAssessment{"Check", {}, assessmentKey, "assets/assessments/x.json"};
    return s;
}

// Keeps the lookup's order, so the row data also checks which game comes first.
QStringList ids(const QList<const SubStrandGame *> &games)
{
    QStringList out;
    for (const auto *g : games) out.append(g->id);
    return out;
}
}

class TestSubStrandGames : public QObject {
    Q_OBJECT
private slots:
    void tableShape()
    {
        const auto &table = subStrandGameTable();
        // 36 rows in all: 21 memory-match, 12 sort and 3 device-mission games, as counted below.
        QCOMPARE(table.size(), 36);
        QMap<QString, int> kinds;
        QSet<QString> keys, gameIds;
        int titleKeys = 0, flipMatch = 0;
        for (const auto &[key, game] : table) {
            ++kinds[game.kind];
            keys.insert(key);
            gameIds.insert(game.id);
            // A '|' marks a title key rather than an assessment key; five rows are reached only
            // through a title.
            if (key.contains('|')) ++titleKeys;
            if (game.title == "Play: Flip & Match") ++flipMatch;
            QVERIFY2(game.asset.startsWith("assets/simulations/game_") && game.asset.endsWith(".html"), qPrintable(game.asset));
            QVERIFY(!game.concepts.isEmpty() && game.concepts.size() <= 6);
            // Device missions carry no wrong-answer penalty; every other kind costs 5.
            QCOMPARE(game.wrongPenalty, game.kind == "deviceMission" ? 0 : 5);
            QVERIFY(game.title.startsWith(game.kind == "deviceMission" ? QString::fromUtf8("🎯 ") : QString("Play: ")));
        }
        QCOMPARE(kinds, (QMap<QString, int>{{"memoryMatch", 21}, {"sort", 12}, {"deviceMission", 3}}));
        // Equal to the table size, so no key and no game id is used twice.
        QCOMPARE(keys.size(), 36);
        QCOMPARE(gameIds.size(), 36);
        QCOMPARE(titleKeys, 5);
        QCOMPARE(flipMatch, 5);
    }

    void rowsAreExact()
    {
        const SubStrandGame *dash = subStrandGameFor("ict_y1_s1_ss2_assessment");
        QVERIFY(dash);
        QCOMPARE(dash->id, "ict_y1_device_dash");
        QCOMPARE(dash->subtitle, QString::fromUtf8("12 fast missions — tap the right gadget before time runs out"));
        QCOMPARE(dash->asset, "assets/simulations/game_device_dash.html");
        QCOMPARE(dash->concepts.size(), 6);
        QCOMPARE(dash->concepts.first(), std::make_pair(QString("input_output_storage_roles"), QString("Input, output and storage devices")));
        QCOMPARE(dash->concepts.last().first, "laptop_tablet_comparison");

        // The variation selector is part of the emoji.
        const SubStrandGame *net = subStrandGameFor("ict_y1_s2_ss1_assessment");
        QCOMPARE(net->emoji, QString::fromUtf8("\xF0\x9F\x95\xB8\xEF\xB8\x8F"));
        QCOMPARE(net->emoji.back().unicode(), char16_t(0xFE0F));
        QCOMPARE(subStrandGameFor("comp_y3_s2_ss2_assessment")->emoji, QString::fromUtf8("🧠"));

        const SubStrandGame *sortGame = subStrandGameFor("comp_y2_s1_ss2_assessment");
        QCOMPARE(sortGame->kind, "sort");
        QCOMPARE(sortGame->title, "Play: System or Application Software?");
    }

    void configDropsTheFirstPlayPrefix()
    {
        const GameActivityConfig flip = subStrandGameFor(subStrandTitleKey("ICT", "Year 1", "Sub-Strand 1: Organising, Managing and Presenting Information"))->config();
        QCOMPARE(flip.id, "ict_y1_flip_match_hardware");
        QCOMPARE(flip.title, "Flip & Match");
        QCOMPARE(flip.kind, "memoryMatch");
        QCOMPARE(flip.wrongPenalty, 5);
        QCOMPARE(flip.conceptIds(), QStringList{"hardware_software_classification"});

        const GameActivityConfig mission = subStrandGameFor(subStrandTitleKey("ICT", "Year 3", "Sub-Strand 1: Presentation & DTP Tools"))->config();
        QCOMPARE(mission.title, QString::fromUtf8("🎯 Mission Control"));
        QCOMPARE(mission.wrongPenalty, 0);
        QCOMPARE(mission.conceptIds(), QStringList({"presentation_software_features", "desktop_publishing_software", "presentation_dtp_tools", "software_selection_task"}));
    }

    void subStrandMatching_data()
    {
        QTest::addColumn<QString>("year");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("assessmentKey");
        QTest::addColumn<QStringList>("games");
        // When both keys match, the game found by assessment key comes before the one found by
        // title.
        QTest::newRow("assessment key and title key, assessment first")
            << "Year 3" << "Sub-Strand 1: Presentation & DTP Tools" << "ict_y3_s1_ss1_assessment"
            << QStringList({"ict_y3_flip_match_pdt", "ict_y3_presentation_dtp_mission"});
        QTest::newRow("title key without an assessment")
            << "Year 3" << "Guided and Unguided Network Systems" << QString() << QStringList{"ict_y3_guided_unguided_network_mission"};
        // Title matching is exact: "and" in place of "&" finds nothing.
        QTest::newRow("title one character off")
            << "Year 3" << "Sub-Strand 1: Presentation and DTP Tools" << QString() << QStringList();
        // Each ASCII hyphen is replaced by a non-breaking hyphen, which must also fail to match.
        QTest::newRow("other dash")
            << "Year 1" << QString::fromUtf8("Sub-Strand 3: Connecting and Communicating Online").replace("-", QString::fromUtf8("‑")) << QString() << QStringList();
        // The year text is part of the key, so a lowercase "year" misses.
        QTest::newRow("year text counts")
            << "year 3" << "Guided and Unguided Network Systems" << QString() << QStringList();
        // An assessment key alone is enough, even a "comp" one while the strand passed below is
        // "ICT".
        QTest::newRow("assessment key only") << "Year 1" << "Anything" << "comp_y1_s2_ss1_assessment" << QStringList{"comp_y1_stack_queue"};
        QTest::newRow("unknown assessment key") << "Year 1" << "Anything" << "ict_y9_s1_ss1_assessment" << QStringList();
    }
    void subStrandMatching()
    {
        QFETCH(QString, year);
        QFETCH(QString, title);
        QFETCH(QString, assessmentKey);
        QFETCH(QStringList, games);
        // The strand is always "ICT" here; only year, title and assessment key vary between rows.
        QCOMPARE(ids(gamesForSubStrand("ICT", year, subStrand(title, assessmentKey))), games);
    }

    // The same concept id can belong to more than one game, whether that game is found by
    // assessment key or by title key.
    void conceptsAreSharedAcrossGames()
    {
        const auto conceptsOf = [](const char *key) { return subStrandGameFor(QString::fromLatin1(key))->config().conceptIds(); };
        QVERIFY(conceptsOf("ict_y3_s1_ss3_assessment").contains("synchronous_communication"));
        QVERIFY(subStrandGameFor(subStrandTitleKey("ICT", "Year 3", "Sub-Strand 3: Communication Tools"))->config().conceptIds().contains("synchronous_communication"));
        QCOMPARE(conceptsOf("ict_y3_s1_ss1_assessment").first(), "presentation_software_features");
    }
};

QTEST_GUILESS_MAIN(TestSubStrandGames)
#include "tst_sub_strand_games.moc"
