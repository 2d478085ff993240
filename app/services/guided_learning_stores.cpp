/*
 * Keeps the tutor's per-lesson state in the key-value store under three key families: a saved chat
 * per lesson and mode, a list of offline question-and-answer pairs per lesson, and a history of
 * quiz attempts per lesson. Reads tolerate damaged data: a value of the wrong shape reads as
 * empty, and items missing a required member are dropped one by one rather than failing the whole
 * read. Writes rebuild the full value and replace the key in a single put, so callers always save
 * a whole chat, list or history. Recording an attempt re-reads the history through the same
 * filter, so invalid items leave the store on that write.
 */
#include "services/guided_learning_stores.h"

#include "models/json_fields.h"
#include "models/stored_values.h"
#include "store/store.h"
#include "ui/clock.h"

namespace {

// The text form of a member, empty when absent or null.
QString textAt(const ValueMap &map, const QString &key)
{
    const Value value = map.value(key);
    // Null is tested first so an absent or null member becomes an empty string, which callers then
    // treat as missing.
    return value.isNull() ? QString() : fields::textForm(value);
}

// The maps of a stored list; anything that is not a list reads as none.
QList<ValueMap> mapItems(const Value &value)
{
    QList<ValueMap> maps;
    // An absent key or any non-list value gives no items, and non-map items inside a list are
    // skipped one by one.
    if (!value.isList()) return maps;
    for (const Value &item : value.toList())
        if (item.isMap()) maps.append(item.toMap());
    return maps;
}

// Only numeric values reach stored::wholeNumber; anything else, including null, is nullopt, so a
// caller can tell an absent total from zero.
std::optional<qint64> optionalWhole(const Value &value)
{
    if (!value.isNumber()) return std::nullopt;
    return stored::wholeNumber(value);
}

QDateTime parseIso(const QString &text)
{
    QDateTime when = QDateTime::fromString(text, Qt::ISODateWithMs);
    // The form with milliseconds is tried first, then plain ISO; text neither accepts stays
    // invalid and callers drop the item.
    if (!when.isValid()) when = QDateTime::fromString(text, Qt::ISODate);
    return when;
}

// Builds the same three members that validAttempts reads back.
ValueMap attemptMap(double score, qint64 total, const QString &completedAt)
{
    return ValueMap{{QStringLiteral("score"), score}, {QStringLiteral("total"), total}, {QStringLiteral("completedAt"), completedAt}};
}

} // namespace

QString GuidedLearningConversationStore::keyFor(const QString &lessonId, const QString &mode)
{
    // The mode comes before the lesson, e.g. lesson "L1" in mode "quiz" gives
    // "guided_convo_quiz_L1".
    return QStringLiteral("guided_convo_") + mode + QLatin1Char('_') + lessonId;
}

SavedGuidedChat GuidedLearningConversationStore::read(const QString &lessonId, const QString &mode)
{
    SavedGuidedChat chat;
    const Value stored = Store::get(keyFor(lessonId, mode));
    // A missing or non-map value returns the default chat: no messages or suggestions, both flags
    // false, score 0, graded 0, no total.
    if (!stored.isMap()) return chat;
    const ValueMap map = stored.toMap();
    for (const ValueMap &item : mapItems(map.value(QStringLiteral("messages")))) {
        GuidedLearningMessage message{textAt(item, QStringLiteral("role")), textAt(item, QStringLiteral("content"))};
        // A message is kept only when both role and content are non-empty.
        if (!message.role.isEmpty() && !message.content.isEmpty()) chat.messages.append(message);
    }
    const Value suggestions = map.value(QStringLiteral("suggestions"));
    if (suggestions.isList())
        for (const Value &item : suggestions.toList()) chat.suggestions.append(fields::textForm(item));
    // Comparing with Value(true) means only a stored boolean true sets the flag; a missing or any
    // other value reads as false.
    chat.topicComplete = map.value(QStringLiteral("topicComplete")) == Value(true);
    chat.quizComplete = map.value(QStringLiteral("quizComplete")) == Value(true);
    chat.quizScore = map.value(QStringLiteral("quizScore")).toNumber(0.0);
    chat.quizGraded = stored::wholeNumber(map.value(QStringLiteral("quizGraded")));
    // Stays nullopt when absent or non-numeric, matching save, which writes null when there is no
    // total.
    chat.quizTotal = optionalWhole(map.value(QStringLiteral("quizTotal")));
    return chat;
}

