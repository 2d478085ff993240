/*
 * Exercises the guided-learning chat screen against a fake backend and a temporary store. The Chat
 * helper sets the sign-in state, installs a fake speech engine, answers the common-questions
 * request with an empty list, stores a student name and pushes a blank page, so open() can push a
 * GuidedLearningScreen in a chosen mode over it. type() presses Return on typed text; ask() also
 * waits for one more POST to the ask endpoint and for the screen to stop being busy; lastRequest()
 * parses the body of the latest POST. The tests cover reply markers for suggestions, topic
 * completion and quizzes, failed sends, keys, saved chats, offline questions, clearing, lazy rows,
 * sign-in and narration.
 */
#include "helpers/student_identity.h"
#include "screens/guided_learning_screen.h"
#include "screens/login_screen.h"
#include "services/narration_service.h"
#include "store/json_codec.h"
#include "store/store.h"
#include "support/backend_fixture.h"
#include "support/fake_speech_engine.h"
#include "support/page_host.h"
#include "support/popups.h"
#include "support/widget_finders.h"
#include "ui/app_bar.h"
#include "ui/lazy_list.h"
#include "widgets/guided_chat_bubbles.h"
#include "widgets/guided_empty_state.h"
#include "widgets/guided_quiz_status.h"
#include "widgets/guided_tutor_look.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <QTest>

using namespace guided;

namespace {

const QString kAsk = QStringLiteral("/api/guided-learning/ask");
const QString kCommon = QStringLiteral("/api/guided-learning/common-questions");
// The lesson id keys saved chats, quiz history, the offline cache and narration ids.
const QString kLesson = QStringLiteral("1.1.1.LI.1");
// Two objectives, so a quiz start is expected to send objective_count 2.
const QStringList kObjectives{"Name the parts of a computer", "Say what memory does"};

// A chat page on the root navigator, against the loopback backend and a temp store.
struct Chat {
    // signedIn goes to the backend fixture; false leaves the student signed out.
    explicit Chat(bool signedIn = true) : f(signedIn)
    {
        engine = FakeSpeechEngine::install();
        // A default reply so every open gets an answer to its common-questions request; a test
        // that needs other questions registers its own.
        f.backend.on("GET", kCommon, FakeBackend::json(200, R"({"questions":[]})"));
        // Stored in lower case; requests are expected to carry "Ama Lee".
        Store::put(StoreKeys::kCurrentStudentName, "ama lee");
        // The chat opens over this blank page, so popping the chat returns to it.
        runWithoutWaiting(host.navigator()->push(new QWidget));   // what the chat opens over
    }
    ~Chat() { NarrationService::resetForTesting(); }
    void open(const QString &mode, QStringList objectives = kObjectives, QStringList prompts = {})
    {
        screen = new GuidedLearningScreen(kLesson, "Computers\nObjectives: parts", mode, "Parts of a computer", prompts, objectives);
        runWithoutWaiting(host.navigator()->push(screen));
        host.settle();
    }
    void type(const QString &text)
    {
        // Focus goes to the input first so the typed keys and Return reach it.
        screen->input()->setFocus();
        QTest::keyClicks(screen->input(), text);
        QTest::keyClick(screen->input(), Qt::Key_Return);
    }
    // Sends a text and waits until its reply has been applied.
    void ask(const QString &text)
    {
        // Counting before typing makes the wait track this send's request, not an earlier one.
        const int before = int(f.backend.requests("POST", kAsk).size());
        type(text);
        QTRY_COMPARE(int(f.backend.requests("POST", kAsk).size()), before + 1);
        QTRY_VERIFY(!screen->isBusy());
    }
    // The latest ask request's JSON body, as a map.
    ValueMap lastRequest() const { return store::parseJson(f.backend.requests("POST", kAsk).last().body)->toMap(); }
    QStringList bubbleTexts() const
    {
        QStringList texts;
        // Only rows the lazy list has built are read; rows that are not chat bubbles are skipped
        // by the cast.
        for (const int row : screen->chatList()->builtRows())
            if (auto *bubble = qobject_cast<ChatBubble *>(screen->chatList()->rowWidget(row))) texts.append(bubble->text());
        return texts;
    }
    bool shows(const char *name) const
    {
        const QWidget *w = screen->findChild<QWidget *>(QString::fromLatin1(name));
        // A missing or hidden widget counts as not shown.
        return w && w->isVisibleTo(screen);
    }
    QToolButton *action(const char *name) const { return screen->appBar()->findChild<QToolButton *>(QString::fromLatin1(name)); }

