/*
 * Runs a quiz attempt over one lesson: start and retake both go through build, which samples
 * questions with a fresh generator and clears answers, combo, milestones and the completion flag.
 * Each select stores the answer, then save merges the attempt into the lesson's stored record and
 * starts an upload; on the attempt's first completion it also collects the missed questions,
 * schedules them for review and records the daily quest. Only after saving does select recompute
 * the combo and award points and milestones for a correct option.
 */
#include "services/quiz_session.h"

#include "helpers/student_identity.h"
#include "services/daily_quest_service.h"
#include "services/lesson_progress.h"
#include "services/progress_sync_service.h"
#include "services/review_service.h"
#include "store/store.h"
#include "ui/async.h"
#include "ui/clock.h"

#include <algorithm>

namespace {

// Function-local static, so one test seed covers every session until setSeedForTesting clears it.
std::optional<quint32> &fixedSeed()
{
    static std::optional<quint32> seed;
    return seed;
}

// With a fixed seed, each build repeats the same question and option shuffles.
QRandomGenerator freshGenerator()
{
    if (fixedSeed()) return QRandomGenerator(*fixedSeed());
    return QRandomGenerator::securelySeeded();
}

// Combo lengths celebrated once per attempt; all of them exceed two, the bound takeMilestone
// checks first.
constexpr int kMilestones[] = {3, 5, 10, 15};

} // namespace

void QuizSession::setSeedForTesting(std::optional<quint32> seed)
{
    fixedSeed() = seed;
}

// Prioritized questions come first, in shuffled order, and the rest fill from the back of the
// shuffled pool up to kMaxQuestions. Example: a pool of 10 with 3 prioritized gives those 3 plus 5
// others; a pool of 5 gives all 5; an empty pool gives an empty sample.
QuizSample QuizSession::sample(const QList<QuizQuestion> &pool, const QList<QuizQuestion> &prioritize, QRandomGenerator &random)
{
    QList<QuizQuestion> shuffled = pool;
    std::shuffle(shuffled.begin(), shuffled.end(), random);

    QuizSample out;
    if (!prioritize.isEmpty()) {
        QSet<QString> preferredIds;
        for (const QuizQuestion &q : prioritize)
            if (q.id) preferredIds.insert(*q.id);
        for (auto it = shuffled.begin(); it != shuffled.end() && out.questions.size() < kMaxQuestions;) {
            // A question counts as prioritized by a shared id or, failing that, by being equal to
            // one in the list.
            const bool preferred = (it->id && preferredIds.contains(*it->id)) || prioritize.contains(*it);
            if (preferred) {
                out.questions.append(*it);
                // Erasing keeps the fill loop below from taking the same question a second time.
                it = shuffled.erase(it);
            } else {
                ++it;
            }
        }
    }
    while (out.questions.size() < kMaxQuestions && !shuffled.isEmpty()) out.questions.append(shuffled.takeLast());

    for (const QuizQuestion &q : out.questions) {
        QStringList options = q.options;
        std::shuffle(options.begin(), options.end(), random);
        out.options.append(options);
    }
    return out;
}

void QuizSession::start(const LessonContent &lesson, const QString &subjectLabel)
{
    m_lesson = lesson;
    m_subjectLabel = subjectLabel;
    m_missed.clear();
    build({});
}

void QuizSession::retake()
{
    if (!m_lesson) return;
    build(m_missed);
}

void QuizSession::build(const QList<QuizQuestion> &prioritize)
{
    QRandomGenerator random = freshGenerator();
    m_sample = sample(m_lesson->quizQuestions, prioritize, random);
    m_selected.clear();
    m_first.clear();
    m_completionRecorded = false;
    m_combo = 0;
    m_firedMilestones.clear();
    ++m_generation;
}

QuizAnswerOutcome QuizSession::select(int position, const QString &option)
{
    QuizAnswerOutcome outcome;
    if (!m_lesson || position < 0 || position >= m_sample.questions.size()) return outcome;
    outcome.accepted = true;
    // Only the first option per position is kept in m_first; later selections change m_selected
    // alone.
    if (!m_first.contains(position)) m_first.insert(position, option);
    m_selected.insert(position, option);
    // Saved before correctness is judged, so a wrong last answer still reports the completion.
    outcome.completion = save();
    recomputeCombo();

    outcome.correct = option == m_sample.questions[position].correctAnswer;
    if (!outcome.correct) return outcome;
    outcome.xp = XpService::add(m_subjectLabel, kXpPerCorrect);
    if (!outcome.xp->leveledUp && takeMilestone()) outcome.milestone = m_combo;
    return outcome;
}

void QuizSession::recomputeCombo()
{
    int run = 0;
    // The run counts from position 0 over consecutive answered positions, resets at each wrong
    // first answer, and stops at the first unanswered one. Example: first answers right, wrong,
    // right, right at 0 to 3 and none at 4 give a combo of 2.
    for (int i = 0; m_first.contains(i); ++i)
        run = m_first.value(i) == m_sample.questions[i].correctAnswer ? run + 1 : 0;
    m_combo = run;
}

bool QuizSession::takeMilestone()
{
    if (m_combo <= 2) return false;
    if (std::find(std::begin(kMilestones), std::end(kMilestones), m_combo) == std::end(kMilestones)) return false;
    if (m_firedMilestones.contains(m_combo)) return false;
    m_firedMilestones.insert(m_combo);
    return true;
}

std::optional<QuizCompletion> QuizSession::save()
{
    if (!m_lesson || m_sample.questions.isEmpty()) return std::nullopt;
    const QString key = quizProgressKey(m_lesson->id);
    const ValueMap stored = Store::get(key).toMap();
    const QuizAttemptAnswers attempt{m_lesson->id, m_sample.questions, m_first, m_selected};

    // Whether this save completes the attempt decides "attemptCount", so count answers first.
    const bool firstCompletion = !m_completionRecorded && m_selected.size() == m_sample.questions.size();
    const LessonProgressSave saved = LessonProgress::merge(stored, attempt, firstCompletion, Clock::now());
    Store::put(key, saved.record);   // a failed write leaves the attempt going on in memory
    runWithoutWaiting(ProgressSyncService::uploadNow());

    // Only the attempt's first completion goes on to review scheduling and the quest.
    if (!saved.completed || m_completionRecorded) return std::nullopt;
    m_completionRecorded = true;
    m_missed.clear();
    // Missed is judged by the current selections, not the first answers; retake asks these first.
    for (int i = 0; i < m_sample.questions.size(); ++i)
        if (m_selected.value(i) != m_sample.questions[i].correctAnswer) m_missed.append(m_sample.questions[i]);
    const QString student = currentStudentName();
    if (!m_missed.isEmpty())
        runWithoutWaiting(ReviewService::scheduleQuizMisses(m_lesson->id, m_lesson->title, m_missed, student));
    DailyQuestService::recordLessonCompleted(student, m_subjectLabel);

    QuizCompletion done;
    done.correct = saved.correct;
    done.total = saved.total;
    done.bestScore = saved.bestScore;
    done.previousBestScore = saved.previousBestScore;
    done.firstTryCorrect = saved.firstTryCorrect;
    done.mastered = LessonProgress::reachesMastery(saved.firstTryCorrect, saved.total);
    done.lessonTitle = m_lesson->title;
    return done;
}
