/*
 * Value keeps the small kinds (whole number, real, boolean) inline and every other kind in one
 * heap block counted by reference and shared between copies. Texts and big integers use a QString
 * block, bytes a QByteArray block, and the list, map, reference and date kinds a Node variant.
 * m_type alone decides which block type release() deletes, so it must always match what hold()
 * allocated. ValueMap keeps its entries in insertion order and searches them one by one until it
 * reaches kLinearBelow entries. From then on it also keeps an open-addressing index, which lookup,
 * insertion and removal use whenever it is present.
 */
#include "store/value.h"

#include <QHashFunctions>
#include <cmath>
#include <limits>
#include <variant>

namespace store {

// The variant's alternative must agree with m_type: the compound getters call std::get with the
// type that the kind implies. DateTime and LocalDateTime both hold a ValueDateTime, and operator==
// compares these variants directly.
struct Value::Node {
    std::variant<QList<qint64>, QList<double>, QList<bool>, QStringList, ValueList, ValueMap,
                 ValueRefList, ValueDateTime>
        data;
};

// hold() allocates the block with one reference, owned by this value.
Value::Value(const QString &v) : m_type(Type::Text) { hold(v); }
Value::Value(QString &&v) : m_type(Type::Text) { hold(std::move(v)); }
Value::Value(const QByteArray &v) : m_type(Type::Bytes) { hold(v); }
Value::Value(const QList<qint64> &v) : m_type(Type::IntList) { hold(Node{v}); }
Value::Value(const QList<double> &v) : m_type(Type::RealList) { hold(Node{v}); }
Value::Value(const QList<bool> &v) : m_type(Type::BoolList) { hold(Node{v}); }
Value::Value(const QStringList &v) : m_type(Type::TextList) { hold(Node{v}); }
Value::Value(const ValueList &v) : m_type(Type::List) { hold(Node{v}); }
Value::Value(const ValueMap &v) : m_type(Type::Map) { hold(Node{v}); }
Value::Value(ValueList &&v) : m_type(Type::List) { hold(Node{std::move(v)}); }
Value::Value(ValueMap &&v) : m_type(Type::Map) { hold(Node{std::move(v)}); }

// r stays null until hold() has succeeded. If the allocation throws, the destructor sees a null
// value and releases nothing; setting the type first would make it release an unset pointer.
Value Value::fromRefList(const ValueRefList &v)
{
    Value r;
    r.hold(Node{v});
    r.m_type = Type::RefList;
    return r;
}

Value Value::fromDateTime(const ValueDateTime &v)
{
    Value r;
    r.hold(Node{v});
    // The hasZone flag alone picks the kind; both kinds store the same struct.
    r.m_type = v.hasZone ? Type::DateTime : Type::LocalDateTime;
    return r;
}

// The text is stored as given, with no check that it holds digits. Only the tag differs from a
// text value, so release, equality and hashing treat it as a QString block.
Value Value::fromBigInt(const QString &decimalText)
{
    Value r(decimalText);
    r.m_type = Type::BigInt;
    return r;
}

void Value::release() noexcept
{
    // The last owner frees the block; acquire makes every other owner's last use happen before that.
    if (m_shared->refs.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    // Shared has no virtual destructor, so each block must be deleted as its concrete Held type,
    // chosen here from the kind.
    switch (m_type) {
    case Type::Text: case Type::BigInt: delete static_cast<Held<QString> *>(m_shared); break;
    case Type::Bytes: delete static_cast<Held<QByteArray> *>(m_shared); break;
    default: delete static_cast<Held<Node> *>(m_shared); break;
    }
}

const Value::Node *Value::node() const
{
    // Returns nullptr for the inline kinds and for the three QString/QByteArray kinds. Callers
    // check m_type before dereferencing the result.
    return isShared() && m_type != Type::Text && m_type != Type::BigInt && m_type != Type::Bytes ? &held<Node>() : nullptr;
}

// The fresh node is this value's alone, so it may be filled in place.
template <typename T>
T &Value::resetTo(Type type)
{
    // The new node is swapped into this value; the previous content ends up in fresh and is
    // released when fresh goes out of scope.
    Value fresh;
    auto *node = new Held<Node>(Node{T()});
    fresh.m_shared = node;
    fresh.m_type = type;
    swap(fresh);
    // node is read through the saved pointer because, after the swap, fresh holds the old content.
    // The reference stays valid while this value owns the node; a copy made earlier would share it
    // and see the changes.
    return std::get<T>(node->data.data);
}

ValueMap &Value::resetToMap() { return resetTo<ValueMap>(Type::Map); }
ValueList &Value::resetToList() { return resetTo<ValueList>(Type::List); }

bool Value::isList() const
{
    switch (m_type) {
    case Type::IntList: case Type::RealList: case Type::BoolList: case Type::TextList: case Type::List:
        return true;
    default:
        return false;
    }
}

// There is no conversion between kinds: Value(2.0).toInt() returns the fallback, 0.
qint64 Value::toInt(qint64 fallback) const
{
    return m_type == Type::Int ? m_int : fallback;
}

double Value::toReal(double fallback) const
{
    return m_type == Type::Real ? m_real : fallback;
}

// Whole numbers are widened to double, so magnitudes above 2^53 can lose their low digits.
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
    return m_type == Type::Text ? held<QString>() : fallback;
}

QByteArray Value::toBytes() const
{
    return m_type == Type::Bytes ? held<QByteArray>() : QByteArray();
}

// Each getter returns an empty list for any other kind, including other list kinds: toIntList() on
// a RealList is empty.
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
    // Only the mixed List kind gives a pointer; the typed lists give nullptr even though isList()
    // is true for them.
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
    return m_type == Type::BigInt ? held<QString>() : QString();
}

