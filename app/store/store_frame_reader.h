#pragma once
// Reading frames: the walk over a file that checks every frame, and the decoding of a frame's key and value.

#include "store/store_format.h"
#include "store/value.h"

#include <utility>

namespace store::format {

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
