/*
 * Turns the game page's result payload into a GameSessionResult and answers lookups on session
 * results and progress snapshots. fromBridge accepts numbers as integers, reals or numeric texts
 * and clamps each into a fixed range. It skips concept entries that are not objects or that report
 * no attempts. Overall and per-concept correct counts are bounded by their own totals, so correct
 * never exceeds total. The lookups scan their lists in order and return the first concept whose id
 * matches.
 */
#include "models/game_models.h"

#include "models/ecma_text.h"
#include "models/stored_values.h"

namespace {

// A number truncated toward zero, or a text parsed as a decimal whole number; 0 otherwise. Reals are
// clamped before they are converted.
qint64 reportedWhole(const Value &value, qint64 low, qint64 high)
{
    if (value.isInt()) return std::clamp(value.toInt(), low, high);
    if (value.isReal()) return stored::clampedWhole(value.toReal(), low, high);
    if (value.isText()) {
        bool ok = false;
        const qint64 parsed = value.toText().toLongLong(&ok);
        // A text that fails to parse, such as "12a", counts as 0.
        return std::clamp<qint64>(ok ? parsed : 0, low, high);
    }
    return std::clamp<qint64>(0, low, high);
}

constexpr qint64 kMaxTotal = 10000;
constexpr qint64 kMaxPoints = 100000;

} // namespace

GameSessionResult GameSessionResult::fromBridge(const Value &payload)
{
    if (!payload.isMap()) throw GameResultFormatError(QStringLiteral("Missing game result"));
    const ValueMap map = payload.toMap();
    GameSessionResult r;
    const Value concepts = map.value(QStringLiteral("concepts"));
    if (concepts.isMap()) {
        for (const auto &[key, entry] : concepts.toMap().entries()) {
            if (!entry.isMap()) continue;
            GameConceptResult c;
            c.total = reportedWhole(entry[QStringLiteral("total")], 0, kMaxTotal);
            // total is clamped first so it can bound correct: a total of 5 with correct 9 gives
            // correct 5.
            c.correct = reportedWhole(entry[QStringLiteral("correct")], 0, c.total);
            // A concept with no attempts is dropped, and its correct was already forced to 0.
            if (c.total < 1) continue;
            // A key that is not text is turned into its decimal form through toInt.
            const QString id = key.isText() ? key.toText() : QString::number(key.toInt());
            r.concepts.append({id, c});
        }
    }
    r.total = reportedWhole(map.value(QStringLiteral("total")), 0, kMaxTotal);
    const Value sessionId = map.value(QStringLiteral("sessionId"));
    r.sessionId = sessionId.isText() ? ecma::trimmed(sessionId.toText())
                : sessionId.isInt()  ? QString::number(sessionId.toInt())
                : sessionId.isReal() ? QString::number(sessionId.toReal())
                                     : QString();
    // The length is checked after trimming, so surrounding spaces do not count toward the limit.
    if (r.sessionId.size() > kMaxSessionIdLength) throw GameResultFormatError(QStringLiteral("Session id too long"));
    r.score = reportedWhole(map.value(QStringLiteral("score")), 0, kMaxPoints);
    r.pointsEarned = reportedWhole(map.value(QStringLiteral("pointsEarned")), 0, kMaxPoints);
    r.pointsLost = reportedWhole(map.value(QStringLiteral("pointsLost")), 0, kMaxPoints);
    r.correct = reportedWhole(map.value(QStringLiteral("correct")), 0, r.total);
    const Value legacy = map.value(QStringLiteral("legacyImport"));
    // Only a boolean true sets the flag; the text "true" does not.
    r.legacyImport = legacy.isBool() && legacy.toBool();
    return r;
}

std::optional<GameConceptResult> GameSessionResult::conceptResult(const QString &conceptId) const
{
    for (const auto &[id, result] : concepts)
        if (id == conceptId) return result;
    return std::nullopt;
}

int GameProgressSnapshot::masteredConcepts() const
{
    int n = 0;
    for (const auto &[id, mastery] : concepts)
        if (mastery.mastered()) ++n;
    return n;
}

std::optional<GameConceptMastery> GameProgressSnapshot::conceptNamed(const QString &conceptId) const
{
    for (const auto &[id, mastery] : concepts)
        if (id == conceptId) return mastery;
    return std::nullopt;
}
