/*
 * Runs a blocking-socket HTTP server on a loopback port and its own thread. run() accepts one
 * connection at a time, and serve() reads the request head and writes the reply the chosen Shape
 * calls for. sendAll() adds body bytes to m_sent as they go out. The destructor sets m_stop and
 * shuts down the listener and any open connection, so a blocked accept, send or recv returns and
 * the thread can be joined.
 */
#include "support/flood_server.h"

#include <QtGlobal>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

namespace {
constexpr qint64 kChunkBytes = 64 * 1024;
// The body reads as the start of a JSON object, so a reader that waited for its end would try to parse it.
constexpr char kOpening[] = "{\"answer\":\"";
constexpr char kClosing[] = "\"}";

// The request's head; its body, if any, is left unread.
bool readRequestHead(int connection)
{
    QByteArray head;
    char buffer[4096];
    while (!head.contains("\r\n\r\n")) {
        const ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
        // Gives up when the peer closes or errors, or once more than 64 KiB has piled up without a
        // blank line.
        if (got <= 0 || head.size() > 64 * 1024) return false;
        head.append(buffer, got);
    }
    return true;
}
} // namespace

FloodServer::FloodServer(Shape shape, QByteArray packedBody, QByteArray encoding)
    : m_shape(shape), m_packedBody(std::move(packedBody)), m_encoding(std::move(encoding))
{
    m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
    // The zeroed port lets the system pick a free one, which getsockname then reads back.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), length) != 0 || ::listen(m_listener, 8) != 0
        || ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        qFatal("flood server: no loopback port");
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { run(); });
}

FloodServer::~FloodServer()
{
    m_stop = true;
    ::shutdown(m_listener, SHUT_RDWR);   // wakes accept()
    // Loaded once, so the check and the shutdown use the same descriptor even if the thread
    // changes it meanwhile.
    const int connection = m_connection.load();
    if (connection >= 0) ::shutdown(connection, SHUT_RDWR);
    m_thread.join();
    ::close(m_listener);
}

QString FloodServer::address() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }
QString FloodServer::baseUrl() const { return QStringLiteral("http://") + address(); }

QByteArray FloodServer::deflate(const QByteArray &text)
{
    return qCompress(text, 9).mid(4);   // qCompress puts the unpacked length in front of the zlib stream
}

