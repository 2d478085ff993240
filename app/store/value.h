#pragma once
// The one dynamic value of the store, content files and the wire: whole numbers and reals stay apart,
// maps keep their insertion order.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <atomic>
#include <cstring>
#include <utility>

namespace store {

class Value;
using ValueList = QList<Value>;

// Insertion-ordered map. Keys are values (the file format allows any); the application uses text keys.
class ValueMap {
public:
    using Entry = std::pair<Value, Value>;
    // Maps with fewer entries are searched entry by entry and hold no hash lookup: below this a linear
    // search beats hashing (text keys mostly differ in length, which is compared first).
    static constexpr qsizetype kLinearBelow = 32;

    ValueMap() = default;
    ValueMap(std::initializer_list<std::pair<QString, Value>> entries);

    qsizetype size() const { return m_entries.size(); }
    bool isEmpty() const { return m_entries.isEmpty(); }
    void reserve(qsizetype entries) { m_entries.reserve(entries); }
    bool contains(const QString &key) const { return find(key) != nullptr; }
    // Missing keys read as null.
    Value value(const QString &key) const;
    const Value *find(const QString &key) const;
    // Replaces in place when the key exists, so the first position is kept.
    void insert(const QString &key, Value value);
    void insertEntry(Value key, Value value);
    // For a reader that knows where an earlier entry with the same key is.
    void setValueAt(qsizetype at, Value value);
    // For a decoder filling a map reserved beforehand that stays below kLinearBelow entries: an empty entry
    // to fill in place, with no check against earlier keys, and its removal.
    Entry &emplaceEntry() { return m_entries.emplace_back(); }
    void removeLastEntry() { m_entries.removeLast(); }
    bool remove(const QString &key);
    QStringList keys() const;
    // On a temporary map (`v.toMap().entries()` in a range-for) the entries move out, so the loop never
    // walks a list inside a map that is already gone.
    const QList<Entry> &entries() const & { return m_entries; }
    QList<Entry> entries() && { return std::move(m_entries); }
    bool operator==(const ValueMap &other) const;

private:
    qsizetype indexOf(const Value &key) const;
    qsizetype indexOfText(QStringView key) const;
    // The slot that holds the key's entry, or the empty slot where it would go.
    qsizetype slotOf(const Value &key, quint32 hash) const;
    qsizetype slotOfText(QStringView key, quint32 hash) const;
    void placeInIndex(quint32 hash, qsizetype entry);
    void rebuildIndex(qsizetype size);
    QList<Entry> m_entries;
    // The index, kept only once the map is large enough for a linear search to cost: an open-addressing
    // table of a power-of-two size, at most half full, each slot the key's hash in the high half and its
    // entry's position + 1 in the low half (0: empty). The hash kept beside the position spares a key
    // comparison on almost every other key met, and a rehash when the table grows. Shared between copies
    // like the entries.
    QList<quint64> m_index;
};

// A list of references to entries of another named store; readable, never produced by this system.
struct ValueRefList {
    QString storeName;
    struct Key { bool isInt = false; quint32 intKey = 0; QString textKey; bool operator==(const Key &) const = default; };
    QList<Key> keys;
    bool operator==(const ValueRefList &) const = default;
};

struct ValueDateTime {
    double msSinceEpoch = 0;
    bool isUtc = false;
    bool hasZone = true;   // false for the "date and time without zone" form
    bool operator==(const ValueDateTime &) const = default;
};

class Value {
public:
    enum class Type : quint8 {
        Null, Int, Real, Bool, Text, Bytes,
        IntList, RealList, BoolList, TextList, List, Map,
        RefList, LocalDateTime, BigInt, DateTime,
    };

    Value() noexcept : m_int(0) {}
    Value(std::nullptr_t) noexcept : m_int(0) {}
    Value(qint64 v) noexcept : m_type(Type::Int), m_int(v) {}
    Value(int v) noexcept : Value(qint64(v)) {}
    Value(double v) noexcept : m_type(Type::Real), m_real(v) {}
    Value(bool v) noexcept : m_type(Type::Bool), m_bool(v) {}
    Value(const QString &v);
    Value(QString &&v);
    Value(const char *utf8) : Value(QString::fromUtf8(utf8)) {}
    Value(const QByteArray &v);
    Value(const Value &other) noexcept
    {
        takeBits(other);
        if (isShared()) m_shared->refs.fetch_add(1, std::memory_order_relaxed);
    }
    // The moved-from value is null.
    Value(Value &&other) noexcept
    {
        takeBits(other);
        other.m_type = Type::Null;
        other.m_int = 0;
    }
    Value &operator=(const Value &other) noexcept
    {
        Value copy(other);
        swap(copy);
        return *this;
    }
    Value &operator=(Value &&other) noexcept
    {
        Value taken(std::move(other));
        swap(taken);
        return *this;
    }
    ~Value()
    {
        if (isShared()) release();
    }
    Value(const QList<qint64> &v);
    Value(const QList<double> &v);
    Value(const QList<bool> &v);
    Value(const QStringList &v);
    Value(const ValueList &v);
    Value(const ValueMap &v);
    Value(ValueList &&v);
    Value(ValueMap &&v);
    static Value fromRefList(const ValueRefList &v);
    static Value fromDateTime(const ValueDateTime &v);
    static Value fromBigInt(const QString &decimalText);

