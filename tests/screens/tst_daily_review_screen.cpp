/*
 * Exercises DailyReviewScreen from the first load to the end view. Each test seeds the learner's
 * review schedule through ReviewService::scheduleQuizMisses or a lesson asset, then opens the
 * screen on a Navigator through Host and waits until isLoading turns false. It answers by tapping
 * option tiles, by calling swipeAnswer with a velocity, or by sending timed mouse events to the
 * window. It then checks the visible labels and buttons, the screen's counters, and what reached
 * the store: schedule items, review stats and the daily quest claim. Every test opens its own
 * TempStore, init pins the clock, and cleanup resets the services so that no state carries from
 * one test into the next.
 */
#include "helpers/asset_bundle.h"
#include "screens/daily_review_screen.h"
#include "services/daily_quest_service.h"
#include "services/review_service.h"
#include "services/xp_service.h"
#include "store/json_codec.h"
#include "support/applied_look.h"
#include "support/motion.h"
#include "support/temp_store.h"
#include "theme/app_theme.h"
#include "theme/current_look.h"
#include "theme/text_scale.h"
#include "theme/theme_preferences.h"
#include "support/widget_finders.h"
#include "ui/clock.h"
#include "ui/navigator.h"

#include <QApplication>
#include <QLabel>
#include <QStyle>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTest>

namespace {
// The learner id passed to the screen and to every service call, so the schedule, stats and quest
// the tests read back all belong to the learner the screen is showing.
const QString kAma = QStringLiteral("Ama");
// Text scale handed to AppliedLook in the fold test; the comment above that test calls it the
// largest text.
constexpr double kExtraLarge = 1.3;

// Own option order: a wrong option first, so "the first wrong option" differs from "the first option".
QuizQuestion question(int n, int difficulty, const QString &explanation = {})
{
    QuizQuestion q;
    // Ids run q1, q2, … and schedule keys are lessonId::questionId, so question 8 of lesson L1 is
    // looked up as "L1::q8".
    q.id = QStringLiteral("q%1").arg(n);
    q.question = QStringLiteral("Question %1?").arg(n);
    q.options = {QStringLiteral("wrong A"), QStringLiteral("right"), QStringLiteral("wrong B")};
    q.correctAnswer = QStringLiteral("right");
    q.conceptId = QStringLiteral("c%1").arg(n);
    q.difficulty = difficulty;
    // An empty argument leaves the explanation at its default, which is how the "nothing to add"
    // feedback row gets no middle paragraph.
    if (!explanation.isEmpty()) q.explanation = explanation;
    return q;
}

// n questions due today; question k has difficulty n + 1 − k, so the due order is qn, …, q1.
void scheduleDue(int n)
{
    QList<QuizQuestion> missed;
    // For n = 8, q1 gets difficulty 8 and q8 gets difficulty 1, and the first test expects q8 at
    // the head of the session.
    for (int k = 1; k <= n; ++k) missed.append(question(k, n + 1 - k));
    // waitFor blocks until the schedule is written, so the screen built right after sees these
    // questions as due.
    QCoro::waitFor(ReviewService::scheduleQuizMisses(QStringLiteral("L1"), QStringLiteral("Lesson one"), missed, kAma));
}

// Returns the visible option tile showing the given text, or nullptr when no visible tile shows
// it.
QWidget *optionTile(const QWidget *screen, const QString &text)
{
    // Only tiles visible within the screen count, so a tile that exists but is hidden is never
    // returned.
    for (QWidget *tile : screen->findChildren<QWidget *>(QStringLiteral("reviewOption")))
        if (tile->isVisibleTo(screen) && labelTexts(tile).contains(text)) return tile;
    return nullptr;
}

// Returns the text of the first visible feedback label, or an empty string; the tests read an
// empty result as "no answer was taken".
QString feedbackText(const QWidget *screen)
{
    for (const QLabel *label : screen->findChildren<QLabel *>(QStringLiteral("reviewFeedbackText")))
        if (label->isVisibleTo(screen)) return label->text();
    return {};
}

// True only once the daily review quest is marked claimed in the quest notifier for the test
// learner.
bool questClaimed()
{
    return DailyQuestService::notifierFor(kAma)->value().value(QuestType::dailyReview).claimed;
}

// A page on a navigator, shown; the page is the navigator's second route so that it can close.
struct Host {
    // Holds the whole route stack; Host's constructor makes it the shown top-level window.
    Navigator navigator;
    DailyReviewScreen *screen = nullptr;
    // Shared with the coroutine: the navigator may complete the route after this Host is gone.
    std::shared_ptr<std::optional<QVariant>> result = std::make_shared<std::optional<QVariant>>();

