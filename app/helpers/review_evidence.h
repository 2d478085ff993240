#pragma once
// What the review schedule shows of how well a student keeps a set of lessons. Progress figures read it
// here; the review service, which writes the schedule, builds on the same key.

#include <QSet>
#include <QString>

// Retention shown by the review schedule over a set of lessons.
struct DelayedReviewEvidence {
    int scheduled = 0;       // schedule items of those lessons
    int retained = 0;        // of them, at stage 3 or 4 with the latest review answer right
    int attempts = 0;        // review answers given
    int correctAnswers = 0;  // review answers that were right
    bool operator==(const DelayedReviewEvidence &) const = default;
};

// The store key of the student's review schedule.
QString reviewScheduleKey(const QString &studentName);
// Reads the schedule only; never writes.
DelayedReviewEvidence delayedReviewEvidence(const QSet<QString> &lessonIds, const QString &studentName);
