#pragma once
// How far a student has got in a subject (or one year of it): lessons that exist, completed and mastered,
// with the review evidence of those lessons; and the lesson to resume. Nothing here writes to the store.

#include "helpers/review_evidence.h"
#include "models/curriculum_models.h"
#include "store/value.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <optional>
#include <utility>

struct SubjectProgress {
    int available = 0;
    int completed = 0;
    int mastered = 0;
    DelayedReviewEvidence evidence;
    bool operator==(const SubjectProgress &) const = default;
};

// A lesson progress record counts as mastered by its "mastered" flag, or by a best first-try score of at
// least 0.8 of its question total. Throws ContentError when the score or the total is not a number.
bool recordIsMastered(const ValueMap &record);

class SubjectProgressLoader {
public:
    // Counts over every year when year is none. Fails when the subject's outline cannot be read.
    static QCoro::Task<SubjectProgress> load(QString subject, QString student, std::optional<QString> year = std::nullopt);
    // The six catalogue subjects in catalogue order, one after the other; fails as a whole when one fails.
    static QCoro::Task<QList<std::pair<QString, SubjectProgress>>> loadAll(QString student);
    // The year's lessons that really ship, in tree order; empty when the outline lacks the year.
    static QCoro::Task<QList<OutlineLearningIndicator>> indicatorsFor(QString subject, QString year);

    // A lesson exists when the outline names its file and the asset manifest lists that file.
    static bool isAvailable(const OutlineLearningIndicator &indicator);

    // The student's stored records of those lessons that have one, by lesson id.
    static QHash<QString, ValueMap> lessonRecords(const QList<OutlineLearningIndicator> &lessons, const QString &studentName);

    // Forgets the outlines read so far.
    static void resetForTesting();
};

// The last lesson that the student opened, as the topic path recorded it.
struct ResumeInfo {
    QString subject;
    QString year;
    QString title;
    QString asset;

    // Any value becomes its text; absent or null gives the empty text.
    static ResumeInfo fromMap(const ValueMap &map);
    bool isValid() const { return !subject.isEmpty() && !year.isEmpty() && !asset.isEmpty(); }
    bool operator==(const ResumeInfo &) const = default;
};

// The current student's last-opened lesson; none when there is no complete record.
std::optional<ResumeInfo> lastOpenedLesson();
