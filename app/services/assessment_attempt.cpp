/*
 * Answers are kept as ordered pairs of question id and option. Only the content's auto-marked
 * questions are scored, in total and per concept. buildRecord gathers the answers, the written
 * work, the timing and the review lists into one result map whose status starts as pending. save
 * appends that map to the stored results list and then hands it to the sync queue.
 */
#include "services/assessment_attempt.h"

#include "models/json_fields.h"
#include "services/sync_queue_service.h"
#include "store/store.h"
#include "ui/clock.h"

#include <limits>

namespace {

QString resultsKey() { return QString::fromLatin1(AssessmentAttempt::kResultsKey); }

// An unanswered question is never right; otherwise the question's own isCorrect decides.
bool isRight(const AssessmentChoiceQuestion &q, const AssessmentAttempt::Answers &answers)
{
    const auto chosen = AssessmentAttempt::answerOf(answers, q.id);
    return chosen && q.isCorrect(*chosen);
}

// "level" and "difficulty", after "conceptId" when the item has one (an empty one too).
void addTail(ValueMap &entry, const std::optional<QString> &conceptId, const QString &level, int difficulty)
{
    if (conceptId) entry.insert(QStringLiteral("conceptId"), *conceptId);
    entry.insert(QStringLiteral("level"), level);
    entry.insert(QStringLiteral("difficulty"), difficulty);
}

// Local time with milliseconds in year-month-dayThour:minute:second.zzz form, with no zone offset.
QString submittedAt()
{
    return Clock::now().toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

} // namespace

// Linear search; when the list is built through choose there is at most one pair per question, so
// the first match is the only one.
std::optional<QString> AssessmentAttempt::answerOf(const Answers &answers, const QString &questionId)
{
    for (const auto &[id, option] : answers)
        if (id == questionId) return option;
    return std::nullopt;
}

// An existing answer is overwritten where it stands, which keeps the order of first answer; a new
// question goes on the end.
void AssessmentAttempt::choose(Answers &answers, const QString &questionId, const QString &option)
{
    for (auto &[id, chosen] : answers)
        if (id == questionId) {
            chosen = option;
            return;
        }
    answers.append({questionId, option});
}

QString AssessmentAttempt::initialTimerText(const AssessmentContent &content)
{
    const Value stored = Store::get(QString::fromLatin1(kDefaultTimerKey));
    // Any non-null stored value is shown in its text form, even one that is not a number;
    // timerMinutes later rejects such text and falls back to the file's duration.
    return stored.isNull() ? QString::number(content.durationMinutes) : fields::textForm(stored);
}

int AssessmentAttempt::timerMinutes(const QString &fieldText, const AssessmentContent &content)
{
    bool ok = false;
    // " 45 " gives 45 and "200" is capped to 180, while "0", "1.5" or "abc" all give the file's
    // durationMinutes.
    const qlonglong typed = fieldText.trimmed().toLongLong(&ok);
    if (ok && typed >= 1) return int(std::min<qlonglong>(typed, kMaxTimerMinutes));
    return content.durationMinutes;
}

int AssessmentAttempt::limitSeconds(int minutes)
{
    // The file's own value is not clamped; only keep the seconds inside an int.
    return int(std::clamp<qint64>(qint64(minutes) * 60, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

int AssessmentAttempt::scoreFor(const QList<AssessmentChoiceQuestion> &questions, const Answers &answers)
{
    int score = 0;
    for (const AssessmentChoiceQuestion &q : questions)
        if (isRight(q, answers)) score += q.points;
    return score;
}

int AssessmentAttempt::totalScore(const AssessmentContent &content, const Answers &answers)
{
    return scoreFor(content.autoMarked(), answers);
}

ValueMap AssessmentAttempt::conceptResults(const AssessmentContent &content, const Answers &answers)
{
    ValueMap out;
    // Questions with no concept id or an empty one are left out. For example, two questions of one
    // concept worth 2 and 3 points, with only the first right, give questions 2, correct 1,
    // pointsAwarded 2 and pointsAvailable 5.
    for (const AssessmentChoiceQuestion &q : content.autoMarked()) {
        if (!q.conceptId || q.conceptId->isEmpty()) continue;
        ValueMap entry = out.value(*q.conceptId).toMap();
        // An empty entry means the concept has not been seen yet, because a stored entry always
        // carries all four counts.
        if (entry.isEmpty())
            entry = ValueMap{{QStringLiteral("questions"), 0}, {QStringLiteral("correct"), 0},
                             {QStringLiteral("pointsAwarded"), 0}, {QStringLiteral("pointsAvailable"), 0}};
        // Each count is read back with toInt and increased, so the map is updated in place for
        // this concept.
        const auto add = [&entry](const char *key, qint64 by) {
            const QString k = QString::fromLatin1(key);
            entry.insert(k, entry.value(k).toInt() + by);
        };
        add("questions", 1);
        add("pointsAvailable", q.points);
        if (isRight(q, answers)) {
            add("correct", 1);
            add("pointsAwarded", q.points);
        }
        out.insert(*q.conceptId, entry);
    }
    return out;
}

ValueMap AssessmentAttempt::buildRecord(const AssessmentContent &content, const Answers &answers, const Written &written,
                                        const Timing &timing, const QString &clientSubmissionId)
{
    ValueMap answerMap, theoryAnswers, creationResponses;
    // Every chosen option goes into "answers", including options for ids that are not among the
    // auto-marked questions.
    for (const auto &[id, option] : answers) answerMap.insert(id, option);
    ValueList mcqReview, theoryReview, creationReview;
    for (const AssessmentChoiceQuestion &q : content.autoMarked()) {
        // An unanswered question is recorded with an empty "selected" and 0 awarded.
        const QString selected = answerOf(answers, q.id).value_or(QString());
        ValueMap entry{{QStringLiteral("prompt"), q.prompt},
                       {QStringLiteral("selected"), selected},
                       {QStringLiteral("correct"), q.correctAnswer},
                       {QStringLiteral("points"), q.points},
                       {QStringLiteral("awarded"), isRight(q, answers) ? q.points : 0}};
        addTail(entry, q.conceptId, q.level, q.difficulty);
        entry.insert(QStringLiteral("reviewEligible"), q.reviewEligible);
        mcqReview.append(Value(entry));
    }
    for (const AssessmentTheoryQuestion &q : content.theoryQuestions) {
        // A theory question with no written answer is recorded as an empty string, because
        // QHash::value returns an empty QString.
        const QString answer = written.theoryAnswers.value(q.id).trimmed();
        theoryAnswers.insert(q.id, answer);
        ValueMap entry{{QStringLiteral("question"), q.question}, {QStringLiteral("answer"), answer},
                       {QStringLiteral("rubric"), Value(q.rubric)}};
        addTail(entry, q.conceptId, q.level, q.difficulty);
        theoryReview.append(Value(entry));
    }
    for (const AssessmentCreationTask &t : content.creationTasks) {
        const QString response = written.creationResponses.value(t.id).trimmed();
        creationResponses.insert(t.id, response);
        ValueMap entry{{QStringLiteral("title"), t.title}, {QStringLiteral("prompt"), t.prompt},
                       {QStringLiteral("response"), response}, {QStringLiteral("checklist"), Value(t.checklist)}};
        addTail(entry, t.conceptId, t.level, t.difficulty);
        // An unticked or absent task is recorded as false.
        entry.insert(QStringLiteral("realWorldDone"), written.realWorldDone.value(t.id, false));
        entry.insert(QStringLiteral("realWorldWhere"), written.realWorldWhere.value(t.id).trimmed());
        creationReview.append(Value(entry));
    }

    ValueMap r;
    r.insert(QStringLiteral("clientSubmissionId"), clientSubmissionId);
    r.insert(QStringLiteral("assessmentId"), content.id);
    r.insert(QStringLiteral("title"), content.title);
    r.insert(QStringLiteral("subStrand"), content.subStrand);
    r.insert(QStringLiteral("attempt"), timing.attempt);
    r.insert(QStringLiteral("learnerName"), written.learnerName.trimmed());
    r.insert(QStringLiteral("indexNumber"), written.indexNumber.trimmed());
    r.insert(QStringLiteral("className"), written.className.trimmed());
    // The score is recomputed from the same answers, so it equals the sum of the "awarded" values
    // in mcqReview.
    r.insert(QStringLiteral("score"), totalScore(content, answers));
    r.insert(QStringLiteral("autoMarkedTotal"), content.autoMarkedTotal());
    // These two fields count the file's items, not the answers that are non-empty.
    r.insert(QStringLiteral("theorySubmitted"), int(content.theoryQuestions.size()));
    r.insert(QStringLiteral("creationTasksSubmitted"), int(content.creationTasks.size()));
    r.insert(QStringLiteral("timeLimitMinutes"), timing.limitMinutes);
    r.insert(QStringLiteral("timeUsedSeconds"), timing.usedSeconds);
    r.insert(QStringLiteral("timedOut"), timing.timedOut);
    r.insert(QStringLiteral("leftDuringExam"), timing.leftDuringExam);
    r.insert(QStringLiteral("syncStatus"), QStringLiteral("pending"));
    r.insert(QStringLiteral("submittedAt"), submittedAt());
    r.insert(QStringLiteral("answers"), answerMap);
    r.insert(QStringLiteral("conceptResults"), conceptResults(content, answers));
    r.insert(QStringLiteral("theoryAnswers"), theoryAnswers);
    r.insert(QStringLiteral("creationResponses"), creationResponses);
    r.insert(QStringLiteral("mcqReview"), mcqReview);
    r.insert(QStringLiteral("theoryReview"), theoryReview);
    r.insert(QStringLiteral("creationReview"), creationReview);
    return r;
}

QCoro::Task<bool> AssessmentAttempt::save(ValueMap record)
{
    const Value stored = Store::get(resultsKey());
    // No stored results reads as an empty list; a stored value that is not a list makes save fail
    // without writing or queueing anything.
    if (!stored.isNull() && !stored.isList()) co_return false;
    ValueList results = stored.toList();
    const Value id = record.value(QStringLiteral("clientSubmissionId"));
    // Matching on clientSubmissionId keeps a retry from storing a second copy.
    const bool already = std::any_of(results.cbegin(), results.cend(),
                                     [&id](const Value &r) { return r.isMap() && r[QStringLiteral("clientSubmissionId")] == id; });
    if (!already) {
        results.append(Value(record));
        if (!Store::put(resultsKey(), Value(results)).ok) co_return false;
    }
    // The record is queued even when it was already stored, so a retry whose earlier enqueue
    // failed can still finish; the result is whatever the enqueue returns.
    co_return co_await SyncQueueService::enqueueAssessmentResult(record);
}
