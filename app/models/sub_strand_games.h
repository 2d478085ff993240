#pragma once
// The mini-games attached to sub-strands of the ICT and Computing outlines, keyed by a sub-strand's
// assessment key or by its title key (subject|year|sub-strand title).

#include "models/curriculum_models.h"
#include "models/game_activity_config.h"

struct SubStrandGame {
    QString id;
    QString title;       // "Play: <name>", or "🎯 <name>" for the missions
    QString subtitle;
    QString emoji;
    QString asset;
    GameConcepts concepts;
    QString kind;
    int wrongPenalty = 0;

    // The title loses its first "Play: "; mission titles stay as they are.
    GameActivityConfig config() const;
};

// Every row in table order.
const QList<std::pair<QString, SubStrandGame>> &subStrandGameTable();
// Exact match on the key; none for any other text.
const SubStrandGame *subStrandGameFor(const QString &key);
QString subStrandTitleKey(const QString &subject, const QString &year, const QString &subStrandTitle);
// A sub-strand's games: its assessment key's game first, then its title key's.
QList<const SubStrandGame *> gamesForSubStrand(const QString &subject, const QString &year, const OutlineSubStrand &subStrand);
