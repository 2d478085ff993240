#include "store/json_codec.h"

#include "store/store_utf8.h"

#include <QDateTime>
#include <QHash>
#include <QStringEncoder>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>
#include <string_view>
#include <vector>

namespace store {

namespace {

using Json = nlohmann::json;

// As deep as a stored value may nest, so whatever JSON brings in can also be stored.
constexpr int kMaxJsonNesting = 256;

QString tooDeepError()
{
    return QStringLiteral("the JSON nests deeper than %1 levels").arg(kMaxJsonNesting);
}

// Builds the Value straight from the parser's events, so a map's keys go through the map's own index:
// the time stays linear in the text's size, whatever the number of keys. A repeated key keeps its first
// position and takes its last value.
class ValueBuilder {
public:
    ValueBuilder() { m_open.reserve(16); }

    bool null() { return add(Value()); }
    bool boolean(bool v) { return add(Value(v)); }
    bool number_integer(Json::number_integer_t v) { return add(Value(qint64(v))); }
    bool number_unsigned(Json::number_unsigned_t v)
    {
        if (v <= Json::number_unsigned_t(std::numeric_limits<qint64>::max())) return add(Value(qint64(v)));
        return add(Value(double(v)));
    }
    bool number_float(Json::number_float_t v, const Json::string_t &) { return add(Value(v)); }
    bool string(Json::string_t &v) { return add(Value(format::utf8ToString(v.data(), v.size()))); }
    bool binary(Json::binary_t &) { return false; }   // JSON text never holds one
    bool start_object(std::size_t)
    {
        if (!open()) return false;
        m_open.back().map = &m_open.back().value.resetToMap();
        return true;
    }
    bool key(Json::string_t &k)
    {
        m_open.back().key = m_keys.key(k);
        return true;
    }
    bool end_object() { return close(); }
    bool start_array(std::size_t)
    {
        if (!open()) return false;
        m_open.back().list = &m_open.back().value.resetToList();
        return true;
    }
    bool end_array() { return close(); }
    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &e)
    {
        m_error = QString::fromUtf8(e.what());
        return false;
    }

    bool tooDeep() const { return m_tooDeep; }
    const QString &error() const { return m_error; }
    Value takeResult() { return std::move(m_result); }

private:
    // The keys of a list of records repeat from one record to the next: each short key is made once and
    // shared, which spares two allocations per member and their memory. A key meets the last one read
    // into its slot; a miss only replaces it.
    class KeyCache {
    public:
        Value key(const std::string &utf8)
        {
            if (utf8.size() > kLongest) return Value(format::utf8ToString(utf8.data(), utf8.size()));
            if (m_slots.empty()) m_slots.resize(kSlots);
            Slot &slot = m_slots[std::hash<std::string_view>()(utf8) % kSlots];
            if (slot.key.isNull() || slot.utf8 != utf8) {
                slot.utf8 = utf8;
                slot.key = Value(format::utf8ToString(utf8.data(), utf8.size()));
            }
            return slot.key;
        }

    private:
        static constexpr size_t kLongest = 32;
        static constexpr size_t kSlots = 256;
        struct Slot {
            std::string utf8;
            Value key;
        };
        std::vector<Slot> m_slots;
    };

    // An array or object being read. Its map or list lives in the value's own node, which stays put when
    // the frame moves.
    struct Frame {
        Value value;
        ValueMap *map = nullptr;
        ValueList *list = nullptr;
        Value key;   // the key the next member goes under, for a map
    };

    bool open()
    {
        if (qsizetype(m_open.size()) >= kMaxJsonNesting) {
            m_tooDeep = true;
            return false;
        }
        m_open.emplace_back();
        return true;
    }
    bool close()
    {
        Value done = std::move(m_open.back().value);
        m_open.pop_back();
        return add(std::move(done));
    }
    bool add(Value &&v)
    {
        if (m_open.empty()) {
            m_result = std::move(v);
            return true;
        }
        Frame &top = m_open.back();
        if (top.list) top.list->append(std::move(v));
        else top.map->insertEntry(std::move(top.key), std::move(v));
        return true;
    }

    std::vector<Frame> m_open;
    KeyCache m_keys;
    Value m_result;
    QString m_error;
    bool m_tooDeep = false;
};

// ---- writing

// Writes JSON text into a buffer that grows as it goes. Texts are written as the parser reads them back:
// UTF-8 without escapes past ASCII, control characters escaped.
class JsonWriter {
public:
    explicit JsonWriter(bool indented) : m_indented(indented) {}