    BackendFixture f;
    PageHost host{QSize(800, 700)};
    FakeSpeechEngine *engine = nullptr;
    // A QPointer, so it reads null once the screen is deleted; closingStopsNarration waits for
    // that.
    QPointer<GuidedLearningScreen> screen;
};

} // namespace

class TestGuidedLearningScreen : public QObject {
    Q_OBJECT
private slots:
    void replyShowsTextChipsAndTopicComplete()
    {
        Chat c;
        c.open(kGuidedSession);
        // The marker lines are stripped from the shown answer and turned into chips and a
        // completion state.
        c.f.backend.on("POST", kAsk, FakeBackend::json(200, R"({"answer":"A computer has parts.\nSUGGESTIONS: Tell me more | | RAM & ROM\nTOPIC_COMPLETE"})"));
        QVERIFY(c.shows("tutorEmptyState"));
        // Before any message the clear action is hidden.
        QVERIFY(c.shows("objectivesAction") && c.shows("quizAction") && !c.shows("clearAction"));
        c.ask("Teach me");
        // The bubble keeps only the answer's first line.
        QCOMPARE(c.bubbleTexts(), (QStringList{"Teach me", "A computer has parts."}));
        // The empty entry between the two pipes is dropped, leaving two chips.
        QCOMPARE(c.screen->findChild<SuggestionChips *>()->texts(), (QStringList{"Tell me more", "RAM & ROM"}));
        QVERIFY(c.shows("topicCompleteBanner") && c.shows("clearAction"));
        const ValueMap sent = c.lastRequest();
        QCOMPARE(sent.value("question").toText(), QStringLiteral("Teach me"));
        // The question itself is not in history; history holds only earlier turns.
        QVERIFY(sent.value("history").toList().isEmpty());
        QCOMPARE(sent.value("student_name").toText(), QStringLiteral("Ama Lee"));
        // A guided session sends no objective_count.
        QVERIFY(!sent.contains("objective_count"));
        // The reply is saved with its messages, completion flag and chips.
        const SavedGuidedChat saved = GuidedLearningConversationStore::read(kLesson, kGuidedSession);
        QCOMPARE(saved.messages.size(), 2);
        QVERIFY(saved.topicComplete);
        QCOMPARE(saved.suggestions.size(), 2);

        // A chip shows and sends its text as written; the chips go while the reply is on its way.
        c.f.backend.on("POST", kAsk, FakeBackend::json(200, R"({"answer":"More."})"));
        QVERIFY(clickButton(c.screen, "RAM & ROM"));
        QTRY_VERIFY(!c.screen->isBusy());
        QCOMPARE(c.lastRequest().value("question").toText(), QStringLiteral("RAM & ROM"));
        // The chips are gone after a chip is sent.
        QVERIFY(!c.screen->findChild<SuggestionChips *>());
    }

