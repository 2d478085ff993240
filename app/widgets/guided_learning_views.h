#pragma once
// The pieces of the tutor chat: message bubbles that read themselves aloud, the typing bubble, reply
// suggestions, the empty state of each mode, the objectives and offline-questions cards, the banners
// and the quiz progress strip. They hold no rules of the chat, only what they are given.

#include "services/guided_learning_api.h"
#include "theme/palette.h"

#include <QCoroTask>
#include <QFrame>
#include <QPointer>

#include <functional>
#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;

namespace guided {

inline const QString kLessonQa = QStringLiteral("lesson_qa");
inline const QString kGuidedSession = QStringLiteral("guided_session");
inline const QString kGuidedQuiz = QStringLiteral("guided_quiz");

using palette::kIndigo;

// "3" for 3.0, "2.5" for 2.5: whole numbers without a decimal point, others with exactly one.
QString formatScore(double score);
// Score over total as a whole percentage, halves away from zero; 0 for a total of 0.
int scorePercent(double score, qint64 total);
// The tutor's accent on the current look: indigo, or the scheme's primary where indigo would not show.
QColor accent();

using SendAction = std::function<void(const QString &text)>;

// One message. A tutor message can be read aloud under its narration id.
class ChatBubble : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRadius = 16;
    static constexpr double kLineHeight = 1.35;
    static constexpr double kMaxWidthShare = 0.78;
    static constexpr int kRowGap = 4;

    ChatBubble(GuidedLearningMessage message, QString narrationId, QWidget *parent = nullptr);
    // The height of a bubble's row at a width (the chat's width, of which a bubble takes at most 78 %).
    static int heightFor(const GuidedLearningMessage &message, int width);

    bool isUser() const { return m_message.role == u"user"; }
    QString text() const { return m_message.content; }
    QString narrationId() const { return m_narrationId; }
    bool isSpeaking() const { return m_speaking; }
    // Null for a user message.
    QPushButton *listenButton() const { return m_listen; }
    // Listen, or Stop while this bubble is being read.
    QCoro::Task<> toggleSpeak();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QRect bubbleRect() const;
    void setSpeaking(bool speaking);

    GuidedLearningMessage m_message;
    QString m_narrationId;
    bool m_speaking = false;
    QPushButton *m_listen = nullptr;
};

// The tutor's bubble with a turning ring while a reply is on its way.
class TypingBubble : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 52;
    explicit TypingBubble(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The suggested replies in one row that scrolls sideways.
class SuggestionChips : public QFrame {
    Q_OBJECT
public:
    SuggestionChips(const QStringList &suggestions, SendAction send, QWidget *parent = nullptr);
    QStringList texts() const;
};

class ObjectivesCard : public QFrame {
    Q_OBJECT
public:
    explicit ObjectivesCard(const QStringList &objectives, QWidget *parent = nullptr);
};

class OfflineQuestionsCard : public QFrame {
    Q_OBJECT
public:
    static constexpr int kMaxRows = 5;
    OfflineQuestionsCard(const QList<CommonQuestion> &questions, std::function<void(const CommonQuestion &)> open,
                         QWidget *parent = nullptr);
};

struct EmptyStateInput {
    QString mode;
    QStringList starterPrompts;
    QStringList objectives;
    SendAction send;
    QList<CommonQuestion> offlineQuestions;
    std::function<void(const CommonQuestion &)> openOffline;
    std::function<void()> startQuiz;                     // none outside a guided session
    std::optional<std::pair<double, qint64>> lastAttempt;  // score and total
};

// What an empty chat shows instead: a heading for the mode, its start buttons and cards.
class EmptyState : public QWidget {
    Q_OBJECT
public:
    explicit EmptyState(EmptyStateInput input, QWidget *parent = nullptr);
};

class TopicCompleteBanner : public QFrame {
    Q_OBJECT
public:
    explicit TopicCompleteBanner(QWidget *parent = nullptr);
};

class QuizCompleteBanner : public QFrame {
    Q_OBJECT
public:
    explicit QuizCompleteBanner(QWidget *parent = nullptr);
    void setScore(double score, qint64 total);
    QString headline() const;

private:
    QLabel *m_headline = nullptr;
};

class QuizProgressBar : public QFrame {
    Q_OBJECT
public:
    explicit QuizProgressBar(QWidget *parent = nullptr);
    void setProgress(qint64 currentQuestion, qint64 total, double score, qint64 graded);
    QString questionText() const;
    // Empty while nothing has been graded.
    QString scoreText() const;
    // Filled share, 0 to 1.
    double fraction() const { return m_fraction; }

private:
    QProgressBar *m_bar = nullptr;
    QLabel *m_question = nullptr;
    QLabel *m_score = nullptr;
    double m_fraction = 0;
};

// An icon of the tutor's own set (send, volume, stop, bin, quiz, bolt, trophy, check_circle) or of the
// app's set (sparkle, flag, lock, login, chevron_right), tinted.
QIcon tutorIcon(const QString &name, const QColor &colour, int size = 24);
// The name under :/icons/ of one of those icons, for iconLabel.
QString tutorIconName(const QString &name);

} // namespace guided
