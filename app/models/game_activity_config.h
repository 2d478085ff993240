#pragma once
// One mini-game as the page bridge and the game points service see it.

#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

// Concept identifier -> label, in the order the game page reports its per-concept rows.
using GameConcepts = QList<std::pair<QString, QString>>;

struct GameActivityConfig {
    QString id;
    QString title;
    QString kind;            // "memoryMatch", "sort" or "deviceMission"
    GameConcepts concepts;
    int wrongPenalty = 0;    // game points lost per wrong answer

    QStringList conceptIds() const
    {
        QStringList ids;
        for (const auto &[id, label] : concepts) ids.append(id);
        return ids;
    }
    bool operator==(const GameActivityConfig &) const = default;
};
