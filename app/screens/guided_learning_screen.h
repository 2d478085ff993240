#pragma once
// The chat with the backend tutor about one lesson, in one of three modes: questions about the lesson,
// a guided session that teaches its topic, or a quiz over its objectives. The chat of each lesson and
// mode is kept on the device; the tutor's control lines steer suggestions, completion and the score.

#include "models/lesson_models.h"
#include "services/guided_learning_stores.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <optional>

class AppBar;
class LazyList;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class ScrollController;
namespace guided {
class QuizCompleteBanner;
class QuizProgressBar;
}

class GuidedLearningScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kScrollMs = 250;
    static constexpr int kMaxInputLines = 4;

    GuidedLearningScreen(QString lessonId, QString lessonContext, QString mode, QString title, QStringList starterPrompts,
                         QStringList objectives, QWidget *parent = nullptr);
    ~GuidedLearningScreen() override;

    // Sends the given text, or the field's text when none is given.
    QCoro::Task<> send(std::optional<QString> text = std::nullopt);
    // Opens the quiz chat of this lesson and waits until it closes.
    QCoro::Task<> startQuiz();
    void answerFromOfflineCache(const CommonQuestion &pair);
    QCoro::Task<> confirmClearConversation();
    QCoro::Task<> showObjectives();
    QCoro::Task<> signIn();

    QString mode() const { return m_mode; }
    QString lessonId() const { return m_lessonId; }
    const QList<GuidedLearningMessage> &messages() const { return m_messages; }
    bool isBusy() const { return m_busy; }
    std::optional<QString> errorText() const { return m_error; }
    QStringList suggestions() const { return m_suggestions; }
    bool topicComplete() const { return m_topicComplete; }
    std::optional<qint64> quizTotal() const { return m_quizTotal; }
    qint64 currentQuestion() const { return m_currentQuestion; }
    double quizScore() const { return m_quizScore; }
    qint64 gradedAnswers() const { return m_graded; }
    bool quizComplete() const { return m_quizComplete; }
    QList<CommonQuestion> offlineQuestions() const { return m_offline; }
    bool showsSignIn() const;
    LazyList *chatList() const { return m_list; }
    QPlainTextEdit *input() const { return m_input; }
    QToolButton *sendButton() const { return m_sendButton; }
    AppBar *appBar() const { return m_appBar; }

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildSignInView();
    QWidget *buildChatView();
    QToolButton *barAction(const QString &icon, const QString &tip, const QString &name);
    void restoreConversation();
    QCoro::Task<> syncOfflineQuestions();
    void persistConversation();
    QCoro::Task<> recordQuizAttempt();
    void scrollToBottom();
    void applyReply(const QString &answer);
    void chatChanged(int firstChangedRow);
    // Shows the sign-in view or the chat, and the chat's parts as the state stands.
    void render();
    void rebuildEmptyState();
    void fitInput();
    QString narrationIdFor(int index) const;

    QString m_lessonId;
    QString m_context;
    QString m_mode;
    QString m_title;
    QStringList m_starterPrompts;
    QStringList m_objectives;

    QList<GuidedLearningMessage> m_messages;
    bool m_busy = false;
    std::optional<QString> m_error;
    QStringList m_suggestions;
    bool m_topicComplete = false;
    std::optional<qint64> m_quizTotal;
    qint64 m_currentQuestion = 0;
    double m_quizScore = 0.0;
    qint64 m_graded = 0;
    bool m_quizComplete = false;
    std::optional<GuidedQuizAttempt> m_lastAttempt;
    QList<CommonQuestion> m_offline;

    QStackedWidget *m_views = nullptr;
    QWidget *m_signInView = nullptr;
    QWidget *m_chatView = nullptr;
    AppBar *m_appBar = nullptr;
    QToolButton *m_objectivesAction = nullptr;
    QToolButton *m_quizAction = nullptr;
    QToolButton *m_clearAction = nullptr;
    guided::QuizProgressBar *m_progress = nullptr;
    QStackedWidget *m_body = nullptr;
    LazyList *m_list = nullptr;
    ScrollController *m_scroll = nullptr;
    QPointer<QWidget> m_empty;
    guided::QuizCompleteBanner *m_quizBanner = nullptr;
    QWidget *m_topicBanner = nullptr;
    QLabel *m_errorLabel = nullptr;
    QVBoxLayout *m_chipsSlot = nullptr;
    QPointer<QWidget> m_chips;
    QStringList m_shownChips;
    QPlainTextEdit *m_input = nullptr;
    QToolButton *m_sendButton = nullptr;
};

// The lesson player's tutor: lesson questions about this lesson, with its starter prompts. Completes when
// the chat closes.
QCoro::Task<> openLessonTutor(QWidget *context, LessonContent lesson);
