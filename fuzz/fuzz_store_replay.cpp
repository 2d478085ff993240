// Feeds arbitrary bytes to the store file's replay as an open would: every frame the check at open lets
// through must decode, go into the index and come back out of it as the last frame of its key says, and
// re-encode stably: what a store reads it must be able to write back.

#include "store/store_frame_reader.h"
#include "store/store_frame_writer.h"
#include "store/store_index.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace format = store::format;

namespace {

[[noreturn]] void violated(const char *what)
{
    std::fprintf(stderr, "fuzz_store_replay: %s\n", what);
    std::abort();
}

// The engine writes a date and time without zone in the zoned form; nothing else may change kind.
bool sameKindAfterRoundTrip(Value::Type before, Value::Type after)
{
    return before == after || (before == Value::Type::LocalDateTime && after == Value::Type::DateTime);
}

// Whether a value of that kind sits anywhere inside v.
bool holds(const Value &v, Value::Type kind)
{
    if (v.type() == kind) return true;
    if (v.type() == Value::Type::List) {
        const ValueList items = v.toList();
        return std::any_of(items.cbegin(), items.cend(), [kind](const Value &item) { return holds(item, kind); });
    }
    if (v.isMap()) {
        const ValueMap map = v.toMap();
        return std::any_of(map.entries().cbegin(), map.entries().cend(),
                           [kind](const ValueMap::Entry &e) { return holds(e.first, kind) || holds(e.second, kind); });
    }
    return false;
}

format::Frame decodeChecked(const char *frame, quint32 length)
{
    format::Frame decoded;
    QString error;
    if (!format::decodeFrameBody(frame + 4, length - 8, decoded, &error)) violated("a frame that passed the check does not decode");
    return decoded;
}

format::Frame decodeSingleFrame(const format::FrameBuffer &buffer)
{
    format::Frame decoded;
    int frames = 0;
    const format::ReplayResult r = format::scan(buffer.data(), qint64(buffer.size()), [&](const format::FrameView &, qint64 at, quint32 length) {
        decoded = decodeChecked(buffer.data() + at, length);
        ++frames;
    });
    if (r.decodeFailed || frames != 1 || r.goodLength != qint64(buffer.size()))
        violated("a frame the encoder wrote does not replay as one whole frame");
    return decoded;
}

// How much of a frame, from its start, must re-encode to the same bytes (the length field aside): the
// key, and a whole text or byte array value. Numbers, booleans, maps and trailing bytes may normalise.
size_t losslessLength(const char *frame, quint32 length)
{
    const size_t keyEnd = frame[4] == 0 ? 9 : 6 + quint8(frame[5]);
    if (keyEnd + 4 == length) return length; // a deletion frame is its key alone
    const quint8 type = quint8(frame[keyEnd]);
    if (type != 4 && type != 5) return keyEnd;
    return keyEnd + 5 + format::readU32(frame + keyEnd + 1);
}

void checkReencoding(const format::Frame &frame, const char *original, quint32 originalLength)
{
    format::FrameBuffer first;
    QString error;
    const Value *value = frame.isDeletion ? nullptr : &frame.value;
    // The writer refuses reference lists, wherever they sit; every other decoded value must encode.
    if (!format::appendFrame(first, frame.key, value, &error)) {
        if (frame.isDeletion || !holds(frame.value, Value::Type::RefList)) violated("a decoded frame cannot be encoded again");
        return;
    }
    const size_t exact = losslessLength(original, originalLength);
    if (first.size() < exact || std::memcmp(first.data() + 4, original + 4, exact - 4) != 0)
        violated("a key, a text or a byte array did not come back byte for byte");

    const format::Frame again = decodeSingleFrame(first);
    if (!(again.key == frame.key) || again.isDeletion != frame.isDeletion)
        violated("the key or the deletion mark changed through a round trip");
    if (!frame.isDeletion && !sameKindAfterRoundTrip(frame.value.type(), again.value.type()))
        violated("the value changed kind through a round trip");

    format::FrameBuffer second;
    if (!format::appendFrame(second, again.key, again.isDeletion ? nullptr : &again.value, &error))
        violated("a re-decoded frame cannot be encoded");
    if (second.size() == first.size() && std::memcmp(second.data(), first.data(), first.size()) == 0) return;
    // Map keys that differed only as zoned and zone-less date and times are one key once written, so
    // such a map shrinks in its first round trip; after that it must hold still.
    if (!holds(frame.value, Value::Type::LocalDateTime)) violated("encoding is not stable after one round trip");
    const format::Frame third = decodeSingleFrame(second);
    format::FrameBuffer thirdBytes;
    if (!format::appendFrame(thirdBytes, third.key, &third.value, &error)) violated("a re-decoded frame cannot be encoded");
    if (thirdBytes.size() != second.size() || std::memcmp(thirdBytes.data(), second.data(), second.size()) != 0)
        violated("encoding is not stable after two round trips");
}

// Values compare by what the writer makes of them: a NaN inside a date and time never equals itself.
bool sameStored(const Value &a, const Value &b)
{
    format::FrameBuffer fa, fb;
    const bool encodesA = format::appendFrame(fa, format::StoreKey(), &a, nullptr);
    const bool encodesB = format::appendFrame(fb, format::StoreKey(), &b, nullptr);
    if (encodesA && encodesB) return fa.size() == fb.size() && std::memcmp(fa.data(), fb.data(), fa.size()) == 0;
    return encodesA == encodesB && a.type() == b.type();
}

void replayAndCheck(const char *bytes, size_t size)
{
    qint64 next = 0;
    // The index as an open builds it, against a plain list of each key's latest value.
    store::FileImage image;
    image.reset(QByteArray::fromRawData(bytes, qsizetype(size)));
    store::StoreIndex index(image);
    std::vector<std::pair<format::StoreKey, Value>> expected;
    const format::ReplayResult r = format::scan(bytes, qint64(size), [&](const format::FrameView &view, qint64 at, quint32 length) {
        if (at != next || length < format::kMinFrameLength || at + qint64(length) > qint64(size))
            violated("replay reported a frame outside the input or out of order");
        if (view.key != bytes + at + 4 || view.keySize != format::encodedKeySize(view.key))
            violated("the checked key is not where the frame holds it");
        next = at + length;
        const format::Frame frame = decodeChecked(bytes + at, length);
        if (view.isDeletion != frame.isDeletion) violated("check and decode disagree on a deletion");
        // The index orders and hashes every key it holds.
        (void)(frame.key < format::StoreKey());
        checkReencoding(frame, bytes + at, length);

        const quint32 hash = index.hashKey(view.key, view.keySize);
        const qsizetype found = index.find(view.key, view.keySize, hash);
        auto known = std::find_if(expected.begin(), expected.end(), [&](const auto &e) { return e.first == frame.key; });
        if ((found != store::StoreIndex::kAbsent) != (known != expected.end())) violated("the index lost or invented a key");
        if (frame.isDeletion) {
            if (found != store::StoreIndex::kAbsent) {
                index.erase(found);
                expected.erase(known);
            }
        } else if (found != store::StoreIndex::kAbsent) {
            index.repoint(found, at, nullptr);
            known->second = frame.value;
        } else {
            index.insert(at, hash, nullptr);
            expected.emplace_back(frame.key, frame.value);
        }
    });
    if (r.goodLength != next) violated("the good length is not the end of the last good frame");
    if (r.decodeFailed && r.error.isEmpty()) violated("a decode failure without a reason");
    if (index.size() != qsizetype(expected.size())) violated("the index holds a different number of keys");
    for (const auto &[key, value] : expected) {
        const qsizetype at = index.find(key);
        if (at == store::StoreIndex::kAbsent) violated("a live key cannot be found by its key");
        if (!(format::decodeKey(index.keyOf(index[at])) == key)) violated("the index found another key");
        if (!sameStored(index.value(at, index[at].offset), value)) violated("a value read on first use differs from its frame");
    }
}

// Mutations almost never keep a checksum right; with every frame's checksum recomputed they reach the
// decoder instead of stopping the replay.
std::vector<char> withChecksumsFixed(const char *bytes, size_t size)
{
    std::vector<char> out(bytes, bytes + size);
    size_t p = 0;
    while (size - p >= format::kMinFrameLength) {
        const quint32 length = format::readU32(out.data() + p);
        if (length < format::kMinFrameLength || length > size - p) break;
        const quint32 crc = format::crc32(out.data() + p, length - 4);
        for (int i = 0; i < 4; ++i) out[p + length - 4 + i] = char(crc >> (8 * i));
        p += length;
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto *bytes = reinterpret_cast<const char *>(data);
    replayAndCheck(bytes, size);
    const std::vector<char> fixed = withChecksumsFixed(bytes, size);
    replayAndCheck(fixed.data(), fixed.size());
    return 0;
}
