#pragma once
// The student's spaced-review schedule of quiz questions.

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

class ReviewService {
public:
    // Reads the schedule only; never writes.
    static DelayedReviewEvidence delayedEvidence(const QSet<QString> &lessonIds, const QString &studentName);
};
