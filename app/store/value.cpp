#include "store/value.h"

#include <cmath>
#include <limits>

namespace store {

struct Value::Node {
    std::variant<QList<qint64>, QList<double>, QList<bool>, QStringList, ValueList, ValueMap,
                 ValueRefList, ValueDateTime>
        data;
};

namespace {
template <typename T>
std::shared_ptr<const Value::Node> makeNode(T v)
{
    return std::make_shared<const Value::Node>(Value::Node{std::move(v)});
}
} // namespace

Value::Value(const QList<qint64> &v) : m_type(Type::IntList), m_node(makeNode(v)) {}
Value::Value(const QList<double> &v) : m_type(Type::RealList), m_node(makeNode(v)) {}
Value::Value(const QList<bool> &v) : m_type(Type::BoolList), m_node(makeNode(v)) {}
Value::Value(const QStringList &v) : m_type(Type::TextList), m_node(makeNode(v)) {}
Value::Value(const ValueList &v) : m_type(Type::List), m_node(makeNode(v)) {}
Value::Value(const ValueMap &v) : m_type(Type::Map), m_node(makeNode(v)) {}
Value::Value(ValueList &&v) : m_type(Type::List), m_node(makeNode(std::move(v))) {}
Value::Value(ValueMap &&v) : m_type(Type::Map), m_node(makeNode(std::move(v))) {}

Value Value::fromRefList(const ValueRefList &v)
{
    Value r;
    new (&r.m_node) std::shared_ptr<const Node>(makeNode(v));
    r.m_type = Type::RefList;
    return r;
}

Value Value::fromDateTime(const ValueDateTime &v)
{
    Value r;
    new (&r.m_node) std::shared_ptr<const Node>(makeNode(v));
    r.m_type = v.hasZone ? Type::DateTime : Type::LocalDateTime;
    return r;
}

Value Value::fromBigInt(const QString &decimalText)
{
    Value r;
    new (&r.m_text) QString(decimalText);
    r.m_type = Type::BigInt;
    return r;
}

namespace {
template <typename T>
T &resetTo(std::shared_ptr<const Value::Node> *slot)
{
    auto node = std::make_shared<Value::Node>(Value::Node{T()});
    T &inside = std::get<T>(node->data);
    new (slot) std::shared_ptr<const Value::Node>(std::move(node));
    return inside;
}
} // namespace

ValueMap &Value::resetToMap()
{
    destroy();
    ValueMap &map = resetTo<ValueMap>(&m_node);
    m_type = Type::Map;
    return map;
}

ValueList &Value::resetToList()
{
    destroy();
    ValueList &list = resetTo<ValueList>(&m_node);
    m_type = Type::List;
    return list;
}

bool Value::isList() const
{
    switch (m_type) {
    case Type::IntList: case Type::RealList: case Type::BoolList: case Type::TextList: case Type::List:
        return true;
    default:
        return false;
    }
}

qint64 Value::toInt(qint64 fallback) const
{
    return m_type == Type::Int ? m_int : fallback;
}

double Value::toReal(double fallback) const
{
    return m_type == Type::Real ? m_real : fallback;
}

double Value::toNumber(double fallback) const
{
    if (m_type == Type::Int) return double(m_int);
    return toReal(fallback);
}

bool Value::toBool(bool fallback) const
{
    return m_type == Type::Bool ? m_bool : fallback;
}

QString Value::toText(const QString &fallback) const
{
    return m_type == Type::Text ? m_text : fallback;
}

QByteArray Value::toBytes() const
{
    return m_type == Type::Bytes ? m_bytes : QByteArray();
}

#define KORVANI_NODE_GETTER(Name, Kind, T)                                   \
    T Value::Name() const                                                    \
    {                                                                        \
        if (m_type != Type::Kind) return {};                                 \
        return std::get<T>(node()->data);                                    \
    }
KORVANI_NODE_GETTER(toIntList, IntList, QList<qint64>)
KORVANI_NODE_GETTER(toRealList, RealList, QList<double>)
KORVANI_NODE_GETTER(toBoolList, BoolList, QList<bool>)
KORVANI_NODE_GETTER(toTextList, TextList, QStringList)
KORVANI_NODE_GETTER(toMap, Map, ValueMap)
KORVANI_NODE_GETTER(toRefList, RefList, ValueRefList)
#undef KORVANI_NODE_GETTER

const ValueList *Value::listIfList() const
{
    return m_type == Type::List ? &std::get<ValueList>(node()->data) : nullptr;
}

const ValueMap *Value::mapIfMap() const
{
    return m_type == Type::Map ? &std::get<ValueMap>(node()->data) : nullptr;
}

ValueDateTime Value::toDateTime() const
{
    if (m_type != Type::DateTime && m_type != Type::LocalDateTime) return {};
    return std::get<ValueDateTime>(node()->data);
}

QString Value::bigIntText() const
{
    return m_type == Type::BigInt ? m_text : QString();
}

namespace {
template <typename T>
ValueList widen(const QList<T> &items)
{
    ValueList out;
    out.reserve(items.size());
    for (const auto &item : items) out.append(Value(item));
    return out;
}
} // namespace

ValueList Value::toList() const
{
    switch (m_type) {
    case Type::List: return std::get<ValueList>(node()->data);
    case Type::IntList: return widen(toIntList());
    case Type::RealList: return widen(toRealList());
    case Type::BoolList: return widen(toBoolList());
    case Type::TextList: return widen(toTextList());
    default: return {};
    }
}

Value Value::operator[](const QString &key) const
{
    if (m_type != Type::Map) return {};
    const Value *found = std::get<ValueMap>(node()->data).find(key);
    return found ? *found : Value();
}

bool Value::operator==(const Value &other) const
{
    if (m_type != other.m_type) return false;
    const Node *a = node();
    const Node *b = other.node();
    if (a || b) return a == b || (a && b && a->data == b->data);
    switch (storage()) {
    case Storage::None: return true;
    case Storage::Int: return m_int == other.m_int;
    // Every NaN equals every other, so that NaN round-trips compare equal.
    case Storage::Real: return m_real == other.m_real || (std::isnan(m_real) && std::isnan(other.m_real));
    case Storage::Bool: return m_bool == other.m_bool;
    case Storage::Text: return m_text == other.m_text;
    case Storage::Bytes: return m_bytes == other.m_bytes;
    case Storage::Node: break;
    }
    return false;
}

QString typeName(Value::Type type)
{
    switch (type) {
    case Value::Type::Null: return QStringLiteral("null");
    case Value::Type::Int: return QStringLiteral("whole number");
    case Value::Type::Real: return QStringLiteral("real");
    case Value::Type::Bool: return QStringLiteral("boolean");
    case Value::Type::Text: return QStringLiteral("text");
    case Value::Type::Bytes: return QStringLiteral("bytes");
    case Value::Type::IntList: return QStringLiteral("list of whole numbers");
    case Value::Type::RealList: return QStringLiteral("list of reals");
    case Value::Type::BoolList: return QStringLiteral("list of booleans");
    case Value::Type::TextList: return QStringLiteral("list of texts");
    case Value::Type::List: return QStringLiteral("list");
    case Value::Type::Map: return QStringLiteral("map");
    case Value::Type::RefList: return QStringLiteral("reference list");
    case Value::Type::LocalDateTime: return QStringLiteral("date and time without zone");
    case Value::Type::BigInt: return QStringLiteral("big integer");
    case Value::Type::DateTime: return QStringLiteral("date and time");
    }
    return {};
}

// ---- ValueMap

size_t qHash(const Value &value, size_t seed)
{
    const size_t kind = ::qHash(int(value.type()), seed);
    switch (value.type()) {
    case Value::Type::Int: return kind ^ ::qHash(value.toInt(), seed);
    case Value::Type::Real: {
        const double d = value.toReal();
        if (std::isnan(d) || d == 0) return kind;
        return kind ^ ::qHash(d, seed);
    }
    case Value::Type::Bool: return kind ^ ::qHash(value.toBool(), seed);
    case Value::Type::Text: return kind ^ ::qHash(value.toText(), seed);
    case Value::Type::Bytes: return kind ^ ::qHash(value.toBytes(), seed);
    case Value::Type::BigInt: return kind ^ ::qHash(value.bigIntText(), seed);
    default: return kind;
    }
}

ValueMap::ValueMap(std::initializer_list<std::pair<QString, Value>> entries)
{
    for (const auto &[k, v] : entries) insert(k, v);
}

qsizetype ValueMap::indexOf(const Value &key) const
{
    if (!m_lookup.isEmpty()) return m_lookup.value(key, -1);
    if (const QString *text = key.textIfText()) return indexOfText(*text);
    for (qsizetype i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].first == key) return i;
    return -1;
}