    explicit Host(const QList<OutlineLearningIndicator> &lessons = {}, const QHash<QString, ValueMap> &progress = {})
    {
        // A tall default size; the layout tests resize the navigator again after construction.
        navigator.resize(700, 900);
        // A plain page goes underneath first, so that Back to progress has a page to return to.
        navigator.push(new QWidget);
        screen = new DailyReviewScreen(kAma, lessons, progress, QStringLiteral("General"));
        // The lambda takes result and task by value, so the coroutine frame keeps its own
        // reference to the shared slot and stays valid after Host is destroyed.
        auto pushed = [](std::shared_ptr<std::optional<QVariant>> result, QCoro::Task<QVariant> task) -> QCoro::Task<> {
            // Resumes with the value the review page closes with; the tests expect true for Back
            // to progress.
            QVariant value = co_await task;
            *result = value;
        };
        // Started without waiting, so the constructor returns while the page is still open and the
        // tests can then drive it.
        runWithoutWaiting(pushed(result, navigator.push(screen)));
        navigator.show();
        // Lets the push transition end, so the screen is fully in place before any test looks at
        // it or clicks it.
        navigator.finishTransitions();
    }
};

} // namespace

class TestDailyReviewScreen : public QObject {
    Q_OBJECT
    MotionSetting m_still{true};
    // A member and not a local, so the lesson file written in initTestCase stays on disk for the
    // whole run.
    QTemporaryDir m_assets;

private slots:
    // Runs once before all tests; only aFailedPreparationOffersARetry reads the lesson written
    // here.
    void initTestCase()
    {
        // One completed lesson with one review question, for a preparation that has to write.
        const ValueMap q = question(9, 1).toJson();
        const ValueMap lesson{{"id", "L9"}, {"title", "Lesson nine"}, {"contentStandard", "cs"}, {"syllabusIndicator", "si"},
                              {"syllabusOutcome", "so"}, {"explanationText", "e"}, {"simulationFile", ""},
                              {"realLifeExamples", QStringList()}, {"quizQuestions", ValueList()}, {"reviewQuestions", ValueList{q}}};
        QDir().mkpath(m_assets.path() + "/lessons");
        QFile f(m_assets.path() + "/lessons/L9.json");
        // A failed open aborts initTestCase, so the tests never run against a missing lesson.
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(store::toJson(lesson));
        f.close();
        // Points asset lookups at the temporary directory, so the retry test can open the lesson
        // L9 file written above.
        AssetBundle::setDirectoryForTesting(m_assets.path());
    }
    void init()
    {
        // Resets the platform text scale for each test; the fold test changes the look and must
        // not leak that change into later tests.
        TextScale::setPlatformScaleForTesting(1.0);
        // A fixed now, so "due today" and "return tomorrow" do not depend on the real date the
        // suite runs on.
        Clock::setNowForTesting(QDateTime(QDate(2024, 5, 10), QTime(10, 0)));
    }
    void cleanup()
    {
        // These resets undo the fixed clock and the state held by the review, quest, XP and theme
        // services, so that, for example, a quest claimed in one test cannot show up in the next.
        Clock::resetForTesting();
        ReviewService::resetForTesting();
        DailyQuestService::resetForTesting();
        XpService::resetForTesting();
        resetThemePreferencesForTesting();
    }

