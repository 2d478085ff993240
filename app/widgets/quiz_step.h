#pragma once
// The lesson player's quiz step: one question of the current attempt at a time, with the counter, the
// combo chip, a progress bar, text size and narration speed, instant feedback and the moves between
// questions. It owns no quiz data: selections go to the handler and the player refreshes the step.

#include "services/quiz_session.h"

#include <QFrame>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QButtonGroup;
class QLabel;
class QProgressBar;
class QPushButton;
class QToolButton;
class QVBoxLayout;
namespace lessonkit {
class LessonPanel;
}

using QuizAnswerHandler = std::function<void(int position, const QString &option)>;

// The feedback under a question once an option is selected.
QString quizFeedbackText(const QuizQuestion &question, const QString &selected);

class QuizQuestionCard : public QFrame {
    Q_OBJECT
public:
    QuizQuestionCard(int number, const QuizQuestion &question, const QStringList &options,
                     const std::optional<QString> &selected, double textScale,
                     std::function<void(const QString &)> onSelect, QWidget *parent = nullptr);
    QLabel *feedback() const { return m_feedback; }
    QList<QAbstractButton *> optionButtons() const;

private:
    QLabel *m_feedback = nullptr;
    QButtonGroup *m_group = nullptr;
};

class QuizStep : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxTextSizeLevel = 4;

    QuizStep(const QuizSession *session, QuizAnswerHandler onAnswer, QWidget *parent = nullptr);
    // Shows the session's current answers; a new session starts again at its first question.
    void refresh();

    int questionIndex() const { return m_index; }
    int textSizeLevel() const { return m_textSizeLevel; }
    QuizQuestionCard *card() const { return m_card; }

private:
    void build();
    void showQuestion(int index, bool animate);
    void setTextSizeLevel(int level);
    void updateChrome();

    const QuizSession *m_session;
    QuizAnswerHandler m_onAnswer;
    int m_generation = -1;
    int m_index = 0;
    int m_textSizeLevel = 0;

    lessonkit::LessonPanel *m_panel = nullptr;
    QToolButton *m_smaller = nullptr;
    QToolButton *m_larger = nullptr;
    QLabel *m_counter = nullptr;
    QLabel *m_sampled = nullptr;
    QLabel *m_combo = nullptr;
    QProgressBar *m_progress = nullptr;
    QVBoxLayout *m_cardSlot = nullptr;
    QuizQuestionCard *m_card = nullptr;
    QWidget *m_moves = nullptr;
    QPushButton *m_back = nullptr;
    QPushButton *m_next = nullptr;
    QLabel *m_allAnswered = nullptr;
};

// The sheet shown once an attempt is first completed. It closes with "back", "review" or "retake".
QWidget *quizResultSheet(const QuizCompletion &result, qint64 streakDays);
