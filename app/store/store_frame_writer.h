#pragma once
// Writing frames: the buffer they are appended to and the encoding of a key and value into one frame.

#include "store/store_format.h"
#include "store/value.h"

#include <cstring>
#include <utility>

namespace store::format {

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

} // namespace store::format
