#pragma once
// Classes a student joined and the exams their teachers set, as the backend (or a local exam host)
// describes them. Read with fromJson, which throws ContentError for the whole record on a missing key or
// a value of the wrong kind. An integer here is a JSON number without a fraction: 3.0 is not one.

#include "store/value.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// One class the student joined or asked to join.
struct JoinedClass {
    QString name;
    std::optional<QString> teacher;
    QString status = QStringLiteral("pending");   // "approved", "rejected", anything else waits

    static JoinedClass fromJson(const ValueMap &map);
};

struct JoinResult {
    bool ok = false;
    std::optional<QString> status;
    std::optional<QString> className;
    std::optional<QString> message;   // for the user when not ok
};

// One exam scheduled for the student.
struct UpcomingExam {
    qint64 id = 0;
    QString subject;
    QString source = QStringLiteral("own");   // "app": one of the application's own assessments
    std::optional<QString> title;
    std::optional<QString> className;
    std::optional<QString> venue;
    QDateTime startTime;                       // local time
    qint64 questionCount = 0;

    static UpcomingExam fromJson(const ValueMap &map);
    bool usesAppAssessment() const { return source == u"app"; }
    bool isTakeable() const;
};

// One of the student's exam results; a result without a score but with a release time is held back.
struct ExamResultSummary {
    QString subject;
    std::optional<QString> title;
    std::optional<qint64> score;
    std::optional<qint64> autoMarkedTotal;
    std::optional<QDateTime> resultsVisibleAt;   // local time

    static ExamResultSummary fromJson(const ValueMap &map);
    bool isHeldBack() const { return !score && resultsVisibleAt; }
};

// One question of an exam; it never carries the correct answer.
struct ExamQuestion {
    qint64 id = 0;
    QString type = QStringLiteral("mcq");   // any other type is answered in writing
    QString prompt;
    qint64 points = 1;
    QStringList options;

    static ExamQuestion fromJson(const ValueMap &map);
    bool isMcq() const { return type == u"mcq"; }
};

// An exam to sit.
struct ExamDetail {
    qint64 id = 0;
    QString subject;
    std::optional<QString> title;
    std::optional<QString> startCode;
    std::optional<QString> exitCode;
    // A salted slow hash of the exit code upper-cased, sent in its place by a host on the local network.
    std::optional<QString> exitCodeHash;
    std::optional<qint64> durationMinutes;   // none, 0 or less: untimed
    bool allowExitWithoutCode = false;
    QList<ExamQuestion> questions;
    std::optional<qint64> questionsPerPage;

    static ExamDetail fromJson(const ValueMap &map);
    // Spaces count: an exit code of " " is a code.
    bool hasExitCode() const { return !exitCode.value_or(QString()).isEmpty() || !exitCodeHash.value_or(QString()).isEmpty(); }
    bool requiresExitCodeToLeave() const { return !allowExitWithoutCode && hasExitCode(); }
};

struct ExamFetchResult {
    std::optional<ExamDetail> exam;
    bool notStarted = false;
    std::optional<QString> message;
};

struct ExamSubmitResult {
    bool ok = false;
    std::optional<qint64> score;
    std::optional<qint64> autoMarkedTotal;
    std::optional<QString> message;              // for the user when not ok
    std::optional<QDateTime> resultsVisibleAt;   // local time
};

// Answers of one sitting, keyed by question id.
using ExamAnswers = QMap<qint64, QString>;

namespace classexam {
// An ISO-8601 date and time in local time; a time with "Z" or an offset is converted, one without is
// local already. None for text that is not such a time.
std::optional<QDateTime> parseDateTime(const QString &text);
// An integer member; absent or null gives none, any other kind throws ContentError.
std::optional<qint64> optionalInteger(const ValueMap &map, const QString &key);
} // namespace classexam

// What one submit of a sitting sends, whoever receives it.
struct ExamSubmission {
    ExamAnswers answers;         // the chosen option's text of each multiple-choice question with a choice
    ExamAnswers theoryAnswers;   // every written-answer question, "" when left empty
    bool leftDuringExam = false;
    qint64 timeUsedSeconds = 0;
    QString clientSubmissionId;
};
