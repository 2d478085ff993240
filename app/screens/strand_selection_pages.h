#pragma once
// The pages that the topic path and the continue-learning card lead to. A page that the app does not have
// yet has no maker here, and nothing then offers a way into it.

#include "models/curriculum_models.h"
#include "models/sub_strand_games.h"
#include "store/value.h"

#include <QHash>
#include <QMap>
#include <QSet>
#include <QWidget>

#include <functional>
#include <optional>

struct ContinueLearningRoutes;

class TopicPathPages {
public:
    using AssessmentMaker = std::function<QWidget *(const QString &asset)>;
    using GameMaker = std::function<QWidget *(const SubStrandGame &game, const QString &studentName, const QString &subject)>;
    using ReviewMaker = std::function<QWidget *(const QString &studentName, const QList<OutlineLearningIndicator> &lessons,
                                                const QHash<QString, ValueMap> &progressByLesson, const QString &subjectLabel)>;

    // The lesson of that file; there is always a page for it.
    static QWidget *lesson(const QString &asset, const QString &title);

    static AssessmentMaker &assessment();
    static GameMaker &game();
    static ReviewMaker &dailyReview();

    // The continue-learning card's ways into the lesson and the daily review, asked as it needs them.
    static ContinueLearningRoutes continueLearningRoutes();

    // Back to the makers the app ships with.
    static void resetForTesting();
};
