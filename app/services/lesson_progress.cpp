/*
 * Merges one quiz attempt into a lesson's stored progress record. merge counts answered, correct
 * and first-try-correct answers, keeps the best scores and mastery from the stored record, and
 * rebuilds the per-concept scores and per-question results from the attempt alone. The integer
 * helpers percent, reachesMastery and stars work out the figures shown, and timestamp and
 * questionId format stored values. Fields of the stored record that merge does not set are carried
 * over unchanged.
 */
#include "services/lesson_progress.h"

#include "models/stored_values.h"

#include <algorithm>

namespace {

bool answerIs(const QHash<int, QString> &answers, int position, const QString &expected)
{
    // A missing position never matches, so an unanswered question is never correct.
    const auto it = answers.constFind(position);
    return it != answers.constEnd() && *it == expected;
}

// Per concept of this session, in order of first appearance; concepts of other sessions are dropped.
ValueMap conceptScores(const ValueMap &stored, const QuizAttemptAnswers &attempt)
{
    const ValueMap storedScores = stored.value(QStringLiteral("conceptScores")).toMap();
    QStringList concepts;
    // Questions with no concept or an empty one get no per-concept entry.
    for (const QuizQuestion &q : attempt.questions)
        if (q.conceptId && !q.conceptId->isEmpty() && !concepts.contains(*q.conceptId)) concepts.append(*q.conceptId);

    ValueMap scores;
    for (const QString &conceptId : concepts) {
        qint64 answered = 0, correct = 0, total = 0;
        for (int i = 0; i < attempt.questions.size(); ++i) {
            const QuizQuestion &q = attempt.questions[i];
            // Comparing the optional with the id also skips questions that have no concept.
            if (q.conceptId != conceptId) continue;
            ++total;
            // Only first answers count here, so a question answered wrongly and then fixed counts
            // as answered but not correct for its concept.
            if (attempt.firstAnswers.contains(i)) ++answered;
            if (answerIs(attempt.firstAnswers, i, q.correctAnswer)) ++correct;
        }
        // The stored best survives only for concepts in this attempt; e.g. a stored best of 3 with
        // 2 correct now keeps 3, and mastery compares that best with this attempt's total.
        const qint64 storedBest = stored::wholeNumber(storedScores.value(conceptId).toMap().value(QStringLiteral("bestCorrect")));
        const qint64 best = std::max(correct, storedBest);
        ValueMap entry;
        entry.insert(QStringLiteral("answered"), answered);
        entry.insert(QStringLiteral("correct"), correct);
        entry.insert(QStringLiteral("total"), total);
        entry.insert(QStringLiteral("bestCorrect"), best);
        entry.insert(QStringLiteral("mastered"), LessonProgress::reachesMastery(best, total));
        scores.insert(conceptId, entry);
    }
    return scores;
}

ValueList questionResults(const QuizAttemptAnswers &attempt)
{
    ValueList results;
    for (int i = 0; i < attempt.questions.size(); ++i) {
        const QuizQuestion &q = attempt.questions[i];
        ValueMap r;
        r.insert(QStringLiteral("questionId"), LessonProgress::questionId(attempt.lessonId, q, i));
        if (q.conceptId) r.insert(QStringLiteral("conceptId"), *q.conceptId);
        r.insert(QStringLiteral("level"), q.level);
        r.insert(QStringLiteral("difficulty"), qint64(q.difficulty));
        r.insert(QStringLiteral("reviewEligible"), q.reviewEligible);
        // A question with no answer gets an empty string.
        r.insert(QStringLiteral("firstAnswer"), attempt.firstAnswers.value(i));
        r.insert(QStringLiteral("selectedAnswer"), attempt.selectedAnswers.value(i));
        r.insert(QStringLiteral("correct"), answerIs(attempt.firstAnswers, i, q.correctAnswer));
        results.append(r);
    }
    return results;
}

} // namespace

