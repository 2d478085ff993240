#pragma once
// Reading content files key by key with fixed kinds: required or optional text, lists that default to
// empty, optional objects. A present value of the wrong kind throws ContentError for the whole file.

#include "models/content_error.h"
#include "store/value.h"

#include <QStringList>

#include <optional>

namespace fields {

// Far above any real lesson or outline, and low enough that a hostile file cannot stall the pages that
// show it: a longer text or list fails the whole file.
constexpr qsizetype kMaxTextLength = 100000;
constexpr qsizetype kMaxListItems = 1000;

// Keys that several kinds of record read.
inline const QString kId = QStringLiteral("id");
inline const QString kDifficulty = QStringLiteral("difficulty");

// The text a value prints as: numbers in their shortest form ("5", "2.0"), null as "null", lists and maps
// spelled out. Used where content accepts any value as text.
QString textForm(const Value &value);

// The value as a JSON object, or a ContentError naming what was expected.
ValueMap requireObject(const Value &value, const QString &what);
// JSON text whose top level must be an object (a content file).
ValueMap parseJsonObject(const QString &text, const QString &what);

QString requiredText(const ValueMap &map, const QString &key);
std::optional<QString> optionalText(const ValueMap &map, const QString &key);
QStringList requiredTextList(const ValueMap &map, const QString &key);
QStringList textList(const ValueMap &map, const QString &key);
// Must be there as text although nothing keeps it.
void validatedText(const ValueMap &map, const QString &key);
// Absent, null, true or false; anything else fails.
void validatedOptionalBool(const ValueMap &map, const QString &key);
// A number truncated toward zero (clamped to int); absent or null gives the fallback; anything else fails.
int truncatedNumber(const ValueMap &map, const QString &key, int fallback);
// A whole number only: a real such as 2.0 fails, as does absence or null.
int requiredWholeNumber(const ValueMap &map, const QString &key);
// true or false; absent or null gives the fallback; anything else fails.
bool optionalBool(const ValueMap &map, const QString &key, bool fallback);
// An object's entries with keys and values in their text form (a later duplicate key replaces the value in
// the first key's place); any other value gives no entries.
QList<std::pair<QString, QString>> textPairs(const ValueMap &map, const QString &key);
// The JSON objects of a list, for the caller's reader. Absent or null gives an empty list unless required.
ValueList objectItems(const ValueMap &map, const QString &key, bool required);

template <typename T>
QList<T> objectList(const ValueMap &map, const QString &key, bool required = false)
{
    QList<T> out;
    for (const Value &item : objectItems(map, key, required)) out.append(T::fromJson(item.toMap()));
    return out;
}

template <typename T>
std::optional<T> optionalObject(const ValueMap &map, const QString &key)
{
    const Value v = map.value(key);
    if (v.isNull()) return std::nullopt;
    return T::fromJson(requireObject(v, QLatin1Char('"') + key + QLatin1Char('"')));
}

} // namespace fields
