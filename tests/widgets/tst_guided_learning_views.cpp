/*
 * Qt Test cases for the guided-learning widgets: the score text and quiz-complete banner, the
 * progress strip, the offline questions card, the empty state of each mode and the chat bubbles.
 * Each slot builds its widget directly, drives it with setters or simulated clicks, and checks the
 * texts, children and callbacks that result. The narration case runs inside a NarrationFixture,
 * whose fake engine records every spoken text, while NarrationService is asked by message id
 * whether that message is playing.
 */
#include "services/narration_service.h"
#include "support/narration_fixture.h"
#include "support/widget_finders.h"
#include "widgets/guided_chat_bubbles.h"
#include "widgets/guided_empty_state.h"
#include "widgets/guided_quiz_status.h"
#include "widgets/guided_tutor_look.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QTest>

using namespace guided;

class TestGuidedLearningViews : public QObject {
    Q_OBJECT
private slots:
    // Each row gives a score, a question total, the expected score text and the expected whole
    // percent. For example, 2.5 of 4 is 62.5 %, which rounds up to 63, and 0.5 of 8 is 6.25 %,
    // which gives 6. A total of zero must give 0 rather than a division by zero.
    void scoreTexts_data()
    {
        QTest::addColumn<double>("score");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("percent");
        QTest::newRow("whole") << 3.0 << qint64(5) << "3" << 60;
        QTest::newRow("half rounds up") << 2.5 << qint64(4) << "2.5" << 63;
        QTest::newRow("zero of zero") << 0.0 << qint64(0) << "0" << 0;
        QTest::newRow("one in eight") << 0.5 << qint64(8) << "0.5" << 6;
    }
    void scoreTexts()
    {
        QFETCH(double, score);
        QFETCH(qint64, total);
        QFETCH(QString, text);
        QFETCH(int, percent);
        // Whole scores lose their fraction, so 3.0 shows as "3", while 2.5 keeps its ".5".
        QCOMPARE(formatScore(score), text);
        QCOMPARE(scorePercent(score, total), percent);
        QuizCompleteBanner banner;
        banner.setScore(score, total);
        // The banner joins all three values, so the "whole" row expects "Quiz complete! You scored
        // 3/5 (60%)".
        QCOMPARE(banner.headline(), QStringLiteral("Quiz complete! You scored %1/%2 (%3%)").arg(text).arg(total).arg(percent));
    }

    // The fraction is the first argument over the second, so 3 of 4 gives 0.75. With a zero score
    // the score text stays empty, and a score of 1.5 shows as "Score: 1.5".
    void progressStrip()
    {
        QuizProgressBar bar;
        bar.setProgress(0, 5, 0.0, 0);
        QCOMPARE(bar.fraction(), 0.0);
        QCOMPARE(bar.questionText(), QStringLiteral("Question 0 of 5"));
        QVERIFY(bar.scoreText().isEmpty());
        bar.setProgress(3, 4, 1.5, 2);
        QCOMPARE(bar.fraction(), 0.75);
        QCOMPARE(bar.scoreText(), QStringLiteral("Score: 1.5"));
        // A total of zero keeps the fraction at 0.0, even though the first argument is 2.
        bar.setProgress(2, 0, 0.0, 1);
        QCOMPARE(bar.fraction(), 0.0);
    }

    // Seven question pairs give five rows named "offlineQuestion". Clicking the second row hands
    // the second pair to the callback, which shows the rows keep the list's order.
    void offlineCardShowsFiveAndOpensOne()
    {
        QList<CommonQuestion> seven;
        for (int i = 1; i <= 7; ++i) seven.append({QStringLiteral("Question %1?").arg(i), QStringLiteral("Answer %1").arg(i)});
        std::optional<CommonQuestion> opened;
        // The callback writes into the local `opened` by reference, so the card must not outlive
        // this scope.
        OfflineQuestionsCard card(seven, [&](const CommonQuestion &pair) { opened = pair; });
        card.resize(400, 400);
        card.show();
        const auto rows = card.findChildren<QWidget *>("offlineQuestion");
        QCOMPARE(rows.size(), 5);
        QTest::mouseClick(rows[1], Qt::LeftButton);
        QCOMPARE(opened, std::optional<CommonQuestion>(seven[1]));
        QVERIFY(!labelTexts(&card, Among::All).contains("Answer 2"));   // answers are not on the card
    }

