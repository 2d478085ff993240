#pragma once
// Byte layout of the store file: an append-only log of checksummed frames, each setting or deleting one key.

#include "store/value.h"

#include <QHashFunctions>
#include <cstring>
#include <utility>

namespace store::format {

// The store's file extensions live here and nowhere else. The store file's extension must stay five
// characters long (dot included): the compaction file's path is made by cutting that many characters.
inline constexpr char kStoreExtension[] = ".kvst";
inline constexpr char kLockExtension[] = ".kvlk";
inline constexpr char kCompactionExtension[] = ".kvsc";
// The unreadable end of a store file, kept aside before the file is cut back.
inline constexpr char kDamagedExtension[] = ".kvdamaged";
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
// Writes text as UTF-8 into out, which holds at least 3 bytes per UTF-16 unit. Returns the byte count,
// or -1 for a lone surrogate, which UTF-8 cannot carry.
qsizetype encodeUtf8(QStringView text, char *out);

// The largest key as a frame holds it: kind byte, length byte, 255 bytes.
inline constexpr int kMaxKeyBytes = 2 + kMaxTextKeyBytes;
// The key as a frame holds it (kind byte onward) into out; 0 for a key no frame can hold.
size_t encodeKey(const StoreKey &key, char (&out)[kMaxKeyBytes]);
// Byte count of an encoded key that starts at p (at least 5 bytes readable there).
inline size_t encodedKeySize(const char *p) { return p[0] == 0 ? 5 : 2 + size_t(quint8(p[1])); }
StoreKey decodeKey(const char *p);

// Grows as the format asks: 4,096 bytes first, then the smallest power of two at least twice the need.
class FrameBuffer {
public:
    FrameBuffer() { grow(0); }
    FrameBuffer(const FrameBuffer &) = delete;
    FrameBuffer &operator=(const FrameBuffer &) = delete;
    // A moved-from buffer is empty and holds no memory until it grows again.
    FrameBuffer(FrameBuffer &&other) noexcept { *this = std::move(other); }
    FrameBuffer &operator=(FrameBuffer &&other) noexcept
    {
        m_data = std::exchange(other.m_data, QByteArray());
        m_begin = std::exchange(other.m_begin, nullptr);
        m_capacity = std::exchange(other.m_capacity, 0);
        m_size = std::exchange(other.m_size, 0);
        return *this;
    }
    void clear() { m_size = 0; }
    void truncate(size_t size) { m_size = std::min(m_size, size); }
    size_t size() const { return m_size; }
    const char *data() const { return m_begin; }
    // Room for extra more bytes after the end, valid until the buffer next grows.
    char *reserve(size_t extra)
    {
        if (extra > m_capacity - m_size) grow(extra);
        return m_begin + m_size;
    }
    void append(const void *bytes, size_t n) { std::memcpy(reserve(n), bytes, n); m_size += n; }
    void appendByte(quint8 b) { *reserve(1) = char(b); m_size += 1; }
    // Takes in n bytes written in place after reserve().
    void commit(size_t n) { m_size += n; }
    void appendU32(quint32 v);
    void appendReal(double v);
    void patchU32(size_t at, quint32 v);
    size_t capacity() const { return m_capacity; }

private:
    void grow(size_t extra);
    // The bytes are owned here and reached through a plain pointer, so an append checks one bound.
    QByteArray m_data;
    char *m_begin = nullptr;
    size_t m_capacity = 0;
    size_t m_size = 0;
};

// Appends one complete frame; a null value pointer makes a deletion frame. Fails, leaving the buffer as
// it was, for a key or value the format cannot hold.
bool appendFrame(FrameBuffer &out, const StoreKey &key, const Value *value, QString *error);
// Checks that a value and key can be written without writing them.
bool canEncode(const StoreKey &key, const Value &value, QString *error);

// Short texts that recur across values (map keys above all) are decoded once and then shared.
class TextCache {
public:
    static constexpr size_t kMaxBytes = 24;
    // The text of n valid UTF-8 bytes, n at most kMaxBytes.
    QString text(const char *utf8, size_t n);

private:
    // A text of up to kMaxBytes is told apart by its size and three words that, together, hold every
    // one of its bytes.
    struct Slot {
        quint8 size = 0xFF; // no text yet
        quint64 words[3] = {};
        QString text;
    };
    Slot m_slots[512];
};

struct Frame {
    StoreKey key;
    bool isDeletion = false;
    Value value;
};

// A frame found well formed, nothing decoded: its key as the frame holds it.
struct FrameView {
    const char *key = nullptr;
    size_t keySize = 0;
    bool isDeletion = false;
};

struct ReplayResult {
    qint64 goodLength = 0;     // offset of the first bad frame, or the whole length
    bool decodeFailed = false; // a frame with a good checksum whose contents are not readable
    QString error;
};

// Walks frames from the start of data, checking each as a decode would read it without building
// anything. onFrame(const FrameView &, offset, length) is called for each good frame.
template <typename OnFrame>
ReplayResult scan(const char *data, qint64 size, OnFrame &&onFrame);
// The same walk, decoding every frame: onFrame(Frame &&, offset, length).
template <typename OnFrame>
ReplayResult replay(const char *data, qint64 size, OnFrame &&onFrame);

// Checks one checksummed frame body (the bytes after the length field, before the checksum). Allocates
// only for the error text.
bool checkFrameBody(const char *body, size_t size, FrameView &out, QString *error);
// Decodes one frame body; succeeds exactly where checkFrameBody does.
bool decodeFrameBody(const char *body, size_t size, Frame &out, QString *error);
// Decodes the value of a frame body that passed checkFrameBody (texts are not checked again), leaving its
// key alone. Short texts come from texts when given.
bool decodeFrameValue(const char *body, size_t size, Value &out, TextCache *texts);
// Decodes the value of a checked frame body when it is null, a number or a boolean; false for any other kind.
bool decodeScalarFrameValue(const char *body, size_t size, Value &out);
// Decodes the value that starts at data, as a frame holds it after its key; false where it does not read.
bool decodeValue(const char *data, size_t size, Value &out, TextCache *texts);

inline quint32 readU32(const char *p)
{
    return quint32(quint8(p[0])) | quint32(quint8(p[1])) << 8 | quint32(quint8(p[2])) << 16 | quint32(quint8(p[3])) << 24;
}

template <typename OnFrame>
ReplayResult scan(const char *data, qint64 size, OnFrame &&onFrame)
{
    ReplayResult result;
    qint64 p = 0;
    FrameView frame;
    while (p < size) {
        if (size - p < 4) break;
        const quint32 length = readU32(data + p);
        if (length < kMinFrameLength) break;
        if (size - p - 4 < qint64(length) - 4) break;
        if (crc32(data + p, length - 4) != readU32(data + p + length - 4)) break;
        if (!checkFrameBody(data + p + 4, length - 8, frame, &result.error)) {
            result.decodeFailed = true;
            result.goodLength = p;
            return result;
        }
        onFrame(std::as_const(frame), p, length);
        p += length;
    }
    result.goodLength = p;
    return result;
}

template <typename OnFrame>
ReplayResult replay(const char *data, qint64 size, OnFrame &&onFrame)
{
    Frame frame;
    return scan(data, size, [&](const FrameView &, qint64 at, quint32 length) {
        decodeFrameBody(data + at + 4, length - 8, frame, nullptr);
        onFrame(std::move(frame), at, length);
    });
}

} // namespace store::format
