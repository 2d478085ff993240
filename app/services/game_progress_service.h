#pragma once
// Game points, per-game statistics and concept mastery per student, from recorded mini-game sessions.

#include "models/game_activity_config.h"
#include "models/game_models.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

class GameProgressService {
public:
    static QString progressKey(const QString &studentName);
    // Never fails: no record reads as zeros, a value of the wrong kind as 0.
    static GameProgressSnapshot read(const QString &studentName);

    // Refuses a repeated session and a second import of a game's old best; throws StoreWriteError when the
    // record cannot be written. Moving weak concepts' reviews forward is best-effort.
    static QCoro::Task<GameRecordOutcome> record(GameActivityConfig config, GameSessionResult result, QString studentName);
    // True when paid (or amount <= 0); false when the balance is too small.
    static QCoro::Task<bool> spend(QString studentName, qint64 amount);
    static QCoro::Task<> creditBonusPoints(QString studentName, qint64 amount);

    static constexpr int kRecentResults = 30;
};
