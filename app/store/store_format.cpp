/*
 * Computes the frame checksum and turns store keys into the bytes a frame holds them as, and back.
 * An integer key is a zero kind byte and four little-endian bytes. A text key is kind byte 1, a
 * length byte and its UTF-8 bytes, and encodeKey refuses it with 0 whenever it cannot fit.
 */
#include "store/store_format.h"

#include "store/store_utf8.h"

#include <array>
#include <cstring>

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
        // Table s gives a byte's effect on the CRC after s further bytes, so eight lookups advance
        // the CRC by eight bytes at once.
        for (quint32 i = 0; i < 256; ++i)
            for (int s = 1; s < 8; ++s) t[s][i] = (t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xFF];
    }
};
constexpr CrcTables kCrc;

} // namespace

quint32 crc32(const char *data, size_t length, quint32 previous)
{
    // The inversion on entry and exit lets a checksum be carried on: crc32(b, m, crc32(a, n))
    // equals the checksum of a followed by b.
    quint32 c = ~previous;
    auto p = reinterpret_cast<const unsigned char *>(data);
    // Eight bytes per round, the first four folded into the running CRC; whatever is left goes a
    // byte at a time below.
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
    // Up to 85 units, the worst case of three bytes each (255 in all) fits out directly. A longer
    // text is encoded aside and copied only when it comes to at most 255 bytes: 100 ASCII units
    // fit, but 100 three-byte characters (300 bytes) do not.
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

} // namespace store::format
