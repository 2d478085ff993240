/*
 * Converts stored text between UTF-8 bytes and QString. Decoding keeps a leading byte order mark.
 * Validation accepts only well-formed UTF-8. Encoding from UTF-16 rejects unpaired surrogates.
 */
#include "store/store_utf8.h"

#include <cstring>

namespace store::format {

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
            // A byte with its high bit set sends the scan to the byte-by-byte checks below.
            if (word & 0x8080808080808080ull) break;
            i += 8;
        }
        if (i == length) break;
        const unsigned char c = s[i];
        if (c < 0x80) { ++i; continue; }
        int extra;
        quint32 cp;
        // Lead bytes 0xC0 and 0xC1 could only start overlong forms, and leads above 0xF4 exceed
        // U+10FFFF, so they are refused.
        if (c >= 0xC2 && c <= 0xDF) { extra = 1; cp = c & 0x1F; }
        else if (c >= 0xE0 && c <= 0xEF) { extra = 2; cp = c & 0x0F; }
        else if (c >= 0xF0 && c <= 0xF4) { extra = 3; cp = c & 0x07; }
        else return false;
        // The continuation bytes must all lie inside the text. With two bytes left and a
        // three-byte sequence, it fails.
        if (length - i <= size_t(extra)) return false;
        for (int k = 1; k <= extra; ++k) {
            const unsigned char cc = s[i + k];
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Rejects overlong three- and four-byte forms, encoded surrogates, and anything past
        // U+10FFFF.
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
            // Each 16-bit unit is tested for bits above 0x7F, so four units at once must all be
            // ASCII.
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
        // out needs room for three bytes per UTF-16 unit, which is the most any unit produces
        // here.
        if (c < 0x80) { *o++ = quint8(c); continue; }
        if (c < 0x800) {
            *o++ = quint8(0xC0 | (c >> 6));
            *o++ = quint8(0x80 | (c & 0x3F));
            continue;
        }
        if (c >= 0xD800 && c <= 0xDFFF) {
            // A low surrogate first, or a high one not followed by a low one, fails the whole text
            // with -1.
            if (c > 0xDBFF || i == n || u[i] < 0xDC00 || u[i] > 0xDFFF) return -1;
            // For example, 0xD83D then 0xDE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600, written as
            // four bytes.
            c = 0x10000 + ((c - 0xD800) << 10) + (u[i++] - 0xDC00);
            *o++ = quint8(0xF0 | (c >> 18));
            *o++ = quint8(0x80 | ((c >> 12) & 0x3F));
        } else {
            *o++ = quint8(0xE0 | (c >> 12));
        }
        *o++ = quint8(0x80 | ((c >> 6) & 0x3F));
        *o++ = quint8(0x80 | (c & 0x3F));
    }
    // Returns the number of bytes written.
    return qsizetype(reinterpret_cast<char *>(o) - out);
}

} // namespace store::format