    void failedQuestionStaysAndTravelsWithTheNext()
    {
        Chat c;
        c.open(kLessonQa, {});
        // Replies are used in order: the first request never gets an answer, the second gets
        // "Sure.".
        c.f.backend.on("POST", kAsk, QList<FakeBackend::Reply>{FakeBackend::never(), FakeBackend::json(200, R"({"answer":"Sure."})")});
        c.type("First?");
        QTRY_VERIFY(c.screen->isBusy());
        QVERIFY(c.screen->findChild<TypingBubble *>());
        QVERIFY(!c.screen->sendButton()->isEnabled());
        c.type("Second?");   // ignored while the first waits
        QCOMPARE(c.screen->messages().size(), 1);
        // The ignored text stays in the field.
        QCOMPARE(c.screen->input()->toPlainText(), QStringLiteral("Second?"));
        // Allows up to 5000 ms for the unanswered request to end as offline.
        QTRY_VERIFY_WITH_TIMEOUT(!c.screen->isBusy(), 5000);
        QCOMPARE(c.screen->errorText(), std::optional<QString>(GuidedLearningApi::offline().message));
        QVERIFY(c.shows("tutorError"));
        QVERIFY(!Store::contains(GuidedLearningConversationStore::keyFor(kLesson, kLessonQa)));   // a failure saves nothing
        c.screen->input()->clear();
        c.ask("Again?");
        // The failed question travels as history with the next one.
        const ValueList history = c.lastRequest().value("history").toList();
        QCOMPARE(history.size(), 1);
        QCOMPARE(history[0].toMap(), (ValueMap{{"role", "user"}, {"content", "First?"}}));
        QVERIFY(!c.screen->errorText());
        // Three messages: First?, Again? and the reply Sure.
        QCOMPARE(c.screen->messages().size(), 3);
        QVERIFY(!c.shows("tutorError"));
    }

    void enterSendsAndShiftEnterAddsALine()
    {
        Chat c;
        c.open(kLessonQa, {});
        c.f.backend.on("POST", kAsk, FakeBackend::json(200, R"({"answer":"Ok"})"));
        c.screen->input()->setFocus();
        QTest::keyClicks(c.screen->input(), "Line one");
        // Shift with Return adds a line break and sends nothing.
        QTest::keyClick(c.screen->input(), Qt::Key_Return, Qt::ShiftModifier);
        QTest::keyClicks(c.screen->input(), "line two");
        QCOMPARE(c.screen->input()->toPlainText(), QStringLiteral("Line one\nline two"));
        QVERIFY(c.f.backend.requests("POST", kAsk).isEmpty());
        // The keypad Enter key sends too, and the input is cleared.
        QTest::keyClick(c.screen->input(), Qt::Key_Enter);
        QTRY_COMPARE(c.f.backend.requests("POST", kAsk).size(), 1);
        QCOMPARE(c.lastRequest().value("question").toText(), QStringLiteral("Line one\nline two"));
        QVERIFY(c.screen->input()->toPlainText().isEmpty());
        QTRY_VERIFY(!c.screen->isBusy());
        // White space alone is not sent.
        QTest::keyClicks(c.screen->input(), "   ");
        QTest::keyClick(c.screen->input(), Qt::Key_Return);
        QTRY_VERIFY(!c.screen->isBusy());
        // The request count is still one.
        QCOMPARE(c.f.backend.requests("POST", kAsk).size(), 1);
    }

