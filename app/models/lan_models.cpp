/*
 * Reads and writes the LAN exam records as JSON objects. Package readers insist that ids are whole
 * numbers but give defaults for most other absent keys, and an error in any nested record fails
 * the whole package. Submissions are written by toJson and read back by fromJson, and the upload
 * form renames one key on the way out. Question options and review lists are capped at
 * fields::kMaxListItems items as they are read.
 */
#include "models/lan_models.h"

#include "models/json_fields.h"
#include "models/stored_values.h"
#include "ui/clock.h"

namespace {

// Messages match the fields readers' wording, for example "\"id\" must be a whole number".
[[noreturn]] void lanFieldError(const QString &key, const char *expected)
{
    throw ContentError(QLatin1Char('"') + key + QStringLiteral("\" must be ") + QLatin1String(expected));
}

std::optional<qint64> optionalLanInteger(const ValueMap &map, const QString &key)
{
    const Value v = map.value(key);
    if (v.isNull()) return std::nullopt;
    // A real such as 3.0 is refused; only an integer value passes.
    if (!v.isInt()) lanFieldError(key, "a whole number");
    return v.toInt();
}

qint64 integer(const ValueMap &map, const QString &key, qint64 fallback)
{
    // Null or absent gives the fallback, but a present value that is not an integer still throws.
    return optionalLanInteger(map, key).value_or(fallback);
}

qint64 requiredLanInteger(const ValueMap &map, const QString &key)
{
    const std::optional<qint64> v = optionalLanInteger(map, key);
    // An absent or null id fails with the same message as a value of the wrong kind.
    if (!v) lanFieldError(key, "a whole number");
    return *v;
}

// Writers put null for an empty optional, which optionalText and optionalLanInteger read back as
// nullopt.
Value orNull(const std::optional<QString> &text) { return text ? Value(*text) : Value(); }
Value orNull(const std::optional<qint64> &number) { return number ? Value(*number) : Value(); }

// Items of a review list must be objects; each is copied as it stands.
ValueList reviewItems(const ValueMap &map, const QString &key)
{
    // Absent or null gives an empty list; a non-object item fails the read.
    return fields::objectItems(map, key, false);
}

} // namespace

QString lanExamLabel(const QString &subject, const std::optional<QString> &title)
{
    // An empty title counts as none: subject "Maths" with title "" gives "Maths exam".
    if (title && !title->isEmpty()) return subject + QStringLiteral(" — ") + *title;
    return subject + QStringLiteral(" exam");
}

LanExamMeta LanExamMeta::fromJson(const ValueMap &map)
{
    LanExamMeta m;
    m.id = requiredLanInteger(map, QStringLiteral("id"));
    // A null or absent subject becomes empty text rather than an error.
    m.subject = fields::optionalText(map, QStringLiteral("subject")).value_or(QString());
    m.title = fields::optionalText(map, QStringLiteral("title"));
    m.durationMinutes = optionalLanInteger(map, QStringLiteral("durationMinutes"));
    m.startCode = fields::optionalText(map, QStringLiteral("startCode"));
    m.exitCode = fields::optionalText(map, QStringLiteral("exitCode"));
    m.allowExitWithoutCode = fields::optionalBool(map, QStringLiteral("allowExitWithoutCode"), false);
    m.questionsPerPage = optionalLanInteger(map, QStringLiteral("questionsPerPage"));
    return m;
}

ValueMap LanExamMeta::toJson() const
{
    return ValueMap{{QStringLiteral("id"), id},
                    {QStringLiteral("subject"), subject},
                    {QStringLiteral("title"), orNull(title)},
                    {QStringLiteral("durationMinutes"), orNull(durationMinutes)},
                    {QStringLiteral("startCode"), orNull(startCode)},
                    {QStringLiteral("exitCode"), orNull(exitCode)},
                    {QStringLiteral("allowExitWithoutCode"), allowExitWithoutCode},
                    {QStringLiteral("questionsPerPage"), orNull(questionsPerPage)}};
}

QString LanExamMeta::label() const
{
    return lanExamLabel(subject, title);
}

LanQuestion LanQuestion::fromJson(const ValueMap &map)
{
    LanQuestion q;
    q.id = requiredLanInteger(map, QStringLiteral("id"));
    // An absent or null type gives "mcq", so such a question counts as a choice question.
    q.type = fields::optionalText(map, QStringLiteral("type")).value_or(QStringLiteral("mcq"));
    q.prompt = fields::optionalText(map, QStringLiteral("prompt")).value_or(QString());
    // Points default to 1 when absent or null.
    q.points = integer(map, QStringLiteral("points"), 1);
    const Value options = map.value(QStringLiteral("options"));
    if (!options.isNull()) {
        if (!options.isList()) lanFieldError(QStringLiteral("options"), "a list");
        const ValueList items = options.toList();
        // A list over the cap fails the whole package with "must be a shorter list".
        if (items.size() > fields::kMaxListItems) lanFieldError(QStringLiteral("options"), "a shorter list");
        // Items of any kind are kept in text form and cut to kMaxTextLength characters rather than
        // refused, so 4 becomes "4".
        for (const Value &item : items) q.options.append(fields::textForm(item).left(fields::kMaxTextLength));
    }
    q.correctAnswer = fields::optionalText(map, QStringLiteral("correctAnswer"));
    return q;
}

