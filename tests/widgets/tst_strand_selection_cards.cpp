/*
 * Checks the topic-path card widgets by building each from fixed values and reading back the
 * texts, colours, borders and animation settings they expose. pathCard and experimentBadge are
 * data-driven: each _data function adds one row per case and the matching test fetches those
 * columns and compares. The other tests build cards directly. Most label checks go through
 * labelTexts with Among::All, so they depend on which QLabel children a card creates and, where
 * mid() is used, on their order.
 */
#include "support/widget_finders.h"
#include "widgets/topic_path_cards.h"

#include <QLabel>
#include <QVariantAnimation>
#include <QTest>

using namespace topicpath;

namespace {

// Builds an available ICT lesson with a fixed indicator and colour. The flag goes into the
// indicator's last field; lessonCardLooks passes true and then expects an ExperimentBadge on the
// card.
LessonCardValues lesson(bool experiment = false)
{
    LessonCardValues v;
    v.indicator = {QStringLiteral("1.1.1.LI.1"), QStringLiteral("Parts of a computer"), QStringLiteral("assets/content/a.json"), experiment};
    v.colour = QColor(0xFF1565C0);
    v.kinds = SubjectKinds::of(QStringLiteral("ICT"));
    v.available = true;
    return v;
}

} // namespace

class TestStrandSelectionCards : public QObject {
    Q_OBJECT
private slots:
    void pathCard_data()
    {
        QTest::addColumn<int>("completed");
        QTest::addColumn<int>("mastered");
        QTest::addColumn<int>("total");
        QTest::addColumn<QString>("pill");
        QTest::addColumn<double>("bar");   // below 0: no bar
        QTest::addColumn<bool>("masteredLine");
        // The first row has a total of 0 but a mastered count of 2, and still expects no pill, no
        // bar and no mastered line. So a mastered count alone does not bring them in; only the
        // "all done" row shows the mastered line.
        QTest::newRow("no records, even with a mastered count") << 0 << 2 << 0 << "" << -1.0 << false;
        QTest::newRow("some done") << 3 << 0 << 10 << "3 / 10 done" << 0.3 << false;
        QTest::newRow("all done") << 10 << 2 << 10 << "All done!" << 1.0 << true;
    }
    void pathCard()
    {
        QFETCH(int, completed);
        QFETCH(int, mastered);
        QFETCH(int, total);
        QFETCH(QString, pill);
        QFETCH(double, bar);
        QFETCH(bool, masteredLine);
        CurriculumPathCard card(completed, mastered, total);
        QCOMPARE(card.pillText(), pill);
        // A negative bar in a row stands for "no bar": barFraction must then be empty. Otherwise
        // its value must equal the row's, for example 3 of 10 gives 0.3.
        QCOMPARE(card.barFraction().has_value(), bar >= 0);
        if (bar >= 0) QCOMPARE(*card.barFraction(), bar);
        // The mastered line embeds the row's mastered count. The exact text is looked for and
        // expected only where masteredLine is true.
        QCOMPARE(labelTexts(&card, Among::All).contains(QStringLiteral("%1 mastered (80%+ on first try)").arg(mastered)), masteredLine);
        QVERIFY(labelTexts(&card, Among::All).contains("Your learning path"));
        QVERIFY(labelTexts(&card, Among::All).contains(
            "Follow the path: finish a lesson to unlock the next step, and look for the highlighted “Continue” lesson."));
    }

    void experimentBadge_data()
    {
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("tip");
        QTest::newRow("ICT") << "ICT" << "Tech Lab" << "Includes an interactive Tech Lab";
        QTest::newRow("Computing") << "Computing" << "Tech Lab" << "Includes an interactive Tech Lab";
        QTest::newRow("Social Studies") << "Social Studies" << "Discovery Lab" << "Includes an interactive Discovery Lab";
        QTest::newRow("Mathematics") << "Mathematics" << "Interactive Maths Lab" << "Includes an Interactive Maths Lab";
        QTest::newRow("General Science") << "General Science" << "Experiment" << "Includes an interactive experiment";
        QTest::newRow("English Language") << "English Language" << "Experiment" << "Includes an interactive experiment";
        // A subject naming both mathematics and computing gets the maths lab badge, not the Tech
        // Lab.
        QTest::newRow("maths before computing") << "Computational Mathematics" << "Interactive Maths Lab" << "Includes an Interactive Maths Lab";
        // Lower-case "ict" gets the plain Experiment badge, so the ICT match is case-sensitive.
        QTest::newRow("ict is exact") << "ict" << "Experiment" << "Includes an interactive experiment";
    }
    void experimentBadge()
    {
        QFETCH(QString, subject);
        QFETCH(QString, text);
        QFETCH(QString, tip);
        // The first argument is false in every row; only the subject kinds vary between cases.
        ExperimentBadge badge(false, SubjectKinds::of(subject));
        QCOMPARE(badge.text(), text);
        QCOMPARE(badge.toolTip(), tip);
    }

