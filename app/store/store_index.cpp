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

StoreIndex::StoreIndex(const FileImage &image) : m_image(image), m_seed(quint64(QHashSeed::globalSeed()))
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

namespace {

inline quint64 mix(quint64 h)
{
    h ^= h >> 32;
    h *= 0xD6E8FEB86659FD93ull;
    h ^= h >> 32;
    return h;
}

} // namespace

// Keys are short: eight bytes a step, each folded in with one multiply, then mixed so the low bits that
// pick a slot depend on every byte.
quint32 StoreIndex::hashKey(const char *key, size_t size) const
{
    quint64 h = m_seed ^ (quint64(size) * 0x9E3779B97F4A7C15ull);
    while (size >= 8) {
        quint64 w;
        std::memcpy(&w, key, 8);
        h = (h ^ w) * 0x9E3779B97F4A7C15ull;
        h ^= h >> 29;
        key += 8;
        size -= 8;
    }
    if (size) {
        quint64 w = 0;
        std::memcpy(&w, key, size);
        h = (h ^ w) * 0x9E3779B97F4A7C15ull;
    }
    return quint32(mix(h));
}

bool StoreIndex::sameKey(qint64 offset, const char *key, size_t size) const
{
    const char *mine = m_image.at(offset) + 4;
    return format::encodedKeySize(mine) == size && std::memcmp(mine, key, size) == 0;
}

qsizetype StoreIndex::find(const char *key, size_t size, quint32 hash, qint64 *offset) const
{
    if (m_slots.isEmpty()) return kAbsent;
    const Slot *table = m_slots.constData();
    const size_t mask = size_t(m_slots.size()) - 1;
    for (size_t s = hash & mask;; s = (s + 1) & mask) {
        const Slot slot = table[s];
        if (!slot.entry) return kAbsent;
        if (slot.hash != hash) continue;
        const qint64 at = slot.offset != kFar ? qint64(slot.offset) : m_entries.constData()[slot.entry - 1].offset;
        if (sameKey(at, key, size)) {
            if (offset) *offset = at;
            return slot.entry - 1;
        }
    }
}

void StoreIndex::prefetch(quint32 hash) const
{
#if defined(__GNUC__)
    if (!m_slots.isEmpty()) __builtin_prefetch(m_slots.constData() + (hash & (size_t(m_slots.size()) - 1)));
#else
    Q_UNUSED(hash);
#endif
}

qsizetype StoreIndex::find(const format::StoreKey &key, qint64 *offset) const
{
    char bytes[format::kMaxKeyBytes];
    const size_t n = format::encodeKey(key, bytes);
    return n ? find(bytes, n, hashKey(bytes, n), offset) : kAbsent;
}

qsizetype StoreIndex::insert(Entry entry)
{
    if ((m_entries.size() + 1) * 2 > m_slots.size()) placeAll(std::max<qsizetype>(16, m_slots.size() * 2));
    Slot *table = m_slots.data();
    const size_t mask = size_t(m_slots.size()) - 1;
    size_t s = entry.hash & mask;
    while (table[s].entry) s = (s + 1) & mask;
    table[s] = {entry.hash, quint32(m_entries.size() + 1), slotOffset(entry.offset)};
    m_entries.append(std::move(entry));
    return m_entries.size() - 1;
}

qsizetype StoreIndex::slotOf(qsizetype entry) const
{
    const size_t mask = size_t(m_slots.size()) - 1;
    size_t s = m_entries[entry].hash & mask;
    while (m_slots[qsizetype(s)].entry != quint32(entry + 1)) s = (s + 1) & mask;
    return qsizetype(s);
}

void StoreIndex::erase(qsizetype at)
{
    // Free the slot, then pull later members of its run back so that no search stops short of them.
    const size_t mask = size_t(m_slots.size()) - 1;
    size_t hole = size_t(slotOf(at));
    m_slots[qsizetype(hole)] = Slot();
    for (size_t s = (hole + 1) & mask; m_slots[qsizetype(s)].entry; s = (s + 1) & mask) {
        const size_t home = m_slots[qsizetype(s)].hash & mask;
        // Move it when its home is not inside (hole, s], taking wrap-around into account.
        if (((s - home) & mask) >= ((s - hole) & mask)) {
            m_slots[qsizetype(hole)] = m_slots[qsizetype(s)];
            m_slots[qsizetype(s)] = Slot();
            hole = s;
        }
    }
    const qsizetype last = m_entries.size() - 1;
    if (at != last) {
        m_slots[slotOf(last)].entry = quint32(at + 1);
        m_entries[at] = std::move(m_entries[last]);
    }
    m_entries.removeLast();
}

void StoreIndex::placeAll(qsizetype slotCount)
{
    m_slots.fill(Slot(), slotCount);
    Slot *table = m_slots.data();
    const size_t mask = size_t(slotCount) - 1;
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        const Entry &e = m_entries[i];
        size_t s = e.hash & mask;
        while (table[s].entry) s = (s + 1) & mask;
        table[s] = {e.hash, quint32(i + 1), slotOffset(e.offset)};
    }
}

void StoreIndex::repoint(qsizetype at, qint64 offset, const Value *value)
{
    Entry &e = m_entries[at];
    e.offset = offset;
    e.value = value ? *value : Value();
    e.decoded = value != nullptr;
    m_slots[slotOf(at)].offset = slotOffset(offset);
}

void StoreIndex::restore(qsizetype at, const Entry &previous)
{
    m_entries[at] = previous;
    m_slots[slotOf(at)].offset = slotOffset(previous.offset);
}

void StoreIndex::syncOffsets()
{
    for (Slot &slot : m_slots)
        if (slot.entry) slot.offset = slotOffset(m_entries[slot.entry - 1].offset);
}

const Value &StoreIndex::value(const Entry &e) const
{
    if (!e.decoded) {
        const char *frame = m_image.at(e.offset);
        // The frame passed the same walk at open, so this cannot fail; a null is the safe answer if it did.
        if (!format::decodeFrameValue(frame + 4, format::readU32(frame) - 8, e.value, &m_texts)) e.value = Value();
        e.decoded = true;
    }
    return e.value;
}

} // namespace store
