/*
 * Checks the dashboard's card builders by building each card from fixed inputs and reading back
 * the texts of named child labels, the presence of named child widgets and, for progress bars,
 * their fraction and drawn colour. Each data-driven slot lists inputs and expected outputs in its
 * _data table; the matching slot fetches one row, builds the card into an owning pointer so it is
 * destroyed after that row, and compares. Children are found only by object name, so renaming a
 * child in a builder breaks these checks. The helpers in the anonymous namespace build minimal
 * review entries and concept scores.
 */
#include "widgets/dashboard_sections.h"
#include "widgets/card_kit.h"

#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <memory>

using Concepts = QList<std::pair<QString, GameConceptMastery>>;
// Registers the list of named concept scores as a metatype so QTest can hold it in a data column
// and QFETCH can read it back.
Q_DECLARE_METATYPE(Concepts)

namespace {

using Section = std::unique_ptr<QWidget>;

// The text of the label of this name, or a null text when the section has none.
QString textOf(const Section &section, const char *name)
{
    // findChild searches recursively, so the label may sit at any depth; a missing label gives a
    // null QString, which the rows use to expect a label to be absent rather than empty.
    auto *label = section->findChild<QLabel *>(QLatin1String(name));
    return label ? label->text() : QString();
}

// Builds a review entry whose key joins the lesson and question ids with a double colon, e.g. id
// "2" gives key "L1::2"; only these three fields are set, since the review rows only need distinct
// entries to count.
ReviewQuestionEntry entry(const QString &id)
{
    ReviewQuestionEntry e;
    e.key = "L1::" + id;
    e.lessonId = "L1";
    e.question.id = id;
    return e;
}

// A concept score of correct answers out of total with no third value; the rows below expect 4 of
// 5 and 5 of 5 to count as mastered, and 3 of 5 and 0 of 0 as to strengthen.
GameConceptMastery mastery(qint64 correct, qint64 total) { return {correct, total, std::nullopt}; }

} // namespace

