/*
 * Encodes keys and values into frames appended to a FrameBuffer, a growable byte buffer.
 * appendFrame writes a zero length, the key and the value (none for a deletion). It then patches
 * in the real length and appends a checksum over everything before it. On any failure it cuts the
 * buffer back to where it started, so the buffer only ever gains whole frames. canEncode runs the
 * same encoding into a scratch buffer.
 */
#include "store/store_frame_writer.h"

#include "store/store_utf8.h"

#include <algorithm>
#include <bit>
#include <limits>

namespace store::format {

// ---- buffer

void FrameBuffer::grow(size_t extra)
{
    const size_t need = m_size + extra;
    // The first growth takes at least 4096 bytes; later ones take the power of two at or above
    // twice the need, so a need of 5200 bytes gives 16384.
    const size_t grown = m_capacity == 0 ? std::max<size_t>(4096, need) : std::bit_ceil(need * 2);
    QByteArray bigger(qsizetype(grown), Qt::Uninitialized);
    // Only the bytes in use are copied; m_begin is re-pointed because the old storage is replaced
    // by the move.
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
    // Overwrites four bytes already appended, as appendFrame does with the frame length once the
    // frame's end is known.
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
    // Bytes carry a four-byte length, so anything past 2^32-1 bytes is refused.
    if (quint64(bytes.size()) > std::numeric_limits<quint32>::max()) return fail(error, QStringLiteral("value too large"));
    out.appendU32(quint32(bytes.size()));
    out.append(bytes.constData(), size_t(bytes.size()));
    return true;
}

// Byte count, then the UTF-8 bytes, encoded in place.
bool appendText(FrameBuffer &out, QStringView text, QString *error)
{
    // At most three UTF-8 bytes per UTF-16 unit bounds the room reserved and keeps the byte count
    // within 32 bits.
    if (quint64(text.size()) > std::numeric_limits<quint32>::max() / 3) return fail(error, QStringLiteral("value too large"));
    char *p = out.reserve(4 + 3 * size_t(text.size()));
    // The text is encoded four bytes past the reserved start, leaving room for its byte count,
    // which is known only after encoding; commit then keeps the n text bytes.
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
    // Only a text key can fail: it is either over 255 bytes or holds a lone surrogate, and
    // isValidUtf16 tells the two apart.
    if (n == 0) {
        return fail(error, QStringView(key.text).isValidUtf16() ? QStringLiteral("key longer than 255 bytes")
                                                                : QStringLiteral("key holds a lone surrogate, which cannot be stored"));
    }
    out.append(bytes, n);
    return true;
}

bool appendValue(FrameBuffer &out, const Value &v, QString *error, int depth)
{
    // The same bound the reader checks, so a value nested deeper than the reader accepts is never
    // written.
    if (depth > kMaxNesting) return fail(error, QStringLiteral("value nested too deeply"));
    using T = Value::Type;
    switch (v.type()) {
    case T::Null: out.appendByte(0); return true;
    // Whole numbers go out as type 1 holding a double; the reader truncates it back into qint64.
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
    // Both kinds are written as type 18, with a zone byte of 1 for UTC.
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
        // One length byte holds the count, and each character goes out as one Latin-1 byte.
        if (digits.size() > 255) return fail(error, QStringLiteral("big integer too long"));
        out.appendByte(17);
        out.appendByte(quint8(digits.size()));
        for (QChar c : digits) out.appendByte(quint8(c.toLatin1()));
        return true;
    }
    // A RefList, which the reader takes as type 12, falls through to the error below.
    case T::RefList:
        break;
    }
    return fail(error, QStringLiteral("a %1 cannot be stored").arg(typeName(v.type())));
}

} // namespace

bool appendFrame(FrameBuffer &out, const StoreKey &key, const Value *value, QString *error)
{
    const size_t start = out.size();
    // A placeholder for the frame length, patched once the body is written.
    out.appendU32(0);
    const bool ok = appendKey(out, key, error) && (!value || appendValue(out, *value, error, 0));
    if (!ok) {
        out.truncate(start);
        return false;
    }
    // Tested before the cast, so a frame past the 32-bit range is refused rather than given a
    // wrapped length.
    if (out.size() - start + 4 > std::numeric_limits<quint32>::max()) {
        out.truncate(start);
        return fail(error, QStringLiteral("frame too large"));
    }
    // The length counts the length field, the body and the four checksum bytes. An integer key
    // with a null value gives 4 + 5 + 1 + 4 = 14, and the checksum covers the first 10 bytes.
    const quint32 length = quint32(out.size() - start + 4);
    out.patchU32(start, length);
    out.appendU32(crc32(out.data() + start, length - 4));
    return true;
}

bool canEncode(const StoreKey &key, const Value &value, QString *error)
{
    FrameBuffer scratch;
    // The scratch frame is discarded; only success and the error text come back.
    return appendFrame(scratch, key, &value, error);
}

} // namespace store::format
