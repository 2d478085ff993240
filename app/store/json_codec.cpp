#include "store/json_codec.h"

#include "store/store_format.h"

#include <QDateTime>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

namespace store {

using Json = nlohmann::ordered_json;

namespace {

// As deep as a stored value may nest, so whatever JSON brings in can also be stored.
constexpr int kMaxJsonNesting = 256;

// Refuses text nested past the limit before any parser (or our own recursive reader) sees it, so no
// input can run the stack out, however deep. Brackets inside strings do not count.
bool nestingWithinLimit(const QByteArray &utf8)
{
    int depth = 0;
    bool inString = false;
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const char c = utf8[i];
        if (inString) {
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxJsonNesting) return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

QString fromStd(const std::string &s)
{
    return format::utf8ToString(s.data(), s.size());
}

std::string toStd(const QString &s)
{
    const QByteArray utf8 = s.toUtf8();
    return std::string(utf8.constData(), size_t(utf8.size()));
}

Value fromJsonNode(const Json &j)
{
    switch (j.type()) {
    case Json::value_t::null: return Value();
    case Json::value_t::boolean: return Value(j.get<bool>());
    case Json::value_t::number_integer: return Value(qint64(j.get<std::int64_t>()));
    case Json::value_t::number_unsigned: {
        const auto u = j.get<std::uint64_t>();
        if (u <= std::uint64_t(std::numeric_limits<qint64>::max())) return Value(qint64(u));
        return Value(double(u));
    }
    case Json::value_t::number_float: return Value(j.get<double>());
    case Json::value_t::string: return Value(fromStd(j.get_ref<const std::string &>()));
    case Json::value_t::array: {
        ValueList list;
        list.reserve(qsizetype(j.size()));
        for (const auto &item : j) list.append(fromJsonNode(item));
        return Value(list);
    }
    case Json::value_t::object: {
        ValueMap map;
        for (auto it = j.begin(); it != j.end(); ++it) map.insert(fromStd(it.key()), fromJsonNode(it.value()));
        return Value(map);
    }
    case Json::value_t::binary:
    case Json::value_t::discarded:
        break;
    }
    return Value();
}

template <typename T>
Json arrayOf(const QList<T> &items)
{
    Json out = Json::array();
    for (const auto &item : items) out.push_back(item);
    return out;
}

Json toJsonNode(const Value &v)
{
    switch (v.type()) {
    case Value::Type::Null: return nullptr;
    case Value::Type::Int: return std::int64_t(v.toInt());
    case Value::Type::Real: {
        const double d = v.toReal();
        return std::isfinite(d) ? Json(d) : Json(nullptr);
    }
    case Value::Type::Bool: return v.toBool();
    case Value::Type::Text: return toStd(v.toText());
    case Value::Type::BigInt: return toStd(v.bigIntText());
    case Value::Type::Bytes: {
        Json out = Json::array();
        for (char c : v.toBytes()) out.push_back(int(quint8(c)));
        return out;
    }
    case Value::Type::IntList: {
        Json out = Json::array();
        for (qint64 i : v.toIntList()) out.push_back(std::int64_t(i));
        return out;
    }
    case Value::Type::RealList: {
        Json out = Json::array();
        for (double d : v.toRealList()) out.push_back(std::isfinite(d) ? Json(d) : Json(nullptr));
        return out;
    }
    case Value::Type::BoolList: return arrayOf(v.toBoolList());
    case Value::Type::TextList: {
        Json out = Json::array();
        for (const QString &s : v.toTextList()) out.push_back(toStd(s));
        return out;
    }
    case Value::Type::List: {
        Json out = Json::array();
        for (const Value &item : v.toList()) out.push_back(toJsonNode(item));
        return out;
    }
    case Value::Type::Map: {
        Json out = Json::object();
        for (const auto &[key, item] : v.toMap().entries()) {
            const QString name = key.isText() ? key.toText() : toJsonText(key);
            out[toStd(name)] = toJsonNode(item);
        }
        return out;
    }
    case Value::Type::RefList: {
        Json out = Json::array();
        for (const auto &k : v.toRefList().keys) out.push_back(k.isInt ? Json(k.intKey) : Json(toStd(k.textKey)));
        return out;
    }
    case Value::Type::LocalDateTime:
    case Value::Type::DateTime: {
        const ValueDateTime dt = v.toDateTime();
        QDateTime when = QDateTime::fromMSecsSinceEpoch(qint64(dt.msSinceEpoch), dt.isUtc ? Qt::UTC : Qt::LocalTime);
        return toStd(when.toString(Qt::ISODateWithMs));
    }
    }
    return nullptr;
}

} // namespace

std::optional<Value> parseJson(const QByteArray &utf8, QString *error)
{
    if (!nestingWithinLimit(utf8)) {
        if (error) *error = QStringLiteral("the JSON nests deeper than %1 levels").arg(kMaxJsonNesting);
        return std::nullopt;
    }
    try {
        const Json j = Json::parse(utf8.constBegin(), utf8.constEnd());
        return fromJsonNode(j);
    } catch (const Json::exception &e) {
        if (error) *error = QString::fromUtf8(e.what());
        return std::nullopt;
    }
}

std::optional<Value> parseJson(const QString &text, QString *error)
{
    return parseJson(text.toUtf8(), error);
}

QByteArray toJson(const Value &value, bool indented)
{
    // Replace keeps a lone surrogate from throwing; our texts come from QString and are valid otherwise.
    const std::string s = toJsonNode(value).dump(indented ? 2 : -1, ' ', false, Json::error_handler_t::replace);
    return QByteArray(s.data(), qsizetype(s.size()));
}

QString toJsonText(const Value &value, bool indented)
{
    return QString::fromUtf8(toJson(value, indented));
}

} // namespace store
