#pragma once
// JSON text <-> Value. Strict UTF-8; `2` reads as a whole number and `2.0` as a real; key order kept.

#include "store/value.h"

#include <optional>

namespace store {

// Arrays read as mixed lists, objects as maps; a key given twice keeps its first place and takes its last
// value. nullopt (with a reason in error) on any malformed text or one nested deeper than 256 levels. The
// time is linear in the text's size, however many keys an object holds.
std::optional<Value> parseJson(const QByteArray &utf8, QString *error = nullptr);
std::optional<Value> parseJson(const QString &text, QString *error = nullptr);

// Bytes write as a list of numbers, date-times as ISO texts, non-finite reals as null.
QByteArray toJson(const Value &value, bool indented = false);
QString toJsonText(const Value &value, bool indented = false);

} // namespace store