    void quizKeepsScoreAndRecordsOnce()
    {
        Chat c;
        c.open(kGuidedQuiz);
        // Four replies, used in the order of the four questions.
        c.f.backend.on("POST", kAsk, QList<FakeBackend::Reply>{
                                         FakeBackend::json(200, R"({"answer":"What is a CPU?\nQUIZ_PROGRESS: 1/5"})"),
                                         FakeBackend::json(200, R"({"answer":"Close!\nQUIZ_RESULT: partial\nQUIZ_PROGRESS: 4 / 5"})"),
                                         FakeBackend::json(200, R"({"answer":"Well done.\nQUIZ_RESULT: correct\nQUIZ_COMPLETE"})"),
                                         FakeBackend::json(200, R"({"answer":"Still done.\nQUIZ_COMPLETE"})"),
                                     });
        QVERIFY(c.shows("tutorEmptyState") && c.shows("objectivesCard"));
        QVERIFY(clickButton(c.screen, "Start quiz"));
        QTRY_VERIFY(c.screen->quizTotal());
        QTRY_VERIFY(!c.screen->isBusy());
        QCOMPARE(c.lastRequest().value("question").toText(), QStringLiteral("Start the quiz"));
        // Two objectives give objective_count 2.
        QCOMPARE(c.lastRequest().value("objective_count").toInt(), qint64(2));
        auto *progress = c.screen->findChild<QuizProgressBar *>();
        QVERIFY(progress->isVisibleTo(c.screen));
        QCOMPARE(progress->questionText(), QStringLiteral("Question 1 of 5"));
        // No score shows before any answer is graded.
        QVERIFY(progress->scoreText().isEmpty());

        c.ask("A chip");
        // A partial answer counts 0.5, and "4 / 5" is read despite its spaces.
        QCOMPARE(c.screen->quizScore(), 0.5);
        QCOMPARE(c.screen->gradedAnswers(), qint64(1));
        QCOMPARE(progress->questionText(), QStringLiteral("Question 4 of 5"));
        QCOMPARE(progress->scoreText(), QStringLiteral("Score: 0.5"));
        // Marker lines are kept out of the bubble.
        QCOMPARE(c.bubbleTexts().last(), QStringLiteral("Close!"));

        c.ask("The processor");
        QVERIFY(c.screen->quizComplete());
        QVERIFY(!progress->isVisibleTo(c.screen));
        // 0.5 plus 1 for the correct answer gives 1.5 of 5, which is 30%.
        QCOMPARE(c.screen->findChild<QuizCompleteBanner *>()->headline(), QStringLiteral("Quiz complete! You scored 1.5/5 (30%)"));
        QCOMPARE(GuidedQuizHistory::read(kLesson).size(), 1);

        c.ask("Thanks");
        QCOMPARE(GuidedQuizHistory::read(kLesson).size(), 1);   // the repeated mark records nothing more
        // The one record keeps the score 1.5.
        QCOMPARE(GuidedQuizHistory::latest(kLesson)->score, 1.5);
    }

    void reopeningAQuizResumesIt()
    {
        {
            Chat c;
            SavedGuidedChat saved;
            saved.messages = {{"user", "Start the quiz"}, {"assistant", "Q4?"}};
            // Three graded answers put the reopened quiz on question 4.
            saved.quizGraded = 3;
            saved.quizScore = 2.5;
            saved.quizTotal = 5;
            GuidedLearningConversationStore::save(kLesson, kGuidedQuiz, saved);
            c.open(kGuidedQuiz);
            QCOMPARE(c.screen->currentQuestion(), qint64(4));
            QCOMPARE(c.screen->findChild<QuizProgressBar *>()->questionText(), QStringLiteral("Question 4 of 5"));
            QVERIFY(!c.shows("quizCompleteBanner"));
        }
        {
            Chat c;
            SavedGuidedChat saved;
            saved.messages = {{"user", "Start the quiz"}, {"assistant", "Done"}};
            saved.quizGraded = 3;
            saved.quizScore = 3;
            saved.quizComplete = true;   // marked complete before any progress line: no total
            GuidedLearningConversationStore::save(kLesson, kGuidedQuiz, saved);
            c.open(kGuidedQuiz);
            QVERIFY(!c.shows("quizProgressBar"));
            // With no total, the graded count becomes the denominator: 3 of 3, 100%.
            QCOMPARE(c.screen->findChild<QuizCompleteBanner *>()->headline(), QStringLiteral("Quiz complete! You scored 3/3 (100%)"));
            QVERIFY(c.shows("quizCompleteBanner"));
        }
    }

