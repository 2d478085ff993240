#pragma once
// Unpacks a "gzip" or "deflate" reply body piece by piece, never past a given size: a body that is small on
// the wire cannot grow into gigabytes in memory. The body is one packed stream: anything
// after its end makes it broken.

#include <QByteArray>
#include <QByteArrayList>

#include <memory>
#include <optional>

class BodyUnpacker {
public:
    enum class Step { more, tooLarge, broken };

    // nullopt for a body sent as it is; an unpacker that reports `broken` for an encoding we do not read.
    static std::optional<BodyUnpacker> forEncoding(QByteArray contentEncoding);
    ~BodyUnpacker();
    BodyUnpacker(BodyUnpacker &&) noexcept;
    BodyUnpacker &operator=(BodyUnpacker &&) noexcept;

    // Appends what `packed` unpacks to onto `out` in pieces, adding their bytes to `size`; `tooLarge` as soon
    // as `size` would pass `limit`.
    Step feed(const QByteArray &packed, QByteArrayList &out, qsizetype &size, qsizetype limit);
    // Whether the packed stream came to its proper end (or never began: an empty body).
    bool complete() const;
    // Whether this is an encoding we read at all.
    bool readable() const;

    // A packed body that has come whole, unpacked in one go as `feed` would piece by piece: `more` and the
    // body when it unpacks to its end within `limit`.
    struct Whole {
        Step step = Step::more;
        QByteArray body;
    };
    static Whole unpackAll(const QByteArray &contentEncoding, const QByteArrayList &packed, qsizetype limit);

private:
    struct Stream;
    explicit BodyUnpacker(std::unique_ptr<Stream> stream);
    std::unique_ptr<Stream> m_stream;
};
