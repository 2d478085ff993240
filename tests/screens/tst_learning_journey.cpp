/*
 * Drives one end-to-end run of the app with Qt Test: the role choice, sign-in without an account,
 * the lucky dip and welcome tour, then the subject hub, the year list and the topic path, into one
 * lesson's quiz and back out to the hub. Each step waits for the screen the navigator should show
 * next and acts on it only by clicks and key presses, much as a learner would. After the quiz the
 * test checks what the run left behind: the stored quiz record, the review schedule, XP and the
 * daily quest, and how the path and the hub read them back. The services keep process-wide state,
 * so cleanup resets each one the test touched.
 */
#include "helpers/asset_bundle.h"
#include "helpers/student_identity.h"
#include "helpers/subject_progress.h"
#include "platform/hosted_auth_client.h"
#include "screens/class_selection_screen.h"
#include "screens/home_shell_screen.h"
#include "screens/lesson_screen.h"
#include "screens/role_choice_screen.h"
#include "screens/role_gate.h"
#include "screens/splash_screen.h"
#include "screens/strand_selection_screen.h"
#include "screens/subject_hub_screen.h"
#include "services/api_config.h"
#include "services/daily_quest_service.h"
#include "services/glossary_service.h"
#include "services/lucky_dip_service.h"
#include "services/quiz_session.h"
#include "services/review_service.h"
#include "services/sound_service.h"
#include "services/tour_service.h"
#include "services/xp_service.h"
#include "store/store.h"
#include "support/fake_sound_player.h"
#include "support/narration_fixture.h"
#include "support/page_host.h"
#include "support/popups.h"
#include "support/quiz_records.h"
#include "support/widget_finders.h"
#include "ui/async.h"
#include "ui/clock.h"
#include "ui/text_field.h"
#include "widgets/auth_kit.h"
#include "widgets/hub_greeting_card.h"
#include "widgets/quiz_step.h"
#include "widgets/spotlight_tour.h"
#include "widgets/topic_path_cards.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {

// Typed as the student's name on the splash screen. The XP, quest and review lookups below are
// keyed by it, so it must match what was typed.
const QString kStudent = QStringLiteral("Ama Lee");
// The subject whose hub card is tapped and whose XP is read. It must equal the card's "subject"
// property for subjectTap to find the card.
const QString kSubject = QStringLiteral("ICT");
// The first lesson of the sample pack's ICT Year 1: nine questions, eight asked.
const QString kLessonId = QStringLiteral("1.1.1.LI.1");
// Session positions answered wrong on purpose.
const QList<int> kMissedPositions{1, 4};

// Clicks the centre of a widget. Used for cards and rows, which the test finds by object name
// rather than by the text on a button.
void tap(QWidget *w)
{
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

// Finds the hub card for a subject: the frame named subjectCard whose subject property matches. It
// returns that frame's parent, the widget that takes the tap and also holds the progress line read
// at the end. It returns null when no card matches, which the caller's check turns into a failure.
QWidget *subjectTap(const SubjectSelectionScreen *hub, const QString &subject)
{
    for (QFrame *card : hub->findChildren<QFrame *>(QStringLiteral("subjectCard")))
        if (card->property("subject").toString() == subject) return card->parentWidget();
    return nullptr;
}

// Picks the first option that differs from the correct answer, so a planned miss lands on the same
// option on every run with the fixed seed. An empty string comes back only when every option
// equals the correct answer.
QString wrongOption(const QStringList &options, const QString &correct)
{
    for (const QString &option : options)
        if (option != correct) return option;
    return {};
}

// Live ICT XP of the test student as the notifier holds it. It is read before and after the quiz
// to measure what the lesson earned.
qint64 ictXp() { return XpService::notifierFor(kSubject, kStudent)->value(); }

// Today's progress on the complete-a-lesson quest for the test student. A fresh student is
// expected to read as a default QuestProgress.
QuestProgress lessonQuest() { return DailyQuestService::notifierFor(kStudent)->value().value(QuestType::completeLesson); }

} // namespace

// A single slot covers the whole journey. The hooks it sets are global, and Qt Test runs cleanup
// after every test function even when a check fails partway, so nothing leaks into a later test.
class TestLearningJourney : public QObject {
    Q_OBJECT
private slots:
    void cleanup()
    {
        // Clears the fixed quiz seed and the lucky dip's scripted source, so neither carries over
        // to another test in the same process.
        QuizSession::setSeedForTesting(std::nullopt);
        LuckyDipService::setRandomSourceForTesting({});
        // Deletes every fake player the sound service made during the test. A null entry makes
        // delete a no-op.
        for (const auto &player : FakeSoundPlayer::made()) delete player.data();
        SoundService::resetForTesting();
        // XP, quests, the review schedule, subject progress, the glossary, the asset folder,
        // sign-in and the API base URL each keep state between tests. Each is reset here.
        XpService::resetForTesting();
        DailyQuestService::resetForTesting();
        ReviewService::resetForTesting();
        SubjectProgressLoader::resetForTesting();
        GlossaryService::resetForTesting();
        AssetBundle::resetForTesting();
        HostedAuthClient::resetForTesting();
        ApiConfig::resetForTesting();
    }