    void quizIntentOpensTheQuizInASessionOnly()
    {
        Chat c;
        c.open(kGuidedSession);
        c.type("Quiz me on this topic");
        // The quiz intent pushes a new quiz page, so the wait is for the current page to change.
        QTRY_VERIFY(c.host.current<GuidedLearningScreen>() != c.screen);
        c.host.settle();
        auto *quiz = c.host.current<GuidedLearningScreen>();
        QVERIFY(quiz);
        QCOMPARE(quiz->mode(), kGuidedQuiz);
        QCOMPARE(quiz->appBar()->title(), QStringLiteral("Quiz: Parts of a computer"));
        QVERIFY(c.screen->messages().isEmpty());
        QVERIFY(c.screen->input()->toPlainText().isEmpty());
        // The intent is handled locally: no message, no text left, no request.
        QVERIFY(c.f.backend.requests("POST", kAsk).isEmpty());

        // A finished quiz shows as the last score when the quiz closes.
        GuidedQuizHistory::record(kLesson, 5, 3.0);
        c.host.navigator()->pop();
        c.host.settle();
        QTRY_VERIFY(c.screen->findChild<QLabel *>("lastScore"));
        QCOMPARE(c.screen->findChild<QLabel *>("lastScore")->text(), QStringLiteral("Last score: 3/5"));
    }

    void quizWordsGoToTheTutorInLessonQuestions()
    {
        Chat c;
        c.open(kLessonQa);
        c.f.backend.on("POST", kAsk, FakeBackend::json(200, R"({"answer":"Sure"})"));
        // In lesson questions the same words go to the tutor as a normal question.
        c.ask("Quiz me on this topic");
        QCOMPARE(c.screen->messages().size(), 2);
        // No objective_count, even though this chat was opened with the default objectives.
        QVERIFY(!c.lastRequest().contains("objective_count"));
    }

    void offlineQuestionsComeFromTheDeviceAndRefresh()
    {
        Chat c;
        // Seeded before opening, so the cached question shows first.
        GuidedLearningOfflineCache::save(kLesson, {{"Old question?", "Old answer."}});
        c.f.backend.on("GET", kCommon, FakeBackend::json(200, R"({"questions":[{"question":"Why RAM?","answer":"Speed."}]})"));
        c.open(kLessonQa, {}, {"Explain it"});
        QVERIFY(c.screen->findChild<QWidget *>("starterPrompts"));
        QCOMPARE(c.screen->offlineQuestions(), (QList<CommonQuestion>{{"Old question?", "Old answer."}}));
        // The fetched list then replaces the cached one and is saved back.
        QTRY_COMPARE(c.screen->offlineQuestions(), (QList<CommonQuestion>{{"Why RAM?", "Speed."}}));
        QCOMPARE(GuidedLearningOfflineCache::read(kLesson), (QList<CommonQuestion>{{"Why RAM?", "Speed."}}));
        c.host.settle();
        auto *row = c.screen->findChild<QWidget *>("offlineQuestion");
        QVERIFY(row);
        // A tap answers from the device: two messages, saved, and no POST.
        QTest::mouseClick(row, Qt::LeftButton);
        QCOMPARE(c.screen->messages().size(), 2);
        QCOMPARE(c.screen->messages()[1].content, QStringLiteral("Speed."));
        QCOMPARE(GuidedLearningConversationStore::read(kLesson, kLessonQa).messages.size(), 2);
        QVERIFY(c.f.backend.requests("POST", kAsk).isEmpty());
    }

    void clearingAsksThenForgetsTheChat()
    {
        Chat c;
        SavedGuidedChat saved;
        saved.messages = {{"user", "Hi"}, {"assistant", "Hello"}};
        saved.topicComplete = true;
        saved.suggestions = {"More"};
        GuidedLearningConversationStore::save(kLesson, kGuidedSession, saved);
        c.open(kGuidedSession);
        QCOMPARE(c.screen->messages().size(), 2);
        QVERIFY(c.shows("topicCompleteBanner"));

        // Clearing first asks for confirmation in a dialog.
        c.action("clearAction")->click();
        QWidget *dialog = nullptr;
        QTRY_VERIFY((dialog = topPopupContent(*c.host.navigator(), Route::Kind::Dialog)));
        QVERIFY(labelTexts(dialog).contains("Clear this conversation?"));
        // Cancel keeps both messages.
        QVERIFY(clickButton(dialog, "Cancel"));
        QTRY_VERIFY(!topPopup(*c.host.navigator()));
        QCOMPARE(c.screen->messages().size(), 2);

        c.action("clearAction")->click();
        QTRY_VERIFY((dialog = topPopupContent(*c.host.navigator(), Route::Kind::Dialog)));
        QVERIFY(clickButton(dialog, "Clear"));
        QTRY_VERIFY(c.screen->messages().isEmpty());
        QVERIFY(!c.screen->topicComplete() && c.screen->suggestions().isEmpty());
        // The saved chat's store key is removed.
        QTRY_VERIFY(!Store::contains(GuidedLearningConversationStore::keyFor(kLesson, kGuidedSession)));
        QVERIFY(c.shows("tutorEmptyState"));
        QVERIFY(!c.shows("clearAction"));
    }

