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
#include <variant>

namespace store {

class Value;
using ValueList = QList<Value>;

// Insertion-ordered map. Keys are values (the file format allows any); the application uses text keys.
class ValueMap {
public:
    using Entry = std::pair<Value, Value>;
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
    // For a reader that knows the key is not in the map yet, and where an earlier one is.
    void appendNew(Value key, Value value);
    void setValueAt(qsizetype at, Value value);
    bool remove(const QString &key);
    QStringList keys() const;
    // On a temporary map (`v.toMap().entries()` in a range-for) the entries move out, so the loop never
    // walks a list inside a map that is already gone.
    const QList<Entry> &entries() const & { return m_entries; }
    QList<Entry> entries() && { return std::move(m_entries); }
    bool operator==(const ValueMap &other) const;

private:
    qsizetype indexOf(const Value &key) const;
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

    Value() = default;
    Value(std::nullptr_t) {}
    Value(qint64 v) : m_type(Type::Int), m_scalar(v) {}
    Value(int v) : Value(qint64(v)) {}
    Value(double v) : m_type(Type::Real), m_scalar(v) {}
    Value(bool v) : m_type(Type::Bool), m_scalar(v) {}
    Value(const QString &v) : m_type(Type::Text), m_scalar(v) {}
    Value(QString &&v) : m_type(Type::Text), m_scalar(std::move(v)) {}
    Value(const char *utf8) : Value(QString::fromUtf8(utf8)) {}
    Value(const QByteArray &v) : m_type(Type::Bytes), m_scalar(v) {}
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

private:
    Type m_type = Type::Null;
    std::variant<std::monostate, qint64, double, bool, QString, QByteArray, std::shared_ptr<const Node>> m_scalar;
    const Node *node() const;
};

QString typeName(Value::Type type);
// Agrees with Value's ==: compound kinds hash by kind alone, every NaN and both zeros hash alike.
size_t qHash(const Value &value, size_t seed = 0);

} // namespace store

using store::Value;
using store::ValueList;
using store::ValueMap;
