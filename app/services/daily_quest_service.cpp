/*
 * Tracks each student's progress on the fixed daily quests and awards XP when a quest is
 * completed. One QuestNotifier per student key is cached in a static map. notifierFor loads the
 * day's state from the store under a key made from the student and the day, and reloads it once
 * the cached day is no longer today. record advances one quest, pushes the new state through the
 * notifier, writes it back and adds XP only on the step that reaches the target.
 */
#include "services/daily_quest_service.h"

#include "helpers/student_identity.h"
#include "models/stored_values.h"
#include "services/xp_service.h"
#include "store/store.h"
#include "ui/clock.h"

#include <map>
#include <memory>

namespace {

// Function-local static, built on first use; entries live until resetForTesting clears them, so
// pointers from notifierFor stay valid until then.
std::map<QString, std::unique_ptr<QuestNotifier>> &notifiers()
{
    static std::map<QString, std::unique_ptr<QuestNotifier>> cache;
    return cache;
}

QuestProgress fromStored(const Value &entry)
{
    // An entry that is not a map reads as zero progress, unclaimed; claimed is true only for a
    // stored boolean true, never for a number or text.
    if (!entry.isMap()) return {};
    const Value claimed = entry[QStringLiteral("claimed")];
    return {stored::wholeNumber(entry[QStringLiteral("progress")]), claimed.isBool() && claimed.toBool()};
}

QuestState loadDay(const QString &studentName, qint64 day)
{
    const ValueMap stored = Store::get(DailyQuestService::keyFor(studentName, day)).toMap();
    QuestState state;
    // Only the defined quest types are read, each under its typeName, so other keys in the stored
    // map are ignored.
    for (const QuestDef &def : DailyQuestService::definitions())
        state.insert(def.type, fromStored(stored.value(DailyQuestService::typeName(def.type))));
    return state;
}

void persist(const QString &studentName, qint64 day, const QuestState &state)
{
    ValueMap map;
    for (const QuestDef &def : DailyQuestService::definitions()) {
        const QuestProgress p = state.value(def.type);
        map.insert(DailyQuestService::typeName(def.type),
                   ValueMap{{QStringLiteral("progress"), p.progress}, {QStringLiteral("claimed"), p.claimed}});
    }
    Store::put(DailyQuestService::keyFor(studentName, day), map); // not awaited
}

} // namespace

void QuestNotifier::setValue(const QuestState &state, qint64 day)
{
    // The day is stored even when the state is unchanged, but changed fires only on a state
    // difference, so a midnight reload with identical state stays silent.
    const bool same = state == m_state;
    m_state = state;
    m_day = day;
    if (!same) emit changed();
}

const QList<QuestDef> &DailyQuestService::definitions()
{
    static const QList<QuestDef> table = {
        {QuestType::completeLesson, QStringLiteral("Complete 1 lesson"), 1, 10},
        {QuestType::goodGameScore, QStringLiteral("Score 80%+ in a game"), 1, 10},
        {QuestType::dailyReview, QStringLiteral("Do your daily review"), 1, 10},
    };
    return table;
}

QString DailyQuestService::typeName(QuestType type)
{
    switch (type) {
    case QuestType::completeLesson: return QStringLiteral("completeLesson");
    case QuestType::goodGameScore: return QStringLiteral("goodGameScore");
    case QuestType::dailyReview: return QStringLiteral("dailyReview");
    }
    return {};
}

QString DailyQuestService::keyFor(const QString &studentName, qint64 day)
{
    return QStringLiteral("daily_quests_") + studentKeyFor(studentName) + QLatin1Char('_') + QString::number(day);
}

QuestNotifier *DailyQuestService::notifierFor(const QString &studentName)
{
    const qint64 today = Clock::today();
    auto &cache = notifiers();
    const QString safe = studentKeyFor(studentName);
    auto it = cache.find(safe);
    if (it == cache.end())
        return cache.emplace(safe, std::make_unique<QuestNotifier>(loadDay(studentName, today), today)).first->second.get();
    // A run that crosses midnight must not carry the earlier day's goals into today's key.
    if (it->second->day() != today) it->second->setValue(loadDay(studentName, today), today);
    return it->second.get();
}

QuestRecordResult DailyQuestService::record(QuestType type, const QString &studentName, const QString &subjectLabel)
{
    if (studentName.isEmpty()) return {};
    QuestNotifier *notifier = notifierFor(studentName);
    QuestState state = notifier->value();
    const QuestDef *def = nullptr;
    for (const QuestDef &d : definitions())
        if (d.type == type) def = &d;
    QuestProgress progress = state.value(type);
    // A quest already claimed returns no completion and writes nothing.
    if (progress.claimed) return {};
    // With target 1, stored progress 0 gives min(0,1)+1 = 1, which reaches the target; a stored 5
    // is first capped to 1, giving 2, which the clamp brings back to 1.
    progress.progress = std::clamp<qint64>(std::min<qint64>(progress.progress, def->target) + 1, 0, def->target);
    progress.claimed = progress.progress >= def->target;
    state.insert(type, progress);
    // The notifier's own day is reused, so the state is saved under the day notifierFor just
    // loaded.
    notifier->setValue(state, notifier->day());
    persist(studentName, notifier->day(), state);
    if (!progress.claimed) return {};
    XpService::add(subjectLabel, def->xpReward, studentName);
    return {*def};
}

QuestRecordResult DailyQuestService::recordLessonCompleted(const QString &studentName, const QString &subjectLabel)
{
    return record(QuestType::completeLesson, studentName, subjectLabel);
}

QuestRecordResult DailyQuestService::recordGameResult(qint64 correct, const QString &studentName, const QString &subjectLabel, qint64 total)
{
    if (total <= 0 || double(correct) / double(total) < 0.8) return {};
    return record(QuestType::goodGameScore, studentName, subjectLabel);
}

QuestRecordResult DailyQuestService::recordReviewSessionCompleted(const QString &studentName, const QString &subjectLabel)
{
    return record(QuestType::dailyReview, studentName, subjectLabel);
}

void DailyQuestService::resetForTesting()
{
    notifiers().clear();
}
