#pragma once
// The offline exam a teacher's machine hosts on the local network: the downloaded package (header,
// questions with their answers, class roster) and the scored submissions the host keeps. Readers throw
// ContentError for the whole record on a missing key or a value of the wrong kind.

#include "store/value.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

struct LanExamMeta {
    qint64 id = 0;
    QString subject;
    std::optional<QString> title;
    std::optional<qint64> durationMinutes;
    std::optional<QString> startCode;
    std::optional<QString> exitCode;
    bool allowExitWithoutCode = false;
    std::optional<qint64> questionsPerPage;

    static LanExamMeta fromJson(const ValueMap &map);
    ValueMap toJson() const;
    // The subject, " — " and the title when there is one; otherwise the subject and " exam".
    QString label() const;
};

struct LanQuestion {
    qint64 id = 0;
    QString type = QStringLiteral("mcq");
    QString prompt;
    qint64 points = 1;
    QStringList options;
    std::optional<QString> correctAnswer;

    static LanQuestion fromJson(const ValueMap &map);
    bool isChoice() const { return type == u"mcq"; }
    // What a student's machine may see: never the correct answer.
    ValueMap toStudentJson() const;
};

struct RosterStudent {
    qint64 id = 0;
    QString name;

    static RosterStudent fromJson(const ValueMap &map);
    ValueMap toJson() const;
};

struct LanPackage {
    LanExamMeta exam;
    QList<LanQuestion> questions;
    QList<RosterStudent> roster;

    static LanPackage fromJson(const ValueMap &map);
    const RosterStudent *rosterStudent(qint64 id) const;
};

struct LanSubmission {
    QString clientSubmissionId;
    qint64 studentId = 0;
    QString studentName;
    std::optional<QString> indexNumber;
    qint64 score = 0;
    qint64 autoMarkedTotal = 0;
    bool leftDuringExam = false;
    qint64 timeUsedSeconds = 0;
    ValueList mcqReview;      // {"prompt", "selected", "correct", "awarded"} per choice question
    ValueList theoryReview;   // {"question", "answer"} per written question
    QDateTime submittedAt;

    // The stored form; reading it is lenient (absent values give defaults, an unreadable time gives now).
    ValueMap toJson() const;
    static LanSubmission fromJson(const ValueMap &map);
    // The stored form with the name under "learnerName", as the backend takes it.
    ValueMap toUploadJson() const;
};

// The label shown for an exam found on the network or held in a package.
QString lanExamLabel(const QString &subject, const std::optional<QString> &title);