    void write(const Value &v);
    QByteArray take()
    {
        m_out.resize(m_used);
        m_out.squeeze();
        return std::move(m_out);
    }

private:
    char *room(qsizetype n)
    {
        if (m_used + n > m_out.size()) m_out.resize(qMax(m_used + n, qMax<qsizetype>(256, m_out.size() * 2)));
        return m_out.data() + m_used;
    }
    void raw(const char *s, qsizetype n)
    {
        std::memcpy(room(n), s, size_t(n));
        m_used += n;
    }
    void put(char c)
    {
        *room(1) = c;
        ++m_used;
    }
    void literal(const char *s) { raw(s, qsizetype(std::strlen(s))); }
    void integer(qint64 v)
    {
        char *p = room(24);
        m_used += std::to_chars(p, p + 24, v).ptr - p;
    }
    void real(double v);
    void text(QStringView s);
    void textChunk(QStringView s);
    // Before a member of an array or object: the separator and, indented, a new line at the member's depth.
    void member(bool first)
    {
        if (!first) put(',');
        if (m_indented) lineBreak(m_depth);
    }
    void lineBreak(int depth)
    {
        char *p = room(1 + 2 * depth);
        *p = '\n';
        std::memset(p + 1, ' ', size_t(2 * depth));
        m_used += 1 + 2 * depth;
    }
    template <typename List, typename WriteItem>
    void array(const List &items, WriteItem writeItem);
    void map(const ValueMap &m);