    void onlyRowsOnScreenAreBuilt()
    {
        Chat c;
        SavedGuidedChat saved;
        // Even indices are user messages and odd ones assistant messages.
        for (int i = 0; i < 300; ++i) saved.messages.append({i % 2 ? "assistant" : "user", QStringLiteral("Message %1").arg(i)});
        GuidedLearningConversationStore::save(kLesson, kLessonQa, saved);
        c.open(kLessonQa, {});
        LazyList *list = c.screen->chatList();
        // The chat opens scrolled to its last message.
        QTRY_COMPARE(list->verticalScrollBar()->value(), list->maximumOffset());
        const QList<int> built = list->builtRows();
        // Fewer than 40 of the 300 rows are built; the count is printed on failure.
        QVERIFY2(built.size() < 40, qPrintable(QString::number(built.size())));
        QCOMPARE(built.last(), 299);
        // 300 times 30 is 9000, so the scroll range covers all rows, not just the built ones.
        QVERIFY(list->maximumOffset() > 300 * 30);
        list->verticalScrollBar()->setValue(0);
        // Scrolling to the top builds row 0 and drops row 299.
        QCOMPARE(list->builtRows().first(), 0);
        QVERIFY(!list->builtRows().contains(299));
        // Each message reads aloud under its own narration id.
        auto *bubble = qobject_cast<ChatBubble *>(list->rowWidget(1));
        // The id joins "guided_", the lesson id and the row index, 1 here.
        QCOMPARE(bubble->narrationId(), QStringLiteral("guided_1.1.1.LI.1_1"));
    }

    void signedOutShowsTheSignInView()
    {
        Chat c(false);
        c.open(kLessonQa, {});
        // Signed out, the screen shows the sign-in view instead of the chat.
        QVERIFY(c.screen->showsSignIn());
        QVERIFY(labelTexts(c.screen).contains("Sign in to use Guided Learning"));
        QVERIFY(clickButton(c.screen, "Sign in"));
        QTRY_VERIFY(c.host.current<LoginScreen>());
        c.f.signIn();
        c.host.navigator()->pop(true);
        c.host.settle();
        QTRY_VERIFY(!c.screen->showsSignIn());
        // Exactly one questions request, made after signing in, so none was made while signed out.
        QTRY_COMPARE(c.f.backend.requests("GET", kCommon).size(), 1);
    }

    void closingStopsNarration()
    {
        Chat c;
        c.open(kLessonQa, {});
        c.f.backend.on("POST", kAsk, FakeBackend::json(200, R"({"answer":"Read me."})"));
        c.ask("Hi");
        // Row 1 is the tutor's reply, which has a listen button.
        auto *bubble = qobject_cast<ChatBubble *>(c.screen->chatList()->rowWidget(1));
        QVERIFY(bubble && bubble->listenButton());
        QTest::mouseClick(bubble->listenButton(), Qt::LeftButton);
        QTRY_VERIFY(NarrationService::isSpeaking("guided_1.1.1.LI.1_1"));
        c.host.navigator()->pop();
        c.host.settle();
        // The QPointer goes null once the popped screen is deleted.
        QTRY_VERIFY(!c.screen);
        // Closing the screen stops its narration.
        QVERIFY(!NarrationService::isSpeaking("guided_1.1.1.LI.1_1"));
    }
};

QTEST_MAIN(TestGuidedLearningScreen)
#include "tst_guided_learning_screen.moc"