ValueMap LanQuestion::toStudentJson() const
{
    return ValueMap{{QStringLiteral("id"), id},
                    {QStringLiteral("type"), type},
                    {QStringLiteral("prompt"), prompt},
                    {QStringLiteral("points"), points},
                    {QStringLiteral("options"), isChoice() ? Value(options) : Value()}};
}

RosterStudent RosterStudent::fromJson(const ValueMap &map)
{
    return RosterStudent{requiredLanInteger(map, QStringLiteral("id")),
                         fields::optionalText(map, QStringLiteral("name")).value_or(QString())};
}

ValueMap RosterStudent::toJson() const
{
    return ValueMap{{QStringLiteral("id"), id}, {QStringLiteral("name"), name}};
}

LanPackage LanPackage::fromJson(const ValueMap &map)
{
    LanPackage p;
    // The exam header is required; a missing or non-object "exam" fails with "\"exam\" must be an
    // object".
    p.exam = LanExamMeta::fromJson(fields::requireObject(map.value(QStringLiteral("exam")), QStringLiteral("\"exam\"")));
    // Absent questions or roster give empty lists.
    p.questions = fields::objectList<LanQuestion>(map, QStringLiteral("questions"));
    p.roster = fields::objectList<RosterStudent>(map, QStringLiteral("roster"));
    return p;
}

const RosterStudent *LanPackage::rosterStudent(qint64 id) const
{
    // The pointer points into roster, so it must not outlive the package or a change to its
    // roster.
    for (const RosterStudent &s : roster)
        if (s.id == id) return &s;
    return nullptr;
}

ValueMap LanSubmission::toJson() const
{
    return ValueMap{{QStringLiteral("clientSubmissionId"), clientSubmissionId},
                    {QStringLiteral("studentId"), studentId},
                    {QStringLiteral("studentName"), studentName},
                    {QStringLiteral("indexNumber"), orNull(indexNumber)},
                    {QStringLiteral("score"), score},
                    {QStringLiteral("autoMarkedTotal"), autoMarkedTotal},
                    {QStringLiteral("leftDuringExam"), leftDuringExam},
                    {QStringLiteral("timeUsedSeconds"), timeUsedSeconds},
                    {QStringLiteral("mcqReview"), mcqReview},
                    {QStringLiteral("theoryReview"), theoryReview},
                    {QStringLiteral("submittedAt"), stored::localIsoText(submittedAt)}};
}

ValueMap LanSubmission::toUploadJson() const
{
    ValueMap out;
    // Entries are copied one by one so only the studentName key is renamed; every value passes
    // through unchanged.
    for (auto [key, value] : toJson().entries()) {
        if (key.toText() == u"studentName") key = Value(QStringLiteral("learnerName"));
        out.insertEntry(key, value);
    }
    return out;
}

LanSubmission LanSubmission::fromJson(const ValueMap &map)
{
    LanSubmission s;
    s.clientSubmissionId = fields::optionalText(map, QStringLiteral("clientSubmissionId")).value_or(QString());
    // Ids and counts default to 0 when absent or null; a present real still throws.
    s.studentId = integer(map, QStringLiteral("studentId"), 0);
    s.studentName = fields::optionalText(map, QStringLiteral("studentName")).value_or(QString());
    s.indexNumber = fields::optionalText(map, QStringLiteral("indexNumber"));
    s.score = integer(map, QStringLiteral("score"), 0);
    s.autoMarkedTotal = integer(map, QStringLiteral("autoMarkedTotal"), 0);
    s.leftDuringExam = fields::optionalBool(map, QStringLiteral("leftDuringExam"), false);
    s.timeUsedSeconds = integer(map, QStringLiteral("timeUsedSeconds"), 0);
    s.mcqReview = reviewItems(map, QStringLiteral("mcqReview"));
    s.theoryReview = reviewItems(map, QStringLiteral("theoryReview"));
    const Value at = map.value(QStringLiteral("submittedAt"));
    // Only ISO text is tried; a number leaves submittedAt invalid, and it then falls to
    // Clock::now() below.
    if (at.isText()) s.submittedAt = QDateTime::fromString(at.toText(), Qt::ISODateWithMs);
    if (!s.submittedAt.isValid()) s.submittedAt = Clock::now();
    return s;
}
