// Feeds arbitrary bytes to the store file's replay as an open would, then re-encodes every frame that
// decoded and checks that the encoding is stable: what a store reads it must be able to write back.

#include "store/store_format.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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

void checkReencoding(const format::Frame &frame, const char *original, quint32 originalLength)
{
    format::FrameBuffer first;
    QString error;
    const Value *value = frame.isDeletion ? nullptr : &frame.value;
    if (!format::appendFrame(first, frame.key, value, &error)) {
        if (frame.isDeletion || !holdsRefList(frame.value)) violated("a decoded frame cannot be encoded again");
        return;
    }
    // A deletion frame is its key alone, so it must come back byte for byte.
    if (frame.isDeletion && (first.size() != originalLength || std::memcmp(first.data(), original, originalLength) != 0))
        violated("a deletion frame changed when re-encoded");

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    qint64 next = 0;
    const auto *bytes = reinterpret_cast<const char *>(data);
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
    return 0;
}
