/*
 * Keeps each student's game record as one map in the store under a per-student key: the point
 * balance and running totals, per-game and per-concept statistics, the keys of recent sessions and
 * the games already imported. record reads the map, refuses a repeated session or import, builds
 * new concept and game sub-maps, folds the points in with saturating arithmetic, writes the whole
 * map back, and only then may move weak concepts' review items forward. spend and
 * creditBonusPoints each do their own read, change and whole-map write of the same record. read
 * turns the stored map into a snapshot.
 */
#include "services/game_progress_service.h"

#include "helpers/student_identity.h"
#include "models/json_fields.h"
#include "models/stored_values.h"
#include "services/review_service.h"
#include "store/store.h"
#include "ui/clock.h"

#include <limits>

namespace {

const QString kBalance = QStringLiteral("pointsBalance");
const QString kTotalEarned = QStringLiteral("totalEarned");
const QString kTotalLost = QStringLiteral("totalLost");
const QString kTotalSpent = QStringLiteral("totalSpent");
const QString kPlays = QStringLiteral("plays");
const QString kBestScore = QStringLiteral("bestScore");
const QString kConcepts = QStringLiteral("concepts");
const QString kGames = QStringLiteral("games");
const QString kRecent = QStringLiteral("recentResults");
const QString kMigrated = QStringLiteral("migratedGames");

ValueMap readMap(const QString &studentName)
{
    return Store::get(GameProgressService::progressKey(studentName)).toMap();
}

qint64 number(const ValueMap &map, const QString &key)
{
    return stored::wholeNumber(map.value(key));
}

// Sums that stop at the ends of the range: a restored record may hold any number.
qint64 saturatingAdd(qint64 a, qint64 b)
{
    qint64 sum = 0;
    // Overflow of a + b can only happen when both have the same sign, so the sign of b alone picks
    // the end: max + 1 gives max, and min + (-1) gives min.
    if (__builtin_add_overflow(a, b, &sum)) return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return sum;
}

qint64 saturatingSubtract(qint64 a, qint64 b)
{
    qint64 difference = 0;
    // Subtraction overflows upward only when b is negative and downward only when it is positive,
    // so 0 - min gives max and min - 1 gives min.
    if (__builtin_sub_overflow(a, b, &difference))
        return b < 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return difference;
}

void addTo(ValueMap &map, const QString &key, qint64 amount)
{
    // A counter that is missing starts from zero, so the first add stores the amount itself.
    map.insert(key, saturatingAdd(number(map, key), amount));
}

// Review items of concepts that a game showed as weak become due today at the first stage. Best-effort:
// the session is already saved, so a failed write here is dropped rather than reported.
void bringWeakConceptsForward(const QString &studentName, const QStringList &weak)
{
    const QString key = ReviewService::scheduleKey(studentName);
    const Value stored = Store::get(key);
    if (!stored.isMap()) return;
    const qint64 today = Clock::today();
    // Changes go into this copy while the loop walks a separate map of the stored value, so
    // inserting entries never disturbs the iteration.
    ValueMap schedule = stored.toMap();
    bool changed = false;
    for (const auto &[itemKey, item] : stored.toMap().entries()) {
        const Value conceptId = item[QStringLiteral("conceptId")];
        // Entries that are not maps, have no conceptId, or whose conceptId's text form is not
        // among the weak ids stay as they are.
        if (!item.isMap() || conceptId.isNull() || !weak.contains(fields::textForm(conceptId))) continue;
        ValueMap copy = item.toMap();
        // Due today and back to interval index 0 restarts the item's spacing from the first stage.
        copy.insert(QStringLiteral("dueDay"), today);
        copy.insert(QStringLiteral("intervalIndex"), 0);
        schedule.insertEntry(itemKey, copy);
        changed = true;
    }
    // Nothing is written when no item matched.
    if (changed) Store::put(key, schedule);
}

ValueMap updatedConcepts(const ValueMap &record, const GameActivityConfig &config, const GameSessionResult &result,
                         const QString &now, QStringList &weak)
{
    ValueMap concepts = stored::mapAt(record, kConcepts);
    for (const auto &[id, label] : config.concepts) {
        GameConceptResult session;
        // A per-concept result from the game wins. Without one, the whole session's score counts
        // for every concept: with two concepts and 6 correct out of 8, each concept gets 6/8. A
        // concept is skipped when there is neither.
        if (auto reported = result.conceptResult(id)) session = *reported;
        else if (result.total >= 1) session = {result.correct, result.total};
        else continue;
        // Keeps the division below from ever dividing by zero when a game reports a concept with
        // no questions.
        if (session.total < 1) continue;
        ValueMap entry = stored::mapAt(concepts, id);
        entry.insert(QStringLiteral("label"), label);
        addTo(entry, QStringLiteral("correct"), session.correct);
        addTo(entry, QStringLiteral("total"), session.total);
        const double accuracy = double(session.correct) / double(session.total);
        entry.insert(QStringLiteral("lastAccuracy"), accuracy);
        entry.insert(QStringLiteral("lastPlayed"), now);
        concepts.insert(id, entry);
        // The threshold is strict: 4 of 5 gives exactly 0.8 and is not weak, but 6 of 8 gives 0.75
        // and is.
        if (accuracy < 0.8) weak.append(id);
    }
    return concepts;
}

ValueMap updatedGames(const ValueMap &record, const GameActivityConfig &config, const GameSessionResult &result, const QString &now)
{
    ValueMap games = stored::mapAt(record, kGames);
    ValueMap entry = stored::mapAt(games, config.id);
    entry.insert(QStringLiteral("title"), config.title);
    addTo(entry, kPlays, 1);
    // The best score keeps the larger of the stored best and this session's score; a missing best
    // counts as zero.
    entry.insert(kBestScore, std::max(number(entry, kBestScore), result.score));
    entry.insert(QStringLiteral("lastScore"), result.score);
    entry.insert(QStringLiteral("lastEarned"), result.pointsEarned);
    entry.insert(QStringLiteral("lastLost"), result.pointsLost);
    entry.insert(QStringLiteral("lastPlayed"), now);
    games.insert(config.id, entry);
    return games;
}

} // namespace

