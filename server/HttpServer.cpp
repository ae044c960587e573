/*
 * Serves HTTP with one epoll thread and a pool of worker threads, handing request parsing and
 * replies to httplib. The loop thread accepts connections, reads bytes and feeds them to a
 * RequestFramer. When a request is complete, it moves the connection to a job queue under a mutex.
 * A worker replays the framed head and body to process_request through a RequestStream, then
 * returns a kept-alive connection through a second queue and wakes the loop with an eventfd.
 * serveBytes runs the same framing and processing over a byte string with no socket.
 */
#include "server/HttpServer.h"

#include "server/RequestFramer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

namespace standin {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// How often the deadlines of the connections are looked at.
constexpr milliseconds sweepInterval { 25 };
// One readiness event reads at most this much; epoll is level-triggered here, so a socket with
// more waiting is reported again on the next wait.
constexpr size_t readChunk = 16 * 1024;
// Written when the framer's takeContinue says one is due, before the body is read.
constexpr std::string_view continueReply = "HTTP/1.1 100 Continue\r\n\r\n";

// Per-request flags that handlers set through the static HttpServer calls at the end; serve and
// serveBytes read them after processRequest returns to decide what happens to the connection.
struct ConnectionState {
    bool dropped { false };
    bool closeAfterReply { false };
};

// Lets those static calls reach the request this thread is processing without a connection
// argument; null outside a ConnectionScope, where the calls do nothing.
thread_local ConnectionState* currentConnection = nullptr;

// Binds currentConnection for exactly one processRequest call and clears it on every exit,
// exceptions included.
class ConnectionScope {
public:
    explicit ConnectionScope(ConnectionState& state) { currentConnection = &state; }
    ~ConnectionScope() { currentConnection = nullptr; }
};

// For a family other than IPv4 or IPv6 the buffer stays zero-filled, so ip becomes empty and port
// is left as it was.
void describeAddress(const sockaddr_storage& address, std::string& ip, int& port)
{
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
        inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
        port = ntohs(v4.sin_port);
    } else if (address.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
        inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
        port = ntohs(v6.sin6_port);
    }
    ip = text;
}

// Sends all of `bytes` on a non-blocking socket, waiting at most `idle` for room each time.
bool sendAll(int socket, std::string_view bytes, milliseconds idle)
{
    // A short send only trims the view, and the loop continues until every byte is out.
    while (!bytes.empty()) {
        ssize_t sent = ::send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent > 0) {
            bytes.remove_prefix(size_t(sent));
            continue;
        }
        if (sent < 0 && errno == EINTR)
            continue;
        // A send returning zero, or failing with EAGAIN, falls through to wait for room.
        if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return false;
        // The wait is per stall, not a total: a client that drains slowly but steadily keeps the
        // send alive. With idle 0 the poll returns at once, so the send gives up unless there is
        // room now.
        pollfd fd { socket, POLLOUT, 0 };
        if (::poll(&fd, 1, int(idle.count())) <= 0)
            return false;
    }
    return true;
}

