/*
 * Keeps one stored record per student, holding the current run, the best run and the last active
 * day as a day number from Clock::today. recordActivity changes the record at most once per day.
 * read works out what the run is now without writing anything.
 */
#include "services/streak_service.h"

#include "helpers/student_identity.h"
#include "models/stored_values.h"
#include "store/store.h"
#include "ui/clock.h"

namespace {

const QString kCurrent = QStringLiteral("current");
const QString kBest = QStringLiteral("best");
const QString kLastDay = QStringLiteral("lastDay");

// Example: "Ana  Li " gives "Ana_Li_"; each run of spaces becomes one underscore, leading and
// trailing runs included.
QString underscoreSpaceRuns(const QString &text)
{
    QString out;
    bool inSpace = false;
    for (QChar c : text) {
        const bool space = ecma::isSpace(c);
        if (space && !inSpace) out.append(QLatin1Char('_'));
        else if (!space) out.append(c);
        inSpace = space;
    }
    return out;
}

} // namespace

QString StreakService::keyFor(const std::optional<QString> &name)
{
    return QStringLiteral("streak_") + underscoreSpaceRuns(name ? *name : currentStudentName());
}

StreakInfo StreakService::recordActivity(const std::optional<QString> &name)
{
    const QString key = keyFor(name);
    const qint64 today = Clock::today();
    ValueMap record = Store::get(key).toMap();
    const Value lastDay = record.value(kLastDay);
    const qint64 best = stored::wholeNumber(record.value(kBest));
    // A second call on the same day changes nothing and writes nothing.
    if (!lastDay.isNull() && stored::wholeNumber(lastDay) == today)
        return {stored::wholeNumber(record.value(kCurrent)), best, true};

    // Example: with last day 100 and today 101, the stored run goes up by one; with last day 99,
    // or no last day, the run restarts at 1.
    const bool yesterday = !lastDay.isNull() && stored::wholeNumber(lastDay) == today - 1;
    const qint64 current = yesterday ? stored::wholeNumber(record.value(kCurrent)) + 1 : 1;
    const qint64 newBest = std::max(best, current);
    record.insert(kCurrent, current);
    record.insert(kBest, newBest);
    record.insert(kLastDay, today);
    Store::put(key, record); // not awaited: a failed write shows as the earlier record on the next read
    return {current, newBest, true};
}

StreakInfo StreakService::read(const std::optional<QString> &name)
{
    const Value stored = Store::get(keyFor(name));
    if (!stored.isMap()) return {};
    const ValueMap record = stored.toMap();
    const qint64 best = stored::wholeNumber(record.value(kBest));
    if (record.value(kLastDay).isNull()) return {0, best, false};
    const qint64 today = Clock::today();
    const qint64 lastDay = stored::wholeNumber(record.value(kLastDay));
    // A run last extended yesterday still counts; after a missed day it reads 0, while the stored
    // record stays as it is until the next activity.
    const qint64 current = today - lastDay < 2 ? stored::wholeNumber(record.value(kCurrent)) : 0;
    return {current, best, lastDay == today};
}
