/*
 * Keeps each student's spaced-review schedule and stats in the store. prepare loads the review
 * questions of completed lessons, gives each one not yet scheduled an item with a first due day,
 * adds questions saved with quiz misses, and returns all entries with the due ones sorted.
 * recordAnswer moves an item along the interval ladder and updates the stats; scheduleQuizMisses
 * makes missed questions due today and saves the question itself in the item. Every schedule or
 * stats write goes through putOrThrow, so a refused write ends the coroutine with an exception.
 */
#include "services/review_service.h"

#include "helpers/asset_bundle.h"
#include "helpers/review_evidence.h"
#include "helpers/student_identity.h"
#include "models/content_error.h"
#include "models/json_fields.h"
#include "models/stored_values.h"
#include "services/game_progress_service.h"
#include "store/json_codec.h"
#include "store/store.h"
#include "ui/clock.h"

#include <algorithm>

namespace {

const QString kLessonId = QStringLiteral("lessonId");
const QString kConceptId = QStringLiteral("conceptId");
const QString kDueDay = QStringLiteral("dueDay");
const QString kIntervalIndex = QStringLiteral("intervalIndex");
const QString kAttempts = QStringLiteral("attempts");
const QString kCorrectAnswers = QStringLiteral("correctAnswers");
const QString kLessonTitle = QStringLiteral("lessonTitle");
const QString kQuestion = QStringLiteral("question");
// Highest interval index; recordAnswer keeps each stage within 0 to this before it indexes
// kLadder.
constexpr int kTopStage = 4;

// Lesson texts read this run; the files do not change while the program runs.
QHash<QString, QString> &lessonTexts()
{
    static QHash<QString, QString> cache;
    return cache;
}

// Any std::exception from reading or decoding ends in none. A file's text is cached after its
// first successful read even if it does not parse, and it is parsed again on every call.
QCoro::Task<std::optional<LessonContent>> loadLesson(QString path)
{
    try {
        auto cached = lessonTexts().constFind(path);
        QString text;
        if (cached != lessonTexts().cend()) {
            text = *cached;
        } else {
            text = co_await loadJsonAssetString(path);
            lessonTexts().insert(path, text);
        }
        const std::optional<Value> json = store::parseJson(text);
        if (!json || !json->isMap()) co_return std::nullopt;
        co_return LessonContent::fromJson(json->toMap());
    } catch (const std::exception &) {
        co_return std::nullopt; // a missing or broken lesson adds nothing
    }
}

ValueMap readSchedule(const QString &studentName)
{
    return Store::get(ReviewService::scheduleKey(studentName)).toMap();
}

QString textOrEmpty(const Value &value)
{
    return value.isNull() ? QString() : fields::textForm(value);
}

bool hasText(const std::optional<QString> &text)
{
    return text && !text->isEmpty();
}

// Only a stored boolean true counts; text or numbers do not.
bool isTrue(const Value &value)
{
    return value.isBool() && value.toBool();
}

// A due day as stored; a missing or odd value counts as today.
qint64 dueDayOf(const ValueMap &item, qint64 today)
{
    const Value v = item.value(kDueDay);
    return v.isNumber() ? stored::wholeNumber(v) : today;
}

// Mastered by the stored flag, or by a best first-try score (falling back to bestScore when
// absent) of at least 80% of total. Example: 4 of 5 gives 0.8 and counts; a total of 0 never does.
bool lessonMastered(const ValueMap &record)
{
    if (isTrue(record.value(QStringLiteral("mastered")))) return true;
    const Value first = record.value(QStringLiteral("bestFirstTryScore"));
    const qint64 score = stored::wholeNumber(first.isNull() ? record.value(QStringLiteral("bestScore")) : first);
    const qint64 count = stored::wholeNumber(record.value(QStringLiteral("total")));
    return count >= 1 && double(score) / double(count) >= 0.8;
}

// Uses lastAccuracy when present, otherwise correct over total; an unknown concept or one never
// answered is not weak. Example: 3 of 5 gives 0.6, which is weak.
bool conceptWeak(const GameProgressSnapshot &games, const QString &conceptId)
{
    const auto mastery = games.conceptNamed(conceptId);
    if (!mastery || mastery->total < 1) return false;
    const double accuracy = mastery->lastAccuracy ? *mastery->lastAccuracy : double(mastery->correct) / double(mastery->total);
    return accuracy < 0.8;
}

// An unmastered lesson or a weak concept is due today; otherwise the item is due the day after the
// last attempt's local date, or tomorrow when that time does not parse, so a lesson mastered long
// ago is due at once.
qint64 firstDueDay(const ValueMap &record, bool mastered, bool weak, qint64 today)
{
    if (!mastered || weak) return today;
    const QDateTime last = QDateTime::fromString(record.value(QStringLiteral("lastAttempt")).toText(), Qt::ISODateWithMs);
    if (!last.isValid()) return today + 1;
    return Clock::dayNumber(last.toLocalTime().date()) + 1;
}

// Skips questions that are not eligible or lack an id or concept id. The key lessonId::questionId
// is the one scheduleQuizMisses builds, so a miss and the lesson's own question share one item.
QList<ReviewQuestionEntry> lessonEntries(const OutlineLearningIndicator &lesson, const LessonContent &content)
{
    QList<ReviewQuestionEntry> out;
    for (const QuizQuestion &q : content.reviewQuestions) {
        if (!q.reviewEligible || !hasText(q.id) || !hasText(q.conceptId)) continue;
        out.append({lesson.id + QStringLiteral("::") + *q.id, lesson.id, lesson.title, q});
    }
    return out;
}

} // namespace

