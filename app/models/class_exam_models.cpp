/*
 * Reads class and exam records from backend JSON maps into the structs of the header. Local
 * helpers require integer kinds and turn optional text into local date-times, throwing
 * ContentError through wrongKind. Some fromJson methods read a key only to check its kind and then
 * drop it. An UpcomingExam without a readable start time starts at the current moment.
 */
#include "models/class_exam_models.h"

#include "models/json_fields.h"
#include "ui/clock.h"


namespace {

// The message quotes the key. For example, key "id" with "an integer" gives "\"id\" must be an
// integer".
[[noreturn]] void wrongKind(const QString &key, const char *expected)
{
    throw ContentError(QLatin1Char('"') + key + QStringLiteral("\" must be ") + QLatin1String(expected));
}

// Unlike optionalInteger, there is no null check, so only a value that reports isInt passes. The
// check relies on isInt, so 3.0 is refused.
qint64 requiredInteger(const ValueMap &map, const QString &key)
{
    const Value v = map.value(key);
    if (!v.isInt()) wrongKind(key, "an integer");
    return v.toInt();
}

QString textOrEmpty(const ValueMap &map, const QString &key)
{
    return fields::optionalText(map, key).value_or(QString());
}

// Text that is present but not a date-time gives none, just like an absent key. No error is
// thrown.
std::optional<QDateTime> optionalDateTime(const ValueMap &map, const QString &key)
{
    const std::optional<QString> text = fields::optionalText(map, key);
    return text ? classexam::parseDateTime(*text) : std::nullopt;
}

} // namespace

namespace classexam {

std::optional<QDateTime> parseDateTime(const QString &text)
{
    const QString trimmed = text.trimmed();
    // A bare YYYY-MM-DD is exactly 10 characters, so anything shorter cannot be a date. The upper
    // bound keeps over-long text from being parsed.
    if (trimmed.size() < 10 || trimmed.size() > 64) return std::nullopt;
    // Tries the forms in turn: with milliseconds, then plain ISO, then a date alone at local
    // midnight. The first valid one wins.
    QDateTime when = QDateTime::fromString(trimmed, Qt::ISODateWithMs);
    if (!when.isValid()) when = QDateTime::fromString(trimmed, Qt::ISODate);
    if (!when.isValid()) {
        const QDate day = QDate::fromString(trimmed, Qt::ISODate);
        if (!day.isValid()) return std::nullopt;
        when = QDateTime(day, QTime(0, 0));
    }
    // Converts a time carrying "Z" or an offset into local time; one read without a zone is
    // already local.
    return when.toLocalTime();
}

std::optional<qint64> optionalInteger(const ValueMap &map, const QString &key)
{
    const Value v = map.value(key);
    // Null is checked first, so a null value gives none instead of throwing.
    if (v.isNull()) return std::nullopt;
    if (!v.isInt()) wrongKind(key, "an integer or null");
    return v.toInt();
}

} // namespace classexam

JoinedClass JoinedClass::fromJson(const ValueMap &map)
{
    // The id must be an integer, but it is not kept.
    requiredInteger(map, QStringLiteral("id"));
    JoinedClass out;
    out.name = textOrEmpty(map, QStringLiteral("name"));
    out.teacher = fields::optionalText(map, QStringLiteral("teacher"));
    out.status = fields::optionalText(map, QStringLiteral("status")).value_or(QStringLiteral("pending"));
    return out;
}

UpcomingExam UpcomingExam::fromJson(const ValueMap &map)
{
    UpcomingExam out;
    out.id = requiredInteger(map, QStringLiteral("id"));
    out.subject = textOrEmpty(map, QStringLiteral("subject"));
    out.source = fields::optionalText(map, QStringLiteral("source")).value_or(QStringLiteral("own"));
    out.title = fields::optionalText(map, QStringLiteral("title"));
    out.className = fields::optionalText(map, QStringLiteral("className"));
    out.venue = fields::optionalText(map, QStringLiteral("venue"));
    // With no readable startTime the exam counts as already started, so the time condition of
    // isTakeable holds at once.
    out.startTime = optionalDateTime(map, QStringLiteral("startTime")).value_or(Clock::now());
    out.questionCount = classexam::optionalInteger(map, QStringLiteral("questionCount")).value_or(0);
    return out;
}