namespace {
// Each element becomes a Value of its own kind. For example, IntList {1, 2} becomes a List of two
// Int values, and TextList {"a"} becomes one Text value.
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

// The value is returned by copy. A missing key and a key stored with null both read as null.
Value Value::operator[](const QString &key) const
{
    if (m_type != Type::Map) return {};
    const Value *found = std::get<ValueMap>(node()->data).find(key);
    return found ? *found : Value();
}

// The kinds must match before any content is compared, so Int 1 and Real 1.0 are unequal.
bool Value::operator==(const Value &other) const
{
    if (m_type != other.m_type) return false;
    switch (m_type) {
    case Type::Null: return true;
    case Type::Int: return m_int == other.m_int;
    // Every NaN equals every other, so that NaN round-trips compare equal.
    case Type::Real: return m_real == other.m_real || (std::isnan(m_real) && std::isnan(other.m_real));
    case Type::Bool: return m_bool == other.m_bool;
    default: break;
    }
    // Two values that share one block are equal without a content comparison.
    if (m_shared == other.m_shared) return true;
    switch (m_type) {
    case Type::Text: case Type::BigInt: return held<QString>() == other.held<QString>();
    case Type::Bytes: return held<QByteArray>() == other.held<QByteArray>();
    // Variant equality compares nested Values with this same operator, and map equality is
    // order-sensitive, so the same pairs in another order are unequal.
    default: return held<Node>().data == other.held<Node>().data;
    }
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
    // Reached only for a number outside the enum.
    return {};
}

// ---- ValueMap

namespace {
// Mixing in the Text kind makes a QStringView key hash exactly like a Text Value holding the same
// characters. That lets the text-only lookups find keys that were inserted as Values.
size_t textHash(QStringView text, size_t seed)
{
    return ::qHash(int(Value::Type::Text), seed) ^ ::qHash(text, seed);
}
} // namespace

size_t qHash(const Value &value, size_t seed)
{
    // Text uses the same function as the view lookups; changing one without the other breaks
    // indexed text lookups.
    if (const QString *text = value.textIfText()) return textHash(*text, seed);
    const size_t kind = ::qHash(int(value.type()), seed);
    switch (value.type()) {
    case Value::Type::Int: return kind ^ ::qHash(value.toInt(), seed);
    case Value::Type::Real: {
        const double d = value.toReal();
        // Equality treats every NaN as equal and 0.0 as equal to -0.0, so these cases hash by kind
        // alone to stay consistent with it.
        if (std::isnan(d) || d == 0) return kind;
        return kind ^ ::qHash(d, seed);
    }
    case Value::Type::Bool: return kind ^ ::qHash(value.toBool(), seed);
    case Value::Type::Bytes: return kind ^ ::qHash(*value.bytesIfBytes(), seed);
    // A BigInt and a Text with the same characters differ only through the kind hash.
    case Value::Type::BigInt: return kind ^ ::qHash(value.bigIntText(), seed);
    default: return kind;
    }
}

namespace {
// The index's own hashes use the process's random seed, so keys chosen to collide cannot be prepared.
quint32 indexHash(size_t h)
{
    // Folds a 64-bit hash into 32 bits by XOR-ing its halves. When size_t is 32 bits, the shift
    // yields 0 and h passes through unchanged.
    return quint32(h ^ (quint64(h) >> 32));
}
quint32 keyHash(const Value &key)
{
    return indexHash(qHash(key, QHashSeed::globalSeed()));
}
quint32 keyHash(QStringView key)
{
    return indexHash(textHash(key, QHashSeed::globalSeed()));
}
// The position is stored plus one, so a stored slot is never 0 and 0 can mark an empty place. For
// example, hash 5 and entry 0 give 0x0000000500000001.
constexpr quint64 slotFor(quint32 hash, qsizetype entry)
{
    return (quint64(hash) << 32) | quint64(entry + 1);
}
constexpr quint32 slotHash(quint64 slot) { return quint32(slot >> 32); }
constexpr qsizetype slotEntry(quint64 slot) { return qsizetype(slot & 0xffffffffu) - 1; }
} // namespace

// Goes through insert(), so a repeated key keeps its first position with the last value given.
ValueMap::ValueMap(std::initializer_list<std::pair<QString, Value>> entries)
{
    for (const auto &[k, v] : entries) insert(k, v);
}

// Linear probing from hash & mask. The loop ends because the table is never more than half full,
// so an empty slot always exists. The stored hash is compared before the key, so most collisions
// skip the key comparison.
qsizetype ValueMap::slotOf(const Value &key, quint32 hash) const
{
    const qsizetype mask = m_index.size() - 1;
    const quint64 *table = m_index.constData();
    for (qsizetype i = hash & mask;; i = (i + 1) & mask) {
        const quint64 slot = table[i];
        if (slot == 0 || (slotHash(slot) == hash && m_entries.at(slotEntry(slot)).first == key)) return i;
    }
}

// Only Text keys can match here; an entry with a non-text key and the same hash is passed over.
qsizetype ValueMap::slotOfText(QStringView key, quint32 hash) const
{
    const qsizetype mask = m_index.size() - 1;
    const quint64 *table = m_index.constData();
    for (qsizetype i = hash & mask;; i = (i + 1) & mask) {
        const quint64 slot = table[i];
        if (slot == 0) return i;
        if (slotHash(slot) != hash) continue;
        const QString *text = m_entries.at(slotEntry(slot)).first.textIfText();
        if (text && *text == key) return i;
    }
}

// In indexed mode a missing key lands on an empty slot, and slotEntry(0) is 0 - 1 = -1, the same
// "not found" as the linear search.
qsizetype ValueMap::indexOf(const Value &key) const
{
    if (const QString *text = key.textIfText()) return indexOfText(*text);
    if (!m_index.isEmpty()) return slotEntry(m_index.at(slotOf(key, keyHash(key))));
    for (qsizetype i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].first == key) return i;
    return -1;
}