LessonProgressSave LessonProgress::merge(const ValueMap &stored, const QuizAttemptAnswers &attempt,
                                         bool firstCompletion, const QDateTime &now)
{
    LessonProgressSave save;
    save.total = attempt.questions.size();
    for (int i = 0; i < attempt.questions.size(); ++i) {
        const QString &right = attempt.questions[i].correctAnswer;
        // Answered and correct use the selected answers; first-try and concept scores use the
        // first answers.
        if (attempt.selectedAnswers.contains(i)) ++save.answered;
        if (answerIs(attempt.selectedAnswers, i, right)) ++save.correct;
        if (answerIs(attempt.firstAnswers, i, right)) ++save.firstTryCorrect;
    }
    // Completed means every question has a selected answer, so an attempt with no questions counts
    // as completed.
    save.completed = save.answered == save.total;
    save.previousBestScore = stored::wholeNumber(stored.value(QStringLiteral("bestScore")));
    save.bestScore = std::max(save.previousBestScore, save.correct);

    const Value storedFirstTry = stored.value(QStringLiteral("bestFirstTryScore"));
    // A record without bestFirstTryScore falls back to its bestScore, e.g. a bestScore of 6 with 5
    // first-try correct now gives 6.
    const qint64 previousFirstTry = storedFirstTry.isNull() ? save.previousBestScore : stored::wholeNumber(storedFirstTry);
    const qint64 bestFirstTry = std::max(previousFirstTry, save.firstTryCorrect);
    // Mastery once stored as true stays true; otherwise it needs 80% on the best first-try score.
    const bool mastered = stored.value(QStringLiteral("mastered")) == Value(true) || reachesMastery(bestFirstTry, save.total);
    // The attempt count rises only when firstCompletion is set.
    const qint64 attempts = stored::wholeNumber(stored.value(QStringLiteral("attemptCount"))) + (firstCompletion ? 1 : 0);

    // Starting from the stored map keeps any fields not set below.
    ValueMap r = stored;
    r.insert(QStringLiteral("lessonId"), attempt.lessonId);
    r.insert(QStringLiteral("answered"), save.answered);
    r.insert(QStringLiteral("correct"), save.correct);
    r.insert(QStringLiteral("total"), save.total);
    r.insert(QStringLiteral("bestScore"), save.bestScore);
    r.insert(QStringLiteral("firstTryCorrect"), save.firstTryCorrect);
    r.insert(QStringLiteral("bestFirstTryScore"), bestFirstTry);
    r.insert(QStringLiteral("completed"), save.completed);
    r.insert(QStringLiteral("mastered"), mastered);
    r.insert(QStringLiteral("masteryThreshold"), qint64(kMasteryThreshold));
    r.insert(QStringLiteral("masteryPercent"), percent(bestFirstTry, save.total));
    r.insert(QStringLiteral("attemptCount"), attempts);
    r.insert(QStringLiteral("conceptScores"), conceptScores(stored, attempt));
    r.insert(QStringLiteral("questionResults"), questionResults(attempt));
    r.insert(QStringLiteral("lastAttempt"), timestamp(now));
    save.record = r;
    return save;
}

qint64 LessonProgress::percent(qint64 part, qint64 whole)
{
    // A zero or negative whole gives 0 instead of dividing by zero.
    if (whole <= 0) return 0;
    // Whole-number arithmetic so that 7 of 8 gives 88, not a real that rounds either way.
    const qint64 twice = 200 * part;
    // Rounds half away from zero: 7 of 8 gives twice = 1400, then (1400 + 8) / 16 = 88.
    return twice >= 0 ? (twice + whole) / (2 * whole) : -((-twice + whole) / (2 * whole));
}

bool LessonProgress::reachesMastery(qint64 part, qint64 whole)
{
    // At least 80% in integers: 8 of 10 passes (80 >= 80), 7 of 9 fails (70 < 72).
    return whole > 0 && part * 10 >= whole * 8;
}

int LessonProgress::stars(qint64 correct, qint64 total)
{
    if (total <= 0 || correct <= 0) return 0;
    // Rounds 3 × correct / total to the nearest whole, halves up: 5 of 8 gives (30 + 8) / 16 = 2,
    // full marks give 3, and the clamp caps a correct count above the total at 3.
    return int(std::clamp<qint64>((6 * correct + total) / (2 * total), 0, 3));
}

QString LessonProgress::timestamp(const QDateTime &now)
{
    // Six fractional digits; the clock gives milliseconds.
    return stored::localIsoText(now) + QStringLiteral("000");
}

QString LessonProgress::questionId(const QString &lessonId, const QuizQuestion &question, int position)
{
    if (question.id) return *question.id;
    // Without an id a question is named by its 1-based position, e.g. lesson "L1" with the
    // question at index 0 gives "L1_q1".
    return lessonId + QStringLiteral("_q") + QString::number(position + 1);
}
