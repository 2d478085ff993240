#pragma once
// What an open store knows of its file: a copy of the file's bytes and, per live key, where its latest
// frame lies in them. Keys are not copied out of the bytes and values are decoded on first read.

#include "store/store_frame_reader.h"
#include "store/store_frame_writer.h"

#include <QByteArray>
#include <QList>
#include <optional>
#include <vector>

namespace store {

// The store file's bytes in memory: what was read at open (or written by the last compaction), then
// every frame appended since.
class FileImage {
public:
    void reset(QByteArray bytes);
    qint64 size() const { return m_base.size() + qint64(m_tail.size()); }
    // Valid until the next append.
    const char *at(qint64 offset) const
    {
        return offset < m_base.size() ? m_base.constData() + offset : m_tail.data() + (offset - m_base.size());
    }
    // How many bytes from `offset` on lie together in memory.
    qint64 runFrom(qint64 offset) const
    {
        return offset < m_base.size() ? m_base.size() - offset : qint64(m_tail.size()) - (offset - m_base.size());
    }
    void append(const char *data, size_t size) { m_tail.append(data, size); }
    void truncate(qint64 size) { m_tail.truncate(size_t(std::max<qint64>(size - m_base.size(), 0))); }
    void release();

private:
    QByteArray m_base;
    format::FrameBuffer m_tail;
};

class StoreIndex {
public:
    // Where a key's latest frame lies. Its value is held apart, once decoded or as it was put.
    struct Entry {
        qint64 offset = 0;   // in the file and in the image
        quint32 hash = 0;
    };
    // What an entry held, to put back.
    struct Saved {
        qint64 offset = 0;
        std::optional<Value> value;   // none: to be decoded from the frame
        const Value *held() const { return value ? &*value : nullptr; }
    };
    static constexpr qsizetype kAbsent = -1;

    explicit StoreIndex(const FileImage &image);
    void reserve(qsizetype keys);
    // Shrinks the slot table to what the keys need, after a generous reserve.
    void fit();
    void clear();

    qsizetype size() const { return qsizetype(m_entries.size()); }
    // Key bytes as a frame holds them (kind byte onward).
    quint32 hashKey(const char *key, size_t size) const;
    // offset, when given, receives where the key's latest frame lies.
    qsizetype find(const char *key, size_t size, quint32 hash, qint64 *offset = nullptr) const;
    qsizetype find(const format::StoreKey &key, qint64 *offset = nullptr) const;
    // Starts loading where a search for hash begins, for a search a little later.
    void prefetch(quint32 hash) const;
    // The key must be absent. value is the value put, or nullptr to decode it from the frame when first
    // asked for. Returns the key's position.
    qsizetype insert(qint64 offset, quint32 hash, const Value *value);
    // Positions after it may change: the last entry moves into its place.
    void erase(qsizetype at);

    const Entry &operator[](qsizetype at) const { return m_entries[size_t(at)]; }
    // Points the entry at a newer frame of its key, with the value put there, or to be decoded from it.
    void repoint(qsizetype at, qint64 offset, const Value *value);
    Saved save(qsizetype at) const;
    // Puts back what save() gave for the same key.
    void restore(qsizetype at, const Saved &saved) { repoint(at, saved.offset, saved.held()); }
    // Whoever moves frames through entries() calls syncOffsets() afterwards.
    std::vector<Entry> &entries() { return m_entries; }
    void syncOffsets();
    const char *keyOf(const Entry &e) const { return m_image.at(e.offset) + 4; }
    // The value at a position whose latest frame lies at offset, decoded from the frame the first time it
    // is asked for. Valid until the index next changes.
    const Value &value(qsizetype at, qint64 offset) const;

private:
    qsizetype slotOf(qsizetype entry) const;
    void placeAll(qsizetype slotCount);
    void place(qsizetype entry);
    bool sameKey(qint64 offset, const char *key, size_t size) const;
    static quint8 tagOf(quint32 hash) { return quint8(0x80 | (hash >> 25)); }
    size_t slotMask() const { return m_slots.size() - 1; }
    static quint32 slotOffset(qint64 offset) { return offset < qint64(kFar) ? quint32(offset) : kFar; }
    // Stores a value for a position, in a freed place when there is one, and says where.
    quint32 newValuePlace(const Value &value) const;
    void setValue(qsizetype at, const Value *value);

    // The slot table is kept small enough to stay in cache while frames are read from all over the image:
    // a tag byte per slot (0 when free, else a high bit and seven bits of the key's hash), and beside the
    // tags the offset of the key's frame and the entry's position. A probe reads tags until one matches,
    // then the key in the frame, so a lookup seldom waits on more than the frame.
    struct Slot {
        quint32 offset = 0;   // the entry's offset, or kFar when it does not fit
        quint32 position = 0;
    };
    static constexpr quint32 kFar = 0xFFFFFFFF;
    static constexpr quint32 kNoValue = 0xFFFFFFFF;
    const FileImage &m_image;
    mutable format::TextCache m_texts;
    std::vector<Entry> m_entries;
    std::vector<quint8> m_tags;   // linear probing, at most four fifths full
    std::vector<Slot> m_slots;
    // Values sit in the order they were first read or put, so reads in any order write them one after
    // another instead of all over the entries; per position, where its value is, or kNoValue.
    mutable std::vector<quint32> m_valuePlaces;
    mutable QList<Value> m_values;
    mutable QList<quint32> m_freeValuePlaces;
    quint64 m_seed = 0;
};

} // namespace store
