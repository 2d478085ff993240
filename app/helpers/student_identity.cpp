/*
 * Builds every per-student store key from the student's name. studentKeyFor trims the name and
 * joins its words with "_", and each key builder puts a fixed prefix before that form. The current
 * name is kept in the store under one key and is read again on each call, so keys built for the
 * current student follow a change of student at once. studentQuizRecords walks every store key and
 * keeps a record only when it names the lesson that the rest of its key names.
 */
#include "helpers/student_identity.h"

#include "store/store.h"

namespace {

// Splits at runs of white space; an all-space text gives one empty word.
QStringList words(const QString &text)
{
    QStringList out;
    QString current;
    bool inSpace = false;
    for (QChar c : text) {
        if (ecma::isSpace(c)) {
            // The first space of a run closes the current word, so "a  b" gives "a" and "b", but a
            // leading space gives an empty first word; callers trim first.
            if (!inSpace) out.append(current), current.clear();
            inSpace = true;
        } else {
            current.append(c);
            inSpace = false;
        }
    }
    out.append(current);
    return out;
}

} // namespace

QString currentStudentName()
{
    // Trimmed by ECMAScript white-space rules, so a stored name with stray spaces still gives the
    // same key.
    return ecma::trimmed(Store::get(QString::fromLatin1(StoreKeys::kCurrentStudentName)).toText());
}

store::WriteResult setCurrentStudentName(const QString &name)
{
    return Store::put(QString::fromLatin1(StoreKeys::kCurrentStudentName), Value(name));
}

store::WriteResult clearCurrentStudentName()
{
    return Store::remove(QString::fromLatin1(StoreKeys::kCurrentStudentName));
}

QString studentKeyFor(const QString &name)
{
    const QString t = ecma::trimmed(name);
    // "  Ama   Lee " becomes "Ama_Lee"; case is kept, and an empty or all-space name gives the
    // empty key.
    return t.isEmpty() ? QString() : words(t).join(QLatin1Char('_'));
}

QString currentStudentKey()
{
    return studentKeyFor(currentStudentName());
}

QString displayStudentName(const QString &name)
{
    const QString t = ecma::trimmed(name);
    // A mixed-case name is kept as typed, such as "McDonald". An all-lower or all-upper name is
    // recased word by word, so "AMA  LEE" becomes "Ama Lee".
    if (t != t.toLower() && t != t.toUpper()) return t;
    QStringList out;
    for (const QString &word : words(t))
        out.append(word.isEmpty() ? word : word.left(1).toUpper() + word.mid(1).toLower());
    return out.join(QLatin1Char(' '));
}

QString quizProgressKey(const QString &lessonId)
{
    return quizProgressKeyOf(currentStudentKey(), lessonId);
}

QString quizProgressKeyOf(const QString &studentKey, const QString &lessonId)
{
    return QStringLiteral("quiz_") + studentKey + QLatin1Char('_') + lessonId;
}

QString lastOpenedKey()
{
    return QStringLiteral("last_opened_") + currentStudentKey();
}

QString labCompletionKey(const QString &lessonId, const QString &labPath)
{
    // Keeps the part after the last "/", or the whole path when there is none, then removes every
    // ".html": "labs/circuit.html" gives "circuit".
    QString name = labPath.mid(labPath.lastIndexOf(QLatin1Char('/')) + 1);
    name.remove(QStringLiteral(".html"));
    return QStringLiteral("lab_") + currentStudentKey() + QLatin1Char('_') + lessonId + QLatin1Char('_') + name;
}

bool isLessonRecordOf(const Value &record, const QString &lessonId)
{
    if (!record.isMap()) return false;
    const Value named = record[QStringLiteral("lessonId")];
    // Only text is compared, so a numeric lessonId never matches.
    return named.isText() && named.toText() == lessonId;
}

QList<StudentQuizRecord> studentQuizRecords(const QString &studentName)
{
    QList<StudentQuizRecord> out;
    const QString prefix = QStringLiteral("quiz_") + studentKeyFor(studentName) + QLatin1Char('_');
    // Keys are visited in the order Store::keys() gives them.
    for (const QString &key : Store::keys()) {
        if (!key.startsWith(prefix)) continue;
        const Value record = Store::get(key);
        const QString lessonId = key.mid(prefix.size());
        if (isLessonRecordOf(record, lessonId)) out.append({lessonId, record.toMap()});
    }
    return out;
}

namespace StoreKeys {
// Apart from celebratedSubstrands, none of these keys holds the student key, so they are shared by
// every student on the device.
QString studyHighlights(const QString &narrationId) { return QStringLiteral("study_highlights_") + narrationId; }
QString studyNote(const QString &narrationId) { return QStringLiteral("study_note_") + narrationId; }
QString celebratedSubstrands() { return QStringLiteral("celebrated_substrands_") + currentStudentKey(); }
QString lessonGoalSeen(const QString &lessonId) { return QStringLiteral("lesson_goal_seen_") + lessonId; }
QString basicGoalSeen(const QString &lessonId) { return QStringLiteral("basic_goal_seen_") + lessonId; }
QString basicOpened(const QString &lessonId) { return QStringLiteral("basic_opened_") + lessonId; }
} // namespace StoreKeys
