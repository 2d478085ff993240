#pragma once
// The rules of one assessment attempt that need no screen: the time limit read from the teacher's field,
// marking, concept results, the result record, and saving it to the device's results and upload queue.

#include "models/assessment_models.h"
#include "store/value.h"

#include <QCoroTask>
#include <QHash>
#include <QMap>

class AssessmentAttempt {
public:
    static constexpr char kResultsKey[] = "assessment_results";
    static constexpr char kDefaultTimerKey[] = "teacher_default_timer_minutes";
    static constexpr int kMaxTimerMinutes = 180;

    // question id -> chosen option text, in the order of first answer.
    using Answers = QList<std::pair<QString, QString>>;
    static std::optional<QString> answerOf(const Answers &answers, const QString &questionId);
    // Replaces an earlier answer in its place.
    static void choose(Answers &answers, const QString &questionId, const QString &option);

    // What the teacher timer field starts with: the stored default when there is one, else the file's.
    static QString initialTimerText(const AssessmentContent &content);
    // A typed whole number of at least 1, at most 180; anything else gives the file's durationMinutes.
    static int timerMinutes(const QString &fieldText, const AssessmentContent &content);
    static int limitSeconds(int minutes);

    static int scoreFor(const QList<AssessmentChoiceQuestion> &questions, const Answers &answers);
    static int totalScore(const AssessmentContent &content, const Answers &answers);
    static ValueMap conceptResults(const AssessmentContent &content, const Answers &answers);

    // What the learner wrote and did beside the choices; texts are taken as they stand and trimmed here.
    struct Written {
        QString learnerName, indexNumber, className;
        QHash<QString, QString> theoryAnswers;       // theory question id -> text
        QHash<QString, QString> creationResponses;   // task id -> text
        QHash<QString, bool> realWorldDone;          // task id -> ticked
        QHash<QString, QString> realWorldWhere;      // task id -> text
    };
    struct Timing {
        int attempt = 1;
        int limitMinutes = 0;
        int usedSeconds = 0;
        bool timedOut = false;
        bool leftDuringExam = false;
    };
    static ValueMap buildRecord(const AssessmentContent &content, const Answers &answers, const Written &written,
                                const Timing &timing, const QString &clientSubmissionId);

    // Appends the record to the device's results unless a record of its clientSubmissionId is there already,
    // then queues it for upload (the queue refuses a second entry of the same id). False when a write failed
    // or the stored results are not a list; a retry with the same record stores and queues it once.
    static QCoro::Task<bool> save(ValueMap record);
};
