/*
 * Implements the key readers that content models call on a parsed JSON object. Each reader looks
 * the key up, checks the value's kind and size, and either returns it as a plain Qt type or throws
 * ContentError naming the key in quotes and what it had to be. The private helpers build those
 * messages, cap texts and lists, and print values in text form. An absent key takes the same path
 * as null.
 */
#include "models/json_fields.h"

#include "store/json_codec.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace fields {

namespace {

QString quoted(const QString &key)
{
    return QLatin1Char('"') + key + QLatin1Char('"');
}

// Builds messages such as "\"title\" must be text"; being noreturn lets callers like
// truncatedNumber end without a return.
[[noreturn]] void wrongKind(const QString &key, const char *expected)
{
    throw ContentError(quoted(key) + QStringLiteral(" must be ") + QLatin1String(expected));
}

QString realText(double d)
{
    if (std::isnan(d)) return QStringLiteral("NaN");
    if (std::isinf(d)) return d > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    char buffer[64];
    // With no format given, to_chars writes the shortest text that reads back as the same double,
    // so 0.1 stays "0.1".
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, d);
    QString text = QString::fromLatin1(buffer, result.ptr - buffer);
    // A real always shows that it is one: 2.0, never 2.
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e'))) text += QStringLiteral(".0");
    return text;
}

void checkLength(const QString &text, const QString &key)
{
    // The limit counts UTF-16 code units, so a character outside the basic plane counts twice.
    if (text.size() > kMaxTextLength)
        throw ContentError(quoted(key) + QStringLiteral(" is longer than %1 characters").arg(kMaxTextLength));
}

ValueList listItems(const Value &list, const QString &key)
{
    ValueList items = list.toList();
    if (items.size() > kMaxListItems)
        throw ContentError(quoted(key) + QStringLiteral(" lists more than %1 items").arg(kMaxListItems));
    return items;
}

QStringList textItems(const Value &list, const QString &key)
{
    QStringList out;
    // The first item that is not text, or is too long, fails the whole list; no item is skipped.
    for (const Value &item : listItems(list, key)) {
        if (!item.isText()) wrongKind(key, "a list of text");
        checkLength(item.toText(), key);
        out.append(item.toText());
    }
    return out;
}

} // namespace

QString textForm(const Value &value)
{
    switch (value.type()) {
    case Value::Type::Null: return QStringLiteral("null");
    case Value::Type::Int: return QString::number(value.toInt());
    case Value::Type::Real: return realText(value.toReal());
    case Value::Type::Bool: return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    // Text is returned bare, without quotes, so a list holding "a" and 1 prints as [a, 1].
    case Value::Type::Text: return value.toText();
    case Value::Type::Map: {
        QStringList parts;
        // Keys print in text form too, so the object {"a": 1} gives {a: 1}.
        for (const auto &[k, v] : value.toMap().entries()) parts.append(textForm(k) + QStringLiteral(": ") + textForm(v));
        return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
    }
    default:
        if (value.isList()) {
            QStringList parts;
            for (const Value &item : value.toList()) parts.append(textForm(item));
            return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
        }
        return {};
    }
}

ValueMap requireObject(const Value &value, const QString &what)
{
    if (!value.isMap()) throw ContentError(what + QStringLiteral(" must be an object"));
    return value.toMap();
}

ValueMap parseJsonObject(const QString &text, const QString &what)
{
    QString error;
    const std::optional<Value> value = store::parseJson(text, &error);
    if (!value) throw ContentError(what + QStringLiteral(" is not valid JSON: ") + error);
    // Valid JSON whose top level is a list or a number fails here with "... must be an object".
    return requireObject(*value, what);
}

QString requiredText(const ValueMap &map, const QString &key)
{
    const Value v = map.value(key);
    if (!v.isText()) wrongKind(key, "text");
    checkLength(v.toText(), key);
    return v.toText();
}

std::optional<QString> optionalText(const ValueMap &map, const QString &key)
{
    const Value v = map.value(key);
    // Null and an absent key give nullopt; an empty text comes back as an empty text, not nullopt.
    if (v.isNull()) return std::nullopt;
    if (!v.isText()) wrongKind(key, "text or null");
    checkLength(v.toText(), key);
    return v.toText();
}

QStringList requiredTextList(const ValueMap &map, const QString &key)
{
    const Value v = map.value(key);
    if (!v.isList()) wrongKind(key, "a list of text");
    return textItems(v, key);
}

QStringList textList(const ValueMap &map, const QString &key)
{
    const Value v = map.value(key);
    // An empty JSON list also gives an empty result, so it cannot be told apart from absence.
    if (v.isNull()) return {};
    if (!v.isList()) wrongKind(key, "a list of text");
    return textItems(v, key);
}

void validatedText(const ValueMap &map, const QString &key)
{
    requiredText(map, key);
}

void validatedOptionalBool(const ValueMap &map, const QString &key)
{
    const Value v = map.value(key);
    if (!v.isNull() && !v.isBool()) wrongKind(key, "true, false or null");
}

namespace {
int clampedInt(double d)
{
    // Clamping in double first keeps the cast defined: 3e10 becomes int's maximum and -3e10 its
    // minimum.
    return int(std::clamp<double>(d, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}
} // namespace

int truncatedNumber(const ValueMap &map, const QString &key, int fallback)
{
    const Value v = map.value(key);
    if (v.isNull()) return fallback;
    if (v.isInt()) return clampedInt(double(v.toInt()));
    // NaN and infinities fall through to the error; 2.9 gives 2 and -2.9 gives -2.
    if (v.isReal() && std::isfinite(v.toReal())) return clampedInt(std::trunc(v.toReal()));
    wrongKind(key, "a number");
}

int requiredWholeNumber(const ValueMap &map, const QString &key)
{
    const Value v = map.value(key);
    if (!v.isInt()) wrongKind(key, "a whole number");
    return clampedInt(double(v.toInt()));
}

bool optionalBool(const ValueMap &map, const QString &key, bool fallback)
{
    const Value v = map.value(key);
    if (v.isNull()) return fallback;
    if (!v.isBool()) wrongKind(key, "true, false or null");
    return v.toBool();
}

QList<std::pair<QString, QString>> textPairs(const ValueMap &map, const QString &key)
{
    QList<std::pair<QString, QString>> out;
    const Value v = map.value(key);
    if (!v.isMap()) return out;
    if (v.toMap().size() > kMaxListItems)
        throw ContentError(quoted(key) + QStringLiteral(" holds more than %1 entries").arg(kMaxListItems));
    for (const auto &[k, value] : v.toMap().entries()) {
        const QString text = textForm(k);
        // A linear search per entry keeps the first key's position: keys 1 and "1" both print as
        // "1", so the later value replaces the earlier one in place.
        auto it = std::find_if(out.begin(), out.end(), [&](const auto &e) { return e.first == text; });
        if (it != out.end()) it->second = textForm(value);
        else out.append({text, textForm(value)});
    }
    return out;
}

ValueList objectItems(const ValueMap &map, const QString &key, bool required)
{
    const Value v = map.value(key);
    // A required list that is absent or null fails with "must be a list of objects".
    if (v.isNull() && !required) return {};
    if (!v.isList()) wrongKind(key, "a list of objects");
    const ValueList items = listItems(v, key);
    // Every item is checked before any is returned, so one non-object fails the whole list.
    for (const Value &item : items)
        if (!item.isMap()) wrongKind(key, "a list of objects");
    return items;
}

} // namespace fields