    Type type() const { return m_type; }
    bool isNull() const { return m_type == Type::Null; }
    bool isInt() const { return m_type == Type::Int; }
    bool isReal() const { return m_type == Type::Real; }
    bool isNumber() const { return isInt() || isReal(); }
    bool isBool() const { return m_type == Type::Bool; }
    bool isText() const { return m_type == Type::Text; }
    bool isBytes() const { return m_type == Type::Bytes; }
    bool isMap() const { return m_type == Type::Map; }
    // Any of the list kinds, typed or mixed (bytes excluded).
    bool isList() const;

    // Strict accessors: the fallback when the kind differs.
    qint64 toInt(qint64 fallback = 0) const;
    double toReal(double fallback = 0) const;          // reals only
    double toNumber(double fallback = 0) const;        // whole numbers and reals
    bool toBool(bool fallback = false) const;
    QString toText(const QString &fallback = {}) const;
    QByteArray toBytes() const;
    QList<qint64> toIntList() const;
    QList<double> toRealList() const;
    QList<bool> toBoolList() const;
    QStringList toTextList() const;
    // Any list kind as a mixed list of values; empty for anything else.
    ValueList toList() const;
    ValueMap toMap() const;
    ValueRefList toRefList() const;
    ValueDateTime toDateTime() const;
    QString bigIntText() const;

    // Map shortcut: the value under key, or null.
    Value operator[](const QString &key) const;

    bool operator==(const Value &other) const;
    bool operator!=(const Value &other) const { return !(*this == other); }

    struct Node; // the compound kinds, defined where they are used

    // For decoders: makes this value an empty map or list of its own, returned to be filled before the
    // value is first copied.
    ValueMap &resetToMap();
    ValueList &resetToList();
    // Views without a copy, for code that walks values: nullptr for any other kind. listIfList() is for
    // the mixed list kind only.
    const QString *textIfText() const { return m_type == Type::Text ? &held<QString>() : nullptr; }
    const QByteArray *bytesIfBytes() const { return m_type == Type::Bytes ? &held<QByteArray>() : nullptr; }
    const ValueList *listIfList() const;
    const ValueMap *mapIfMap() const;

    void swap(Value &other) noexcept
    {
        Value held;
        held.takeBits(*this);
        takeBits(other);
        other.takeBits(held);
        held.m_type = Type::Null;
    }

private:
    // Whatever does not fit in eight bytes (texts, bytes, lists, maps...) lives in one counted block that
    // copies share: a value takes 16 bytes, so a list of a few million small numbers stays small.
    struct Shared {
        std::atomic<int> refs{1};
    };
    template <typename T>
    struct Held : Shared {
        explicit Held(T v) : data(std::move(v)) {}
        T data;
    };
    // Every kind from Text on holds a block: texts and big integers a QString, bytes a QByteArray, the
    // rest a Node.
    bool isShared() const { return m_type >= Type::Text; }
    void release() noexcept;
    template <typename T>
    const T &held() const { return static_cast<const Held<T> *>(m_shared)->data; }
    template <typename T>
    void hold(T v) { m_shared = new Held<T>(std::move(v)); }
    const Node *node() const;
    template <typename T>
    T &resetTo(Type type);
    // Whichever member is live, bit for bit; the caller settles who owns a shared block.
    void takeBits(const Value &other) noexcept
    {
        m_type = other.m_type;
        std::memcpy(static_cast<void *>(&m_int), &other.m_int, sizeof m_int);
    }

    Type m_type = Type::Null;
    union {
        qint64 m_int;
        double m_real;
        bool m_bool;
        Shared *m_shared;
    };
};

QString typeName(Value::Type type);
// Agrees with Value's ==: compound kinds hash by kind alone, every NaN and both zeros hash alike.
size_t qHash(const Value &value, size_t seed = 0);

} // namespace store

// Copies share, and nothing inside points at the value itself: a list grows by moving its memory.
Q_DECLARE_TYPEINFO(store::Value, Q_RELOCATABLE_TYPE);

using store::Value;
using store::ValueList;
using store::ValueMap;
