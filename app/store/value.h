#pragma once
// The one dynamic value of the store, content files and the wire: whole numbers and reals stay apart,
// maps keep their insertion order.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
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
    // The key must not be in the map yet.
    void appendNew(Value key, Value value);
    qsizetype indexOf(const Value &key) const;
    qsizetype indexOfText(const QString &key) const;
    void rebuildLookup();
    QList<Entry> m_entries;
    // Position of each key, kept only once the map is large enough for a linear search to cost.
    QHash<Value, qsizetype> m_lookup;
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
    enum class Type {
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
    Value(const QString &v) : m_type(Type::Text), m_text(v) {}
    Value(QString &&v) noexcept : m_type(Type::Text), m_text(std::move(v)) {}
    Value(const char *utf8) : Value(QString::fromUtf8(utf8)) {}
    Value(const QByteArray &v) : m_type(Type::Bytes), m_bytes(v) {}
    Value(const Value &other) { copyFrom(other); }
    // The moved-from value is null.
    Value(Value &&other) noexcept { moveFrom(other); }
    Value &operator=(const Value &other)
    {
        if (this != &other) {
            Value copy(other);
            destroy();
            moveFrom(copy);
        }
        return *this;
    }
    Value &operator=(Value &&other) noexcept
    {
        if (this != &other) {
            destroy();
            moveFrom(other);
        }
        return *this;
    }
    ~Value() { destroy(); }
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
    const QString *textIfText() const { return m_type == Type::Text ? &m_text : nullptr; }
    const QByteArray *bytesIfBytes() const { return m_type == Type::Bytes ? &m_bytes : nullptr; }
    const ValueList *listIfList() const;
    const ValueMap *mapIfMap() const;

private:
    // How each kind is held: compound kinds share one immutable node between copies.
    enum class Storage : quint8 { None, Int, Real, Bool, Text, Bytes, Node };
    static constexpr Storage storageOf(Type type)
    {
        switch (type) {
        case Type::Null: return Storage::None;
        case Type::Int: return Storage::Int;
        case Type::Real: return Storage::Real;
        case Type::Bool: return Storage::Bool;
        case Type::Text: case Type::BigInt: return Storage::Text;
        case Type::Bytes: return Storage::Bytes;
        default: return Storage::Node;
        }
    }
    Storage storage() const { return storageOf(m_type); }
    Q_ALWAYS_INLINE void destroy() noexcept
    {
        switch (storage()) {
        case Storage::Text: m_text.~QString(); break;
        case Storage::Bytes: m_bytes.~QByteArray(); break;
        case Storage::Node: m_node.~shared_ptr(); break;
        default: break;
        }
        m_type = Type::Null;
    }
    // Each expects this value destroyed (or never built). A move leaves the other value null.
    Q_ALWAYS_INLINE void moveFrom(Value &other) noexcept
    {
        takeFrom(std::move(other));
        other.destroy();
        other.m_int = 0;
    }
    void copyFrom(const Value &other) { takeFrom(other); }
    // Copies or moves the held data, as the reference it is given allows.
    template <typename V>
    Q_ALWAYS_INLINE void takeFrom(V &&other)
    {
        m_type = other.m_type;
        switch (storage()) {
        case Storage::None: m_int = 0; break;
        case Storage::Int: m_int = other.m_int; break;
        case Storage::Real: m_real = other.m_real; break;
        case Storage::Bool: m_bool = other.m_bool; break;
        case Storage::Text: new (&m_text) QString(std::forward<V>(other).m_text); break;
        case Storage::Bytes: new (&m_bytes) QByteArray(std::forward<V>(other).m_bytes); break;
        case Storage::Node: new (&m_node) std::shared_ptr<const Node>(std::forward<V>(other).m_node); break;
        }
    }
    const Node *node() const { return storage() == Storage::Node ? m_node.get() : nullptr; }

    Type m_type = Type::Null;
    union {
        qint64 m_int;
        double m_real;
        bool m_bool;
        QString m_text;
        QByteArray m_bytes;
        std::shared_ptr<const Node> m_node;
    };
};

QString typeName(Value::Type type);
// Agrees with Value's ==: compound kinds hash by kind alone, every NaN and both zeros hash alike.
size_t qHash(const Value &value, size_t seed = 0);

} // namespace store

using store::Value;
using store::ValueList;
using store::ValueMap;
