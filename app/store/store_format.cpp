#include "store/store_format.h"

#include <QVarLengthArray>
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>

namespace store::format {

namespace {

// Slicing-by-8 tables for the reflected IEEE polynomial.
struct CrcTables {
    std::array<std::array<quint32, 256>, 8> t{};
    constexpr CrcTables()
    {
        for (quint32 i = 0; i < 256; ++i) {
            quint32 c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[0][i] = c;
        }
        for (quint32 i = 0; i < 256; ++i)
            for (int s = 1; s < 8; ++s) t[s][i] = (t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xFF];
    }
};
constexpr CrcTables kCrc;

constexpr int kMaxNesting = 256;

} // namespace

quint32 crc32(const char *data, size_t length, quint32 previous)
{
    quint32 c = ~previous;
    auto p = reinterpret_cast<const unsigned char *>(data);
    while (length >= 8) {
        const quint32 lo = (quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24) ^ c;
        const quint32 hi = quint32(p[4]) | quint32(p[5]) << 8 | quint32(p[6]) << 16 | quint32(p[7]) << 24;
        c = kCrc.t[7][lo & 0xFF] ^ kCrc.t[6][(lo >> 8) & 0xFF] ^ kCrc.t[5][(lo >> 16) & 0xFF] ^ kCrc.t[4][lo >> 24]
            ^ kCrc.t[3][hi & 0xFF] ^ kCrc.t[2][(hi >> 8) & 0xFF] ^ kCrc.t[1][(hi >> 16) & 0xFF] ^ kCrc.t[0][hi >> 24];
        p += 8;
        length -= 8;
    }
    while (length--) c = kCrc.t[0][(c ^ *p++) & 0xFF] ^ (c >> 8);
    return ~c;
}

bool StoreKey::operator<(const StoreKey &o) const
{
    if (isInt != o.isInt) return isInt;
    if (isInt) return intKey < o.intKey;
    return QStringView(text).compare(QStringView(o.text), Qt::CaseSensitive) < 0;
}

QString utf8ToString(const char *data, size_t length)
{
    // QString::fromUtf8 drops a leading byte order mark; a stored text must come back whole.
    if (length >= 3 && quint8(data[0]) == 0xEF && quint8(data[1]) == 0xBB && quint8(data[2]) == 0xBF)
        return QChar(0xFEFF) + utf8ToString(data + 3, length - 3);
    return QString::fromUtf8(data, qsizetype(length));
}

bool isValidUtf8(const char *data, size_t length)
{
    auto s = reinterpret_cast<const unsigned char *>(data);
    size_t i = 0;
    while (i < length) {
        // Stored texts are mostly ASCII: take eight such bytes at a time.
        while (length - i >= 8) {
            quint64 word;
            std::memcpy(&word, s + i, 8);
            if (word & 0x8080808080808080ull) break;
            i += 8;
        }
        if (i == length) break;
        const unsigned char c = s[i];
        if (c < 0x80) { ++i; continue; }
        int extra;
        quint32 cp;
        if (c >= 0xC2 && c <= 0xDF) { extra = 1; cp = c & 0x1F; }
        else if (c >= 0xE0 && c <= 0xEF) { extra = 2; cp = c & 0x0F; }
        else if (c >= 0xF0 && c <= 0xF4) { extra = 3; cp = c & 0x07; }
        else return false;
        if (length - i <= size_t(extra)) return false;
        for (int k = 1; k <= extra; ++k) {
            const unsigned char cc = s[i + k];
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        if ((extra == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
            return false;
        i += size_t(extra) + 1;
    }
    return true;
}

qsizetype encodeUtf8(QStringView text, char *out)
{
    auto *o = reinterpret_cast<unsigned char *>(out);
    const char16_t *u = text.utf16();
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        // Keys and texts are mostly ASCII: take four such units at a time.
        while (n - i >= 4) {
            quint64 units;
            std::memcpy(&units, u + i, 8);
            if (units & 0xFF80FF80FF80FF80ull) break;
            o[0] = quint8(u[i]);
            o[1] = quint8(u[i + 1]);
            o[2] = quint8(u[i + 2]);
            o[3] = quint8(u[i + 3]);
            o += 4;
            i += 4;
        }
        if (i == n) break;
        quint32 c = u[i++];
        if (c < 0x80) { *o++ = quint8(c); continue; }
        if (c < 0x800) {
            *o++ = quint8(0xC0 | (c >> 6));
            *o++ = quint8(0x80 | (c & 0x3F));
            continue;
        }
        if (c >= 0xD800 && c <= 0xDFFF) {
            if (c > 0xDBFF || i == n || u[i] < 0xDC00 || u[i] > 0xDFFF) return -1;
            c = 0x10000 + ((c - 0xD800) << 10) + (u[i++] - 0xDC00);
            *o++ = quint8(0xF0 | (c >> 18));
            *o++ = quint8(0x80 | ((c >> 12) & 0x3F));
        } else {
            *o++ = quint8(0xE0 | (c >> 12));
        }
        *o++ = quint8(0x80 | ((c >> 6) & 0x3F));
        *o++ = quint8(0x80 | (c & 0x3F));
    }
    return qsizetype(reinterpret_cast<char *>(o) - out);
}

size_t encodeKey(const StoreKey &key, char (&out)[kMaxKeyBytes])
{
    if (key.isInt) {
        out[0] = 0;
        for (int i = 0; i < 4; ++i) out[1 + i] = char(quint8(key.intKey >> (8 * i)));
        return 5;
    }
    // Three bytes per unit at most: a key past 255 units cannot fit, whatever it holds.
    if (key.text.size() > kMaxTextKeyBytes) return 0;
    qsizetype n;
    if (key.text.size() * 3 <= kMaxTextKeyBytes) {
        n = encodeUtf8(key.text, out + 2); // fits whatever it holds
    } else {
        char utf8[3 * kMaxTextKeyBytes];
        n = encodeUtf8(key.text, utf8);
        if (n >= 0 && n <= kMaxTextKeyBytes) std::memcpy(out + 2, utf8, size_t(n));
    }
    if (n < 0 || n > kMaxTextKeyBytes) return 0;
    out[0] = 1;
    out[1] = char(quint8(n));
    return 2 + size_t(n);
}

StoreKey decodeKey(const char *p)
{
    if (p[0] == 0) return StoreKey::fromInt(readU32(p + 1));
    return StoreKey(utf8ToString(p + 2, quint8(p[1])));
}

namespace {

inline quint64 load64(const char *p)
{
    quint64 w;
    std::memcpy(&w, p, 8);
    return w;
}

inline quint64 load32(const char *p)
{
    quint32 w;
    std::memcpy(&w, p, 4);
    return w;
}

} // namespace

QString TextCache::text(const char *utf8, size_t n)
{
    // Overlapping loads cover every byte of a text up to 24 bytes without copying it anywhere first.
    quint64 a, b = 0, c = 0;
    if (n >= 8) {
        a = load64(utf8);
        c = load64(utf8 + n - 8);
        if (n > 16) b = load64(utf8 + 8);
    } else if (n >= 4) {
        a = load32(utf8) | load32(utf8 + n - 4) << 32;
    } else {
        a = quint64(quint8(utf8[0])) | quint64(quint8(utf8[n / 2])) << 8 | quint64(quint8(utf8[n - 1])) << 16;
    }
    quint64 h = (a * 0x9E3779B97F4A7C15ull) ^ (b * 0xC2B2AE3D27D4EB4Full) ^ (c * 0x165667B19E3779F9ull) ^ n;
    h ^= h >> 31;
    h *= 0xD6E8FEB86659FD93ull;
    Slot &slot = m_slots[(h >> 32) % std::size(m_slots)];
    if (slot.size != n || slot.words[0] != a || slot.words[1] != b || slot.words[2] != c) {
        slot.text = utf8ToString(utf8, n);
        slot.size = quint8(n);
        slot.words[0] = a;
        slot.words[1] = b;
        slot.words[2] = c;
    }
    return slot.text;
}

// ---- buffer

void FrameBuffer::grow(size_t extra)
{
    const size_t need = m_size + extra;
    const size_t grown = m_capacity == 0 ? std::max<size_t>(4096, need) : std::bit_ceil(need * 2);
    QByteArray bigger(qsizetype(grown), Qt::Uninitialized);
    if (m_size) std::memcpy(bigger.data(), m_begin, m_size);
    m_data = std::move(bigger);
    m_begin = m_data.data();
    m_capacity = grown;
}

void FrameBuffer::appendU32(quint32 v)
{
    const unsigned char b[4] = {quint8(v), quint8(v >> 8), quint8(v >> 16), quint8(v >> 24)};
    append(b, 4);
}

void FrameBuffer::appendReal(double v)
{
    const auto bits = std::bit_cast<quint64>(v);
    unsigned char b[8];
    for (int i = 0; i < 8; ++i) b[i] = quint8(bits >> (8 * i));
    append(b, 8);
}

void FrameBuffer::patchU32(size_t at, quint32 v)
{
    char *p = m_begin + at;
    p[0] = char(quint8(v));
    p[1] = char(quint8(v >> 8));
    p[2] = char(quint8(v >> 16));
    p[3] = char(quint8(v >> 24));
}

// ---- encoding

namespace {

bool fail(QString *error, const QString &why)
{
    if (error) *error = why;
    return false;
}

bool appendSized(FrameBuffer &out, const QByteArray &bytes, QString *error)
{
    if (quint64(bytes.size()) > std::numeric_limits<quint32>::max()) return fail(error, QStringLiteral("value too large"));
    out.appendU32(quint32(bytes.size()));
    out.append(bytes.constData(), size_t(bytes.size()));
    return true;
}

// Byte count, then the UTF-8 bytes, encoded in place.
bool appendText(FrameBuffer &out, QStringView text, QString *error)
{
    if (quint64(text.size()) > std::numeric_limits<quint32>::max() / 3) return fail(error, QStringLiteral("value too large"));
    char *p = out.reserve(4 + 3 * size_t(text.size()));
    const qsizetype n = encodeUtf8(text, p + 4);
    if (n < 0) return fail(error, QStringLiteral("text holds a lone surrogate, which cannot be stored"));
    out.appendU32(quint32(n));
    out.commit(size_t(n));
    return true;
}

bool appendCount(FrameBuffer &out, qsizetype count, QString *error)
{
    if (quint64(count) > std::numeric_limits<quint32>::max()) return fail(error, QStringLiteral("list too long"));
    out.appendU32(quint32(count));
    return true;
}

bool appendKey(FrameBuffer &out, const StoreKey &key, QString *error)
{
    char bytes[kMaxKeyBytes];
    const size_t n = encodeKey(key, bytes);
    if (n == 0) {
        return fail(error, QStringView(key.text).isValidUtf16() ? QStringLiteral("key longer than 255 bytes")
                                                                : QStringLiteral("key holds a lone surrogate, which cannot be stored"));
    }
    out.append(bytes, n);
    return true;
}

bool appendValue(FrameBuffer &out, const Value &v, QString *error, int depth)
{
    if (depth > kMaxNesting) return fail(error, QStringLiteral("value nested too deeply"));
    using T = Value::Type;
    switch (v.type()) {
    case T::Null: out.appendByte(0); return true;
    case T::Int: out.appendByte(1); out.appendReal(double(v.toInt())); return true;
    case T::Real: out.appendByte(2); out.appendReal(v.toReal()); return true;
    case T::Bool: out.appendByte(3); out.appendByte(v.toBool() ? 1 : 0); return true;
    case T::Text: out.appendByte(4); return appendText(out, *v.textIfText(), error);
    case T::Bytes: out.appendByte(5); return appendSized(out, *v.bytesIfBytes(), error);
    case T::IntList: {
        const auto items = v.toIntList();
        out.appendByte(6);
        if (!appendCount(out, items.size(), error)) return false;
        for (qint64 i : items) out.appendReal(double(i));
        return true;
    }
    case T::RealList: {
        const auto items = v.toRealList();
        out.appendByte(7);
        if (!appendCount(out, items.size(), error)) return false;
        for (double d : items) out.appendReal(d);
        return true;
    }
    case T::BoolList: {
        const auto items = v.toBoolList();
        out.appendByte(8);
        if (!appendCount(out, items.size(), error)) return false;
        for (bool b : items) out.appendByte(b ? 1 : 0);
        return true;
    }
    case T::TextList: {
        const auto items = v.toTextList();
        out.appendByte(9);
        if (!appendCount(out, items.size(), error)) return false;
        for (const QString &s : items)
            if (!appendText(out, s, error)) return false;
        return true;
    }
    case T::List: {
        const ValueList &items = *v.listIfList();
        out.appendByte(10);
        if (!appendCount(out, items.size(), error)) return false;
        for (const Value &item : items)
            if (!appendValue(out, item, error, depth + 1)) return false;
        return true;
    }
    case T::Map: {
        const ValueMap &map = *v.mapIfMap();
        out.appendByte(11);
        if (!appendCount(out, map.size(), error)) return false;
        for (const auto &[key, item] : map.entries())
            if (!appendValue(out, key, error, depth + 1) || !appendValue(out, item, error, depth + 1)) return false;
        return true;
    }
    case T::LocalDateTime:
    case T::DateTime: {
        const ValueDateTime dt = v.toDateTime();
        out.appendByte(18);
        out.appendReal(dt.msSinceEpoch);
        out.appendByte(dt.isUtc ? 1 : 0);
        return true;
    }
    case T::BigInt: {
        const QString digits = v.bigIntText();
        if (digits.size() > 255) return fail(error, QStringLiteral("big integer too long"));
        out.appendByte(17);
        out.appendByte(quint8(digits.size()));
        for (QChar c : digits) out.appendByte(quint8(c.toLatin1()));
        return true;
    }
    case T::RefList:
        break;
    }
    return fail(error, QStringLiteral("a %1 cannot be stored").arg(typeName(v.type())));
}

} // namespace

bool appendFrame(FrameBuffer &out, const StoreKey &key, const Value *value, QString *error)
{
    const size_t start = out.size();
    out.appendU32(0);
    const bool ok = appendKey(out, key, error) && (!value || appendValue(out, *value, error, 0));
    if (!ok) {
        out.truncate(start);
        return false;
    }
    if (out.size() - start + 4 > std::numeric_limits<quint32>::max()) {
        out.truncate(start);
        return fail(error, QStringLiteral("frame too large"));
    }
    const quint32 length = quint32(out.size() - start + 4);
    out.patchU32(start, length);
    out.appendU32(crc32(out.data() + start, length - 4));
    return true;
}

bool canEncode(const StoreKey &key, const Value &value, QString *error)
{
    FrameBuffer scratch;
    return appendFrame(scratch, key, &value, error);
}

// ---- decoding

namespace {

qint64 truncateToWhole(double d)
{
    if (std::isnan(d)) return 0;
    if (d >= 9223372036854775807.0) return std::numeric_limits<qint64>::max();
    if (d <= -9223372036854775808.0) return std::numeric_limits<qint64>::min();
    return qint64(d);
}

// Whether n bytes at p are all ASCII, as most keys and texts are, read a word at a time; readable is how
// many bytes may be read from p (at least n). Short texts read past their end, masked, when they can.
inline bool isAscii(const char *p, size_t n, size_t readable)
{
    constexpr quint64 kHigh = 0x8080808080808080ull;
    quint64 any = 0, w;
    if (n >= 8) {
        for (size_t i = 0; i + 8 <= n; i += 8) {
            std::memcpy(&w, p + i, 8);
            any |= w;
        }
        std::memcpy(&w, p + n - 8, 8);
        return ((any | w) & kHigh) == 0;
    }
    if (readable < 8) return false; // left to the full check
    std::memcpy(&w, p, 8);
    return (w & ((1ull << (8 * n)) - 1) & kHigh) == 0;
}

// One walk serves the check at open (kBuild false: nothing built, nothing allocated) and the decode on
// first read, so the two can never disagree on what is readable.
template <bool kBuild>
struct Reader {
    const char *p;
    const char *end;
    QString *error;
    TextCache *texts = nullptr;
    // The bytes already passed the check at open: texts are known to be valid UTF-8.
    bool checked = false;

    size_t left() const { return size_t(end - p); }
    bool bad(const char *why)
    {
        if (error) *error = QString::fromLatin1(why);
        return false;
    }
    bool u8(quint8 &v)
    {
        if (left() < 1) return bad("frame ends inside a value");
        v = quint8(*p++);
        return true;
    }
    bool u32(quint32 &v)
    {
        if (left() < 4) return bad("frame ends inside a value");
        v = readU32(p);
        p += 4;
        return true;
    }
    bool real(double &v)
    {
        if (left() < 8) return bad("frame ends inside a value");
        quint64 bits = 0;
        for (int i = 7; i >= 0; --i) bits = (bits << 8) | quint8(p[i]);
        v = std::bit_cast<double>(bits);
        p += 8;
        return true;
    }
    bool text(size_t n, QString *out)
    {
        if (left() < n) return bad("frame ends inside a text");
        if (!checked && !isAscii(p, n, left()) && !isValidUtf8(p, n)) return bad("text is not valid UTF-8");
        if constexpr (kBuild) *out = texts && n && n <= TextCache::kMaxBytes ? texts->text(p, n) : utf8ToString(p, n);
        p += n;
        return true;
    }
    bool sizedText(QString *out)
    {
        quint32 n;
        return u32(n) && text(n, out);
    }
    // A count whose elements of at least minBytes each cannot fit is refused before any allocation.
    bool count(quint32 &n, size_t minBytes)
    {
        if (!u32(n)) return false;
        if (minBytes && size_t(n) > left() / minBytes) return bad("count runs past the frame");
        return true;
    }
    // The key is where it starts: readable exactly when kind and bytes are all there.
    bool key(StoreKey *k)
    {
        quint8 kind;
        if (!u8(kind)) return false;
        if (kind == 0) {
            quint32 intKey;
            if (!u32(intKey)) return false;
            if constexpr (kBuild) *k = StoreKey::fromInt(intKey);
            return true;
        }
        if (kind != 1) return bad("unknown key kind");
        quint8 n;
        if (!u8(n)) return false;
        if constexpr (kBuild) {
            k->isInt = false;
            return text(n, &k->text);
        }
        return text(n, nullptr);
    }
    bool value(Value *out, int depth);
    // The check steps over the common leaf kinds here, without a call per value; anything else, and
    // anything short or wrong, goes through value(), which reports it.
    bool checkItem(int depth)
    {
        if (depth <= kMaxNesting && left() >= 1) {
            switch (quint8(*p)) {
            case 0: ++p; return true;
            case 1: case 2: if (left() >= 9) { p += 9; return true; } break;
            case 3: if (left() >= 2) { p += 2; return true; } break;
            case 4: {
                if (left() < 5) break;
                const quint32 n = readU32(p + 1);
                const char *t = p + 5;
                if (size_t(end - t) < n || !isAscii(t, n, size_t(end - t))) break;
                p = t + n;
                return true;
            }
            default: break;
            }
        }
        return value(nullptr, depth);
    }
    template <typename T>
    void set(Value *out, T &&v)
    {
        if constexpr (kBuild) *out = Value(std::forward<T>(v));
    }
};

template <bool kBuild>
bool Reader<kBuild>::value(Value *out, int depth)
{
    if (depth > kMaxNesting) return bad("value nested too deeply");
    quint8 type;
    if (!u8(type)) return false;
    switch (type) {
    case 0: set(out, nullptr); return true;
    case 1: { double d; if (!real(d)) return false; set(out, truncateToWhole(d)); return true; }
    case 2: { double d; if (!real(d)) return false; set(out, d); return true; }
    case 3: { quint8 b; if (!u8(b)) return false; set(out, b != 0); return true; }
    case 4: {
        QString s;
        if (!sizedText(kBuild ? &s : nullptr)) return false;
        set(out, std::move(s));
        return true;
    }
    case 5: {
        quint32 n;
        if (!count(n, 1)) return false;
        if constexpr (kBuild) *out = Value(QByteArray(p, qsizetype(n)));
        p += n;
        return true;
    }
    case 6:
    case 7: {
        quint32 n;
        if (!count(n, 8)) return false;
        if constexpr (kBuild) {
            if (type == 6) {
                QList<qint64> items(n);
                for (auto &i : items) { double d; real(d); i = truncateToWhole(d); }
                *out = Value(items);
            } else {
                QList<double> items(n);
                for (auto &d : items) real(d);
                *out = Value(items);
            }
        } else {
            p += size_t(n) * 8;
        }
        return true;
    }
    case 8: {
        quint32 n;
        if (!count(n, 1)) return false;
        if constexpr (kBuild) {
            QList<bool> items(n);
            for (auto &b : items) b = *p++ != 0;
            *out = Value(items);
        } else {
            p += n;
        }
        return true;
    }
    case 9: {
        quint32 n;
        if (!count(n, 4)) return false;
        QStringList items;
        if constexpr (kBuild) items.reserve(n);
        for (quint32 i = 0; i < n; ++i) {
            QString s;
            if (!sizedText(kBuild ? &s : nullptr)) return false;
            if constexpr (kBuild) items.append(std::move(s));
        }
        set(out, std::move(items));
        return true;
    }
    case 10: {
        quint32 n;
        if (!count(n, 1)) return false;
        // Built in place: the list is reserved whole, so no item moves while a later one is read.
        [[maybe_unused]] ValueList *items = nullptr;
        if constexpr (kBuild) {
            items = &out->resetToList();
            items->reserve(n);
        }
        for (quint32 i = 0; i < n; ++i) {
            if constexpr (kBuild) {
                if (!value(&items->emplace_back(), depth + 1)) return false;
            } else if (!checkItem(depth + 1)) {
                return false;
            }
        }
        return true;
    }
    case 11: {
        quint32 n;
        if (!count(n, 2)) return false;
        if constexpr (!kBuild) {
            for (quint32 i = 0; i < 2 * n; ++i)
                if (!checkItem(depth + 1)) return false;
            return true;
        } else {
            ValueMap &map = out->resetToMap();
            map.reserve(n);
            if (n >= quint32(ValueMap::kLinearBelow)) {
                for (quint32 i = 0; i < n; ++i) {
                    Value k, v;
                    if (!value(&k, depth + 1) || !value(&v, depth + 1)) return false;
                    map.insertEntry(std::move(k), std::move(v));
                }
                return true;
            }
            // A small map is read in place. A text key is told from earlier ones by its bytes, which equal
            // exactly when the texts do; other keys are compared as values.
            struct Seen { const char *bytes; size_t size; qsizetype entry; };
            QVarLengthArray<Seen, ValueMap::kLinearBelow> seen;
            for (quint32 i = 0; i < n; ++i) {
                ValueMap::Entry &e = map.emplaceEntry();
                const char *keyStart = p;
                if (!value(&e.first, depth + 1)) return false;
                const size_t keySize = size_t(p - keyStart);
                if (!value(&e.second, depth + 1)) return false;
                if (!e.first.isText()) {
                    Value k = std::move(e.first), v = std::move(e.second);
                    map.removeLastEntry();
                    map.insertEntry(std::move(k), std::move(v));
                    continue;
                }
                const auto same = std::find_if(seen.cbegin(), seen.cend(), [&](const Seen &s) {
                    return s.size == keySize && std::memcmp(s.bytes, keyStart, keySize) == 0;
                });
                if (same != seen.cend()) {
                    map.setValueAt(same->entry, std::move(e.second));
                    map.removeLastEntry();
                } else {
                    seen.append({keyStart, keySize, map.size() - 1});
                }
            }
            return true;
        }
    }
    case 12: {
        quint32 n;
        quint8 m;
        // The shortest key is an empty text key: kind and length, two bytes.
        if (!count(n, 2) || !u8(m)) return false;
        if (left() < m) return bad("frame ends inside a store name");
        ValueRefList refs;
        if constexpr (kBuild) refs.storeName = QString::fromLatin1(p, m);
        p += m;
        for (quint32 i = 0; i < n; ++i) {
            StoreKey k;
            if (!key(&k)) return false;
            if constexpr (kBuild) refs.keys.append({k.isInt, k.intKey, k.text});
        }
        if constexpr (kBuild) *out = Value::fromRefList(refs);
        return true;
    }
    case 16:
    case 18: {
        ValueDateTime dt;
        if (!real(dt.msSinceEpoch)) return false;
        dt.hasZone = type == 18;
        if (type == 18) {
            quint8 utc;
            if (!u8(utc)) return false;
            dt.isUtc = utc == 1;
        }
        if constexpr (kBuild) *out = Value::fromDateTime(dt);
        return true;
    }
    case 17: {
        quint8 n;
        if (!u8(n)) return false;
        if (left() < n) return bad("frame ends inside a big integer");
        if constexpr (kBuild) *out = Value::fromBigInt(QString::fromLatin1(p, n));
        p += n;
        return true;
    }
    default:
        return bad("unknown value type");
    }
}

} // namespace

bool checkFrameBody(const char *body, size_t size, FrameView &out, QString *error)
{
    Reader<false> r{body, body + size, error};
    if (!r.key(nullptr)) return false;
    out.key = body;
    out.keySize = size_t(r.p - body);
    out.isDeletion = r.left() == 0;
    return out.isDeletion || r.value(nullptr, 0);
}

bool decodeFrameBody(const char *body, size_t size, Frame &out, QString *error)
{
    Reader<true> r{body, body + size, error};
    if (!r.key(&out.key)) return false;
    if (r.left() == 0) {
        out.isDeletion = true;
        out.value = Value();
        return true;
    }
    out.isDeletion = false;
    return r.value(&out.value, 0);
}

bool decodeFrameValue(const char *body, size_t size, Value &out, TextCache *texts)
{
    const size_t keySize = encodedKeySize(body);
    Reader<true> r{body + keySize, body + size, nullptr, texts, true};
    return r.value(&out, 0);
}

bool decodeScalarFrameValue(const char *body, size_t size, Value &out)
{
    const size_t keySize = encodedKeySize(body);
    if (size <= keySize) return false;
    const quint8 type = quint8(body[keySize]);
    return type <= 3 && decodeFrameValue(body, size, out, nullptr);
}

bool decodeValue(const char *data, size_t size, Value &out, TextCache *texts)
{
    Reader<true> r{data, data + size, nullptr, texts};
    return r.value(&out, 0);
}

} // namespace store::format
