#pragma once
// One lesson's quiz attempt: at most eight sampled questions with shuffled options, first and current
// answers, the combo of correct first answers, and the progress record saved after every selection.
// Celebrations are the caller's: select() says what happened.

#include "models/lesson_models.h"
#include "services/xp_service.h"

#include <QHash>
#include <QRandomGenerator>
#include <QSet>

#include <optional>

struct QuizCompletion {
    qint64 correct = 0;
    qint64 total = 0;
    qint64 bestScore = 0;
    qint64 previousBestScore = 0;
    qint64 firstTryCorrect = 0;
    bool mastered = false;   // in this attempt
    QString lessonTitle;
};

struct QuizAnswerOutcome {
    bool accepted = false;   // false for a position outside the session
    bool correct = false;
    std::optional<XpChangeResult> xp;      // the points for a correct selection
    std::optional<int> milestone;          // a combo to celebrate (not consulted after a level-up)
    std::optional<QuizCompletion> completion;   // the attempt's first completion
};

struct QuizSample {
    QList<QuizQuestion> questions;
    QList<QStringList> options;
};

class QuizSession {
public:
    static constexpr int kMaxQuestions = 8;
    static constexpr int kXpPerCorrect = 5;

    // A fresh attempt of a newly loaded lesson.
    void start(const LessonContent &lesson, const QString &subjectLabel);
    // A new attempt that asks the questions missed at the last completion first.
    void retake();
    // Records a selection, saves the record and awards the points of a correct one.
    QuizAnswerOutcome select(int position, const QString &option);

    const QList<QuizQuestion> &questions() const { return m_sample.questions; }
    const QList<QStringList> &options() const { return m_sample.options; }
    const QHash<int, QString> &selectedAnswers() const { return m_selected; }
    const QHash<int, QString> &firstAnswers() const { return m_first; }
    int combo() const { return m_combo; }
    bool completionRecorded() const { return m_completionRecorded; }
    const QList<QuizQuestion> &missedQuestions() const { return m_missed; }
    int lessonQuestionCount() const { return m_lesson ? int(m_lesson->quizQuestions.size()) : 0; }
    // Changes with every new session, so views can tell a retake apart.
    int generation() const { return m_generation; }

    static QuizSample sample(const QList<QuizQuestion> &pool, const QList<QuizQuestion> &prioritize, QRandomGenerator &random);
    // Tests fix the shuffles; none = a generator seeded by the system for every session.
    static void setSeedForTesting(std::optional<quint32> seed);

private:
    void build(const QList<QuizQuestion> &prioritize);
    void recomputeCombo();
    bool takeMilestone();
    std::optional<QuizCompletion> save();

    std::optional<LessonContent> m_lesson;
    QString m_subjectLabel;
    QuizSample m_sample;
    QHash<int, QString> m_selected;
    QHash<int, QString> m_first;
    int m_combo = 0;
    QSet<int> m_firedMilestones;
    bool m_completionRecorded = false;
    QList<QuizQuestion> m_missed;
    int m_generation = 0;
};
