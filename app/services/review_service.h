#pragma once
// The student's spaced-review schedule of quiz questions and review totals.

#include "models/curriculum_models.h"
#include "models/lesson_models.h"
#include "store/value.h"

#include <QCoroTask>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

struct ReviewQuestionEntry {
    QString key; // lesson id + "::" + question id
    QString lessonId;
    QString lessonTitle;
    QuizQuestion question;
};

struct ReviewStats {
    qint64 points = 0;
    qint64 answers = 0;
    qint64 correct = 0;
    qint64 currentStreak = 0;
    qint64 bestStreak = 0;
    static ReviewStats fromMap(const Value &stored);
    ValueMap toMap() const;
    bool operator==(const ReviewStats &) const = default;
};

struct ReviewQueueSnapshot {
    QList<ReviewQuestionEntry> all;
    QList<ReviewQuestionEntry> due; // earliest due day first, then lowest difficulty
    std::optional<QDate> nextDueDate;
    ReviewStats stats;
};

class ReviewService {
public:
    // Days until the next review at stages 0 to 4.
    static constexpr int kLadder[] = {1, 3, 7, 21, 45};

    // Schedules the review questions of completed lessons (writing, awaited, only when something was
    // added) and returns what is reviewable and due. Unreadable lessons are skipped; a failed write throws
    // StoreWriteError.
    static QCoro::Task<ReviewQueueSnapshot> prepare(QList<OutlineLearningIndicator> lessons, QHash<QString, ValueMap> progressByLesson,
                                                    QString studentName);
    // Moves the question along the ladder and adds to the totals; returns the new totals.
    static QCoro::Task<ReviewStats> recordAnswer(QString studentName, ReviewQuestionEntry entry, bool correct,
                                                 std::optional<QDateTime> now = std::nullopt);
    // Puts missed questions (with a copy of each) due today at the first stage.
    static QCoro::Task<> scheduleQuizMisses(QString lessonId, QString lessonTitle, QList<QuizQuestion> missed, QString studentName);

    static QString scheduleKey(const QString &studentName);
    static QString statsKey(const QString &studentName);

    // Forgets the lesson texts read so far this run.
    static void resetForTesting();
};