    // Four lessons cover the card's states: the next lesson, a completed and last-visited one with
    // a score, a completed one without a score, and an unavailable one.
    void lessonCardLooks()
    {
        LessonCardValues next = lesson(true);
        next.next = true;
        LessonCard nextCard(next);
        QVERIFY(nextCard.surface()->isGradient());
        QCOMPARE(nextCard.surface()->fillFrom(), next.colour);
        // The next lesson is a borderless gradient that runs from its colour to that colour
        // darkened by towardsBlack at 0.22.
        QCOMPARE(nextCard.surface()->fillTo(), towardsBlack(next.colour, 0.22));
        QCOMPARE(nextCard.surface()->borderWidth(), 0.0);
        QVERIFY(labelTexts(&nextCard, Among::All).contains("CONTINUE"));
        QVERIFY(nextCard.findChild<ExperimentBadge *>());

        LessonCardValues visited = lesson();
        visited.completed = true;
        visited.lastVisited = true;
        visited.bestScore = 4;
        visited.total = 5;
        visited.hasScore = true;
        LessonCard visitedCard(visited);
        // Being last visited takes over the border: dark gold at width 2, where a card that is
        // only completed gets half-transparent green. The trailing text reads Done rather than the
        // 4 of 5 score.
        QCOMPARE(visitedCard.surface()->borderColour(), QColor(kDarkGold));
        QCOMPARE(visitedCard.surface()->borderWidth(), 2.0);
        QCOMPARE(visitedCard.trailingText(), QStringLiteral("Done"));
        QVERIFY(labelTexts(&visitedCard, Among::All).contains("👋 You were just here"));

        LessonCardValues done = lesson();
        done.completed = true;
        LessonCard doneCard(done);
        QCOMPARE(doneCard.surface()->borderColour(), withAlpha(QColor(kGreen), 0.5));
        QCOMPARE(doneCard.trailingText(), QString());   // no score: the chevron

        LessonCardValues missing = lesson();
        missing.available = false;
        LessonCard missingCard(missing);
        // An unavailable lesson is filled with grey and reads Coming soon, whatever its colour.
        QCOMPARE(missingCard.surface()->fillFrom(), QColor(grey::k100));
        QCOMPARE(missingCard.trailingText(), QStringLiteral("Coming soon"));
    }

    // Assessment and game cards show a lock line that names the lessons still to open: "2 lessons"
    // for a count of 2, "the lesson" for 1. A locked assessment also loses its gradient.
    void lockedCards()
    {
        const OutlineAssessment assessment{QStringLiteral("Sub-strand check"), QString(), QStringLiteral("k"), QStringLiteral("a.json")};
        AssessmentCard open(assessment, {}, false, 0);
        QCOMPARE(labelTexts(&open, Among::All), (QStringList{"🏆", "Sub-strand check", "Start"}));
        QVERIFY(open.isGradient());
        AssessmentCard locked(assessment, {}, true, 2);
        QCOMPARE(labelTexts(&locked, Among::All).mid(0, 2), (QStringList{"Sub-strand check", "Locked — open 2 lessons above first"}));
        QVERIFY(!locked.isGradient());

        // subStrandGameFor is dereferenced directly, so this test needs a game registered under
        // both keys used here.
        const SubStrandGame &game = *subStrandGameFor(QStringLiteral("ict_y3_s1_ss1_assessment"));
        GameCard lockedGame(game, {}, true, 1);
        QCOMPARE(labelTexts(&lockedGame, Among::All).mid(0, 3), (QStringList{game.emoji, game.title, "Locked — open the lesson above first"}));
        // The key is built from subject, year and sub-strand title. The open mission's labels run
        // emoji, title, subtitle, the scoring rule and then Play.
        const SubStrandGame &mission = *subStrandGameFor(subStrandTitleKey("ICT", "Year 3", "Sub-Strand 1: Presentation & DTP Tools"));
        GameCard openMission(mission, {}, false, 0);
        QCOMPARE(labelTexts(&openMission, Among::All).mid(0, 5), (QStringList{mission.emoji, mission.title, mission.subtitle,
                                                             "Correct decisions earn points · mistakes deduct points", "Play"}));
    }

    void tappingAnAssessmentCardRunsItsAction()
    {
        int taps = 0;
        const OutlineAssessment assessment{QStringLiteral("Check"), QString(), QString(), QStringLiteral("a.json")};
        AssessmentCard card(assessment, [&taps] { ++taps; }, false, 0);
        // The card is given a size so that the click at (150, 40) lands inside it; the action must
        // then run exactly once.
        card.resize(300, 80);
        QTest::mouseClick(&card, Qt::LeftButton, {}, QPoint(150, 40));
        QCOMPARE(taps, 1);
    }

    void pulsingGlowRepeatsEvery1400Ms()
    {
        // The circle has no parent here; the glow takes it as a child, so the glow's destruction
        // deletes it.
        auto *circle = new StateCircle({Qt::blue, Qt::blue, QStringLiteral("play"), 18, Qt::white, QColor(Qt::blue)});
        PulsingGlow glow(circle, Qt::blue);
        QCOMPARE(glow.controller()->duration(), 1400);
        QCOMPARE(glow.controller()->loopCount(), -1);
        QCOMPARE(glow.controller()->state(), QAbstractAnimation::Running);
        QCOMPARE(circle->parentWidget(), &glow);
        // The glow leaves 10 pixels of margin on each side of the 38-pixel circle, so its side is
        // 38 + 2 × 10 = 58. The animation starts at construction and loops forever (loopCount -1).
        QCOMPARE(circle->diameter(), 38);
        // The child sits in the middle of the glow.
        QCOMPARE(circle->geometry(), QRect(10, 10, 38, 38));
        QCOMPARE(glow.size(), QSize(58, 58));
    }
};

QTEST_MAIN(TestStrandSelectionCards)
#include "tst_strand_selection_cards.moc"