ReviewStats ReviewStats::fromMap(const Value &stored)
{
    const ValueMap m = stored.toMap();
    const auto n = [&m](const char *key) { return stored::wholeNumber(m.value(QString::fromLatin1(key))); };
    return {n("points"), n("answers"), n("correct"), n("currentStreak"), n("bestStreak")};
}

ValueMap ReviewStats::toMap() const
{
    return ValueMap{{QStringLiteral("points"), points}, {QStringLiteral("answers"), answers}, {QStringLiteral("correct"), correct},
                    {QStringLiteral("currentStreak"), currentStreak}, {QStringLiteral("bestStreak"), bestStreak}};
}

QString ReviewService::scheduleKey(const QString &studentName)
{
    return reviewScheduleKey(studentName);
}

QString ReviewService::statsKey(const QString &studentName)
{
    return QStringLiteral("daily_review_stats_") + studentKeyFor(studentName);
}

QCoro::Task<ReviewQueueSnapshot> ReviewService::prepare(QList<OutlineLearningIndicator> lessons, QHash<QString, ValueMap> progressByLesson,
                                                        QString studentName)
{
    const qint64 today = Clock::today();
    QList<ReviewQuestionEntry> fromLessons;
    for (const OutlineLearningIndicator &lesson : lessons) {
        // Only lessons with an asset whose progress has completed set to true add questions.
        if (!hasText(lesson.asset) || !isTrue(progressByLesson.value(lesson.id).value(QStringLiteral("completed")))) continue;
        const std::optional<LessonContent> content = co_await loadLesson(*lesson.asset);
        if (content) fromLessons += lessonEntries(lesson, *content);
    }

    // Read only after every lesson file, so nothing written meanwhile is lost.
    ValueMap schedule = readSchedule(studentName);
    const GameProgressSnapshot games = GameProgressService::read(studentName);
    QSet<QString> lessonKeys;
    bool added = false;
    for (const ReviewQuestionEntry &e : fromLessons) {
        lessonKeys.insert(e.key);
        // An item already scheduled keeps its stage and due day.
        if (schedule.contains(e.key)) continue;
        const ValueMap record = progressByLesson.value(e.lessonId);
        const QString conceptId = *e.question.conceptId;
        const qint64 due = firstDueDay(record, lessonMastered(record), conceptWeak(games, conceptId), today);
        schedule.insert(e.key, ValueMap{{kLessonId, e.lessonId}, {kConceptId, conceptId}, {kDueDay, due},
                                        {kIntervalIndex, 0}, {kAttempts, 0}, {kCorrectAnswers, 0}});
        added = true;
    }
    // Written only when a new item was added.
    if (added) stored::putOrThrow(scheduleKey(studentName), schedule);

    ReviewQueueSnapshot snapshot;
    snapshot.all = fromLessons;
    for (const auto &[key, item] : schedule.entries()) {
        const QString itemKey = textOrEmpty(key);
        // Items not from a loaded lesson join the entries only through the question saved with
        // them by scheduleQuizMisses; a lesson's own copy takes precedence.
        if (lessonKeys.contains(itemKey) || !item.isMap() || !item[kQuestion].isMap()) continue;
        try {
            const QuizQuestion question = QuizQuestion::fromJson(item[kQuestion].toMap());
            snapshot.all.append({itemKey, textOrEmpty(item[kLessonId]), textOrEmpty(item[kLessonTitle]), question});
        } catch (const ContentError &) {
            // A saved question that no longer reads is left out; its item stays.
        }
    }

    QHash<QString, ReviewQuestionEntry> byKey;
    for (const ReviewQuestionEntry &e : snapshot.all) byKey.insert(e.key, e);
    QList<std::pair<qint64, ReviewQuestionEntry>> due;
    std::optional<qint64> nextDay;
    // Items whose key has no entry, such as a lesson no longer completed with no saved question,
    // are neither due nor counted toward the next day.
    for (const auto &[key, item] : schedule.entries()) {
        auto found = byKey.constFind(textOrEmpty(key));
        if (found == byKey.cend() || !item.isMap()) continue;
        const qint64 day = dueDayOf(item.toMap(), today);
        // A due day not after today is due, so overdue items stay due; later days only feed the
        // earliest upcoming day.
        if (day > today) nextDay = nextDay ? std::min(*nextDay, day) : day;
        else due.append({day, *found});
    }
    // Earliest due day first, then lower difficulty; the stable sort keeps schedule order on ties.
    std::stable_sort(due.begin(), due.end(), [](const auto &a, const auto &b) {
        if (a.first != b.first) return a.first < b.first;
        return a.second.question.difficulty < b.second.question.difficulty;
    });
    for (const auto &[day, entry] : due) snapshot.due.append(entry);
    if (nextDay) snapshot.nextDueDate = Clock::dateOfDay(int(*nextDay));
    snapshot.stats = ReviewStats::fromMap(Store::get(statsKey(studentName)));
    co_return snapshot;
}