    QByteArray m_out;
    qsizetype m_used = 0;
    int m_depth = 0;
    bool m_indented = false;
    // Stateless: each run stands alone, as QString::toUtf8 treats a whole text.
    QStringEncoder m_utf8{QStringEncoder::Utf8, QStringConverter::Flag::Stateless};
};

// The shortest text that reads back as the same real, laid out as "%g" would, and always with a point or
// an exponent so that it reads back as a real: 2.0, 0.001, 1e-05, 1.5e+300.
void JsonWriter::real(double v)
{
    if (!std::isfinite(v)) return literal("null");
    if (std::signbit(v)) put('-');
    v = std::fabs(v);
    if (v == 0) return literal("0.0");
    char sci[32];
    const char *end = std::to_chars(sci, sci + sizeof sci, v, std::chars_format::scientific).ptr;
    const char *e = std::find(static_cast<const char *>(sci), end, 'e');
    char digits[24];
    int k = 0;
    for (const char *p = sci; p < e; ++p)
        if (*p != '.') digits[k++] = *p;
    int exponent = 0;
    std::from_chars(e + (e[1] == '+' ? 2 : 1), end, exponent);
    const int n = exponent + 1;   // where the point goes, counted from the first digit
    constexpr int kMinExp = -4;
    constexpr int kMaxExp = std::numeric_limits<double>::digits10;
    char *p = room(k + 32);
    char *const start = p;
    if (k <= n && n <= kMaxExp) {
        std::memcpy(p, digits, size_t(k));
        std::memset(p + k, '0', size_t(n - k));
        p += n;
        *p++ = '.';
        *p++ = '0';
    } else if (0 < n && n <= kMaxExp) {
        std::memcpy(p, digits, size_t(n));
        p[n] = '.';
        std::memcpy(p + n + 1, digits + n, size_t(k - n));
        p += k + 1;
    } else if (kMinExp < n && n <= 0) {
        *p++ = '0';
        *p++ = '.';
        std::memset(p, '0', size_t(-n));
        p += -n;
        std::memcpy(p, digits, size_t(k));
        p += k;
    } else {
        *p++ = digits[0];
        if (k > 1) {
            *p++ = '.';
            std::memcpy(p, digits + 1, size_t(k - 1));
            p += k - 1;
        }
        *p++ = 'e';
        int x = n - 1;
        *p++ = x < 0 ? '-' : '+';
        x = std::abs(x);
        if (x < 10) *p++ = '0';
        p = std::to_chars(p, p + 4, x).ptr;
    }
    m_used += p - start;
}

void JsonWriter::text(QStringView s)
{
    put('"');
    // In pieces, so a long text never needs room for its worst case at once; a piece never splits a pair.
    constexpr qsizetype kPiece = 4096;
    while (s.size() > kPiece) {
        const qsizetype cut = QChar::isHighSurrogate(s[kPiece - 1].unicode()) ? kPiece - 1 : kPiece;
        textChunk(s.first(cut));
        s = s.sliced(cut);
    }
    textChunk(s);
    put('"');
}

void JsonWriter::textChunk(QStringView s)
{
    static constexpr char kHex[] = "0123456789abcdef";
    // An escape takes at most six bytes per unit; a unit takes at most three in UTF-8.
    char *const start = room(6 * s.size());
    char *p = start;
    const char16_t *u = s.utf16();
    const char16_t *const end = u + s.size();
    while (u < end) {
        const char16_t c = *u;
        if (c >= 0x80) {
            // Everything up to the next ASCII unit goes through Qt's encoder, which decides what a lone
            // surrogate becomes just as QString::toUtf8 does.
            const char16_t *run = u;
            while (run < end && *run >= 0x80) ++run;
            p = m_utf8.appendToBuffer(p, QStringView(u, run));
            u = run;
            continue;
        }
        ++u;
        if (c >= 0x20 && c != '"' && c != '\\') {
            *p++ = char(c);
            continue;
        }
        *p++ = '\\';
        switch (c) {
        case '"': *p++ = '"'; break;
        case '\\': *p++ = '\\'; break;
        case '\b': *p++ = 'b'; break;
        case '\f': *p++ = 'f'; break;
        case '\n': *p++ = 'n'; break;
        case '\r': *p++ = 'r'; break;
        case '\t': *p++ = 't'; break;
        default:
            *p++ = 'u';
            *p++ = '0';
            *p++ = '0';
            *p++ = kHex[c >> 4];
            *p++ = kHex[c & 0xf];
        }
    }
    m_used += p - start;
}

template <typename List, typename WriteItem>
void JsonWriter::array(const List &items, WriteItem writeItem)
{
    put('[');
    if (items.isEmpty()) return put(']');
    ++m_depth;
    bool first = true;
    for (const auto &item : items) {
        member(first);
        first = false;
        writeItem(item);
    }
    --m_depth;
    if (m_indented) lineBreak(m_depth);
    put(']');
}

void JsonWriter::map(const ValueMap &m)
{
    put('{');
    if (m.isEmpty()) return put('}');
    // A key that is not a text goes under its JSON text; when that meets another key's name, the two are
    // one member, at the first one's place with the last one's value.
    QList<std::pair<QString, const Value *>> named;
    bool allText = true;
    for (const auto &entry : m.entries()) allText = allText && entry.first.isText();
    if (!allText) {
        QHash<QString, qsizetype> seen;
        for (const auto &[key, item] : m.entries()) {
            const QString name = key.isText() ? key.toText() : toJsonText(key);
            const auto found = seen.constFind(name);
            if (found != seen.cend()) {
                named[*found].second = &item;
            } else {
                seen.insert(name, named.size());
                named.append({name, &item});
            }
        }
    }
    ++m_depth;
    bool first = true;
    const auto writeMember = [&](QStringView name, const Value &item) {
        member(first);
        first = false;
        text(name);
        if (m_indented) raw(": ", 2);
        else put(':');
        write(item);
    };
    if (allText) {
        for (const auto &[key, item] : m.entries()) writeMember(*key.textIfText(), item);
    } else {
        for (const auto &[name, item] : named) writeMember(name, *item);
    }
    --m_depth;
    if (m_indented) lineBreak(m_depth);
    put('}');
}

void JsonWriter::write(const Value &v)
{
    switch (v.type()) {
    case Value::Type::Null: return literal("null");
    case Value::Type::Int: return integer(v.toInt());
    case Value::Type::Real: return real(v.toReal());
    case Value::Type::Bool: return literal(v.toBool() ? "true" : "false");
    case Value::Type::Text: return text(*v.textIfText());
    case Value::Type::BigInt: return text(v.bigIntText());
    case Value::Type::Bytes: return array(*v.bytesIfBytes(), [this](char c) { integer(quint8(c)); });
    case Value::Type::IntList: return array(v.toIntList(), [this](qint64 i) { integer(i); });
    case Value::Type::RealList: return array(v.toRealList(), [this](double d) { real(d); });
    case Value::Type::BoolList: return array(v.toBoolList(), [this](bool b) { literal(b ? "true" : "false"); });
    case Value::Type::TextList: return array(v.toTextList(), [this](const QString &s) { text(s); });
    case Value::Type::List: return array(*v.listIfList(), [this](const Value &item) { write(item); });
    case Value::Type::Map: return map(*v.mapIfMap());
    case Value::Type::RefList:
        return array(v.toRefList().keys, [this](const ValueRefList::Key &k) {
            if (k.isInt) integer(k.intKey);
            else text(k.textKey);
        });
    case Value::Type::LocalDateTime:
    case Value::Type::DateTime: {
        const ValueDateTime dt = v.toDateTime();
        const QDateTime when = QDateTime::fromMSecsSinceEpoch(qint64(dt.msSinceEpoch), dt.isUtc ? Qt::UTC : Qt::LocalTime);
        return text(when.toString(Qt::ISODateWithMs));
    }
    }
    literal("null");
}

} // namespace

std::optional<Value> parseJson(const QByteArray &utf8, QString *error)
{
    ValueBuilder builder;
    if (!Json::sax_parse(utf8.constBegin(), utf8.constEnd(), &builder)) {
        if (error) *error = builder.tooDeep() ? tooDeepError() : builder.error();
        return std::nullopt;
    }
    return builder.takeResult();
}

std::optional<Value> parseJson(const QString &text, QString *error)
{
    return parseJson(text.toUtf8(), error);
}

QByteArray toJson(const Value &value, bool indented)
{
    JsonWriter writer(indented);
    writer.write(value);
    return writer.take();
}

QString toJsonText(const Value &value, bool indented)
{
    return QString::fromUtf8(toJson(value, indented));
}

} // namespace store
