/*
 * Keeps each student's experience total per subject label in a process-wide cache of notifiers,
 * keyed by the same store key the total is saved under. The first request for a key loads the
 * stored total. After that, add changes the cached notifier first and then writes the store,
 * comparing levels before and after. Levels and ranks are pure functions of a total.
 */
#include "services/xp_service.h"

#include "helpers/student_identity.h"
#include "models/stored_values.h"
#include "store/store.h"

#include <QHash>

#include <cmath>
#include <memory>

namespace {

// Owns every notifier for the run, so the pointers notifierFor returns stay valid until
// resetForTesting clears the map.
std::map<QString, std::unique_ptr<XpNotifier>> &xpNotifiers()
{
    static std::map<QString, std::unique_ptr<XpNotifier>> cache;
    return cache;
}

struct RankRow {
    int fromLevel;
    const char *title;
};
// Ascending by fromLevel; rankForLevel keeps the last row reached, so level 9 takes the row
// starting at 8.
constexpr RankRow kRanks[] = {
    {1, "Novice"}, {3, "Learner"}, {5, "Achiever"}, {8, "Scholar"}, {11, "Expert"}, {15, "Korvani Master"},
};

} // namespace

void XpNotifier::setValue(qint64 value)
{
    // An equal value emits nothing, so listeners hear only real changes.
    if (value == m_value) return;
    m_value = value;
    emit changed(value);
}

double XpLevelInfo::progress() const
{
    // infoFor's span is at least 100, so this case only guards hand-made values.
    if (levelSpan < 1) return 1.0;
    return std::clamp(double(xpIntoLevel) / double(levelSpan), 0.0, 1.0);
}

qint64 XpLevels::levelStart(int level)
{
    const qint64 below = qint64(level) - 1;
    return 100 * below * below;
}

int XpLevels::levelForXp(qint64 xp)
{
    // Worked case for 450 XP: sqrt(4.5) is about 2.12, giving a guess of 3. levelStart(3) is 400,
    // which is ≤ 450, and levelStart(4) is 900, which is > 450, so the level stays 3.
    if (xp < 100) return 1;
    // Start near the root and correct for rounding.
    int level = int(std::sqrt(double(xp) / 100.0)) + 1;
    while (level > 1 && xp < levelStart(level)) --level;
    while (xp >= levelStart(level + 1)) ++level;
    return level;
}

QString XpLevels::rankForLevel(int level)
{
    const char *title = kRanks[0].title;
    for (const RankRow &row : kRanks)
        if (level >= row.fromLevel) title = row.title;
    return QString::fromUtf8(title);
}

XpLevelInfo XpLevels::infoFor(qint64 xp)
{
    XpLevelInfo info;
    info.level = levelForXp(xp);
    info.rank = rankForLevel(info.level);
    info.xpIntoLevel = xp - levelStart(info.level);
    // At 450 XP this gives 50 into level 3 and a span of 900 − 400 = 500, so progress() is 0.1.
    info.levelSpan = levelStart(info.level + 1) - levelStart(info.level);
    return info;
}

QString XpService::keyFor(const QString &subjectLabel, const std::optional<QString> &name)
{
    // With no name given, the key uses currentStudentName(); both parts go through studentKeyFor.
    const QString student = name ? *name : currentStudentName();
    return QStringLiteral("xp_") + studentKeyFor(student) + QLatin1Char('_') + studentKeyFor(subjectLabel);
}

XpNotifier *XpService::notifierFor(const QString &subjectLabel, const std::optional<QString> &name)
{
    const QString key = keyFor(subjectLabel, name);
    auto &cache = xpNotifiers();
    auto it = cache.find(key);
    if (it == cache.end()) {
        // The store is read only once per key; from then on the cached value, not the store, is
        // the source.
        const qint64 stored = stored::wholeNumberIn(Store::get(key), 0, kMaxXp);
        it = cache.emplace(key, std::make_unique<XpNotifier>(stored)).first;
    }
    return it->second.get();
}

XpChangeResult XpService::add(const QString &subjectLabel, qint64 amount, const std::optional<QString> &name)
{
    const QString key = keyFor(subjectLabel, name);
    XpNotifier *notifier = notifierFor(subjectLabel, name);
    const int levelBefore = XpLevels::levelForXp(notifier->value());
    // Both terms lie within ±2^62 once the amount is clamped, so the sum cannot overflow.
    const qint64 step = std::clamp<qint64>(amount, -kMaxXp * 2, kMaxXp * 2);
    // The total stays within 0..kMaxXp: 1000 XP plus −5000 leaves 0.
    const qint64 total = std::clamp<qint64>(notifier->value() + step, 0, kMaxXp);
    notifier->setValue(total);
    Store::put(key, total); // not awaited: a failed write leaves the run's value in place
    const XpLevelInfo info = XpLevels::infoFor(total);
    // Only levels are compared: a loss never reports a level-up, and a jump of several levels
    // reports one.
    return {info.level > levelBefore, info.level, info.rank};
}

void XpService::resetForTesting()
{
    // Deletes every notifier, so pointers handed out earlier must not be used afterwards.
    xpNotifiers().clear();
}
