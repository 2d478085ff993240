#include "platform/backend_http_unpack.h"

#include <zlib.h>

namespace {
constexpr int kOutputPiece = 64 * 1024;

// A zlib header: deflate method, and its first two bytes are a multiple of 31 when read as one number.
bool startsWithZlibHeader(const QByteArray &packed)
{
    if (packed.size() < 2) return true;   // too short to tell; zlib will say
    const auto first = quint8(packed[0]);
    const auto second = quint8(packed[1]);
    return (first & 0x0f) == 8 && (first * 256 + second) % 31 == 0;
}
} // namespace

struct BodyUnpacker::Stream {
    z_stream z{};
    bool readable = true;     // an encoding we read
    bool rawDeflate = false;  // "deflate" as some servers send it: without the zlib header
    bool started = false;
    bool ended = false;
    bool broken = false;
    ~Stream()
    {
        if (started) inflateEnd(&z);
    }
};

BodyUnpacker::BodyUnpacker(std::unique_ptr<Stream> stream) : m_stream(std::move(stream)) {}
BodyUnpacker::~BodyUnpacker() = default;
BodyUnpacker::BodyUnpacker(BodyUnpacker &&) noexcept = default;
BodyUnpacker &BodyUnpacker::operator=(BodyUnpacker &&) noexcept = default;

std::optional<BodyUnpacker> BodyUnpacker::forEncoding(QByteArray contentEncoding)
{
    contentEncoding = contentEncoding.trimmed().toLower();
    if (contentEncoding.isEmpty() || contentEncoding == "identity") return std::nullopt;
    auto stream = std::make_unique<Stream>();
    stream->readable = contentEncoding == "gzip" || contentEncoding == "x-gzip" || contentEncoding == "deflate";
    stream->rawDeflate = contentEncoding == "deflate";   // decided on the first bytes
    return BodyUnpacker(std::move(stream));
}

BodyUnpacker::Step BodyUnpacker::feed(const QByteArray &packed, QByteArrayList &out, qsizetype &size, qsizetype limit)
{
    Stream &s = *m_stream;
    if (!s.readable || s.broken) return Step::broken;
    if (packed.isEmpty()) return Step::more;
    // Bytes after the stream's end (another member, or anything else) leave the body in doubt.
    if (s.ended) {
        s.broken = true;
        return Step::broken;
    }
    if (!s.started) {
        if (s.rawDeflate) s.rawDeflate = !startsWithZlibHeader(packed);
        // 15 + 32: a zlib or a gzip header, whichever comes; -15: no header at all.
        if (inflateInit2(&s.z, s.rawDeflate ? -15 : 15 + 32) != Z_OK) return Step::broken;
        s.started = true;
    }
    s.z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(packed.constData()));
    s.z.avail_in = uInt(packed.size());
    char piece[kOutputPiece];
    while (true) {
        s.z.next_out = reinterpret_cast<Bytef *>(piece);
        s.z.avail_out = kOutputPiece;
        const int result = inflate(&s.z, Z_NO_FLUSH);
        if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) {
            s.broken = true;
            return Step::broken;
        }
        const qsizetype produced = kOutputPiece - qsizetype(s.z.avail_out);
        if (size + produced > limit) return Step::tooLarge;
        if (produced > 0) out.append(QByteArray(piece, produced));
        size += produced;
        if (result == Z_STREAM_END) {
            s.ended = true;
            if (s.z.avail_in == 0) return Step::more;
            s.broken = true;
            return Step::broken;
        }
        // All input used and the last round had room to spare: it waits for more.
        if (s.z.avail_in == 0 && s.z.avail_out != 0) return Step::more;
        if (result == Z_BUF_ERROR) return Step::more;
    }
}

bool BodyUnpacker::complete() const { return !m_stream->started || m_stream->ended; }

bool BodyUnpacker::readable() const { return m_stream->readable; }

BodyUnpacker::Whole BodyUnpacker::unpackAll(const QByteArray &contentEncoding, const QByteArrayList &packed, qsizetype limit)
{
    std::optional<BodyUnpacker> unpacker = forEncoding(contentEncoding);
    if (!unpacker) return Whole{Step::more, packed.join()};
    QByteArrayList out;
    qsizetype size = 0;
    for (const QByteArray &piece : packed) {
        const Step step = unpacker->feed(piece, out, size, limit);
        if (step != Step::more) return Whole{step, {}};
    }
    // A packed body cut short is no whole answer.
    if (!unpacker->complete()) return Whole{Step::broken, {}};
    return Whole{Step::more, out.join()};
}