qsizetype ValueMap::indexOfText(const QString &key) const
{
    if (!m_lookup.isEmpty()) return m_lookup.value(Value(key), -1);
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        const QString *text = m_entries[i].first.textIfText();
        if (text && *text == key) return i;
    }
    return -1;
}

void ValueMap::rebuildLookup()
{
    m_lookup.clear();
    if (m_entries.size() < kLinearBelow) return;
    m_lookup.reserve(m_entries.size());
    for (qsizetype i = 0; i < m_entries.size(); ++i) m_lookup.insert(m_entries[i].first, i);
}

const Value *ValueMap::find(const QString &key) const
{
    const qsizetype i = indexOfText(key);
    return i < 0 ? nullptr : &m_entries[i].second;
}

Value ValueMap::value(const QString &key) const
{
    const Value *v = find(key);
    return v ? *v : Value();
}

void ValueMap::insert(const QString &key, Value value)
{
    insertEntry(Value(key), std::move(value));
}

void ValueMap::insertEntry(Value key, Value value)
{
    const qsizetype i = indexOf(key);
    if (i >= 0) {
        m_entries[i].second = std::move(value);
        return;
    }
    appendNew(std::move(key), std::move(value));
}

void ValueMap::setValueAt(qsizetype at, Value value)
{
    m_entries[at].second = std::move(value);
}

void ValueMap::appendNew(Value key, Value value)
{
    m_entries.append({std::move(key), std::move(value)});
    if (!m_lookup.isEmpty())
        m_lookup.insert(m_entries.last().first, m_entries.size() - 1);
    else if (m_entries.size() == kLinearBelow)
        rebuildLookup();
}

bool ValueMap::remove(const QString &key)
{
    const qsizetype i = indexOfText(key);
    if (i < 0) return false;
    m_entries.removeAt(i);
    if (!m_lookup.isEmpty()) rebuildLookup();
    return true;
}

QStringList ValueMap::keys() const
{
    QStringList out;
    out.reserve(m_entries.size());
    for (const auto &e : m_entries)
        if (e.first.isText()) out.append(e.first.toText());
    return out;
}

bool ValueMap::operator==(const ValueMap &other) const
{
    return m_entries == other.m_entries;
}

} // namespace store
