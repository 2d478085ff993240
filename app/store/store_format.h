#pragma once
// Byte layout of the store file: an append-only log of checksummed frames, each setting or deleting one key.

#include "store/value.h"

#include <QHashFunctions>
#include <cstring>

namespace store::format {

// The three file extensions live here and nowhere else. The store file's extension must stay five
// characters long (dot included): the compaction file's path is made by cutting that many characters.
inline constexpr char kStoreExtension[] = ".kvst";
inline constexpr char kLockExtension[] = ".kvlk";
inline constexpr char kCompactionExtension[] = ".kvsc";
static_assert(sizeof(kStoreExtension) - 1 == 5);

inline constexpr int kMaxTextKeyBytes = 255;
inline constexpr quint32 kMinFrameLength = 8;

quint32 crc32(const char *data, size_t length, quint32 previous = 0);

struct StoreKey {
    bool isInt = false;
    quint32 intKey = 0;
    QString text;

    StoreKey() = default;
    StoreKey(const QString &t) : text(t) {}
    StoreKey(const char *t) : text(QString::fromUtf8(t)) {}
    static StoreKey fromInt(quint32 k) { StoreKey s; s.isInt = true; s.intKey = k; return s; }
    bool operator==(const StoreKey &o) const { return isInt == o.isInt && (isInt ? intKey == o.intKey : text == o.text); }
    // Integer keys first, ascending; then text keys by UTF-16 code units.
    bool operator<(const StoreKey &o) const;
};
inline size_t qHash(const StoreKey &k, size_t seed = 0)
{
    return k.isInt ? ::qHash(k.intKey, seed) : ::qHash(k.text, seed);
}

// Strict UTF-8: no overlong forms, surrogates or code points past U+10FFFF.
bool isValidUtf8(const char *data, size_t length);
// UTF-8 to QString keeping every character, a leading U+FEFF included. Expects valid UTF-8.
QString utf8ToString(const char *data, size_t length);

// Grows as the format asks: 4,096 bytes first, then the smallest power of two at least twice the need.
class FrameBuffer {
public:
    FrameBuffer() { m_data.resize(4096); }
    void clear() { m_size = 0; }
    void truncate(size_t size) { m_size = std::min(m_size, size); }
    size_t size() const { return m_size; }
    const char *data() const { return m_data.constData(); }
    char *reserve(size_t extra);
    void append(const void *bytes, size_t n) { std::memcpy(reserve(n), bytes, n); m_size += n; }
    void appendByte(quint8 b) { *reserve(1) = char(b); m_size += 1; }
    void appendU32(quint32 v);
    void appendReal(double v);
    void patchU32(size_t at, quint32 v);
    size_t capacity() const { return size_t(m_data.size()); }

private:
    QByteArray m_data;
    size_t m_size = 0;
};

// Appends one complete frame; a null value pointer makes a deletion frame. Fails, leaving the buffer as
// it was, for a key or value the format cannot hold.
bool appendFrame(FrameBuffer &out, const StoreKey &key, const Value *value, QString *error);
// Checks that a value and key can be written without writing them.
bool canEncode(const StoreKey &key, const Value &value, QString *error);

struct Frame {
    StoreKey key;
    bool isDeletion = false;
    Value value;
};

struct ReplayResult {
    qint64 goodLength = 0;     // offset of the first bad frame, or the whole length
    bool decodeFailed = false; // a frame with a good checksum whose contents are not readable
    QString error;
};

// Replays frames from the start of data. onFrame(Frame &&, offset, length) is called for each good frame.
template <typename OnFrame>
ReplayResult replay(const char *data, qint64 size, OnFrame &&onFrame);

// Decodes one checksummed frame body (the bytes after the length field, before the checksum).
bool decodeFrameBody(const char *body, size_t size, Frame &out, QString *error);

inline quint32 readU32(const char *p)
{
    return quint32(quint8(p[0])) | quint32(quint8(p[1])) << 8 | quint32(quint8(p[2])) << 16 | quint32(quint8(p[3])) << 24;
}

template <typename OnFrame>
ReplayResult replay(const char *data, qint64 size, OnFrame &&onFrame)
{
    ReplayResult result;
    qint64 p = 0;
    Frame frame;
    while (p < size) {
        if (size - p < 4) break;
        const quint32 length = readU32(data + p);
        if (length < kMinFrameLength) break;
        if (size - p - 4 < qint64(length) - 4) break;
        if (crc32(data + p, length - 4) != readU32(data + p + length - 4)) break;
        if (!decodeFrameBody(data + p + 4, length - 8, frame, &result.error)) {
            result.decodeFailed = true;
            result.goodLength = p;
            return result;
        }
        onFrame(std::move(frame), p, length);
        p += length;
    }
    result.goodLength = p;
    return result;
}

} // namespace store::format
