#include "support/lan_floods.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <random>

namespace {

qint64 nowNs()
{
    // A steady clock, so intervals and rates are unaffected by wall-clock changes.
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
qint64 nowMs() { return nowNs() / 1'000'000; }

sockaddr_in loopbackTo(quint16 port)
{
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return to;
}

// A TCP socket bound to `from` with the port left to the connect, so many connections from one address
// do not search the port space past every connection in TIME_WAIT.
int tcpFrom(const QHostAddress &from, bool blocking)
{
    // Returns -1 on any failure, closing the socket first.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | (blocking ? 0 : SOCK_NONBLOCK), 0);
    if (fd < 0) return -1;
    const int one = 1;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    // toIPv4Address gives host byte order, hence htonl.
    local.sin_addr.s_addr = htonl(from.toIPv4Address());
    if (::setsockopt(fd, IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &one, sizeof one) != 0
        || ::bind(fd, reinterpret_cast<const sockaddr *>(&local), sizeof local) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

ConnectionFlood::ConnectionFlood(quint16 port, QList<Group> groups, Mode mode, int reopenWithinMs, QByteArray request)
    : m_port(port), m_groups(std::move(groups)), m_mode(mode), m_reopenWithinMs(reopenWithinMs), m_request(std::move(request))
{
    // All members are set before the thread starts, since run() reads them from that thread.
    for (const Group &g : m_groups) m_wanted += g.connections;
    m_thread = std::thread([this] { run(); });
}

ConnectionFlood::~ConnectionFlood()
{
    // run() checks m_stop at least every 10 ms (its poll timeout), then closes every socket before
    // join returns.
    m_stop = true;
    m_thread.join();
}

void ConnectionFlood::run()
{
    // reopenAt starts at 0, so every slot opens on the first pass.
    struct Slot {
        QHostAddress from;
        int fd = -1;
        bool connected = false;
        qint64 reopenAt = 0;
        qint64 nextDripAt = 0;
        qsizetype sent = 0;   // of the request, on this connection
    };
    std::vector<Slot> slots_;
    for (const Group &g : m_groups)
        for (int i = 0; i < g.connections; ++i) slots_.push_back(Slot{g.from});
    // A fixed seed gives the same sequence of reopen delays on every run.
    std::mt19937 random(12345);
    // The bounds are inclusive, so with 0 every lost slot is due again at once.
    std::uniform_int_distribution<int> reopenDelay(0, m_reopenWithinMs);
    const sockaddr_in to = loopbackTo(m_port);
    // A request line and an unfinished header, with no blank line to end the request.
    const QByteArray drip = "GET /session?code=ZZZZZ HTTP/1.1\r\nX-Drip: ";
    // m_held only counts connections whose connect completed, so only those are subtracted.
    auto drop = [&](Slot &slot, qint64 now) {
        if (slot.connected) --m_held;
        ::close(slot.fd);
        slot.fd = -1;
        slot.connected = false;
        slot.sent = 0;
        slot.reopenAt = now + reopenDelay(random);
    };
    std::vector<pollfd> polled;
    std::vector<Slot *> polledSlots;
    // A per-slot position into `drip` that wraps modulo its size, so bytes keep cycling through
    // it; it is not reset when the slot drops.
    std::vector<int> dripAt(slots_.size(), 0);
    while (!m_stop) {
        const qint64 now = nowMs();
        polled.clear();
        polledSlots.clear();
        for (size_t i = 0; i < slots_.size(); ++i) {
            Slot &slot = slots_[i];
            // A socket that cannot be created is retried after another random delay and is not
            // counted as reopened.
            if (slot.fd < 0 && now >= slot.reopenAt) {
                slot.fd = tcpFrom(slot.from, false);
                if (slot.fd < 0) {
                    slot.reopenAt = now + reopenDelay(random);
                    continue;
                }
                // Counts every socket created, the first opening of each slot included.
                ++m_reopened;
                // A non-blocking connect normally returns EINPROGRESS; its result is read later
                // through SO_ERROR.
                if (::connect(slot.fd, reinterpret_cast<const sockaddr *>(&to), sizeof to) != 0 && errno != EINPROGRESS) {
                    drop(slot, now);
                    continue;
                }
            }
            if (slot.fd < 0) continue;
            // At most one byte per kDripMs (200 ms) per connection; EAGAIN leaves the connection
            // up.
            if (slot.connected && m_mode == Mode::Drip && now >= slot.nextDripAt) {
                const char byte = drip.at(dripAt[i]++ % drip.size());
                if (::send(slot.fd, &byte, 1, MSG_NOSIGNAL) < 0 && errno != EAGAIN) {
                    drop(slot, now);
                    continue;
                }
                slot.nextDripAt = now + kDripMs;
            }
            // Partial sends resume from `sent`; once the whole request has gone, nothing more is
            // written.
            if (slot.connected && m_mode == Mode::Request && slot.sent < m_request.size()) {
                const ssize_t n = ::send(slot.fd, m_request.constData() + slot.sent, size_t(m_request.size() - slot.sent), MSG_NOSIGNAL);
                if (n < 0 && errno != EAGAIN) {
                    drop(slot, now);
                    continue;
                }
                if (n > 0) slot.sent += n;
            }
            // A connect still in progress waits for writability, which signals its completion.
            polled.push_back(pollfd{slot.fd, short(slot.connected ? POLLIN : (POLLOUT | POLLIN)), 0});
            polledSlots.push_back(&slot);
        }
        ::poll(polled.data(), nfds_t(polled.size()), 10);
        const qint64 after = nowMs();
        for (size_t i = 0; i < polled.size(); ++i) {
            Slot &slot = *polledSlots[i];
            const short got = polled[i].revents;
            if (!got) continue;
            if (!slot.connected && (got & POLLOUT)) {
                int error = 0;
                socklen_t length = sizeof error;
                ::getsockopt(slot.fd, SOL_SOCKET, SO_ERROR, &error, &length);
                if (error != 0) {
                    drop(slot, after);
                    continue;
                }
                slot.connected = true;
                // Due at once, so the first drip byte goes on the next pass.
                slot.nextDripAt = after;
                ++m_held;
            }
            if (got & (POLLIN | POLLHUP | POLLERR)) {
                char buffer[512];
                // Whatever the host sends is read and discarded; its close (0), an error or a
                // hangup drops the slot and schedules a reopen.
                const ssize_t read = ::recv(slot.fd, buffer, sizeof buffer, MSG_DONTWAIT);
                if (read == 0 || (read < 0 && errno != EAGAIN) || (got & (POLLHUP | POLLERR))) drop(slot, after);
            }
        }
    }
    for (Slot &slot : slots_)
        if (slot.fd >= 0) ::close(slot.fd);
    m_held = 0;
}

DatagramFlood::DatagramFlood(quint16 port, QByteArray payload, int senders, int perSecond, int sources)
    : m_port(port), m_payload(std::move(payload)), m_sources(std::max(1, sources)), m_startedNs(nowNs())
{
    for (int i = 0; i < senders; ++i)
        m_threads.emplace_back([this, i, senders, perSecond] { run(i * m_sources / senders, perSecond / senders); });
}

DatagramFlood::~DatagramFlood()
{
    m_stop = true;
    for (std::thread &t : m_threads) t.join();
}

double DatagramFlood::rate() const
{
    // Averaged over the time since construction, so start-up and waiting lower it.
    return double(m_sent.load()) / (double(nowNs() - m_startedNs) / 1e9);
}

void DatagramFlood::run(int first, int perSecond)
{
    // Unbound, each datagram names its own source address (IP_PKTINFO): one socket speaks for thousands.
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    sockaddr_in to = loopbackTo(m_port);
    // Batches of 64 per sendmmsg; `sent` advances by whole batches, so a thread can run up to 63
    // ahead of its rate.
    constexpr int kBatch = 64;
    constexpr size_t kControlBytes = CMSG_SPACE(sizeof(in_pktinfo));
    std::vector<mmsghdr> messages(kBatch);
    std::vector<char> control(kBatch * kControlBytes);
    iovec data{const_cast<char *>(m_payload.constData()), size_t(m_payload.size())};
    // Destination, payload and control headers are set up once; each batch only rewrites the
    // pktinfo source address.
    for (int i = 0; i < kBatch; ++i) {
        msghdr &h = messages[i].msg_hdr;
        h = msghdr{};
        h.msg_name = &to;
        h.msg_namelen = sizeof to;
        h.msg_iov = &data;
        h.msg_iovlen = 1;
        h.msg_control = control.data() + i * kControlBytes;
        h.msg_controllen = kControlBytes;
        cmsghdr *c = CMSG_FIRSTHDR(&h);
        c->cmsg_level = IPPROTO_IP;
        c->cmsg_type = IP_PKTINFO;
        c->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
    }
    const qint64 started = nowNs();
    qint64 sent = 0;
    int next = first;
    while (!m_stop) {
        // Held to the rate: ahead of it, wait a little.
        const qint64 due = qint64(double(nowNs() - started) / 1e9 * perSecond);
        if (sent >= due) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            continue;
        }
        for (int i = 0; i < kBatch; ++i) {
            in_pktinfo info{};
            // Source 127.2.x.y with `next` in the low bits: next 300 gives 127.2.1.44.
            info.ipi_spec_dst.s_addr = htonl((127u << 24) | (2u << 16) | quint32(next));
            std::memcpy(CMSG_DATA(CMSG_FIRSTHDR(&messages[i].msg_hdr)), &info, sizeof info);
            next = (next + 1) % m_sources;
        }
        const int n = ::sendmmsg(fd, messages.data(), kBatch, 0);
        // A full receive queue refuses some on loopback: they count as sent, as on a network they would be lost.
        sent += kBatch;
        m_sent += kBatch;
        Q_UNUSED(n)
    }
    ::close(fd);
}

TimedAnswer timedRequest(const QHostAddress &from, quint16 port, const QByteArray &wire, int timeoutMs, qsizetype pauseAt, int pauseMs)
{
    const qint64 started = nowNs();
    auto elapsedMs = [started] { return double(nowNs() - started) / 1e6; };
    const int fd = tcpFrom(from, false);
    // Every failure returns status 0 with the time spent so far.
    if (fd < 0) return {0, elapsedMs()};
    const sockaddr_in to = loopbackTo(port);
    QByteArray answer;
    qsizetype written = 0;
    double resumeAtMs = 0;
    bool connected = false;
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&to), sizeof to) == 0) connected = true;
    else if (errno != EINPROGRESS) {
        ::close(fd);
        return {0, elapsedMs()};
    }
    for (;;) {
        // The loop also ends on a connect error, a send error, or the host closing or erroring.
        const int left = timeoutMs - int(elapsedMs());
        if (left <= 0) break;
        // The default pauseAt of -1 never equals `written`, so no pause happens and upTo is the
        // whole request.
        const bool paused = written == pauseAt && elapsedMs() < resumeAtMs;
        // With pauseAt 10 and a 30-byte request, sends stop at 10 bytes, wait pauseMs, then send
        // the other 20.
        const qsizetype upTo = written < pauseAt ? pauseAt : wire.size();
        pollfd p{fd, short(POLLIN | (connected && written < wire.size() && !paused ? POLLOUT : 0) | (connected ? 0 : POLLOUT)), 0};
        // Wakes 1 ms after the resume time so the pause has surely passed.
        if (::poll(&p, 1, paused ? std::min(left, int(resumeAtMs - elapsedMs()) + 1) : left) <= 0) continue;
        if (!connected && (p.revents & (POLLOUT | POLLERR | POLLHUP))) {
            int error = 0;
            socklen_t length = sizeof error;
            ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
            if (error != 0) break;
            connected = true;
        }
        if (connected && written < wire.size() && !paused && (p.revents & POLLOUT)) {
            const ssize_t n = ::send(fd, wire.constData() + written, size_t(upTo - written), MSG_NOSIGNAL);
            if (n < 0 && errno != EAGAIN) break;
            if (n > 0) written += n;
            // The resume time is set on the send that reaches pauseAt exactly.
            if (written == pauseAt) resumeAtMs = elapsedMs() + pauseMs;
        }
        if (p.revents & (POLLIN | POLLHUP | POLLERR)) {
            char buffer[4096];
            // Reads until the host closes, so the answer is whatever it wrote in full.
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n > 0) answer.append(buffer, n);
            else if (n == 0 || errno != EAGAIN) break;
        }
    }
    ::close(fd);
    // The status needs a complete header block; from "HTTP/1.1 200 OK" the three bytes at offset 9
    // give 200.
    const int status = answer.startsWith("HTTP/1.") && answer.contains("\r\n\r\n") ? answer.mid(9, 3).toInt() : 0;
    return {status, elapsedMs()};
}

double quantile(std::vector<double> values, double q)
{
    // Empty input gives 0. The vector is taken by value, so the caller's order is kept.
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    // Rounds to the nearest index: 5 values, q 0.9 gives 3.6 + 0.5, so index 4, the largest.
    return values[std::min(values.size() - 1, size_t(q * double(values.size() - 1) + 0.5))];
}
