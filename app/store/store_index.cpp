#include "store/store_index.h"

#include <QHashFunctions>
#include <bit>

namespace store {

void FileImage::reset(QByteArray bytes)
{
    m_base = std::move(bytes);
    m_tail = format::FrameBuffer();
}

void FileImage::release()
{
    reset(QByteArray());
}

StoreIndex::StoreIndex(const FileImage &image) : m_image(image), m_seed(size_t(QHashSeed::globalSeed()))
{
}

void StoreIndex::reserve(qsizetype keys)
{
    m_entries.reserve(keys);
    if (keys * 2 > m_slots.size()) placeAll(qsizetype(std::bit_ceil(size_t(std::max<qsizetype>(keys, 8)) * 2)));
}

void StoreIndex::clear()
{
    m_entries.clear();
    m_slots.clear();
}

quint32 StoreIndex::hashKey(const char *key, size_t size) const
{
    return quint32(qHashBits(key, size, m_seed));
}

bool StoreIndex::sameKey(const Entry &e, const char *key, size_t size) const
{
    const char *mine = keyOf(e);
    return format::encodedKeySize(mine) == size && std::memcmp(mine, key, size) == 0;
}

qsizetype StoreIndex::find(const char *key, size_t size, quint32 hash) const
{
    if (m_slots.isEmpty()) return kAbsent;
    const size_t mask = size_t(m_slots.size()) - 1;
    for (size_t s = hash & mask;; s = (s + 1) & mask) {
        const quint32 slot = m_slots[qsizetype(s)];
        if (!slot) return kAbsent;
        const Entry &e = m_entries[slot - 1];
        if (e.hash == hash && sameKey(e, key, size)) return slot - 1;
    }
}

qsizetype StoreIndex::find(const format::StoreKey &key) const
{
    char bytes[format::kMaxKeyBytes];
    const size_t n = format::encodeKey(key, bytes);
    return n ? find(bytes, n, hashKey(bytes, n)) : kAbsent;
}

qsizetype StoreIndex::insert(Entry entry)
{
    if ((m_entries.size() + 1) * 2 > m_slots.size()) placeAll(std::max<qsizetype>(16, m_slots.size() * 2));
    const size_t mask = size_t(m_slots.size()) - 1;
    size_t s = entry.hash & mask;
    while (m_slots[qsizetype(s)]) s = (s + 1) & mask;
    m_entries.append(std::move(entry));
    m_slots[qsizetype(s)] = quint32(m_entries.size());
    return m_entries.size() - 1;
}

qsizetype StoreIndex::slotOf(qsizetype entry) const
{
    const size_t mask = size_t(m_slots.size()) - 1;
    size_t s = m_entries[entry].hash & mask;
    while (m_slots[qsizetype(s)] != quint32(entry + 1)) s = (s + 1) & mask;
    return qsizetype(s);
}

void StoreIndex::erase(qsizetype at)
{
    // Free the slot, then pull later members of its run back so that no search stops short of them.
    const size_t mask = size_t(m_slots.size()) - 1;
    size_t hole = size_t(slotOf(at));
    m_slots[qsizetype(hole)] = 0;
    for (size_t s = (hole + 1) & mask; m_slots[qsizetype(s)]; s = (s + 1) & mask) {
        const size_t home = m_entries[m_slots[qsizetype(s)] - 1].hash & mask;
        // Move it when its home is not inside (hole, s], taking wrap-around into account.
        if (((s - home) & mask) >= ((s - hole) & mask)) {
            m_slots[qsizetype(hole)] = m_slots[qsizetype(s)];
            m_slots[qsizetype(s)] = 0;
            hole = s;
        }
    }
    const qsizetype last = m_entries.size() - 1;
    if (at != last) {
        m_slots[slotOf(last)] = quint32(at + 1);
        m_entries[at] = std::move(m_entries[last]);
    }
    m_entries.removeLast();
}

void StoreIndex::placeAll(qsizetype slotCount)
{
    m_slots.fill(0, slotCount);
    const size_t mask = size_t(slotCount) - 1;
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        size_t s = m_entries[i].hash & mask;
        while (m_slots[qsizetype(s)]) s = (s + 1) & mask;
        m_slots[qsizetype(s)] = quint32(i + 1);
    }
}

const Value &StoreIndex::value(const Entry &e) const
{
    if (!e.decoded) {
        const char *frame = m_image.at(e.offset);
        format::Frame decoded;
        // The frame passed the same walk at open, so this cannot fail; a null is the safe answer if it did.
        if (format::decodeFrameBody(frame + 4, format::readU32(frame) - 8, decoded, nullptr)) e.value = std::move(decoded.value);
        e.decoded = true;
    }
    return e.value;
}

} // namespace store