    void eightDueGiveASessionOfTheFirstFive()
    {
        TempStore store;
        // Eight questions are due, but the test expects a session of five.
        scheduleDue(8);
        Host host;
        // Loading is asynchronous, so the check is retried until the screen has its session.
        QTRY_VERIFY(!host.screen->isLoading());
        QStringList keys;
        for (const auto &e : host.screen->sessionQuestions()) keys << e.key;
        // The session is the first five questions in due order: q8 down to q4 out of q8 … q1.
        QCOMPARE(keys, (QStringList{"L1::q8", "L1::q7", "L1::q6", "L1::q5", "L1::q4"}));
        QVERIFY(labelTexts(host.screen).contains("1/5"));
        QVERIFY(labelTexts(host.screen).contains("Question 8?"));
        QVERIFY(labelTexts(host.screen).contains("Lesson one"));
        // Compared as sets, because the test only checks which options are shown and not in what
        // order.
        QCOMPARE(QSet<QString>(host.screen->shownOptions().begin(), host.screen->shownOptions().end()),
                 (QSet<QString>{"wrong A", "right", "wrong B"}));

        for (int i = 1; i <= 5; ++i) {
            QVERIFY(labelTexts(host.screen).contains(QStringLiteral("%1/5").arg(i)));
            // Until a question is answered, neither a Next question button nor a Finish review
            // button is offered.
            QVERIFY(!buttonWithText<QPushButton>(host.screen, "Next question"));
            QVERIFY(!buttonWithText<QPushButton>(host.screen, "Finish review"));
            QTest::mouseClick(optionTile(host.screen, "right"), Qt::LeftButton);
            // The fifth answer offers Finish review instead of Next question.
            QPushButton *next = buttonWithText<QPushButton>(host.screen, i < 5 ? "Next question" : "Finish review");
            QVERIFY2(next, qPrintable(QStringLiteral("question %1").arg(i)));
            // Finish review is never pressed, so the session is not finished when the loop ends.
            if (i < 5) next->click();
        }
        // Five right answers at 20 points each make the +100 shown.
        QVERIFY(labelTexts(host.screen).contains("+100 pts"));
        // The quest stays unclaimed because the review was not finished;
        // allWrongStillCompletesTheQuest shows that pressing Finish review is what claims it.
        QVERIFY(!questClaimed());
    }

    void swipeVelocity_data()
    {
        QTest::addColumn<double>("velocity");
        QTest::addColumn<QString>("chosen");   // empty: nothing happens
        // The threshold is strict: a velocity of exactly ±150 does nothing, and the answer needs a
        // magnitude of at least 151.
        QTest::newRow("right at exactly 150") << 150.0 << QString();
        QTest::newRow("left at exactly -150") << -150.0 << QString();
        QTest::newRow("standing still") << 0.0 << QString();
        QTest::newRow("151 knew it") << 151.0 << "right";
        // A left swipe answers with the first wrong option in the question's own order (wrong A),
        // which the question helper makes differ from the first option.
        QTest::newRow("-151 missed: first wrong of the own order") << -151.0 << "wrong A";
    }
    void swipeVelocity()
    {
        QFETCH(double, velocity);
        QFETCH(QString, chosen);
        TempStore store;
        scheduleDue(1);
        Host host;
        QTRY_VERIFY(!host.screen->isLoading());
        // Calls the swipe handler directly with the velocity, with no pointer events involved.
        host.screen->swipeAnswer(velocity);
        if (chosen.isEmpty()) {
            QVERIFY(feedbackText(host.screen).isEmpty());
            // No feedback, and no answer reaches the stored stats.
            QCOMPARE(ReviewStats::fromMap(Store::get(ReviewService::statsKey(kAma))).answers, 0);
            return;
        }
        const bool right = chosen == "right";
        QCOMPARE(feedbackText(host.screen).startsWith(right ? "Correct" : "Not quite"), true);
        // A right answer earns 20 session points; a wrong one earns none.
        QCOMPARE(host.screen->points(), right ? 20 : 0);
        // Retried, because the stored totals change only after the answer is recorded
        // asynchronously.
        QTRY_COMPARE(host.screen->totals().answers, 1);
        // The schedule item for the answered question records whether it was answered right.
        QCOMPARE(Store::get(ReviewService::scheduleKey(kAma)).toMap().value("L1::q1")["lastCorrect"].toBool(), right);
    }

    void missedSwipeWhenEveryOptionIsCorrectAnswersRight()
    {
        TempStore store;
        QuizQuestion q = question(1, 1);
        // No option differs from the correct answer, so a missed swipe has no wrong option to
        // pick.
        q.options = {"right", "right"};
        QCoro::waitFor(ReviewService::scheduleQuizMisses("L1", "Lesson one", {q}, kAma));
        Host host;
        QTRY_VERIFY(!host.screen->isLoading());
        // A hard left swipe then counts as the correct answer instead of a miss.
        host.screen->swipeAnswer(-400);
        QVERIFY(feedbackText(host.screen).startsWith("Correct — +20 review points."));
    }

