#include "services/tutor_control_lines.h"

#include "helpers/student_identity.h"

#include <QRegularExpression>

#include <functional>

namespace {

// ECMAScript's \s, for patterns written against the tutor's own regular expressions.
const QString kSpace = QStringLiteral("[\\t\\n\\v\\f\\r \\x{00A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}\\x{FEFF}]");
// ECMAScript's "." (anything but a line terminator).
const QString kAny = QStringLiteral("[^\\n\\r\\x{2028}\\x{2029}]");

// A control line's pattern, matched against the whole trimmed line without regard to case; "%s" stands for
// ECMAScript's \s and "%any" for its ".".
QRegularExpression controlPattern(QString pattern)
{
    pattern.replace(QStringLiteral("%s"), kSpace).replace(QStringLiteral("%any"), kAny);
    return QRegularExpression(pattern, QRegularExpression::CaseInsensitiveOption);
}

// Takes control lines off the end of a reply, last line first, while `consume` accepts them.
QString stripControlLines(const QString &reply, const std::function<bool(const QString &line)> &consume)
{
    QString cut = reply;
    while (!cut.isEmpty() && ecma::isSpace(cut.back())) cut.chop(1);
    QStringList lines = cut.split(QLatin1Char('\n'));
    for (int looked = 0; looked < TutorControlLines::kMaxControlLines && !lines.isEmpty(); ++looked) {
        if (!consume(ecma::trimmed(lines.last()))) break;
        lines.removeLast();
    }
    return ecma::trimmed(lines.join(QLatin1Char('\n')));
}

std::optional<qint64> wholeNumber(const QString &digits)
{
    bool ok = false;
    const qint64 value = digits.toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

} // namespace

namespace TutorControlLines {

SuggestionsReply parseSuggestions(const QString &reply)
{
    static const QRegularExpression topicComplete = controlPattern(QStringLiteral("^TOPIC_COMPLETE$"));
    static const QRegularExpression suggestions = controlPattern(QStringLiteral("^SUGGESTIONS:%s*(%any+)$"));
    SuggestionsReply out;
    out.text = stripControlLines(reply, [&](const QString &line) {
        if (topicComplete.match(line).hasMatch()) {
            out.topicComplete = true;
            return true;
        }
        const QRegularExpressionMatch match = suggestions.match(line);
        if (!match.hasMatch()) return false;
        // The upper of two such lines is looked at second and decides.
        out.suggestions.clear();
        for (const QString &piece : match.captured(1).split(QLatin1Char('|'))) {
            const QString chip = ecma::trimmed(piece);
            if (!chip.isEmpty() && out.suggestions.size() < kMaxSuggestions) out.suggestions.append(chip);
        }
        return true;
    });
    return out;
}

QuizReply parseQuizControlLines(const QString &reply)
{
    static const QRegularExpression complete = controlPattern(QStringLiteral("^QUIZ_COMPLETE$"));
    static const QRegularExpression progress =
        controlPattern(QStringLiteral("^QUIZ_PROGRESS:%s*([0-9]+)%s*/%s*([0-9]+)%s*$"));
    static const QRegularExpression result = controlPattern(QStringLiteral("^QUIZ_RESULT:%s*(correct|partial|incorrect)%s*$"));
    QuizReply out;
    out.text = stripControlLines(reply, [&](const QString &line) {
        if (complete.match(line).hasMatch()) {
            out.quizComplete = true;
            return true;
        }
        if (const QRegularExpressionMatch match = progress.match(line); match.hasMatch()) {
            out.currentQuestion = wholeNumber(match.captured(1));
            out.quizTotal = wholeNumber(match.captured(2));
            return true;
        }
        if (const QRegularExpressionMatch match = result.match(line); match.hasMatch()) {
            out.grade = match.captured(1).toLower();
            return true;
        }
        return false;
    });
    return out;
}

bool isQuizIntent(const QString &text)
{
    static const QString words = QStringLiteral("quiz me");
    // Only ASCII letters lower-case to these, as with the pattern "^quiz me\\b" and the i flag.
    if (text.left(words.size()).toLower() != words) return false;
    if (text.size() == words.size()) return true;
    // A word boundary after "me": the next character is no ASCII word character.
    const QChar next = text[words.size()];
    return !(next.unicode() < 128 && (next.isLetterOrNumber() || next == QLatin1Char('_')));
}

double pointsFor(const QString &grade)
{
    if (grade == u"correct") return 1.0;
    if (grade == u"partial") return 0.5;
    return 0.0;
}

} // namespace TutorControlLines
