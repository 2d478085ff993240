#pragma once
// The tutor's state on this device, per lesson and shared by every student who uses it: the saved chat
// of each mode, the common questions kept for offline use, and the scores of finished tutor quizzes.

#include "services/guided_learning_api.h"
#include "store/store_engine.h"

#include <QDateTime>

#include <optional>

// A chat as it is kept.
struct SavedGuidedChat {
    QList<GuidedLearningMessage> messages;
    QStringList suggestions;
    bool topicComplete = false;
    double quizScore = 0.0;
    qint64 quizGraded = 0;
    std::optional<qint64> quizTotal;
    bool quizComplete = false;
};

class GuidedLearningConversationStore {
public:
    // A missing or unreadable chat reads as the empty one; messages without a role or content are dropped.
    static SavedGuidedChat read(const QString &lessonId, const QString &mode);
    // A chat without messages deletes the key instead.
    static store::WriteResult save(const QString &lessonId, const QString &mode, const SavedGuidedChat &chat);
    static store::WriteResult clear(const QString &lessonId, const QString &mode);
    static QString keyFor(const QString &lessonId, const QString &mode);
};

class GuidedLearningOfflineCache {
public:
    static QList<CommonQuestion> read(const QString &lessonId);
    // Replaces the stored list whole, also with an empty one.
    static store::WriteResult save(const QString &lessonId, const QList<CommonQuestion> &pairs);
    static QString keyFor(const QString &lessonId);
};

// One finished tutor quiz.
struct GuidedQuizAttempt {
    double score = 0.0;
    qint64 total = 0;   // > 0
    QDateTime completedAt;
};

class GuidedQuizHistory {
public:
    // Oldest first; items without a score, a positive total or a readable date are skipped.
    static QList<GuidedQuizAttempt> read(const QString &lessonId);
    static std::optional<GuidedQuizAttempt> latest(const QString &lessonId);
    // Appends an attempt dated now; skipped items are dropped from the store on the way.
    static store::WriteResult record(const QString &lessonId, qint64 total, double score);
    static QString keyFor(const QString &lessonId);
};
