/*
 * Maps each live key to the offset of its latest frame in the FileImage, using open addressing
 * with linear probing over a tag array and a parallel Slot array. A lookup hashes the encoded key
 * bytes, scans tags for a match, then compares against the key bytes read straight from the frame
 * in the image. Entries stay dense in m_entries: erase moves the last one into the gap, and the
 * slot that pointed at it is given its new position. Values are decoded lazily into m_values,
 * reached through m_valuePlaces, and freed places are reused.
 */
#include "store/store_index.h"

#include <QHashFunctions>
#include <bit>

namespace store {

void FileImage::reset(QByteArray bytes)
{
    m_base = std::move(bytes);
    // A new tail replaces the old one, so frames appended since the last reset no longer count in
    // size() or at().
    m_tail = format::FrameBuffer();
}

void FileImage::release()
{
    // Any offset taken from the image before this is no longer valid.
    reset(QByteArray());
}

// Every hash starts from Qt's global seed, so the slot order of the same keys can differ between
// runs.
StoreIndex::StoreIndex(const FileImage &image) : m_image(image), m_seed(quint64(QHashSeed::globalSeed()))
{
}

namespace {

// Slots for this many keys, at most four fifths full.
size_t slotsFor(size_t keys)
{
    // A power of two lets slotMask() pick slots, and the +1 keeps at least one slot free so probes
    // end. Worked numbers: 100 keys give 126, then 128 slots (78% full). 0 keys give 11, then 16.
    return std::bit_ceil(std::max<size_t>(keys, 8) * 5 / 4 + 1);
}

} // namespace

void StoreIndex::reserve(qsizetype keys)
{
    m_entries.reserve(size_t(keys));
    m_valuePlaces.reserve(size_t(keys));
    // Only grows the table; placeAll rebuilds every slot from the entries.
    if (slotsFor(size_t(keys)) > m_slots.size()) placeAll(qsizetype(slotsFor(size_t(keys))));
}

void StoreIndex::fit()
{
    // Only shrinks, and only when the keys now need fewer slots than the table has.
    if (slotsFor(m_entries.size()) < m_slots.size()) placeAll(qsizetype(slotsFor(m_entries.size())));
}

void StoreIndex::clear()
{
    m_entries.clear();
    m_valuePlaces.clear();
    m_values.clear();
    m_freeValuePlaces.clear();
    m_tags.clear();
    // With no slots, find returns kAbsent at once and the next insert rebuilds the table through
    // placeAll.
    m_slots.clear();
}

namespace {

inline quint64 mix(quint64 h)
{
    // Folds the high half into the low half, so the 32 bits kept in hashKey depend on the whole
    // state.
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
    // The length is folded in first, so keys that differ only by trailing zero bytes still hash
    // apart, because the tail word is zero-padded.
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
    // The low bits pick the home slot, and bits 25 to 31 form the tag.
    return quint32(mix(h));
}

bool StoreIndex::sameKey(qint64 offset, const char *key, size_t size) const
{
    // The key bytes start 4 bytes into the frame, as in keyOf(). Lengths are compared first, so
    // memcmp never runs past the stored key.
    const char *mine = m_image.at(offset) + 4;
    return format::encodedKeySize(mine) == size && std::memcmp(mine, key, size) == 0;
}

qsizetype StoreIndex::find(const char *key, size_t size, quint32 hash, qint64 *offset) const
{
    if (m_slots.empty()) return kAbsent;
    const quint8 *tags = m_tags.data();
    const size_t mask = slotMask();
    const quint8 tag = tagOf(hash);
    // Ends because the table is never full. A used tag always has its high bit set, so only a free
    // slot reads 0.
    for (size_t s = hash & mask;; s = (s + 1) & mask) {
        const quint8 t = tags[s];
        if (t == tag) {
            const Slot slot = m_slots[s];
            // Offsets too large for a slot read as kFar, and the full offset is then taken from
            // the entry.
            const qint64 at = slot.offset != kFar ? qint64(slot.offset) : m_entries[slot.position].offset;
            if (sameKey(at, key, size)) {
                if (offset) *offset = at;
                return slot.position;
            }
        } else if (!t) {
            // A free slot ends the run, since the key would have been placed at or before it.
            return kAbsent;
        }
    }
}

void StoreIndex::prefetch(quint32 hash) const
{
#if defined(__GNUC__)
    if (m_slots.empty()) return;
    const size_t s = hash & slotMask();
    __builtin_prefetch(m_tags.data() + s);
    __builtin_prefetch(m_slots.data() + s);
#else
    Q_UNUSED(hash);
#endif
}

qsizetype StoreIndex::find(const format::StoreKey &key, qint64 *offset) const
{
    char bytes[format::kMaxKeyBytes];
    const size_t n = format::encodeKey(key, bytes);
    // A zero length from encodeKey is a key no frame could hold, so it is reported absent.
    return n ? find(bytes, n, hashKey(bytes, n), offset) : kAbsent;
}

qsizetype StoreIndex::insert(qint64 offset, quint32 hash, const Value *value)
{
    m_entries.push_back({offset, hash});
    m_valuePlaces.push_back(kNoValue);
    const qsizetype at = size() - 1;
    if (value) setValue(at, value);
    // The new entry already counts in size(), so a rebuild places it along with the others. For
    // example, 12 keys fit 16 slots, but the 13th needs 32 and triggers placeAll.
    if (slotsFor(m_entries.size()) > m_slots.size()) placeAll(qsizetype(slotsFor(m_entries.size())));
    else place(at);
    return at;
}

void StoreIndex::place(qsizetype entry)
{
    const Entry &e = m_entries[size_t(entry)];
    const size_t mask = slotMask();
    size_t s = e.hash & mask;
    while (m_tags[s]) s = (s + 1) & mask;
    m_tags[s] = tagOf(e.hash);
    // The slot also caches the offset, or kFar when it does not fit.
    m_slots[s] = {slotOffset(e.offset), quint32(entry)};
}

qsizetype StoreIndex::slotOf(qsizetype entry) const
{
    const size_t mask = slotMask();
    size_t s = m_entries[size_t(entry)].hash & mask;
    while (!m_tags[s] || m_slots[s].position != quint32(entry)) s = (s + 1) & mask;
    return qsizetype(s);
}

void StoreIndex::erase(qsizetype at)
{
    // Free the slot, then pull later members of its run back so that no search stops short of them.
    const size_t mask = slotMask();
    size_t hole = size_t(slotOf(at));
    m_tags[hole] = 0;
    for (size_t s = (hole + 1) & mask; m_tags[s]; s = (s + 1) & mask) {
        const size_t home = m_entries[m_slots[s].position].hash & mask;
        // Move it when its home is not inside (hole, s], taking wrap-around into account.
        if (((s - home) & mask) >= ((s - hole) & mask)) {
            m_tags[hole] = m_tags[s];
            m_slots[hole] = m_slots[s];
            m_tags[s] = 0;
            hole = s;
        }
    }
    // The value place is freed before the last entry's place is copied over this one.
    setValue(at, nullptr);
    const size_t last = m_entries.size() - 1;
    if (size_t(at) != last) {
        // The slot that held the last position now names the position it moves to.
        m_slots[size_t(slotOf(qsizetype(last)))].position = quint32(at);
        m_entries[size_t(at)] = m_entries[last];
        m_valuePlaces[size_t(at)] = m_valuePlaces[last];
    }
    m_entries.pop_back();
    m_valuePlaces.pop_back();
}

void StoreIndex::placeAll(qsizetype slotCount)
{
    m_tags.assign(size_t(slotCount), 0);
    m_slots.assign(size_t(slotCount), Slot());
    for (qsizetype i = 0; i < size(); ++i) place(i);
}

void StoreIndex::repoint(qsizetype at, qint64 offset, const Value *value)
{
    m_entries[size_t(at)].offset = offset;
    setValue(at, value);
    m_slots[size_t(slotOf(at))].offset = slotOffset(offset);
}

StoreIndex::Saved StoreIndex::save(qsizetype at) const
{
    const quint32 place = m_valuePlaces[size_t(at)];
    // A value never decoded is saved as none, so restore leaves it to be decoded from the frame
    // again.
    return {m_entries[size_t(at)].offset, place == kNoValue ? std::nullopt : std::optional(m_values[place])};
}

quint32 StoreIndex::newValuePlace(const Value &value) const
{
    if (!m_freeValuePlaces.isEmpty()) {
        const quint32 place = m_freeValuePlaces.takeLast();
        m_values[place] = value;
        return place;
    }
    m_values.append(value);
    return quint32(m_values.size() - 1);
}

void StoreIndex::setValue(qsizetype at, const Value *value)
{
    quint32 &place = m_valuePlaces[size_t(at)];
    if (value) {
        if (place != kNoValue) m_values[place] = *value;
        else place = newValuePlace(*value);
    } else if (place != kNoValue) {
        // Resetting the value releases what it held before the place goes on the free list.
        m_values[place] = Value();
        m_freeValuePlaces.append(place);
        place = kNoValue;
    }
}

void StoreIndex::syncOffsets()
{
    // Used slots only; their cached offset follows the entry, or becomes kFar.
    for (size_t s = 0; s < m_slots.size(); ++s)
        if (m_tags[s]) m_slots[s].offset = slotOffset(m_entries[m_slots[s].position].offset);
}

const Value &StoreIndex::value(qsizetype at, qint64 offset) const
{
    quint32 &place = m_valuePlaces[size_t(at)];
    if (place != kNoValue) return m_values[place];
    const char *frame = m_image.at(offset);
    // The place is taken first, and the value is then decoded into it. The result stays cached for
    // later reads.
    place = newValuePlace(Value());
    Value &decoded = m_values[place];
    // The frame passed the same walk at open, so this cannot fail; a null is the safe answer if it did.
    if (!format::decodeFrameValue(frame + 4, format::readU32(frame) - 8, decoded, &m_texts)) decoded = Value();
    return decoded;
}

} // namespace store