QString GameProgressService::progressKey(const QString &studentName)
{
    // Built from studentKeyFor, so every name that gives the same student key shares one record.
    return QStringLiteral("game_progress_") + studentKeyFor(studentName);
}

GameProgressSnapshot GameProgressService::read(const QString &studentName)
{
    const ValueMap record = readMap(studentName);
    GameProgressSnapshot s;
    for (const auto &[key, value] : stored::mapAt(record, kConcepts).entries()) {
        // Entries whose key is not text or whose value is not a map are left out of the snapshot.
        if (!value.isMap() || !key.isText()) continue;
        GameConceptMastery m;
        m.correct = stored::wholeNumber(value[QStringLiteral("correct")]);
        m.total = stored::wholeNumber(value[QStringLiteral("total")]);
        const Value accuracy = value[QStringLiteral("lastAccuracy")];
        // lastAccuracy keeps its default when the stored value is not a number.
        if (accuracy.isNumber()) m.lastAccuracy = accuracy.toNumber();
        s.concepts.append({key.toText(), m});
    }
    s.pointsBalance = number(record, kBalance);
    s.totalEarned = number(record, kTotalEarned);
    s.totalLost = number(record, kTotalLost);
    s.plays = number(record, kPlays);
    return s;
}

QCoro::Task<GameRecordOutcome> GameProgressService::record(GameActivityConfig config, GameSessionResult result, QString studentName)
{
    ValueMap record = readMap(studentName);
    QStringList migrated = stored::texts(record.value(kMigrated));
    QStringList recent = stored::texts(record.value(kRecent));
    // Every recorded session adds its game to migrated, so an old best can be imported for a game
    // only before that game's first recorded session.
    if (result.legacyImport && migrated.contains(config.id)) co_return GameRecordOutcome{false, 0, read(studentName)};
    // The game id goes into the key, so the same session id under two different games counts as
    // two sessions.
    const QString resultKey = config.id + QLatin1Char(':') + result.sessionId;
    // A session with an empty id is never checked for repeats and is never added to the recent
    // list.
    if (!result.sessionId.isEmpty() && recent.contains(resultKey)) co_return GameRecordOutcome{false, 0, read(studentName)};

    const qint64 oldBalance = number(record, kBalance);
    const QString now = stored::localIsoText(Clock::now());
    QStringList weak;
    // An import of an old best score changes no concept.
    const ValueMap concepts = result.legacyImport ? stored::mapAt(record, kConcepts) : updatedConcepts(record, config, result, now, weak);
    const ValueMap games = updatedGames(record, config, result, now);

    if (!result.sessionId.isEmpty()) {
        recent.append(resultKey);
        while (recent.size() > kRecentResults) recent.removeFirst();
    }
    if (!migrated.contains(config.id)) migrated.append(config.id);
    // Net first: exact whenever the new balance fits, and only a huge stored balance saturates.
    const qint64 net = saturatingSubtract(result.pointsEarned, result.pointsLost);
    // The balance never goes below zero. Old 5, earned 2, lost 10: net -8, sum -3, stored 0, and
    // the change returned below is -5, not -8.
    const qint64 newBalance = std::max<qint64>(0, saturatingAdd(oldBalance, net));

    record.insert(kBalance, newBalance);
    // The totals still gain the full earned and lost amounts even when the balance was clamped at
    // zero.
    addTo(record, kTotalEarned, result.pointsEarned);
    addTo(record, kTotalLost, result.pointsLost);
    addTo(record, kPlays, 1);
    record.insert(kBestScore, std::max(number(record, kBestScore), result.score));
    record.insert(kConcepts, concepts);
    record.insert(kGames, games);
    record.insert(kRecent, Value(recent));
    record.insert(kMigrated, Value(migrated));
    // Throws when the write fails, so the review schedule is then never touched.
    stored::putOrThrow(progressKey(studentName), record);

    // The session is saved whatever happens here; the review schedule only gains an earlier due day.
    if (!weak.isEmpty()) bringWeakConceptsForward(studentName, weak);
    // The change is measured from the balance as stored, and the snapshot is read back from the
    // store after the write.
    co_return GameRecordOutcome{true, saturatingSubtract(newBalance, oldBalance), read(studentName)};
}

QCoro::Task<bool> GameProgressService::spend(QString studentName, qint64 amount)
{
    // Nothing is read or written for a zero or negative amount.
    if (amount <= 0) co_return true;
    ValueMap record = readMap(studentName);
    const qint64 balance = number(record, kBalance);
    // There is no partial payment: a short balance leaves the record unchanged.
    if (balance < amount) co_return false;
    // Here balance >= amount > 0, so this subtraction cannot overflow.
    record.insert(kBalance, balance - amount);
    addTo(record, kTotalSpent, amount);
    stored::putOrThrow(progressKey(studentName), record);
    co_return true;
}

QCoro::Task<> GameProgressService::creditBonusPoints(QString studentName, qint64 amount)
{
    // Zero or negative bonuses are ignored without a write.
    if (amount <= 0) co_return;
    ValueMap record = readMap(studentName);
    addTo(record, kBalance, amount);
    addTo(record, kTotalEarned, amount);
    stored::putOrThrow(progressKey(studentName), record);
}