class TestDashboardSections : public QObject {
    Q_OBJECT
private slots:
    void headerAvatar_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("attempted");
        QTest::addColumn<QString>("letter");
        QTest::addColumn<QString>("line");
        // An empty name falls back to a question mark, a lower-case one is upper-cased, and the
        // count picks singular or plural: 0 gives "lessons", 1 gives "lesson".
        QTest::newRow("empty name") << "" << 0 << "?" << "0 lessons attempted";
        QTest::newRow("lower-case name") << "ama" << 1 << "A" << "1 lesson attempted";
    }
    void headerAvatar()
    {
        QFETCH(QString, name);
        QFETCH(int, attempted);
        QFETCH(QString, letter);
        QFETCH(QString, line);
        Section card(dashboard::headerCard(name, attempted));
        QCOMPARE(textOf(card, "avatarLetter"), letter);
        QCOMPARE(textOf(card, "attemptedLine"), line);
    }

    void streakStates_data()
    {
        QTest::addColumn<qint64>("current");
        QTest::addColumn<qint64>("best");
        QTest::addColumn<bool>("today");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("bestShown");
        // today separates the two kept rows: with it set the title gains an exclamation mark and
        // the message points to tomorrow. A best of zero is expected to hide the best figure
        // entirely, so that row holds a null string rather than "0".
        QTest::newRow("kept today") << qint64(3) << qint64(3) << true << "3-day streak!"
                                    << "You've learned today — come back tomorrow to keep it going." << "3";
        QTest::newRow("kept yesterday") << qint64(3) << qint64(4) << false << "3-day streak" << "Do one lesson today to keep your streak alive!"
                                        << "4";
        QTest::newRow("lost, best kept") << qint64(0) << qint64(5) << false << "Start a streak"
                                         << "Learn a little every day. Open a lesson to begin." << "5";
        QTest::newRow("never started") << qint64(0) << qint64(0) << false << "Start a streak"
                                       << "Learn a little every day. Open a lesson to begin." << QString();
    }
    void streakStates()
    {
        QFETCH(qint64, current);
        QFETCH(qint64, best);
        QFETCH(bool, today);
        QFETCH(QString, title);
        QFETCH(QString, message);
        QFETCH(QString, bestShown);
        // The brace list fills the streak input in the order current, best, today.
        Section card(dashboard::streakCard({current, best, today}));
        QCOMPARE(textOf(card, "streakTitle"), title);
        QCOMPARE(textOf(card, "streakMessage"), message);
        QWidget *figure = card->findChild<QWidget *>("bestFigure");
        // The figure must exist exactly when a best value is expected; when it does, its two
        // labels are the number and then the word best, in that order.
        QCOMPARE(figure != nullptr, !bestShown.isNull());
        if (figure) {
            const QList<QLabel *> lines = figure->findChildren<QLabel *>();
            QCOMPARE(lines.size(), 2);
            QCOMPARE(lines[0]->text(), bestShown);
            QCOMPARE(lines[1]->text(), QStringLiteral("best"));
        }
    }

    void gamePointsLines_data()
    {
        QTest::addColumn<Concepts>("concepts");
        QTest::addColumn<QString>("conceptLine");
        QTest::newRow("no concepts: no line") << Concepts{} << QString();
        // No concepts gives no line at all, and when none need strengthening the middle-dot part
        // is dropped; the last row shows 0 of 0 counting as to strengthen.
        QTest::newRow("all mastered: no middle dot") << Concepts{{"a", mastery(4, 5)}, {"b", mastery(5, 5)}}
                                                     << "2 mastered";
        QTest::newRow("some to strengthen")
            << Concepts{{"a", mastery(4, 5)}, {"b", mastery(3, 5)}, {"c", mastery(0, 0)}}
            << "1 mastered · 2 to strengthen";
    }
    void gamePointsLines()
    {
        QFETCH(Concepts, concepts);
        QFETCH(QString, conceptLine);
        // Earned, lost and balance are kept consistent here (120 − 15 = 105); the earned line is
        // expected with a true minus sign, U+2212, not a hyphen.
        GameProgressSnapshot snapshot;
        snapshot.totalEarned = 120;
        snapshot.totalLost = 15;
        snapshot.pointsBalance = 105;
        snapshot.plays = 4;
        snapshot.concepts = concepts;
        Section card(dashboard::gameProgressCard(snapshot));
        QCOMPARE(textOf(card, "gameEarnedLine"), QStringLiteral("120 earned \u2212 15 penalties"));
        QCOMPARE(textOf(card, "gameConceptLine"), conceptLine);
        // The first label inside the balance figure is taken as the number.
        QCOMPARE(card->findChild<QWidget *>("balanceFigure")->findChildren<QLabel *>().constFirst()->text(), QStringLiteral("105"));
    }

    void reviewStates_data()
    {
        QTest::addColumn<bool>("loading");
        QTest::addColumn<int>("due");
        QTest::addColumn<int>("all");
        QTest::addColumn<QDate>("next");
        QTest::addColumn<qint64>("points");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("reviewButton");
        // The points already earned stay in sight while the queue is prepared again.
        QTest::newRow("reloading after due questions") << true << 2 << 3 << QDate() << qint64(40) << "Preparing daily review"
                                                       << "Checking which concepts are due..." << false;
        // With one of three entries due the title offers the short review and the message counts
        // due questions in the singular.
        QTest::newRow("one due") << false << 1 << 3 << QDate() << qint64(0) << "5-minute review" << "1 concept question due today" << true;
        // No entries at all means nothing is reviewable yet, unlike the done rows, where entries
        // exist but none is due.
        QTest::newRow("nothing reviewable yet") << false << 0 << 0 << QDate() << qint64(0) << "Daily review"
                                                << "Complete a review-ready lesson to begin spaced practice." << false;
        // The two done rows differ only in the next date: a valid one is printed as day and short
        // month, an invalid one gives the caught-up message.
        QTest::newRow("done, next date") << false << 0 << 2 << QDate(2026, 1, 5) << qint64(12) << "Daily review complete"
                                         << "Next concepts return 5 Jan." << false;
        QTest::newRow("done, nothing scheduled") << false << 0 << 2 << QDate() << qint64(0) << "Daily review complete"
                                                 << "You are caught up for now." << false;
    }
    void reviewStates()
    {
        QFETCH(bool, loading);
        QFETCH(int, due);
        QFETCH(int, all);
        QFETCH(QDate, next);
        QFETCH(qint64, points);
        QFETCH(QString, title);
        QFETCH(QString, message);
        QFETCH(bool, reviewButton);
        ReviewQueueSnapshot snapshot;
        // Creates entries with ids 0 to all − 1 and makes the first due of them due, so due never
        // exceeds all in these rows.
        for (int i = 0; i < all; ++i) snapshot.all.append(entry(QString::number(i)));
        snapshot.due = snapshot.all.mid(0, due);
        // nextDueDate is left unset when the row's date is invalid, so the card sees no next date
        // at all.
        if (next.isValid()) snapshot.nextDueDate = next;
        snapshot.stats.points = points;
        dashboard::ReviewState state;
        state.loading = loading;
        state.snapshot = snapshot;
        bool started = false;
        // start is given only when something is due; the click below proves the button calls it.
        // The lambda captures started by reference, so it is valid only while this slot runs.
        if (due > 0) state.start = [&started] { started = true; };
        Section card(dashboard::dailyReviewCard(state));
        QCOMPARE(textOf(card, "reviewTitle"), title);
        QCOMPARE(textOf(card, "reviewMessage"), message);
        // Points show only when positive, even while loading: 40 gives "40 review points earned";
        // zero gives no label.
        QCOMPARE(textOf(card, "reviewPoints"), points > 0 ? QString::number(points) + " review points earned" : QString());
        // The spinner must exist exactly while loading.
        QCOMPARE(card->findChild<QWidget *>("reviewSpinner") != nullptr, loading);
        auto *button = card->findChild<QPushButton *>("reviewButton");
        QCOMPARE(button != nullptr, reviewButton);
        if (button) {
            button->click();
            QVERIFY(started);
        }
    }

    void masteryWithoutLessonsIsZero()
    {
        // Zero of zero lessons must give 0% and a bar fraction of 0.
        Section card(dashboard::masteryCard(0, 0));
        QCOMPARE(textOf(card, "masteryPercent"), QStringLiteral("0%"));
        QCOMPARE(textOf(card, "masteryLine"), QStringLiteral("0 of 0 lessons completed"));
        QCOMPARE(card->findChild<cardkit::ProgressLine *>("masteryBar")->fraction(), 0.0);
    }

    void assessmentProgress_data()
    {
        QTest::addColumn<QStringList>("submitted");
        QTest::addColumn<QString>("count");
        QTest::addColumn<double>("fraction");
        QTest::addColumn<QColor>("bar");
        QTest::addColumn<QString>("status");
        // A partial count is expected in the orange colour, a full one in green.
        QTest::newRow("one of two") << QStringList{"a1"} << "1/2" << 0.5 << palette::colour(dashboard::kOrange) << "1 assessment still pending.";
        // Submitted ids are matched against the assessments' ids; "other" matches none and order
        // does not matter, so the count stays 2/2.
        QTest::newRow("both") << QStringList{"a2", "a1", "other"} << "2/2" << 1.0 << palette::colour(dashboard::kGreen)
                              << "All sub-strand assessments submitted for this year.";
    }
    void assessmentProgress()
    {
        QFETCH(QStringList, submitted);
        QFETCH(QString, count);
        QFETCH(double, fraction);
        QFETCH(QColor, bar);
        QFETCH(QString, status);
        // The third member of each assessment is the id that the submitted set is matched against.
        const QList<OutlineAssessment> assessments{{"Basics", {}, "a1", "assets/a1.json"}, {"More", {}, "a2", "assets/a2.json"}};
        // With the last argument empty the card is expected to have no latest-result widget.
        Section card(dashboard::assessmentProgressCard(assessments, QSet<QString>(submitted.begin(), submitted.end()), {}));
        QCOMPARE(textOf(card, "assessmentCount"), count);
        auto *line = card->findChild<cardkit::ProgressLine *>("assessmentBar");
        QCOMPARE(line->fraction(), fraction);
        // The bar as drawn: its filled part in the colour the count calls for.
        line->resize(200, line->height());
        // Samples the middle row at the fraction's share of the 200-pixel width, e.g. 0.5 samples
        // x = 100.
        const QImage drawn = line->grab().toImage();
        QCOMPARE(drawn.pixelColor(int(100 * fraction), drawn.height() / 2), bar);
        QCOMPARE(textOf(card, "assessmentStatus"), status);
        QVERIFY(!card->findChild<QWidget *>("latestResult"));
    }
};

// QTEST_MAIN creates the application object the widgets need and runs every private slot; the moc
// include supplies the meta-object for the Q_OBJECT class defined in this .cpp.
QTEST_MAIN(TestDashboardSections)
#include "tst_dashboard_sections.moc"
