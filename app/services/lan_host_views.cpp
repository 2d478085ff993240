/*
 * Builds the two maps the exam host serves from its package: the session view with subject, title,
 * question count and each roster entry's JSON, and the exam view with each question in its student
 * form. The exam view replaces the exit code with a hash that exitCodeHash produces, so that hash
 * is awaited first and then passed to examView.
 */
#include "services/lan_host_views.h"

#include "services/secret_hash.h"

namespace lanhostviews {

ValueMap sessionView(const LanPackage &package)
{
    ValueList roster;
    for (const RosterStudent &student : package.roster) roster.append(Value(student.toJson()));
    const LanExamMeta &exam = package.exam;
    return ValueMap{{QStringLiteral("subject"), exam.subject},
                    {QStringLiteral("title"), exam.title ? Value(*exam.title) : Value()},
                    {QStringLiteral("questionCount"), qint64(package.questions.size())},
                    {QStringLiteral("roster"), roster}};
}

QCoro::Task<Value> exitCodeHash(QString exitCode)
{
    // An empty code yields a null value, so examView then sends a null exitCodeHash.
    if (exitCode.isEmpty()) co_return Value();
    // Trimmed and upper-cased before hashing, so " abc " and "ABC" give the same hash.
    const QString code = exitCode.trimmed().toUpper();
    const QString hashed = co_await SecretHash::hashInBackground(code);
    co_return Value(hashed);
}

ValueMap examView(const LanPackage &package, const Value &exitCodeHash)
{
    ValueMap exam = package.exam.toJson();
    // Overwrites the exitCode the exam's JSON carries with null, so the code in clear is not
    // served.
    exam.insert(QStringLiteral("exitCode"), Value());
    exam.insert(QStringLiteral("exitCodeHash"), exitCodeHash);
    ValueList questions;
    for (const LanQuestion &question : package.questions) questions.append(Value(question.toStudentJson()));
    exam.insert(QStringLiteral("questions"), questions);
    return ValueMap{{QStringLiteral("exam"), exam}};
}

} // namespace lanhostviews
