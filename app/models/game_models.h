#pragma once
// Mini-game sessions as the game page reports them, and the read view of a student's game progress.

#include "store/value.h"

#include <QList>
#include <QString>

#include <optional>
#include <stdexcept>
#include <utility>

// The page handed something other than a result object.
class GameResultFormatError : public std::runtime_error {
public:
    explicit GameResultFormatError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

struct GameConceptResult {
    qint64 correct = 0;
    qint64 total = 0;
    bool operator==(const GameConceptResult &) const = default;
};

struct GameSessionResult {
    // A page's id is its clock and a few random digits; it is kept in the store, so a longer one is refused.
    static constexpr qsizetype kMaxSessionIdLength = 128;

    QString sessionId;
    qint64 score = 0;
    qint64 pointsEarned = 0;
    qint64 pointsLost = 0;
    qint64 correct = 0;
    qint64 total = 0;
    // Concept identifier -> result, in the page's order.
    QList<std::pair<QString, GameConceptResult>> concepts;
    bool legacyImport = false;

    // Numbers may come as numbers or numeric texts and are clamped before they become whole numbers.
    // Throws GameResultFormatError("Missing game result") when the payload is not a map, and
    // GameResultFormatError("Session id too long") when its sessionId is longer than kMaxSessionIdLength.
    static GameSessionResult fromBridge(const Value &payload);
    std::optional<GameConceptResult> conceptResult(const QString &conceptId) const;
};

struct GameConceptMastery {
    qint64 correct = 0;
    qint64 total = 0;
    std::optional<double> lastAccuracy;
    bool mastered() const { return total > 0 && double(correct) / double(total) >= 0.8; }
    bool operator==(const GameConceptMastery &) const = default;
};

struct GameProgressSnapshot {
    qint64 pointsBalance = 0;
    qint64 totalEarned = 0;
    qint64 totalLost = 0;
    qint64 plays = 0;
    QList<std::pair<QString, GameConceptMastery>> concepts;

    int masteredConcepts() const;
    int developingConcepts() const { return int(concepts.size()) - masteredConcepts(); }
    std::optional<GameConceptMastery> conceptNamed(const QString &conceptId) const;
};

struct GameRecordOutcome {
    bool saved = false;
    qint64 delta = 0;
    GameProgressSnapshot snapshot;
};
