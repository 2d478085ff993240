#pragma once
// The lesson progress record "quiz_<student>_<lessonId>": how one quiz attempt went, merged into what the
// key already holds so that best scores and mastery never go down and other writers' keys survive.

#include "models/lesson_models.h"
#include "store/value.h"

#include <QDateTime>
#include <QHash>

// One attempt as the record describes it: session positions to first and current answers.
struct QuizAttemptAnswers {
    QString lessonId;
    QList<QuizQuestion> questions;
    QHash<int, QString> firstAnswers;
    QHash<int, QString> selectedAnswers;
};

struct LessonProgressSave {
    ValueMap record;             // the merged map to store
    qint64 answered = 0;
    qint64 correct = 0;
    qint64 total = 0;
    qint64 firstTryCorrect = 0;
    qint64 bestScore = 0;
    qint64 previousBestScore = 0;   // the stored "bestScore" before this save
    bool completed = false;
};

class LessonProgress {
public:
    static constexpr int kMasteryThreshold = 80;

    // The record after one save. `firstCompletion` counts the attempt in "attemptCount".
    static LessonProgressSave merge(const ValueMap &stored, const QuizAttemptAnswers &attempt, bool firstCompletion,
                                    const QDateTime &now);
    // part / whole as a percentage, halves rounded away from zero.
    static qint64 percent(qint64 part, qint64 whole);
    // At least 80 % of the whole.
    static bool reachesMastery(qint64 part, qint64 whole);
    // Filled stars of three for a score: 3 × ratio rounded, halves away from zero.
    static int stars(qint64 correct, qint64 total);
    // Local time without a zone, with six fractional digits.
    static QString timestamp(const QDateTime &now);
    // The question's id, or the lesson id + "_q" + its 1-based session position.
    static QString questionId(const QString &lessonId, const QuizQuestion &question, int position);
};