    // Each mode gets its own input, but all three append to the same `sent` list, so the final
    // check also fixes the order of the clicks.
    void emptyStatesOfTheModes()
    {
        QStringList sent;
        // In quiz mode, objectives show in an ObjectivesCard, and "Start quiz" sends the text
        // "Start the quiz".
        EmptyStateInput quiz{kGuidedQuiz, {}, {"One", "Two"}, [&](const QString &t) { sent.append(t); }, {}, {}, {}, {}};
        EmptyState quizState(quiz);
        QVERIFY(labelTexts(&quizState, Among::All).contains("Ready for your quiz?"));
        QVERIFY(quizState.findChild<ObjectivesCard *>());
        buttonWithText(&quizState, "Start quiz", Among::All)->click();

        bool quizOpened = false;
        // In session mode, a prompt button sends its own text and "Start" sends "Teach me this
        // topic". The quiz button runs its own callback and sends nothing. The score pair (3.0, 5)
        // is shown as "Last score: 3/5".
        EmptyStateInput session{kGuidedSession, {"Prompt A & B"}, {"One"}, [&](const QString &t) { sent.append(t); }, {}, {},
                                [&] { quizOpened = true; }, std::make_pair(3.0, qint64(5))};
        EmptyState sessionState(session);
        QVERIFY(labelTexts(&sessionState, Among::All).contains("Let's learn this topic"));
        buttonWithText(&sessionState, "Prompt A & B", Among::All)->click();
        buttonWithText(&sessionState, "Start", Among::All)->click();
        buttonWithText(&sessionState, "Quiz me on this topic", Among::All)->click();
        QVERIFY(quizOpened);
        QCOMPARE(sessionState.findChild<QLabel *>("lastScore")->text(), QStringLiteral("Last score: 3/5"));

        // In lesson Q&A mode the objectives card is left out even when objectives are given. Its
        // prompt buttons still send their text.
        EmptyStateInput qa{kLessonQa, {"Explain RAM & ROM"}, {"Hidden objective"}, [&](const QString &t) { sent.append(t); }, {}, {}, {}, {}};
        EmptyState qaState(qa);
        QVERIFY(labelTexts(&qaState, Among::All).contains("Ask a question about this lesson"));
        QVERIFY(!qaState.findChild<ObjectivesCard *>());
        buttonWithText(&qaState, "Explain RAM & ROM", Among::All)->click();
        QCOMPARE(sent, (QStringList{"Start the quiz", "Prompt A & B", "Teach me this topic", "Explain RAM & ROM"}));
    }

    // Only assistant bubbles get a Listen button. Starting a second bubble turns the first back to
    // Listen, and clicking Stop ends the second.
    void listenStopsTheOtherBubble()
    {
        NarrationFixture narration;
        QWidget page;
        auto *layout = new QVBoxLayout(&page);
        auto *user = new ChatBubble({"user", "Question"}, "guided_L_0");
        auto *first = new ChatBubble({"assistant", "First answer."}, "guided_L_1");
        auto *second = new ChatBubble({"assistant", "Second answer."}, "guided_L_2");
        for (ChatBubble *b : {user, first, second}) {
            // Each bubble gets the height heightFor gives at the page's 500 px width, so its
            // button is laid out inside the shown page before it is clicked.
            b->setMinimumHeight(ChatBubble::heightFor({b->isUser() ? "user" : "assistant", b->text()}, 500));
            layout->addWidget(b);
        }
        page.resize(500, 400);
        page.show();
        QVERIFY(!user->listenButton());
        QCOMPARE(first->listenButton()->text(), QStringLiteral("Listen"));
        QTest::mouseClick(first->listenButton(), Qt::LeftButton);
        QCOMPARE(first->listenButton()->text(), QStringLiteral("Stop"));
        // QTRY waits because the playing state is reported through the event loop rather than at
        // once.
        QTRY_VERIFY(NarrationService::isSpeaking("guided_L_1"));
        QTest::mouseClick(second->listenButton(), Qt::LeftButton);
        QTRY_COMPARE(first->listenButton()->text(), QStringLiteral("Listen"));
        QCOMPARE(second->listenButton()->text(), QStringLiteral("Stop"));
        QCOMPARE(narration.engine()->spoken, (QStringList{"First answer.", "Second answer."}));
        QTest::mouseClick(second->listenButton(), Qt::LeftButton);
        QTRY_COMPARE(second->listenButton()->text(), QStringLiteral("Listen"));
        QVERIFY(!NarrationService::isSpeaking("guided_L_2"));
    }

    // Heights follow the wrapped text. 400 "w"s at width 400 need over 1.5 times a one-word
    // bubble, a wider bubble needs less height, and an explicit newline adds a line.
    void bubblesFitTheirText()
    {
        const GuidedLearningMessage shortOne{"user", "Hi"};
        const GuidedLearningMessage longOne{"user", QString(400, QLatin1Char('w'))};
        QVERIFY(ChatBubble::heightFor(longOne, 400) > 3 * ChatBubble::heightFor(shortOne, 400) / 2);
        QVERIFY(ChatBubble::heightFor(longOne, 1200) < ChatBubble::heightFor(longOne, 400));
        const GuidedLearningMessage twoLines{"user", "a\nb"};
        QVERIFY(ChatBubble::heightFor(twoLines, 800) > ChatBubble::heightFor(shortOne, 800));
    }
};

// QTEST_MAIN creates the application object and runs every private slot. The moc include is needed
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestGuidedLearningViews)
#include "tst_guided_learning_views.moc"