QCoro::Task<ReviewStats> ReviewService::recordAnswer(QString studentName, ReviewQuestionEntry entry, bool correct, std::optional<QDateTime> now)
{
    const qint64 today = now ? Clock::dayNumber(now->date()) : Clock::today();
    ValueMap schedule = readSchedule(studentName);
    const Value existing = schedule.value(entry.key);
    // A key never scheduled starts at stage 0 with no due day yet.
    ValueMap item = existing.isMap() ? existing.toMap()
                                     : ValueMap{{kLessonId, entry.lessonId}, {kConceptId, entry.question.conceptId.value_or(QString())},
                                                {kIntervalIndex, 0}, {kAttempts, 0}, {kCorrectAnswers, 0}};
    // Correct moves one stage up, capped at kTopStage; wrong resets to 0. Example: stored stage 2
    // and correct give 3, due today plus kLadder[3]; stored 4 stays 4.
    const qint64 stage = correct ? std::clamp<qint64>(stored::wholeNumberIn(item.value(kIntervalIndex), 0, kTopStage) + 1, 0, kTopStage) : 0;
    item.insert(kIntervalIndex, stage);
    item.insert(kDueDay, today + kLadder[stage]);
    item.insert(kAttempts, stored::wholeNumber(item.value(kAttempts)) + 1);
    if (correct) item.insert(kCorrectAnswers, stored::wholeNumber(item.value(kCorrectAnswers)) + 1);
    item.insert(QStringLiteral("lastReviewedDay"), today);
    item.insert(QStringLiteral("lastCorrect"), correct);
    schedule.insert(entry.key, item);
    // The schedule is written before the stats, so a stats write that throws leaves the schedule
    // already advanced.
    stored::putOrThrow(scheduleKey(studentName), schedule);

    ReviewStats stats = ReviewStats::fromMap(Store::get(statsKey(studentName)));
    // Each correct answer earns 20 points; a wrong one ends the current streak.
    stats.points += correct ? 20 : 0;
    stats.answers += 1;
    stats.correct += correct ? 1 : 0;
    stats.currentStreak = correct ? stats.currentStreak + 1 : 0;
    stats.bestStreak = std::max(stats.bestStreak, stats.currentStreak);
    stored::putOrThrow(statsKey(studentName), stats.toMap());
    co_return stats;
}

QCoro::Task<> ReviewService::scheduleQuizMisses(QString lessonId, QString lessonTitle, QList<QuizQuestion> missed, QString studentName)
{
    const qint64 today = Clock::today();
    ValueMap schedule = readSchedule(studentName);
    bool changed = false;
    for (const QuizQuestion &q : missed) {
        // Same eligibility as lessonEntries, so these keys match the lesson's own items.
        if (!hasText(q.id) || !hasText(q.conceptId) || !q.reviewEligible) continue;
        const QString key = lessonId + QStringLiteral("::") + *q.id;
        const Value existing = schedule.value(key);
        // An existing item keeps its attempts and correct counts; only the stage, due day, title
        // and saved question are reset.
        ValueMap item = existing.isMap() ? existing.toMap()
                                         : ValueMap{{kLessonId, lessonId}, {kConceptId, *q.conceptId}, {kAttempts, 0}, {kCorrectAnswers, 0}};
        item.insert(kLessonTitle, lessonTitle);
        item.insert(kDueDay, today);
        item.insert(kIntervalIndex, 0);
        item.insert(kQuestion, q.toJson());
        schedule.insert(key, item);
        changed = true;
    }
    if (changed) stored::putOrThrow(scheduleKey(studentName), schedule);
    co_return;
}

void ReviewService::resetForTesting()
{
    // Clears the lesson text cache so tests read lesson files afresh.
    lessonTexts().clear();
}