qsizetype ValueMap::indexOfText(QStringView key) const
{
    if (!m_index.isEmpty()) return slotEntry(m_index.at(slotOfText(key, keyHash(key))));
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        const QString *text = m_entries[i].first.textIfText();
        if (text && *text == key) return i;
    }
    return -1;
}

// Does not look for an existing key; callers place only entries known to be absent from the table.
void ValueMap::placeInIndex(quint32 hash, qsizetype entry)
{
    const qsizetype mask = m_index.size() - 1;
    quint64 *table = m_index.data();
    qsizetype i = hash & mask;
    while (table[i] != 0) i = (i + 1) & mask;
    table[i] = slotFor(hash, entry);
}

// A table of `size` places (a power of two, more than twice the entries). Growing keeps each key's hash
// from the old table; a fresh one hashes every key.
void ValueMap::rebuildIndex(qsizetype size)
{
    // old takes the table, so m_index starts all empty before anything is placed.
    const QList<quint64> old = std::move(m_index);
    m_index = QList<quint64>(size, 0);
    if (!old.isEmpty()) {
        for (const quint64 slot : old)
            if (slot != 0) placeInIndex(slotHash(slot), slotEntry(slot));
        return;
    }
    // Reached when there was no table, for example after remove() cleared it; every key is hashed
    // again.
    for (qsizetype i = 0; i < m_entries.size(); ++i) placeInIndex(keyHash(m_entries[i].first), i);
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
    // The key is wrapped as a Text Value, which is what text lookups match.
    insertEntry(Value(key), std::move(value));
}