    // Takes a new student from first launch to a finished quiz, answering two of the eight
    // questions wrong. It then checks the path, the store, XP, the quest and the hub against what
    // those answers should produce.
    void freshStudentFinishesAQuizAndComesBackToThePath()
    {
        NarrationFixture fixture;   // empty store, held clock, scripted speech
        HostedAuthClient::resetForTesting();   // nobody signed in
        ApiConfig::setBaseUrlForTesting(QString::fromLatin1(ApiConfig::kDefaultBaseUrl));   // no backend: uploads stay home
        // A fixed seed fixes which questions are asked and in what order. The two missed positions
        // therefore always land on the same questions, which keeps the stored review keys the same
        // from run to run.
        QuizSession::setSeedForTesting(7);
        // The lucky dip's random source always answers 0, so the same dip comes up on every run.
        LuckyDipService::setRandomSourceForTesting([](int) { return 0; });
        // Emptied before the factory is installed, so the list holds only the players this test
        // makes.
        FakeSoundPlayer::made().clear();
        SoundService::setPlayerFactoryForTesting([] { return new FakeSoundPlayer; });

        PageHost host;
        Navigator *navigator = host.navigator();
        // Starts the push without blocking on it; settle() follows before the gate is inspected.
        runWithoutWaiting(navigator->push(new RoleGate));
        host.settle();

        // First start: the role, then a name without an account.
        auto *gate = host.current<RoleGate>();
        // The gate first shows the role choice as its page. Picking the student role leads to the
        // splash screen checked next.
        QVERIFY(gate && qobject_cast<RoleChoiceScreen *>(gate->page()));
        QVERIFY(clickButton(gate->page(), "I'm a student"));
        host.settle();
        auto *splash = host.current<SplashScreen>();
        QVERIFY(splash);
        // The no-account choice comes before typing into the name field. The name typed here is
        // what currentStudentName must report once learning starts.
        QVERIFY(clickButton(splash, "Continue without an account"));
        QTest::keyClicks(splash->nameField()->edit(), kStudent);
        QVERIFY(clickButton(splash, "Start learning"));
        host.settle();
        auto *shell = host.current<HomeShellScreen>();
        QVERIFY(shell);
        // The typed name is now the current student, and every per-student key read below depends
        // on it.
        QCOMPARE(currentStudentName(), kStudent);

        // The day's lucky dip opens over the hub; the first-run tour waits beneath it.
        QTRY_VERIFY(topPopup(*navigator));
        QWidget *dip = topPopup(*navigator)->widget();
        QCOMPARE(dip->objectName(), QStringLiteral("luckyDipSheet"));
        QVERIFY(clickButton(dip, "Nice!"));
        // The tour's Skip button appears only after the dip closes. Each QTRY waits for one change
        // before the next action.
        QTRY_VERIFY(!topPopup(*navigator));
        QVERIFY(shell->tour());
        QTRY_VERIFY(visibleButton(shell->tour(), "Skip"));
        QVERIFY(clickButton(shell->tour(), "Skip"));
        QTRY_VERIFY(!shell->tour());
        // Skipping still marks the welcome tour as seen.
        QVERIFY(TourService::hasSeenWelcomeTour());

        // Hub → ICT → Year 1.
        auto *hub = qobject_cast<SubjectSelectionScreen *>(shell->tabPage(HomeShellScreen::Home));
        QVERIFY(hub);
        // The hub's cards are looked up only once its progress has loaded.
        QTRY_VERIFY(hub->progressLoaded());
        QWidget *ict = subjectTap(hub, kSubject);
        QVERIFY(ict);
        tap(ict);
        // Each push is awaited by polling for the new screen, then settled, before that screen is
        // read. The loading flags are awaited before taps on cards built from loaded data.
        QTRY_VERIFY(host.current<ClassSelectionScreen>());
        host.settle();
        auto *years = host.current<ClassSelectionScreen>();
        QCOMPARE(years->subject(), kSubject);
        QTRY_VERIFY(!years->isLoading());
        // yearCard1 is the Year 1 card, matching the path's year checked below.
        tap(years->findChild<QWidget *>(QStringLiteral("yearCard1")));
        QTRY_VERIFY(host.current<StrandSelectionScreen>());
        host.settle();
        auto *path = host.current<StrandSelectionScreen>();
        QCOMPARE(path->year(), QStringLiteral("Year 1"));
        // nextLessonId is read only once the outline has loaded. For a fresh student it is the
        // first lesson of Year 1.
        QTRY_VERIFY(path->isOutlineLoaded());
        QCOMPARE(path->nextLessonId(), std::optional<QString>(kLessonId));

        // Taken just before the quiz, so the later comparison counts only what this lesson earned.
        const qint64 xpBefore = ictXp();
        // A fresh student has made no progress on the lesson quest.
        QCOMPARE(lessonQuest(), QuestProgress{});

        // The lesson: past its goal preview, straight to the quiz through the step strip.
        topicpath::RailRow *row = path->rowFor(kLessonId);
        // The tappable card is the parent of its lessonCardSurface child. Tapping it opens the
        // lesson.
        QVERIFY(row);
        tap(row->card()->findChild<QWidget *>(QStringLiteral("lessonCardSurface"))->parentWidget());
        QTRY_VERIFY(host.current<LessonScreen>());
        host.settle();
        auto *lesson = host.current<LessonScreen>();
        QTRY_VERIFY(lesson->isLoaded());
        QCOMPARE(lesson->lesson()->id, kLessonId);
        // A first opening shows the goal preview. The startLesson tap dismisses it before the
        // click returns, so the check after it needs no wait.
        QVERIFY(lesson->goalPreviewShown());
        tap(lesson->goalSheet()->findChild<QPushButton *>(QStringLiteral("startLesson")));
        QVERIFY(!lesson->goalPreviewShown());
        QWidget *strip = lesson->stepStrip();
        // Four pixels in from the strip's right edge lands in its last cell, the quiz step.
        QTest::mouseClick(strip, Qt::LeftButton, {}, QPoint(strip->width() - 4, strip->height() / 2));   // the last cell
        QCOMPARE(lesson->stepIndex(), int(LessonScreen::Quiz));
        auto *quiz = qobject_cast<QuizStep *>(lesson->currentStep());
        QVERIFY(quiz);

        // The session is held by reference, so selectedAnswers reflects each click as it happens.
        // asked is a copy taken before any answer.
        const QuizSession &session = lesson->quizSession();
        const QList<QuizQuestion> asked = session.questions();
        QCOMPARE(asked.size(), QuizSession::kMaxQuestions);
        // The spy is created before the last answer, so the result sheet's signal, which comes
        // after a delay, cannot be missed.
        QSignalSpy resultShown(lesson, &LessonScreen::resultSheetShown);
        QStringList missedKeys;
        for (int i = 0; i < asked.size(); ++i) {
            QCOMPARE(quiz->questionIndex(), i);
            const bool miss = kMissedPositions.contains(i);
            // Positions 1 and 4 get the first wrong option and the rest get the correct answer.
            // Each miss records its review key as lessonId::questionId, the form the schedule's
            // keys take.
            const QString choice = miss ? wrongOption(session.options()[i], asked[i].correctAnswer) : asked[i].correctAnswer;
            if (miss) missedKeys.append(kLessonId + QStringLiteral("::") + *asked[i].id);
            QAbstractButton *option = optionButton(quiz, choice);
            QVERIFY2(option, qPrintable(choice));
            // Clicked six pixels in from the option's left edge, at its vertical centre.
            QTest::mouseClick(option, Qt::LeftButton, {}, QPoint(6, option->height() / 2));
            QCOMPARE(session.selectedAnswers().value(i), choice);
            // The last answer has no Next press; the result sheet follows it instead.
            if (i + 1 == asked.size()) break;
            auto *next = quiz->findChild<QPushButton *>(QStringLiteral("nextQuestion"));
            // Next shows once the question has been answered.
            QVERIFY(next->isVisibleTo(quiz));
            QTest::mouseClick(next, Qt::LeftButton);
        }
        // 8 asked minus 2 missed gives 6 right answers.
        const qint64 correct = asked.size() - kMissedPositions.size();

        // The result, then back to the topics.
        QTRY_COMPARE(resultShown.size(), 1);
        QVERIFY(topPopup(*navigator));
        QWidget *result = topPopup(*navigator)->widget();
        QCOMPARE(result->objectName(), QStringLiteral("quizResultSheet"));
        // With 6 right of 8, the score reads "6 / 8".
        QCOMPARE(result->findChild<QLabel *>(QStringLiteral("resultScore"))->text(), QStringLiteral("%1 / %2").arg(correct).arg(asked.size()));
        // Set before leaving the sheet, so the path's rebuild on return is caught.
        QSignalSpy rebuilt(path, &StrandSelectionScreen::rebuilt);
        QVERIFY(clickButton(result, "Back to topics"));
        QTRY_COMPARE(host.current<StrandSelectionScreen>(), path);
        QTRY_VERIFY(!rebuilt.isEmpty());
        host.settle();
        // The result popup is gone once the path is current again.
        QVERIFY(!topPopup(*navigator));

        // The path shows the lesson done (6 of 8 is short of mastery) and offers the next one.
        row = path->rowFor(kLessonId);
        // The row is fetched again after the rebuild rather than reusing the earlier pointer,
        // since the rebuild may have replaced it.
        QVERIFY(row);
        QCOMPARE(row->rail()->circle()->look().icon, QStringLiteral("tick"));
        QCOMPARE(static_cast<topicpath::LessonCard *>(row->card())->trailingText(), QStringLiteral("Done"));
        // The next lesson offered is the following indicator, 1.1.1.LI.2.
        QCOMPARE(path->nextLessonId(), std::optional<QString>(QStringLiteral("1.1.1.LI.2")));
        // The stored quiz record holds completion, the best score as a count of right answers, and
        // the number of questions asked: here true, 6 and 8.
        const ValueMap record = Store::get(quizProgressKey(kLessonId)).toMap();
        QCOMPARE(record.value("completed"), Value(true));
        QCOMPARE(record.value("bestScore"), Value(correct));
        QCOMPARE(record.value("total"), Value(qint64(asked.size())));

        // The review schedule holds the missed questions of this lesson and nothing else, due today.
        const ValueMap schedule = Store::get(ReviewService::scheduleKey(kStudent)).toMap();
        // Both lists are sorted because the schedule's key order need not match the order in which
        // the misses happened.
        QStringList scheduled = schedule.keys();
        scheduled.sort();
        missedKeys.sort();
        QCOMPARE(scheduled, missedKeys);
        for (const QString &key : missedKeys) {
            const ValueMap item = schedule.value(key).toMap();
            QCOMPARE(item.value("lessonId"), Value(kLessonId));
            // Each missed item is due on the held clock's current day, at the first interval.
            QCOMPARE(item.value("dueDay"), Value(qint64(Clock::today())));
            QCOMPARE(item.value("intervalIndex"), Value(qint64(0)));
            // The question part of each key must equal the stored question's id.
            QCOMPARE(kLessonId + QStringLiteral("::") + item.value("question").toMap().value("id").toText(), key);
        }

        // 5 XP per right answer, and today's lesson quest is done and paid.
        const qint64 questXp = 10;
        // 6 right × 5 XP = 30, plus the quest's 10, is 40 more than before.
        QCOMPARE(ictXp() - xpBefore, correct * 5 + questXp);
        // The stored XP equals the live notifier's value, so the points were saved as well as
        // shown.
        QCOMPARE(Store::get(XpService::keyFor(kSubject, kStudent)), Value(ictXp()));
        QCOMPARE(lessonQuest(), (QuestProgress{1, true}));
        const ValueMap quests = Store::get(DailyQuestService::keyFor(kStudent, Clock::today())).toMap();
        // Today's quest record holds progress 1 and claimed true.
        QCOMPARE(quests.value("completeLesson"), Value(ValueMap{{"progress", 1}, {"claimed", true}}));

        // Back out to the hub: its ICT card counts the lesson, its greeting the points.
        tap(path->findChild<QWidget *>(QStringLiteral("appBarBack")));
        // Two back taps unwind the path and then the year list. The same screen objects come back,
        // which is checked by pointer.
        host.settle();
        QCOMPARE(host.current<ClassSelectionScreen>(), years);
        tap(years->findChild<QWidget *>(QStringLiteral("appBarBack")));
        host.settle();
        QCOMPARE(host.current<HomeShellScreen>(), shell);
        const QLabel *line = subjectTap(hub, kSubject)->findChild<QLabel *>(QStringLiteral("subjectProgressLine"));
        // 1 of 8 lessons is 12.5%, shown as 13%. The line may update after the shell returns,
        // hence the polling compare.
        QTRY_COMPARE(line->text(), QStringLiteral("13% · 1/8 lessons"));
        // The greeting shows the same ICT XP total as the notifier.
        QCOMPARE(hub->greetingCard()->xpText(), QStringLiteral("%1 XP").arg(ictXp()));
    }
};

// Creates the application and runs the slots. The .moc include supplies the Q_OBJECT code for the
// class defined in this .cpp.
QTEST_MAIN(TestLearningJourney)
#include "tst_learning_journey.moc"