    // A mouse drag on the card as the window system delivers it: to the window, with real time between the
    // moves, routed to whatever lies under the pointer (the question text first).
    void mouseDragAtRealSpeeds_data()
    {
        QTest::addColumn<int>("dx");
        QTest::addColumn<int>("moves");
        QTest::addColumn<int>("intervalMs");
        QTest::addColumn<int>("releaseAfterMs");
        QTest::addColumn<QString>("chosen");   // empty: no answer
        // 15 moves at 16 ms cover 240 px in about 240 ms, about 1000 px/s, well above the swipe
        // threshold.
        QTest::newRow("flick right, 60 Hz") << 240 << 15 << 16 << 8 << "right";
        QTest::newRow("flick left, 60 Hz") << -240 << 15 << 16 << 8 << "wrong A";
        // 60 moves at 8 ms cover 240 px in 480 ms, about 500 px/s.
        QTest::newRow("drag right, 125 Hz mouse") << 240 << 60 << 8 << 4 << "right";
        // Only five moves arrive, 50 ms apart, and the release comes 50 ms after the last one.
        QTest::newRow("drag left, 20 Hz remote pointer let go a move later") << -240 << 5 << 50 << 50 << "wrong A";
        // 60 px over 30 moves of 16 ms is 480 ms, about 125 px/s, which is below the 150
        // threshold, so no answer is taken.
        QTest::newRow("slow drift, about 125 px/s") << 60 << 30 << 16 << 8 << QString();
        // The motion is a flick, but a 250 ms pause before release must still give no answer.
        QTest::newRow("held still before letting go") << 240 << 15 << 16 << 250 << QString();
    }
    void mouseDragAtRealSpeeds()
    {
        QFETCH(int, dx);
        QFETCH(int, moves);
        QFETCH(int, intervalMs);
        QFETCH(int, releaseAfterMs);
        QFETCH(QString, chosen);
        TempStore store;
        scheduleDue(1);
        Host host;
        QTRY_VERIFY(!host.screen->isLoading());
        // The card is found by its object name; the drag starts at its centre.
        auto *card = host.screen->findChild<QWidget *>("reviewQuestionCard");
        QVERIFY(card);
        // Events go through the window handle, so Qt routes them as it routes input from the
        // window system.
        QWindow *window = host.navigator.windowHandle();
        QVERIFY(window);
        // The events carry the times the pointer would send; a loaded machine delivering them late must
        // not turn a flick into a drift.
        int timestamp = 1000;
        // The card centre is mapped into navigator coordinates, because the navigator is the
        // top-level widget whose window receives the events.
        const QPoint from = card->mapTo(&host.navigator, card->rect().center());
        // The lambda captures timestamp by reference, so each event carries the value as it stands
        // when it is sent.
        auto send = [&](QPoint at, Qt::MouseButtons held, QEvent::Type type) {
            qt_handleMouseEvent(window, at, window->mapToGlobal(at), held, Qt::LeftButton, type, Qt::NoModifier, timestamp);
        };
        send(from, Qt::LeftButton, QEvent::MouseButtonPress);
        QPoint at = from;
        for (int i = 1; i <= moves; ++i) {
            // Real waiting and the timestamp step advance together, so the event times match what
            // a pointer at that rate would report.
            QTest::qWait(intervalMs);
            timestamp += intervalMs;
            // x advances evenly (240 px over 15 moves is 16 px per move) while y alternates
            // between 0 and 1 px.
            at = from + QPoint(dx * i / moves, i % 2);
            send(at, Qt::LeftButton, QEvent::MouseMove);
        }
        QTest::qWait(releaseAfterMs);
        timestamp += releaseAfterMs;
        // The release comes at the last move's position with no button held.
        send(at, Qt::NoButton, QEvent::MouseButtonRelease);
        if (chosen.isEmpty()) {
            QVERIFY(feedbackText(host.screen).isEmpty());
            return;
        }
        QCOMPARE(feedbackText(host.screen).startsWith(chosen == "right" ? "Correct" : "Not quite"), true);
        QCOMPARE(host.screen->points(), chosen == "right" ? 20 : 0);
    }