bool UpcomingExam::isTakeable() const
{
    // Both conditions must hold. For example, an exam with source "own" and questionCount 0 is
    // never takeable, while an "app" exam is takeable as soon as its start time has passed.
    return Clock::now() >= startTime && (usesAppAssessment() || questionCount > 0);
}

ExamResultSummary ExamResultSummary::fromJson(const ValueMap &map)
{
    // Both keys are read only for their kind checks, which can throw; neither value is kept.
    requiredInteger(map, QStringLiteral("examId"));
    fields::optionalText(map, QStringLiteral("submittedAt"));
    ExamResultSummary out;
    out.subject = textOrEmpty(map, QStringLiteral("subject"));
    out.title = fields::optionalText(map, QStringLiteral("title"));
    out.score = classexam::optionalInteger(map, QStringLiteral("score"));
    out.autoMarkedTotal = classexam::optionalInteger(map, QStringLiteral("autoMarkedTotal"));
    out.resultsVisibleAt = optionalDateTime(map, QStringLiteral("resultsVisibleAt"));
    return out;
}

ExamQuestion ExamQuestion::fromJson(const ValueMap &map)
{
    ExamQuestion out;
    out.id = requiredInteger(map, QStringLiteral("id"));
    out.type = fields::optionalText(map, QStringLiteral("type")).value_or(QStringLiteral("mcq"));
    out.prompt = textOrEmpty(map, QStringLiteral("prompt"));
    // A missing or null points value counts as 1.
    out.points = classexam::optionalInteger(map, QStringLiteral("points")).value_or(1);
    const Value options = map.value(QStringLiteral("options"));
    // A null options value gives an empty list. Otherwise it must be a list, and each item is
    // taken in its textForm, whatever its kind. Too many items, or one text that is too long,
    // throws for the whole question.
    if (!options.isNull()) {
        if (!options.isList()) wrongKind(QStringLiteral("options"), "a list");
        const ValueList items = options.toList();
        if (items.size() > fields::kMaxListItems) throw ContentError(QStringLiteral("\"options\" lists too many items"));
        for (const Value &item : items) {
            const QString text = fields::textForm(item);
            if (text.size() > fields::kMaxTextLength) throw ContentError(QStringLiteral("\"options\" holds too long a text"));
            out.options.append(text);
        }
    }
    return out;
}

ExamDetail ExamDetail::fromJson(const ValueMap &map)
{
    ExamDetail out;
    out.id = requiredInteger(map, QStringLiteral("id"));
    out.subject = textOrEmpty(map, QStringLiteral("subject"));
    out.title = fields::optionalText(map, QStringLiteral("title"));
    // Read only for its kind check; the value is not kept.
    fields::optionalText(map, QStringLiteral("className"));
    out.startCode = fields::optionalText(map, QStringLiteral("startCode"));
    out.exitCode = fields::optionalText(map, QStringLiteral("exitCode"));
    out.exitCodeHash = fields::optionalText(map, QStringLiteral("exitCodeHash"));
    out.durationMinutes = classexam::optionalInteger(map, QStringLiteral("durationMinutes"));
    // Defaults to false, so any exit code or hash makes requiresExitCodeToLeave true unless the
    // record allows leaving without it.
    out.allowExitWithoutCode = fields::optionalBool(map, QStringLiteral("allowExitWithoutCode"), false);
    out.questions = fields::objectList<ExamQuestion>(map, QStringLiteral("questions"));
    out.questionsPerPage = classexam::optionalInteger(map, QStringLiteral("questionsPerPage"));
    return out;
}
