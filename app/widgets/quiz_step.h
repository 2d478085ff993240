#pragma once
// The lesson player's quiz step: one question of the current attempt at a time, with the counter, the
// combo chip, a progress bar, text size and narration speed, instant feedback and the moves between
// questions. It owns no quiz data: selections go to the handler and the player refreshes the step.

#include "services/quiz_session.h"

#include <QFrame>
#include <QPointer>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QButtonGroup;
class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
namespace lessonkit {
class LessonPanel;
}

using QuizAnswerHandler = std::function<void(int position, const QString &option)>;

// The feedback under a question once an option is selected.
QString quizFeedbackText(const QuizQuestion &question, const QString &selected);
// That feedback in its box, green when right and in the look's error colours when wrong.
QLabel *quizFeedbackLabel(const QuizQuestion &question, const QString &selected, double textScale, QWidget *parent);

class QuizQuestionCard : public QFrame {
    Q_OBJECT
public:
    QuizQuestionCard(int number, const QuizQuestion &question, const QStringList &options,
                     const std::optional<QString> &selected, double textScale,
                     std::function<void(const QString &)> onSelect, QWidget *parent = nullptr);
    QLabel *feedback() const { return m_feedback; }
    QList<QAbstractButton *> optionButtons() const;
    QAbstractButton *checkedOption() const;

private:
    QLabel *m_feedback = nullptr;
    QButtonGroup *m_group = nullptr;
};

class QuizStep : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxTextSizeLevel = 4;
    // From this card width the floating answer puts its way on beside the feedback.
    static constexpr int kDockRowWidth = 600;

    QuizStep(const QuizSession *session, QuizAnswerHandler onAnswer, QWidget *parent = nullptr);
    // Shows the session's current answers; a new session starts again at its first question.
    void refresh();

    // How much of the page's foot something floating covers (the lesson's step bar); read whenever the
    // answer's place is checked.
    void setFootCover(std::function<int()> cover) { m_footCover = std::move(cover); }
    // An answer's feedback and way on show in place when the view reaches them, else they float at the
    // view's foot over the page, their room kept in place, so nothing has to scroll to show them.
    void followView();

    int questionIndex() const { return m_index; }
    int textSizeLevel() const { return m_textSizeLevel; }
    // The card and the feedback floated from it are drawn at this one scale.
    double textScale() const { return 1 + 0.2 * m_textSizeLevel; }
    QuizQuestionCard *card() const { return m_card; }
    // The answer's feedback (a copy, its own hidden in the card with its room kept) and way on while they
    // float at the view's foot, else none.
    QWidget *answerDock() const { return m_dockedWayOn ? m_dock : nullptr; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void build();
    void showQuestion(int index, bool animate);
    void setTextSizeLevel(int level);
    void updateChrome();
    QWidget *wayOn() const;
    QScrollArea *scrollArea();
    void queueFollow();
    void dockAnswer();
    void undockAnswer();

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

    std::function<int()> m_footCover;
    QPointer<QScrollArea> m_area;
    bool m_followQueued = false;
    QFrame *m_dock = nullptr;
    QPointer<QWidget> m_wayOnRoom;
    QPointer<QWidget> m_dockedFeedback;
    QPointer<QWidget> m_dockedWayOn;
};

// The sheet shown once an attempt is first completed. It closes with "back", "review" or "retake".
QWidget *quizResultSheet(const QuizCompletion &result, qint64 streakDays);
