/*
 * Decodes frame bodies and the values inside them with one byte walker, Reader, compiled twice.
 * With kBuild false it only checks that a body reads, moving a cursor and allocating nothing; with
 * kBuild true it builds the StoreKey and Value. checkFrameBody and decodeFrameBody drive the two
 * forms from the start of a body, key first. decodeFrameValue reads a body already checked,
 * skipping its key and UTF-8 validation and taking short texts from a shared TextCache. Every
 * value is a type byte followed by its payload, with numbers as little-endian eight-byte doubles.
 */
#include "store/store_frame_reader.h"

#include "store/store_utf8.h"

#include <QVarLengthArray>
#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace store::format {

namespace {

inline quint64 load64(const char *p)
{
    quint64 w;
    std::memcpy(&w, p, 8);
    return w;
}

// Returned widened to 64 bits so a caller can shift it left by 32.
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
    // The words cover every byte. With n = 20, a holds bytes 0–7, b bytes 8–15 and c bytes 12–19;
    // under 8 bytes they hold the first and last four, or the first, middle and last. n must be at
    // least 1, since the last branch reads utf8[0].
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
    // Each hash picks one of 512 slots. A text that differs from the slot's in size or words is
    // decoded afresh and takes the slot over, so each slot keeps only its latest text.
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

namespace {

qint64 truncateToWhole(double d)
{
    // NaN gives 0. The upper bound rounds to 2^63 as a double, so any value outside qint64's range
    // is clamped before the cast.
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
    // The last word overlaps the loop's words, so a length that is not a multiple of eight is
    // covered without a byte loop.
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
    // Only the low 8*n bits are tested; with n of 0 the mask is empty and the text passes.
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
        // error may be null, as decodeFrameValue passes none; returning false lets every step end
        // with return bad(...).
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
        // Byte 7 is shifted in first, so byte 0 ends lowest: the same order appendReal writes,
        // whatever the host.
        for (int i = 7; i >= 0; --i) bits = (bits << 8) | quint8(p[i]);
        v = std::bit_cast<double>(bits);
        p += 8;
        return true;
    }
    bool text(size_t n, QString *out)
    {
        if (left() < n) return bad("frame ends inside a text");
        // With checked set, as for a body that passed checkFrameBody, validation is skipped;
        // otherwise an all-ASCII text needs no full UTF-8 check.
        if (!checked && !isAscii(p, n, left()) && !isValidUtf8(p, n)) return bad("text is not valid UTF-8");
        // Only texts of 1 to 24 bytes go through the cache, which needs at least one byte to read.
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
        // Dividing rather than multiplying cannot overflow. A count of 1,000,000 eight-byte
        // numbers with 100 bytes left is refused here, before any QList is sized.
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
    // One per kind of value, after its type byte.
    bool bytes(Value *out);
    bool numberList(Value *out, bool whole);
    bool boolList(Value *out);
    bool textList(Value *out);
    bool list(Value *out, int depth);
    bool map(Value *out, int depth);
    bool smallMap(ValueMap &entries, quint32 n, int depth);
    bool refList(Value *out);
    bool dateTime(Value *out, bool hasZone);
    bool bigInt(Value *out);
    // The check steps over the common leaf kinds here, without a call per value; anything else, and
    // anything short or wrong, goes through value(), which reports it.
    bool checkItem(int depth)
    {
        if (depth <= kMaxNesting && left() >= 1) {
            switch (quint8(*p)) {
            // Type 0 is one byte, types 1 and 2 are a type byte and an eight-byte double, and type
            // 3 is two bytes. Type 4 is a four-byte length and its text, taken here only when the
            // text is all ASCII.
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
        // A break leaves p on the type byte, so value() reads the item afresh and reports what is
        // wrong, too deep nesting included.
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
    // Tested before anything is read, so kMaxNesting is the deepest depth accepted; appendValue
    // refuses the same depth.
    if (depth > kMaxNesting) return bad("value nested too deeply");
    quint8 type;
    if (!u8(type)) return false;
    switch (type) {
    case 0: set(out, nullptr); return true;
    // Type 1 holds a whole number as a double, brought back into qint64 range here.
    case 1: { double d; if (!real(d)) return false; set(out, truncateToWhole(d)); return true; }
    case 2: { double d; if (!real(d)) return false; set(out, d); return true; }
    case 3: { quint8 b; if (!u8(b)) return false; set(out, b != 0); return true; }
    case 4: {
        QString s;
        if (!sizedText(kBuild ? &s : nullptr)) return false;
        set(out, std::move(s));
        return true;
    }
    case 5: return bytes(out);
    case 6: return numberList(out, true);
    case 7: return numberList(out, false);
    case 8: return boolList(out);
    case 9: return textList(out);
    case 10: return list(out, depth);
    case 11: return map(out, depth);
    case 12: return refList(out);
    // 16 is a date-time with no zone byte. appendValue writes only 18, and types 13 to 15 are
    // refused.
    case 16: return dateTime(out, false);
    case 18: return dateTime(out, true);
    case 17: return bigInt(out);
    default:
        return bad("unknown value type");
    }
}

template <bool kBuild>
bool Reader<kBuild>::bytes(Value *out)
{
    quint32 n;
    // A minimum of one byte each makes n at most what is left, so both the copy and the skip stay
    // inside the frame.
    if (!count(n, 1)) return false;
    if constexpr (kBuild) *out = Value(QByteArray(p, qsizetype(n)));
    p += n;
    return true;
}

template <bool kBuild>
bool Reader<kBuild>::numberList(Value *out, bool whole)
{
    quint32 n;
    if (!count(n, 8)) return false;
    // count has already proved 8*n bytes are left, so real() cannot fail inside these loops.
    if constexpr (kBuild) {
        if (whole) {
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

template <bool kBuild>
bool Reader<kBuild>::boolList(Value *out)
{
    quint32 n;
    if (!count(n, 1)) return false;
    if constexpr (kBuild) {
        QList<bool> items(n);
        // Any nonzero byte reads as true.
        for (auto &b : items) b = *p++ != 0;
        *out = Value(items);
    } else {
        p += n;
    }
    return true;
}

template <bool kBuild>
bool Reader<kBuild>::textList(Value *out)
{
    quint32 n;
    // Each text needs at least its four-byte length. A check still walks the texts one by one,
    // since each must be validated.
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

template <bool kBuild>
bool Reader<kBuild>::list(Value *out, int depth)
{
    quint32 n;
    // Every item takes at least its type byte.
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

template <bool kBuild>
bool Reader<kBuild>::map(Value *out, int depth)
{
    quint32 n;
    // Two bytes per entry, a key and a value of at least a type byte each. A check walks 2*n
    // items, keys and values alike.
    if (!count(n, 2)) return false;
    if constexpr (!kBuild) {
        for (quint32 i = 0; i < 2 * n; ++i)
            if (!checkItem(depth + 1)) return false;
        return true;
    } else {
        ValueMap &entries = out->resetToMap();
        entries.reserve(n);
        // Maps of kLinearBelow entries or more insert each pair through insertEntry; smaller ones
        // are read in place by smallMap.
        if (n >= quint32(ValueMap::kLinearBelow)) {
            for (quint32 i = 0; i < n; ++i) {
                Value k, v;
                if (!value(&k, depth + 1) || !value(&v, depth + 1)) return false;
                entries.insertEntry(std::move(k), std::move(v));
            }
            return true;
        }
        return smallMap(entries, n, depth);
    }
}

// A small map is read in place. A text key is told from earlier ones by its bytes, which equal exactly
// when the texts do; other keys are compared as values.
template <bool kBuild>
bool Reader<kBuild>::smallMap(ValueMap &entries, quint32 n, int depth)
{
    struct Seen { const char *bytes; size_t size; qsizetype entry; };
    QVarLengthArray<Seen, ValueMap::kLinearBelow> seen;
    for (quint32 i = 0; i < n; ++i) {
        ValueMap::Entry &e = entries.emplaceEntry();
        const char *keyStart = p;
        // keyStart and keySize span the key's encoded bytes, type byte included, which stay in the
        // frame for the rest of the walk.
        if (!value(&e.first, depth + 1)) return false;
        const size_t keySize = size_t(p - keyStart);
        if (!value(&e.second, depth + 1)) return false;
        // A key that is not text is taken back out and inserted through insertEntry, which
        // compares keys as values.
        if (!e.first.isText()) {
            Value k = std::move(e.first), v = std::move(e.second);
            entries.removeLastEntry();
            entries.insertEntry(std::move(k), std::move(v));
            continue;
        }
        const auto same = std::find_if(seen.cbegin(), seen.cend(), [&](const Seen &s) {
            return s.size == keySize && std::memcmp(s.bytes, keyStart, keySize) == 0;
        });
        // A repeated text key keeps its first place and takes the later value: {"a":1, "a":2}
        // reads as the one entry "a":2.
        if (same != seen.cend()) {
            entries.setValueAt(same->entry, std::move(e.second));
            entries.removeLastEntry();
        } else {
            seen.append({keyStart, keySize, entries.size() - 1});
        }
    }
    return true;
}

template <bool kBuild>
bool Reader<kBuild>::refList(Value *out)
{
    quint32 n;
    quint8 m;
    // The shortest key is an empty text key: kind and length, two bytes.
    if (!count(n, 2) || !u8(m)) return false;
    // The store name is a length byte and that many Latin-1 bytes, read before the keys.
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

template <bool kBuild>
bool Reader<kBuild>::dateTime(Value *out, bool hasZone)
{
    ValueDateTime dt;
    if (!real(dt.msSinceEpoch)) return false;
    dt.hasZone = hasZone;
    if (hasZone) {
        quint8 utc;
        if (!u8(utc)) return false;
        // Only a zone byte of 1 means UTC; any other value reads as not UTC.
        dt.isUtc = utc == 1;
    }
    if constexpr (kBuild) *out = Value::fromDateTime(dt);
    return true;
}

template <bool kBuild>
bool Reader<kBuild>::bigInt(Value *out)
{
    quint8 n;
    if (!u8(n)) return false;
    // A length byte, then up to 255 Latin-1 characters of digits, as appendValue writes them.
    if (left() < n) return bad("frame ends inside a big integer");
    if constexpr (kBuild) *out = Value::fromBigInt(QString::fromLatin1(p, n));
    p += n;
    return true;
}

} // namespace

bool checkFrameBody(const char *body, size_t size, FrameView &out, QString *error)
{
    Reader<false> r{body, body + size, error};
    if (!r.key(nullptr)) return false;
    out.key = body;
    out.keySize = size_t(r.p - body);
    // A body that ends right after its key is a deletion; anything after the key must read as one
    // value.
    out.isDeletion = r.left() == 0;
    return out.isDeletion || r.value(nullptr, 0);
}

bool decodeFrameBody(const char *body, size_t size, Frame &out, QString *error)
{
    Reader<true> r{body, body + size, error};
    if (!r.key(&out.key)) return false;
    if (r.left() == 0) {
        out.isDeletion = true;
        // The value is reset so that a Frame reused from call to call keeps nothing of the
        // previous frame.
        out.value = Value();
        return true;
    }
    out.isDeletion = false;
    return r.value(&out.value, 0);
}

bool decodeFrameValue(const char *body, size_t size, Value &out, TextCache *texts)
{
    // The key is skipped by its encoded size alone, relying on the body having passed
    // checkFrameBody; checked is set so texts are not validated again.
    const size_t keySize = encodedKeySize(body);
    Reader<true> r{body + keySize, body + size, nullptr, texts, true};
    return r.value(&out, 0);
}

bool decodeScalarFrameValue(const char *body, size_t size, Value &out)
{
    const size_t keySize = encodedKeySize(body);
    // A body no longer than its key is a deletion and holds no value.
    if (size <= keySize) return false;
    const quint8 type = quint8(body[keySize]);
    // Types 0 to 3 are null, whole number, real and boolean.
    return type <= 3 && decodeFrameValue(body, size, out, nullptr);
}

bool decodeValue(const char *data, size_t size, Value &out, TextCache *texts)
{
    // Unlike in decodeFrameValue, texts are validated here.
    Reader<true> r{data, data + size, nullptr, texts};
    return r.value(&out, 0);
}

} // namespace store::format