store::WriteResult GuidedLearningConversationStore::save(const QString &lessonId, const QString &mode, const SavedGuidedChat &chat)
{
    // An empty chat removes the key instead of storing one, so the next read gives the default
    // chat.
    if (chat.messages.isEmpty()) return clear(lessonId, mode);
    ValueList messages;
    messages.reserve(chat.messages.size());
    for (const GuidedLearningMessage &message : chat.messages) messages.append(Value(message.toJson()));
    const ValueMap map{
        {QStringLiteral("messages"), Value(messages)},
        {QStringLiteral("suggestions"), Value(chat.suggestions)},
        {QStringLiteral("topicComplete"), chat.topicComplete},
        {QStringLiteral("quizScore"), chat.quizScore},
        {QStringLiteral("quizGraded"), chat.quizGraded},
        {QStringLiteral("quizTotal"), chat.quizTotal ? Value(*chat.quizTotal) : Value()},
        {QStringLiteral("quizComplete"), chat.quizComplete},
    };
    return Store::put(keyFor(lessonId, mode), Value(map));
}

store::WriteResult GuidedLearningConversationStore::clear(const QString &lessonId, const QString &mode)
{
    return Store::remove(keyFor(lessonId, mode));
}

QString GuidedLearningOfflineCache::keyFor(const QString &lessonId)
{
    return QStringLiteral("guided_offline_qa_") + lessonId;
}

QList<CommonQuestion> GuidedLearningOfflineCache::read(const QString &lessonId)
{
    QList<CommonQuestion> pairs;
    for (const ValueMap &item : mapItems(Store::get(keyFor(lessonId)))) {
        CommonQuestion pair{textAt(item, QStringLiteral("question")), textAt(item, QStringLiteral("answer"))};
        // A pair with either side empty is dropped.
        if (!pair.question.isEmpty() && !pair.answer.isEmpty()) pairs.append(pair);
    }
    return pairs;
}

store::WriteResult GuidedLearningOfflineCache::save(const QString &lessonId, const QList<CommonQuestion> &pairs)
{
    ValueList list;
    list.reserve(pairs.size());
    for (const CommonQuestion &pair : pairs)
        list.append(Value(ValueMap{{QStringLiteral("question"), pair.question}, {QStringLiteral("answer"), pair.answer}}));
    // The list is written whole, replacing whatever was stored.
    return Store::put(keyFor(lessonId), Value(list));
}

QString GuidedQuizHistory::keyFor(const QString &lessonId)
{
    return QStringLiteral("guided_quiz_history_") + lessonId;
}

namespace {
// Pairs a parsed attempt with its date text as stored, so record can write kept attempts back
// without reformatting their dates.
struct StoredAttempt {
    GuidedQuizAttempt attempt;
    QString completedAtText;   // written back as it was read
};

QList<StoredAttempt> validAttempts(const QString &key)
{
    QList<StoredAttempt> attempts;
    for (const ValueMap &item : mapItems(Store::get(key))) {
        const Value score = item.value(QStringLiteral("score"));
        const std::optional<qint64> total = optionalWhole(item.value(QStringLiteral("total")));
        const QString text = textAt(item, QStringLiteral("completedAt"));
        const QDateTime when = parseIso(text);
        // An item is kept only with a numeric score, a numeric total above zero and a date that
        // parses; a total of 0 or an unparseable completedAt drops it.
        if (!score.isNumber() || !total || *total <= 0 || !when.isValid()) continue;
        attempts.append(StoredAttempt{GuidedQuizAttempt{score.toNumber(), *total, when}, text});
    }
    return attempts;
}
} // namespace

QList<GuidedQuizAttempt> GuidedQuizHistory::read(const QString &lessonId)
{
    QList<GuidedQuizAttempt> attempts;
    for (const StoredAttempt &stored : validAttempts(keyFor(lessonId))) attempts.append(stored.attempt);
    return attempts;
}

std::optional<GuidedQuizAttempt> GuidedQuizHistory::latest(const QString &lessonId)
{
    const QList<GuidedQuizAttempt> attempts = read(lessonId);
    if (attempts.isEmpty()) return std::nullopt;
    // The last item is the newest because record always appends.
    return attempts.last();
}

store::WriteResult GuidedQuizHistory::record(const QString &lessonId, qint64 total, double score)
{
    ValueList list;
    // The history is rebuilt from valid attempts only, so skipped items are not written back.
    for (const StoredAttempt &kept : validAttempts(keyFor(lessonId)))
        list.append(Value(attemptMap(kept.attempt.score, kept.attempt.total, kept.completedAtText)));
    // The new attempt is dated with the current local time as ISO text.
    list.append(Value(attemptMap(score, total, stored::localIsoText(Clock::now()))));
    return Store::put(keyFor(lessonId), Value(list));
}