// Without an index, insertion checks for the key by linear search. On reaching kLinearBelow (32)
// entries, it builds a 128-slot table, a quarter full.
void ValueMap::insertEntry(Value key, Value value)
{
    if (m_index.isEmpty()) {
        const qsizetype at = indexOf(key);
        if (at >= 0) {
            m_entries[at].second = std::move(value);
            return;
        }
        m_entries.append({std::move(key), std::move(value)});
        if (m_entries.size() >= kLinearBelow) rebuildIndex(4 * kLinearBelow);
        return;
    }
    const quint32 hash = keyHash(key);
    const qsizetype slot = slotOf(key, hash);
    // The probe returned either the slot that already holds the key, in which case only the value
    // is replaced and the position kept, or the empty slot where the key belongs.
    const quint64 found = m_index.at(slot);
    if (found != 0) {
        m_entries[slotEntry(found)].second = std::move(value);
        return;
    }
    m_entries.append({std::move(key), std::move(value)});
    // At most half full, so a key not in the map is told apart after a step or two.
    if (2 * m_entries.size() > m_index.size()) {
        // For example, the 65th entry in a 128-slot table gives 130 > 128, so the table grows to
        // 256. The rebuild carries only the existing slots, and the slot found earlier refers to
        // the old table, so the new entry is placed separately.
        rebuildIndex(2 * m_index.size());
        placeInIndex(hash, m_entries.size() - 1);
    } else {
        m_index[slot] = slotFor(hash, m_entries.size() - 1);
    }
}

void ValueMap::setValueAt(qsizetype at, Value value)
{
    m_entries[at].second = std::move(value);
}

// removeAt shifts every later entry down by one, so the stored positions become stale. The index
// is dropped and rebuilt at the same size by rehashing, or not at all once the map falls below
// kLinearBelow, for example from 32 entries to 31.
bool ValueMap::remove(const QString &key)
{
    const qsizetype i = indexOfText(key);
    if (i < 0) return false;
    m_entries.removeAt(i);
    if (!m_index.isEmpty()) {
        const qsizetype size = m_index.size();
        m_index.clear();
        if (m_entries.size() >= kLinearBelow) rebuildIndex(size);
    }
    return true;
}

// Non-text keys are skipped, so the list can be shorter than size().
QStringList ValueMap::keys() const
{
    QStringList out;
    out.reserve(m_entries.size());
    for (const auto &e : m_entries)
        if (const QString *text = e.first.textIfText()) out.append(*text);
    return out;
}

// Only the entries are compared, in order; the index plays no part.
bool ValueMap::operator==(const ValueMap &other) const
{
    return m_entries == other.m_entries;
}

} // namespace store
