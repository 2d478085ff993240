#pragma once
// The control lines the tutor may end a reply with: they are taken off the text shown and tell the chat
// what to offer next, that a topic is done, or how a quiz stands.

#include <QString>
#include <QStringList>

#include <optional>

struct SuggestionsReply {
    QString text;                // what the chat shows
    QStringList suggestions;     // at most kMaxSuggestions
    bool topicComplete = false;
};

struct QuizReply {
    QString text;
    bool quizComplete = false;
    std::optional<qint64> currentQuestion;
    std::optional<qint64> quizTotal;
    std::optional<QString> grade;   // "correct", "partial" or "incorrect"
};

namespace TutorControlLines {
inline constexpr int kMaxSuggestions = 4;
// At most this many lines at the end of a reply are read as control lines.
inline constexpr int kMaxControlLines = 2;

SuggestionsReply parseSuggestions(const QString &reply);
QuizReply parseQuizControlLines(const QString &reply);
// The student asks for a quiz: the text begins with "quiz me" (any case) and a word boundary.
bool isQuizIntent(const QString &text);
// Points a grade earns: 1 correct, 0.5 partial, 0 otherwise.
double pointsFor(const QString &grade);
} // namespace TutorControlLines