    // Every line of the end view shows whole, however narrow the window.
    void theEndViewShowsEveryLineWhole_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("wide") << 900;
        QTest::newRow("narrow") << 360;
    }
    void theEndViewShowsEveryLineWhole()
    {
        QFETCH(int, width);
        TempStore store;
        scheduleDue(1);
        Host host;
        // Resized after Host, so the narrow case lays out the end view at a width of 360.
        host.navigator.resize(width, 700);
        QTRY_VERIFY(!host.screen->isLoading());
        QTest::mouseClick(optionTile(host.screen, "right"), Qt::LeftButton);
        // Calling next() after the only question is answered moves straight to the end view.
        host.screen->next();
        QVERIFY(host.screen->isFinished());
        // A short wait lets the end view's layout settle before the labels are measured.
        QTest::qWait(20);
        QVERIFY(labelTexts(host.screen).contains("Correct concepts have moved to a longer interval. Missed concepts will return sooner."));
        // No visible label may be cut off at either width.
        QCOMPARE(cutOffLabels(host.screen), QStringList());
    }

    // At the largest text the feedback pushes the way on below the fold: each answer brings it into view.
    void eachAnswerBringsTheWayOnIntoView_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("wide") << QSize(1280, 720);
        QTest::newRow("narrow") << QSize(460, 480);
    }
    void eachAnswerBringsTheWayOnIntoView()
    {
        QFETCH(QSize, size);
        TempStore store;
        // The larger text stays applied for the scope of this test.
        AppliedLook look(kExtraLarge);
        QList<QuizQuestion> missed;
        for (int k = 1; k <= 3; ++k) {
            // Each explanation is long enough to make the feedback box several lines tall.
            QuizQuestion q = question(k, 1, QStringLiteral("A longer explanation of why the right answer is right, told in full so that the "
                                                           "feedback box under the options takes several lines even on a wide window, as "
                                                           "real explanations often do when they walk through an example step by step."));
            q.question = QStringLiteral("Question %1: which of these options is the one that answers this rather long question "
                                        "about the lesson correctly?").arg(k);
            // A fourth option makes the card taller still.
            q.options.append(QStringLiteral("another wrong option"));
            missed.append(q);
        }
        QCoro::waitFor(ReviewService::scheduleQuizMisses(QStringLiteral("L1"), QStringLiteral("Lesson one"), missed, kAma));
        Host host;
        host.navigator.resize(size);
        QTRY_VERIFY(!host.screen->isLoading());
        for (int i = 0; i < 3; ++i) {
            // The second answer is wrong (wrong B), so both the right and the wrong feedback are
            // checked for scrolling.
            QTest::mouseClick(optionTile(host.screen, i == 1 ? "wrong B" : "right"), Qt::LeftButton);
            QPointer<QPushButton> next = buttonWithText<QPushButton>(host.screen, i < 2 ? "Next question" : "Finish review");
            QVERIFY(next);
            // Retried, because the button can be scrolled into view after the click returns.
            QTRY_VERIFY2(wholeInScrollViewport(next), qPrintable(QStringLiteral("answer %1").arg(i + 1)));
            next->click();
        }
        QVERIFY(host.screen->isFinished());
    }

    // The end view's heading and lines stand centred over its button and illustration, however wide.
    void theEndViewIsCentred_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("wide") << 1280;
        QTest::newRow("narrow") << 460;
    }
    void theEndViewIsCentred()
    {
        QFETCH(int, width);
        TempStore store;
        scheduleDue(1);
        Host host;
        host.navigator.resize(width, 720);
        QTRY_VERIFY(!host.screen->isLoading());
        QTest::mouseClick(optionTile(host.screen, "right"), Qt::LeftButton);
        host.screen->next();
        QVERIFY(host.screen->isFinished());
        QTest::qWait(20);
        // Maps a widget's centre into screen coordinates, so the label centres and the button
        // centre can be compared on one axis.
        const auto centreX = [&](const QWidget *w) { return w->mapTo(host.screen, w->rect().center()).x(); };
        const int middle = centreX(buttonWithText<QPushButton>(host.screen, "Back to progress"));
        QVERIFY(qAbs(middle - host.screen->width() / 2) <= 12);   // the page's own scroll bar room aside
        // Each end-view line must be visible, stand within 2 px of the button's centre, and be
        // centred within its own label.
        for (const QString text : {"Review complete", "1 of 1 correct", "Correct concepts have moved to a longer interval. Missed concepts will return sooner."}) {
            QLabel *label = nullptr;
            for (QLabel *l : host.screen->findChildren<QLabel *>())
                if (l->isVisibleTo(host.screen) && l->text() == text) label = l;
            QVERIFY2(label, qPrintable(text));
            QVERIFY2(qAbs(centreX(label) - middle) <= 2, qPrintable(QStringLiteral("%1 at %2, button at %3").arg(text).arg(centreX(label)).arg(middle)));
            QVERIFY(label->alignment() & Qt::AlignHCenter);
        }
    }

    void anAnsweredQuestionIgnoresTapsAndSwipes()
    {
        TempStore store;
        scheduleDue(1);
        Host host;
        QTRY_VERIFY(!host.screen->isLoading());
        // Answers wrong first, which fixes the feedback text and the stored answer count.
        QTest::mouseClick(optionTile(host.screen, "wrong B"), Qt::LeftButton);
        const QString feedback = feedbackText(host.screen);
        QVERIFY(feedback.startsWith("Not quite. Correct answer: right"));
        // A tap, a swipe and a direct choose of the right answer come next; none of them may
        // change the feedback, the right count, or the single recorded answer.
        QTest::mouseClick(optionTile(host.screen, "right"), Qt::LeftButton);
        host.screen->swipeAnswer(500);
        host.screen->choose("right");
        QCOMPARE(feedbackText(host.screen), feedback);
        QCOMPARE(host.screen->rightAnswers(), 0);
        QTRY_COMPARE(host.screen->totals().answers, 1);
    }

    void feedbackParts_data()
    {
        QTest::addColumn<QString>("explanation");
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("expected");
        // The feedback is made of parts joined by blank lines: the verdict, the explanation when
        // there is one, and when the concept returns.
        QTest::newRow("wrong, nothing to add") << QString() << "wrong A"
                                               << "Not quite. Correct answer: right\n\nThis concept will return tomorrow for reinforcement.";
        QTest::newRow("wrong, with the explanation") << "Because." << "wrong A"
                                                     << "Not quite. Correct answer: right\n\nBecause.\n\nThis concept will return tomorrow for reinforcement.";
        QTest::newRow("right") << "Because." << "right"
                               << "Correct — +20 review points.\n\nBecause.\n\nThis concept will return after a longer interval.";
    }
    void feedbackParts()
    {
        QFETCH(QString, explanation);
        QFETCH(QString, option);
        QFETCH(QString, expected);
        TempStore store;
        QCoro::waitFor(ReviewService::scheduleQuizMisses("L1", "Lesson one", {question(1, 1, explanation)}, kAma));
        Host host;
        QTRY_VERIFY(!host.screen->isLoading());
        QTest::mouseClick(optionTile(host.screen, option), Qt::LeftButton);
        QCOMPARE(feedbackText(host.screen), expected);
    }

    void threeOfFiveEndTheSessionAndCompleteTheQuest()
    {
        TempStore store;
        // Seeds stats that already hold 100 points and 5 answers, so the totals below show the
        // session added on top of earlier reviews.
        Store::put(ReviewService::statsKey(kAma), ReviewStats{100, 5, 5, 0, 5}.toMap());
        scheduleDue(5);
        Host host;
        QTRY_VERIFY(!host.screen->isLoading());
        // Three right answers at 20 points each give the +60; with the seeded 100 the total is
        // 160.
        const QStringList answers{"right", "wrong A", "right", "wrong B", "right"};
        for (int i = 0; i < answers.size(); ++i) {
            QTest::mouseClick(optionTile(host.screen, answers[i]), Qt::LeftButton);
            buttonWithText<QPushButton>(host.screen, i < 4 ? "Next question" : "Finish review")->click();
        }
        QVERIFY(host.screen->isFinished());
        // The five seeded answers plus five from this session make 10 once the asynchronous
        // records land.
        QTRY_COMPARE(host.screen->totals().answers, 10);
        const QStringList texts = labelTexts(host.screen);
        QVERIFY(texts.contains("Review complete"));
        QVERIFY(texts.contains("3 of 5 correct"));
        QVERIFY2(texts.contains("+60 points today · 160 total review points"), qPrintable(texts.join(" | ")));
        QVERIFY(questClaimed());

        // Back to progress closes the route with true, and that value reaches Host's result slot.
        buttonWithText<QPushButton>(host.screen, "Back to progress")->click();
        QTRY_VERIFY(host.result->has_value());
        QCOMPARE(**host.result, QVariant(true));
    }

    void allWrongStillCompletesTheQuest()
    {
        TempStore store;
        scheduleDue(1);
        Host host;
        QTRY_VERIFY(!host.screen->isLoading());
        QTest::mouseClick(optionTile(host.screen, "wrong A"), Qt::LeftButton);
        buttonWithText<QPushButton>(host.screen, "Finish review")->click();
        // Finishing is what claims the quest, even when no answer was right.
        QVERIFY(labelTexts(host.screen).contains("0 of 1 correct"));
        QVERIFY(questClaimed());
    }

    void nothingDueShowsCaughtUpAndRecordsNoQuest()
    {
        TempStore store;
        // Nothing is scheduled and no lessons are given, so the screen has no session to build.
        Host host;
        QTRY_VERIFY(!host.screen->isLoading());
        QVERIFY(labelTexts(host.screen).contains("You are caught up!"));
        QVERIFY(labelTexts(host.screen).contains("No concepts are due right now. Return when the dashboard shows a new review."));
        QVERIFY(!questClaimed());
        buttonWithText<QPushButton>(host.screen, "Back to progress")->click();
        QTRY_VERIFY(host.result->has_value());
        QCOMPARE(**host.result, QVariant(true));
    }

    // The preparation has to write the new schedule item; when that write fails the page offers a retry
    // instead of spinning for ever.
    void aFailedPreparationOffersARetry()
    {
        TempStore store;
        // The hook makes every store write report failure, so the preparation cannot save the new
        // schedule item.
        store.engine()->setWriteHookForTesting([](const char *, qint64) { return qint64(-1); });
        const QList<OutlineLearningIndicator> lessons{{"L9", "Lesson nine", QStringLiteral("assets/lessons/L9.json"), false}};
        // Marks L9 completed, so the preparation has its review question to schedule.
        const QHash<QString, ValueMap> progress{{"L9", ValueMap{{"completed", true}}}};
        Host host(lessons, progress);
        QTRY_VERIFY(host.screen->loadFailed());
        QVERIFY(labelTexts(host.screen).contains("Could not prepare your review"));
        // The hook is removed before the retry, so the second attempt can write.
        store.engine()->setWriteHookForTesting({});
        buttonWithText<QPushButton>(host.screen, "Try again")->click();
        QTRY_VERIFY(!host.screen->isLoading() && !host.screen->loadFailed());
        QVERIFY(labelTexts(host.screen).contains("Question 9?"));
        // The retry scheduled the lesson's review question under the key "L9::q9".
        QVERIFY(Store::get(ReviewService::scheduleKey(kAma)).toMap().contains("L9::q9"));
    }

    void aFailedRecordKeepsTheTotalsAndGoesOn()
    {
        TempStore store;
        // Seeded stats begin with 40 points, the value the totals must still show after the failed
        // record.
        Store::put(ReviewService::statsKey(kAma), ReviewStats{40, 2, 2, 2, 2}.toMap());
        scheduleDue(2);
        Host host;
        QTRY_VERIFY(!host.screen->isLoading());
        // Writes start failing only after loading, so only the answer's record fails.
        store.engine()->setWriteHookForTesting([](const char *, qint64) { return qint64(-1); });
        QTest::mouseClick(optionTile(host.screen, "right"), Qt::LeftButton);
        // The session still counts the right answer as 20 points while the stored total stays at
        // 40.
        QCOMPARE(host.screen->points(), 20);
        QCOMPARE(host.screen->totals().points, 40);
        store.engine()->setWriteHookForTesting({});
        buttonWithText<QPushButton>(host.screen, "Next question")->click();
        // After the failed record the session goes on to the second question.
        QVERIFY(labelTexts(host.screen).contains("2/2"));
    }
};

// QTEST_MAIN builds the application object and runs each private slot as a test, with init and
// cleanup around it.
QTEST_MAIN(TestDailyReviewScreen)
#include "tst_daily_review_screen.moc"