namespace {
quint32 crc32Of(const QByteArray &bytes)
{
    // Bitwise CRC-32 for the gzip trailer: starts from all ones, folds in each byte low bit first,
    // and is inverted at the end.
    quint32 crc = 0xffffffffu;
    for (const char c : bytes) {
        crc ^= quint8(c);
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void appendLittleEndian(QByteArray &out, quint32 v)
{
    for (int i = 0; i < 4; ++i) out.append(char((v >> (8 * i)) & 0xff));
}
} // namespace

QByteArray FloodServer::gzip(const QByteArray &text)
{
    // The zlib stream's deflate data between its 2-byte header and its 4-byte check, in a gzip frame.
    QByteArray out("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10);
    out += deflate(text).mid(2).chopped(4);
    // The trailer holds the CRC and then the unpacked size, each low byte first.
    appendLittleEndian(out, crc32Of(text));
    appendLittleEndian(out, quint32(text.size()));
    return out;
}

void FloodServer::run()
{
    while (!m_stop) {
        const int connection = ::accept(m_listener, nullptr, nullptr);
        // accept fails once the destructor shuts the listener down, which ends the thread.
        if (connection < 0) return;
        m_connection = connection;
        if (!m_stop) serve(connection);
        m_connection = -1;
        ::close(connection);
    }
}

bool FloodServer::sendAll(int connection, const char *data, qint64 size, bool countAsBody)
{
    while (size > 0 && !m_stop) {
        // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE; the send just fails.
        const ssize_t sent = ::send(connection, data, size_t(size), MSG_NOSIGNAL);
        if (sent <= 0) return false;   // the reader hung up
        if (countAsBody) m_sent += sent;
        data += sent;
        size -= sent;
    }
    return size == 0;
}

// `size` bytes of a JSON-looking body, in 64 KiB pieces, chunk-framed or bare.
bool FloodServer::sendBody(int connection, qint64 size, bool chunked)
{
    QByteArray piece(kChunkBytes, 'x');
    // E.g. 1 GiB goes out as 16384 pieces of 64 KiB; only the last may be shorter.
    for (qint64 at = 0; at < size && !m_stop; at += piece.size()) {
        piece.fill('x', qMin(kChunkBytes, size - at));
        // The first piece opens the JSON and the last closes it, so a body that fits one piece
        // gets both.
        if (at == 0) piece.replace(0, qsizetype(strlen(kOpening)), kOpening);
        if (at + piece.size() == size) piece.replace(piece.size() - 2, 2, kClosing);
        // Chunk sizes are hex, so a full piece's header is "10000".
        const QByteArray frame = chunked ? QByteArray::number(piece.size(), 16) + "\r\n" : QByteArray();
        if (!sendAll(connection, frame.constData(), frame.size(), false) || !sendAll(connection, piece.constData(), piece.size(), true)
            || (chunked && !sendAll(connection, "\r\n", 2, false)))
            return false;
    }
    return !m_stop;
}

void FloodServer::serve(int connection)
{
    if (!readRequestHead(connection)) return;
    const QByteArray status = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n";
    const QByteArray chunkedHead = status + "Transfer-Encoding: chunked\r\n\r\n";
    bool sentWhole = false;
    switch (m_shape) {
    case Shape::announcedHuge: {
        const QByteArray head = status + "Content-Length: " + QByteArray::number(kHugeBytes) + "\r\n\r\n";
        sentWhole = sendAll(connection, head.constData(), head.size(), false) && sendBody(connection, kHugeBytes, false);
        break;
    }
    case Shape::endless:
        if (!sendAll(connection, chunkedHead.constData(), chunkedHead.size(), false)) return;
        // Each pass sends another 1 GiB of chunks with no final chunk, until sending fails or
        // m_stop is set.
        while (sendBody(connection, kHugeBytes, true)) {}
        break;
    case Shape::hugeThenEnd:
        sentWhole = sendAll(connection, chunkedHead.constData(), chunkedHead.size(), false) && sendBody(connection, kHugeBytes, true)
                    && sendAll(connection, "0\r\n\r\n", 5, false);
        break;
    case Shape::drip:
        if (!sendAll(connection, chunkedHead.constData(), chunkedHead.size(), false)) return;
        // Each one-byte chunk is counted here, as sendAll is told not to count it.
        while (sendAll(connection, "1\r\nx\r\n", 6, false)) {
            ++m_sent;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        break;
    case Shape::packed: {
        const QByteArray head = status + "Content-Encoding: " + m_encoding + "\r\nContent-Length: "
                                + QByteArray::number(m_packedBody.size()) + "\r\n\r\n";
        sentWhole = sendAll(connection, head.constData(), head.size(), false)
                    && sendAll(connection, m_packedBody.constData(), m_packedBody.size(), true);
        break;
    }
    case Shape::cutShort: {
        const QByteArray head = status + "Content-Length: " + QByteArray::number(m_packedBody.size()) + "\r\n\r\n";
        if (sendAll(connection, head.constData(), head.size(), false))
            sendAll(connection, m_packedBody.constData(), m_packedBody.size() / 2, true);
        // Returns without reading, so run() closes the connection with only half the announced
        // length sent.
        return;
    }
    }
    // A whole reply leaves the connection to the reader to close.
    char sink[4096];
    // Waits for the reader to hang up so the server is not the first to close; a reply cut short
    // skips this.
    while (sentWhole && !m_stop && ::recv(connection, sink, sizeof sink, 0) > 0) {}
}
