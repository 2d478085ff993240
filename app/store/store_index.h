#pragma once
// What an open store knows of its file: a copy of the file's bytes and, per live key, where its latest
// frame lies in them. Keys are not copied out of the bytes and values are decoded on first read.

#include "store/store_format.h"

#include <QByteArray>
#include <QList>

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
    void append(const char *data, size_t size) { m_tail.append(data, size); }
    void truncate(qint64 size) { m_tail.truncate(size_t(std::max<qint64>(size - m_base.size(), 0))); }
    void release();

private:
    QByteArray m_base;
    format::FrameBuffer m_tail;
};

class StoreIndex {
public:
    struct Entry {
        qint64 offset = 0;      // the key's latest frame, in the file and in the image
        mutable Value value;    // once decoded, or as it was put
        quint32 hash = 0;
        mutable bool decoded = false;
    };
    static constexpr qsizetype kAbsent = -1;

    explicit StoreIndex(const FileImage &image);
    void reserve(qsizetype keys);
    void clear();

    qsizetype size() const { return m_entries.size(); }
    // Key bytes as a frame holds them (kind byte onward).
    quint32 hashKey(const char *key, size_t size) const;
    // offset, when given, receives where the key's latest frame lies.
    qsizetype find(const char *key, size_t size, quint32 hash, qint64 *offset = nullptr) const;
    qsizetype find(const format::StoreKey &key, qint64 *offset = nullptr) const;
    // Starts loading where a search for hash begins, for a search a little later.
    void prefetch(quint32 hash) const;
    // The key must be absent. Returns its position.
    qsizetype insert(Entry entry);
    // Positions after it may change: the last entry moves into its place.
    void erase(qsizetype at);

    const Entry &operator[](qsizetype at) const { return m_entries[at]; }
    // Points the entry at a newer frame of its key, with the value put there, or to be decoded from it.
    void repoint(qsizetype at, qint64 offset, const Value *value);
    // Puts back what the entry held before (the same key).
    void restore(qsizetype at, const Entry &previous);
    // Whoever moves frames through entries() calls syncOffsets() afterwards.
    QList<Entry> &entries() { return m_entries; }
    void syncOffsets();
    const char *keyOf(const Entry &e) const { return m_image.at(e.offset) + 4; }
    // The entry's value, decoded from its frame the first time it is asked for.
    const Value &value(const Entry &e) const;

private:
    qsizetype slotOf(qsizetype entry) const;
    void placeAll(qsizetype slotCount);
    bool sameKey(qint64 offset, const char *key, size_t size) const;

    // A probe compares hashes in the slot itself, and keys in the image at the slot's copy of the offset,
    // so a lookup waits on the slot and then on the frame, never on the entry first.
    struct Slot {
        quint32 hash = 0;
        quint32 entry = 0;    // entry position + 1, or 0 when free
        quint32 offset = 0;   // the entry's offset, or kFar when it does not fit
    };
    static constexpr quint32 kFar = 0xFFFFFFFF;
    static quint32 slotOffset(qint64 offset) { return offset < qint64(kFar) ? quint32(offset) : kFar; }

    const FileImage &m_image;
    mutable format::TextCache m_texts;
    QList<Entry> m_entries;
    QList<Slot> m_slots;      // linear probing, at most half full
    quint64 m_seed = 0;
};

} // namespace store
