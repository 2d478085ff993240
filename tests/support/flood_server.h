#pragma once
// A server on 127.0.0.1 that answers every request with a reply meant to hurt its reader: far too large,
// endless, trickling, or small on the wire and huge once unpacked. It runs on a thread of its own with
// blocking sockets, so it keeps sending whatever the test's own thread is doing, and it counts what it got
// out before the reader hung up.

#include <QByteArray>
#include <QString>

#include <atomic>
#include <thread>

class FloodServer {
public:
    enum class Shape {
        announcedHuge,   // "Content-Length" of 1 GiB, then the body as fast as it goes
        endless,         // chunked, never ends
        hugeThenEnd,     // chunked, 1 GiB with no length announced, then its last chunk
        drip,            // chunked, one byte every 50 ms for ever
        packed,          // the given bytes as they are, with their "Content-Encoding" and their length
        cutShort,        // the given bytes' length announced, their first half sent, then the connection closed
    };
    static constexpr qint64 kHugeBytes = qint64(1) << 30;

    explicit FloodServer(Shape shape, QByteArray packedBody = {}, QByteArray encoding = "deflate");
    ~FloodServer();
    FloodServer(const FloodServer &) = delete;
    FloodServer &operator=(const FloodServer &) = delete;

    QString address() const;   // "127.0.0.1:<port>"
    QString baseUrl() const;   // "http://127.0.0.1:<port>"
    // Body bytes the reader's side accepted so far, over every connection.
    qint64 bodyBytesSent() const { return m_sent.load(); }

    // `text` packed as an HTTP "deflate" body (a zlib stream).
    static QByteArray deflate(const QByteArray &text);
    // `text` packed as an HTTP "gzip" body (one gzip member).
    static QByteArray gzip(const QByteArray &text);

private:
    void run();
    void serve(int connection);
    bool sendAll(int connection, const char *data, qint64 size, bool countAsBody);
    bool sendBody(int connection, qint64 size, bool chunked);

    Shape m_shape;
    QByteArray m_packedBody;
    QByteArray m_encoding;
    int m_listener = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_connection{-1};
    std::atomic<qint64> m_sent{0};
    std::thread m_thread;
};
