// Feeds arbitrary bytes to the store file's replay as an open would, then re-encodes every frame that
// decoded and checks that the encoding is stable: what a store reads it must be able to write back.

#include "store/store_format.h"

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

// The writer refuses reference lists, wherever they sit; every other decoded value must encode.
bool holdsRefList(const Value &v)
{
    if (v.type() == Value::Type::RefList) return true;
    if (v.type() == Value::Type::List) {
        const ValueList items = v.toList();
        return std::any_of(items.cbegin(), items.cend(), holdsRefList);
    }
    if (v.isMap()) {
        const ValueMap map = v.toMap();
        return std::any_of(map.entries().cbegin(), map.entries().cend(),
                           [](const ValueMap::Entry &e) { return holdsRefList(e.first) || holdsRefList(e.second); });
    }
    return false;
}

format::Frame decodeSingleFrame(const format::FrameBuffer &buffer)
{
    format::Frame decoded;
    int frames = 0;
    const format::ReplayResult r = format::replay(buffer.data(), qint64(buffer.size()), [&](format::Frame &&f, qint64, quint32) {
        decoded = std::move(f);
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
    if (!format::appendFrame(first, frame.key, value, &error)) {
        if (frame.isDeletion || !holdsRefList(frame.value)) violated("a decoded frame cannot be encoded again");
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
    if (second.size() != first.size() || std::memcmp(second.data(), first.data(), first.size()) != 0)
        violated("encoding is not stable after one round trip");
}

void replayAndCheck(const char *bytes, size_t size)
{
    qint64 next = 0;
    const format::ReplayResult r = format::replay(bytes, qint64(size), [&](format::Frame &&frame, qint64 at, quint32 length) {
        if (at != next || length < format::kMinFrameLength || at + qint64(length) > qint64(size))
            violated("replay reported a frame outside the input or out of order");
        next = at + length;
        // The index orders and hashes every key it holds.
        (void)qHash(frame.key);
        (void)(frame.key < format::StoreKey());
        checkReencoding(frame, bytes + at, length);
    });
    if (r.goodLength != next) violated("the good length is not the end of the last good frame");
    if (r.decodeFailed && r.error.isEmpty()) violated("a decode failure without a reason");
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