// One connection: its socket, the request arriving on it, and the times its deadlines count from.
struct Connection {
    // serveBytes passes socket -1, which skips both lookups and leaves the loopback defaults in
    // place.
    Connection(int socket, const HttpLimits& limits, size_t bodyBytes)
        : fd(socket)
        , framer(limits, bodyBytes)
    {
        sockaddr_storage address {};
        socklen_t length = sizeof address;
        if (socket >= 0 && getpeername(socket, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            describeAddress(address, remoteIp, remotePort);
        // getpeername may shrink length to the size it wrote, so it is reset before getsockname.
        length = sizeof address;
        if (socket >= 0 && getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            describeAddress(address, localIp, localPort);
    }
    // The connection owns its socket, so destroying it, whether erased from the loop's map or
    // dropped by a worker, closes the socket.
    ~Connection()
    {
        if (fd >= 0)
            ::close(fd);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    int fd;
    RequestFramer framer;
    std::string pending; // received, not yet framed (the start of a pipelined request)
    // Requests answered on this connection, compared with requestsPerConnection to flag the last
    // one.
    size_t served { 0 };
    // After a refusal or closeAfterReply: the write side is shut and incoming bytes are read and
    // discarded until lingerUntil.
    bool lingering { false };
    // Restarted after each kept-alive reply; drives keepAliveIdle and the choice of connection to
    // evict when the connection limit is reached.
    Clock::time_point idleSince { Clock::now() };
    Clock::time_point requestStart {}, bodyStart {}, lastRead {}, lingerUntil {};
    std::string remoteIp { "127.0.0.1" }, localIp { "127.0.0.1" };
    int remotePort { 0 }, localPort { 0 };
};

// A complete request as the library reads it: the framed head, then the body; replies go to the
// connection's socket, or to `output` when there is none.
class RequestStream final : public httplib::Stream {
public:
    // With output null the reply goes to the socket; otherwise it is appended to output.
    RequestStream(const Connection& connection, const HttpLimits& limits, ConnectionState& state, std::string* output)
        : m_connection(connection)
        , m_limits(limits)
        , m_state(state)
        , m_output(output)
    {
    }

    // Readable until every head and body byte has been handed out.
    bool is_readable() const override { return m_offset < total(); }

    // With a socket, this blocks for up to writeIdle waiting for room.
    bool is_writable() const override
    {
        if (m_state.dropped)
            return false;
        if (m_output)
            return true;
        pollfd fd { m_connection.fd, POLLOUT, 0 };
        return ::poll(&fd, 1, int(m_limits.writeIdle.count())) > 0;
    }

    // One offset runs across head then body. Example: a 200-byte head with m_offset 150 and size
    // 100 copies 50 head bytes; the next call starts the body at offset 0.
    ssize_t read(char* ptr, size_t size) override
    {
        if (m_state.dropped)
            return -1;
        const std::string& head = m_connection.framer.head();
        size_t count = 0;
        if (m_offset < head.size()) {
            count = std::min(size, head.size() - m_offset);
            std::copy_n(head.data() + m_offset, count, ptr);
        } else {
            count = m_connection.framer.body().read(m_offset - head.size(), ptr, size);
        }
        m_offset += count;
        return ssize_t(count);
    }

    ssize_t write(const char* ptr, size_t size) override
    {
        if (m_state.dropped)
            return -1;
        if (m_output) {
            m_output->append(ptr, size);
            return ssize_t(size);
        }
        // Any stall longer than writeIdle fails the whole write.
        return sendAll(m_connection.fd, std::string_view(ptr, size), m_limits.writeIdle) ? ssize_t(size) : -1;
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override
    {
        ip = m_connection.remoteIp;
        port = m_connection.remotePort;
    }

    void get_local_ip_and_port(std::string& ip, int& port) const override
    {
        ip = m_connection.localIp;
        port = m_connection.localPort;
    }

    socket_t socket() const override { return m_connection.fd; }

private:
    size_t total() const { return m_connection.framer.head().size() + m_connection.framer.body().size(); }

    const Connection& m_connection;
    const HttpLimits& m_limits;
    ConnectionState& m_state;
    std::string* m_output;
    size_t m_offset { 0 };
};

}

// The connection thread and the workers. Connections belong to the loop while they wait or
// their request arrives, to one worker while it serves their request, and go back to the loop
// when kept alive.
class HttpServer::Loop {
public:
    // Epoll and the wake fd are set up before any thread starts. There is at least one worker even
    // when workers is 0.
    Loop(HttpServer& server, int listener)
        : m_server(server)
        , m_limits(server.m_limits)
        , m_listener(listener)
    {
        m_epoll = ::epoll_create1(EPOLL_CLOEXEC);
        m_wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        watch(m_wake, EPOLLIN);
        watch(m_listener, EPOLLIN);
        for (size_t i = 0; i < std::max<size_t>(1, m_limits.workers); ++i)
            m_workers.emplace_back([this] { work(); });
        m_thread = std::thread([this] { run(); });
    }

    // Order matters: the loop thread is stopped and joined first, which closes the connections it
    // holds. Queued jobs are then discarded so that waking workers find an empty queue and exit. A
    // worker still serving finishes its request first, because serve sees m_stopping. The listener
    // and wake fd close last, after no thread can touch them.
    ~Loop()
    {
        m_stopping = true;
        wake();
        m_thread.join();
        {
            std::lock_guard lock(m_mutex);
            m_jobs.clear();
        }
        m_jobsChanged.notify_all();
        for (auto& worker : m_workers)
            worker.join();
        m_returned.clear();
        ::close(m_listener);
        ::close(m_wake);
        ::close(m_epoll);
    }

private:
    // Level-triggered, and the fd itself is the key used to find the connection.
    void watch(int fd, uint32_t events)
    {
        epoll_event event {};
        event.events = events;
        event.data.fd = fd;
        ::epoll_ctl(m_epoll, EPOLL_CTL_ADD, fd, &event);
    }

    // Each call adds to the eventfd counter; one read in takeReturned clears all pending wakes at
    // once.
    void wake()
    {
        uint64_t one = 1;
        [[maybe_unused]] auto written = ::write(m_wake, &one, sizeof one);
    }

    // The epoll timeout equals sweepInterval, so deadlines are checked at most about every 25 ms
    // even when no events arrive.
    void run()
    {
        std::array<epoll_event, 256> events;
        auto lastSweep = Clock::now();
        while (!m_stopping) {
            int count = ::epoll_wait(m_epoll, events.data(), int(events.size()), int(sweepInterval.count()));
            for (int i = 0; i < count; ++i) {
                int fd = events[size_t(i)].data.fd;
                if (fd == m_listener)
                    acceptAll();
                else if (fd == m_wake)
                    takeReturned();
                else if (auto it = m_connections.find(fd); it != m_connections.end())
                    receive(it->second);
            }
            auto now = Clock::now();
            if (now - lastSweep >= sweepInterval) {
                lastSweep = now;
                sweep(now);
            }
        }
        // Closes the sockets of the connections the loop still holds; those with workers are
        // closed by the workers.
        m_connections.clear();
    }

    // Accepts until the queue is empty. m_open counts every open connection: those with the loop,
    // queued, and being served.
    void acceptAll()
    {
        for (;;) {
            // Looked up before accepting: when nothing can be evicted, new clients stay in the
            // kernel backlog instead of being accepted and closed.
            auto idle = longestIdle();
            if (m_open >= m_limits.connections && idle == m_connections.end()) {
                pauseAccepting();
                return;
            }
            int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) {
                // Running out of descriptors or memory stops accepting until a connection closes.
                // EAGAIN and other errors just return, and level-triggering reports the listener
                // again.
                if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
                    pauseAccepting();
                return;
            }
            // Eviction happens only after accept succeeded, so a failed accept never costs an idle
            // connection.
            if (m_open >= m_limits.connections)
                close(idle);
            int on = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            // The library's payload limit becomes the framer's body limit.
            auto connection = std::make_unique<Connection>(fd, m_limits, m_server.payload_max_length_);
            ++m_open;
            watch(fd, EPOLLIN);
            m_connections.emplace(fd, std::move(connection));
        }
    }

    // The connection that has waited longest for a request, if any waits.
    std::unordered_map<int, std::unique_ptr<Connection>>::iterator longestIdle()
    {
        auto oldest = m_connections.end();
        // Below the limit no eviction is needed, so the scan is skipped.
        if (m_open < m_limits.connections)
            return oldest;
        for (auto it = m_connections.begin(); it != m_connections.end(); ++it) {
            const Connection& connection = *it->second;
            // Only connections waiting for a new request can be evicted, never ones mid-request or
            // lingering.
            if (connection.lingering || connection.framer.phase() != RequestFramer::Phase::Waiting)
                continue;
            if (oldest == m_connections.end() || connection.idleSince < oldest->second->idleSince)
                oldest = it;
        }
        return oldest;
    }

    void pauseAccepting()
    {
        // Removal from epoll happens once; later calls return at once.
        if (m_acceptPaused)
            return;
        m_acceptPaused = true;
        ::epoll_ctl(m_epoll, EPOLL_CTL_DEL, m_listener, nullptr);
    }

    // The fd is removed from epoll before the erase, because the erase destroys the Connection and
    // closes the fd.
    void close(std::unordered_map<int, std::unique_ptr<Connection>>::iterator it)
    {
        ::epoll_ctl(m_epoll, EPOLL_CTL_DEL, it->first, nullptr);
        m_connections.erase(it);
        closed();
    }

    // After any connection closed: accepting, if it paused, goes on.
    void closed(bool onLoopThread = true)
    {
        --m_open;
        if (!m_acceptPaused)
            return;
        if (!onLoopThread) {
            wake();
            return;
        }
        m_acceptPaused = false;
        watch(m_listener, EPOLLIN);
    }

    void receive(std::unique_ptr<Connection>& connection)
    {
        char buffer[readChunk];
        ssize_t got = ::recv(connection->fd, buffer, sizeof buffer, 0);
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            return;
        // Zero bytes means the peer closed; any other error ends the connection too.
        if (got <= 0) {
            close(m_connections.find(connection->fd));
            return;
        }
        // A lingering connection still reads, so the socket buffer drains and the earlier refusal
        // is not replaced by a reset, but the bytes are discarded.
        if (connection->lingering)
            return;
        connection->lastRead = Clock::now();
        connection->pending.append(buffer, size_t(got));
        advance(connection->fd);
    }

    // Frames what the connection has received; hands a complete request to a worker.
    void advance(int fd)
    {
        // The framer consumes from the front of input. Example: 1500 bytes pending and a 1000-byte
        // request leave input at 500, so the first 1000 are erased and the start of the next
        // pipelined request stays.
        auto it = m_connections.find(fd);
        Connection& connection = *it->second;
        auto now = Clock::now();
        auto before = connection.framer.phase();
        std::string_view input = connection.pending;
        auto progress = connection.framer.feed(input);
        connection.pending.erase(0, connection.pending.size() - input.size());
        auto after = connection.framer.phase();
        // Phase changes stamp the times that the header and body deadlines in expired count from.
        if (before == RequestFramer::Phase::Waiting && after != RequestFramer::Phase::Waiting)
            connection.requestStart = now;
        if (before != RequestFramer::Phase::Body && after == RequestFramer::Phase::Body)
            connection.bodyStart = now;
        // The loop never waits to send: what does not fit at once ends the connection.
        if (connection.framer.takeContinue() && !sendAll(fd, continueReply, milliseconds(0))) {
            close(it);
            return;
        }
        // The refusal is best effort: whatever fits in the socket buffer now is sent, then the
        // connection lingers.
        if (progress == RequestFramer::Progress::Refused) {
            sendAll(fd, connection.framer.refusalReply(), milliseconds(0));
            linger(connection);
        } else if (progress == RequestFramer::Progress::Complete) {
            ::epoll_ctl(m_epoll, EPOLL_CTL_DEL, fd, nullptr);
            std::unique_ptr<Connection> taken = std::move(it->second);
            m_connections.erase(it);
            {
                std::lock_guard lock(m_mutex);
                m_jobs.push_back(std::move(taken));
            }
            m_jobsChanged.notify_one();
        }
    }

    // SHUT_WR sends the peer end-of-stream after the refusal while reads continue; pending is
    // dropped because nothing more will be framed.
    void linger(Connection& connection)
    {
        ::shutdown(connection.fd, SHUT_WR);
        connection.lingering = true;
        connection.lingerUntil = Clock::now() + m_limits.lingerTime;
        connection.pending.clear();
    }

    bool expired(const Connection& connection, Clock::time_point now) const
    {
        if (connection.lingering)
            return now >= connection.lingerUntil;
        switch (connection.framer.phase()) {
        case RequestFramer::Phase::Waiting:
            // Example: with keepAliveIdle 5000 ms, a connection idle since t=0 is closed at the
            // first sweep at or after 5 s.
            return now - connection.idleSince >= m_limits.keepAliveIdle;
        case RequestFramer::Phase::Head:
            return now - connection.requestStart >= m_limits.headerTime || now - connection.lastRead >= m_limits.readIdle;
        case RequestFramer::Phase::Body: {
            if (now - connection.lastRead >= m_limits.readIdle)
                return true;
            auto elapsed = std::chrono::duration_cast<milliseconds>(now - connection.bodyStart);
            // Example: with minBodyRate 16384 and 8000 ms elapsed, fewer than 131072 body bytes
            // cuts the connection off; before bodyGrace the rate is never checked.
            return elapsed >= m_limits.bodyGrace
                && double(connection.framer.bodyBytesReceived()) < double(m_limits.minBodyRate) * double(elapsed.count()) / 1000.0;
        }
        // Done is never timed by this check.
        case RequestFramer::Phase::Done:
            break;
        }
        return false;
    }

    void sweep(Clock::time_point now)
    {
        // The fds are collected first because close erases from the map being iterated.
        std::vector<int> late;
        for (const auto& [fd, connection] : m_connections) {
            if (expired(*connection, now))
                late.push_back(fd);
        }
        for (int fd : late)
            close(m_connections.find(fd));
    }

    // Connections that workers are done with and kept open.
    void takeReturned()
    {
        // Reading resets the eventfd counter, so one pass handles every wake sent since the last
        // one.
        uint64_t count = 0;
        [[maybe_unused]] auto got = ::read(m_wake, &count, sizeof count);
        // Resumes accepting paused by worker-side closes, which could not touch the listener
        // themselves.
        if (m_acceptPaused && m_open < m_limits.connections) {
            m_acceptPaused = false;
            watch(m_listener, EPOLLIN);
        }
        std::deque<std::unique_ptr<Connection>> returned;
        {
            std::lock_guard lock(m_mutex);
            returned.swap(m_returned);
        }
        for (auto& connection : returned) {
            int fd = connection->fd;
            bool lingering = connection->lingering;
            // The flag is cleared so linger can restart the deadline from now and shut the write
            // side; a worker's closeAfterReply only set the flag.
            connection->lingering = false;
            watch(fd, EPOLLIN);
            auto& kept = m_connections.emplace(fd, std::move(connection)).first->second;
            // A pipelined request's silence counts from now, not from before its predecessor ran.
            kept->lastRead = Clock::now();
            if (lingering)
                linger(*kept);
            else if (!kept->pending.empty())
                advance(fd);
        }
    }

    void work()
    {
        for (;;) {
            std::unique_ptr<Connection> connection;
            {
                std::unique_lock lock(m_mutex);
                m_jobsChanged.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
                // Reached empty only when stopping; any remaining job is taken first.
                if (m_jobs.empty())
                    return;
                connection = std::move(m_jobs.front());
                m_jobs.pop_front();
            }
            // A kept connection goes back through m_returned, and the wake makes the loop pick it
            // up. Otherwise the Connection is destroyed here, closing its socket, and counted as
            // closed.
            if (serve(*connection)) {
                {
                    std::lock_guard lock(m_mutex);
                    m_returned.push_back(std::move(connection));
                }
                wake();
            } else {
                connection.reset();
                closed(false);
            }
        }
    }

    // Answers the connection's request; true when the connection stays open (kept alive, or
    // lingering after a refusal).
    bool serve(Connection& connection)
    {
        ConnectionState state;
        RequestStream stream(connection, m_limits, state, nullptr);
        // Example: with requestsPerConnection 1000, the 1000th request is last, and
        // process_request is told so.
        bool last = ++connection.served >= m_limits.requestsPerConnection || m_stopping;
        bool closedByRequest = false;
        bool ok = false;
        {
            ConnectionScope scope(state);
            ok = m_server.processRequest(stream, last, closedByRequest);
        }
        // A dropped connection closes without any reply; stopping closes every connection.
        if (m_stopping || state.dropped)
            return false;
        // Returned as lingering so the loop shuts the write side and drains the input, instead of
        // closing it outright.
        if (state.closeAfterReply) {
            connection.lingering = true;
            return true;
        }
        if (!ok || closedByRequest || last)
            return false;
        // The framer is cleared for the next request and the keep-alive wait restarts from now.
        connection.framer.reset();
        connection.idleSince = Clock::now();
        return true;
    }

    HttpServer& m_server;
    const HttpLimits& m_limits;
    int m_listener;
    int m_epoll { -1 };
    int m_wake { -1 };
    // These three are atomic because workers touch them through closed(false) and serve.
    std::atomic<bool> m_stopping { false };
    std::atomic<size_t> m_open { 0 };
    std::atomic<bool> m_acceptPaused { false };
    std::unordered_map<int, std::unique_ptr<Connection>> m_connections;

    std::mutex m_mutex;
    std::condition_variable m_jobsChanged;
    std::deque<std::unique_ptr<Connection>> m_jobs;
    std::deque<std::unique_ptr<Connection>> m_returned;
    std::vector<std::thread> m_workers;
    std::thread m_thread;
};

// The duration_cast truncates, for example 1500 ms to 1 second.
HttpServer::HttpServer(Limits limits)
    : m_limits(limits)
{
    set_keep_alive_max_count(m_limits.requestsPerConnection);
    set_keep_alive_timeout(std::chrono::duration_cast<std::chrono::seconds>(m_limits.keepAliveIdle).count());
}

HttpServer::~HttpServer()
{
    stop();
}

// Listens on IPv4 only, and host must be a numeric address, because inet_pton does not resolve
// names. Port 0 lets the kernel choose, and the chosen port is read back with getsockname. Returns
// -1 when already started or when any step fails.
int HttpServer::start(const std::string& host, int port)
{
    if (m_loop)
        return -1;
    int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listener < 0)
        return -1;
    int on = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    socklen_t length = sizeof address;
    if (::inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1
        || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::listen(listener, m_limits.backlog) != 0
        || ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(listener);
        return -1;
    }
    // The library streams a reply only while this names a socket.
    svr_sock_ = listener;
    m_loop = std::make_unique<Loop>(*this, listener);
    return ntohs(address.sin_port);
}

void HttpServer::stop()
{
    // The listener itself is closed by the Loop destructor, which also joins every thread; with no
    // loop, only the socket field is reset.
    svr_sock_ = INVALID_SOCKET;
    m_loop.reset();
}

bool HttpServer::processRequest(httplib::Stream& stream, bool last, bool& closed)
{
    return process_request(stream, last, closed, nullptr);
}

// Runs requests from a byte string through the same framing and processing. Replies, including any
// 100 Continue or refusal, are appended in order. It stops at an incomplete request, a refusal, or
// a request that ends the connection.
std::string HttpServer::serveBytes(std::string_view input)
{
    std::string output;
    Connection connection(-1, m_limits, payload_max_length_);
    // Bounded like a real connection; the request at count 999 of 1000 is passed as last.
    for (size_t count = 0; count < m_limits.requestsPerConnection; ++count) {
        // feed advances input past what it consumed, so the next iteration starts at the following
        // request.
        auto progress = connection.framer.feed(input);
        if (connection.framer.takeContinue())
            output.append(continueReply);
        if (progress == RequestFramer::Progress::NeedMore)
            break;
        if (progress == RequestFramer::Progress::Refused) {
            output += connection.framer.refusalReply();
            break;
        }
        ConnectionState state;
        RequestStream stream(connection, m_limits, state, &output);
        bool closed = false;
        bool ok = false;
        {
            ConnectionScope scope(state);
            ok = processRequest(stream, count + 1 == m_limits.requestsPerConnection, closed);
        }
        if (!ok || closed || state.dropped || state.closeAfterReply)
            break;
        connection.framer.reset();
    }
    return output;
}

// These calls affect only the request being processed on the calling thread.
void HttpServer::dropConnection()
{
    if (currentConnection)
        currentConnection->dropped = true;
}

void HttpServer::closeAfterReply()
{
    if (currentConnection)
        currentConnection->closeAfterReply = true;
}

bool HttpServer::connectionDropped()
{
    return currentConnection && currentConnection->dropped;
}

}
