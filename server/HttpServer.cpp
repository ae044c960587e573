#include "server/HttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

namespace standin {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// How often a wait looks whether the server is stopping.
constexpr milliseconds stopCheckInterval { 100 };

struct ConnectionState {
    bool dropped { false };
    bool closeAfterReply { false };
};

thread_local ConnectionState* currentConnection = nullptr;

class ConnectionScope {
public:
    explicit ConnectionScope(ConnectionState& state) { currentConnection = &state; }
    ~ConnectionScope() { currentConnection = nullptr; }
};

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

// The bytes of one connection, from a socket or from memory, with the deadlines of Limits:
// a request's line and headers are bounded in bytes and time, its body in time, and every wait
// for more bytes in time. A read that passes a bound fails, and the library answers or closes.
class ConnectionStream final : public httplib::Stream {
public:
    ConnectionStream(int socket, const HttpServer::Limits& limits, ConnectionState& state,
        const std::atomic<socket_t>& listener)
        : m_socket(socket)
        , m_limits(limits)
        , m_state(state)
        , m_listener(&listener)
    {
        sockaddr_storage address {};
        socklen_t length = sizeof address;
        if (getpeername(socket, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            describeAddress(address, m_remoteIp, m_remotePort);
        length = sizeof address;
        if (getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            describeAddress(address, m_localIp, m_localPort);
    }

    ConnectionStream(std::string_view input, std::string& output, const HttpServer::Limits& limits,
        ConnectionState& state)
        : m_limits(limits)
        , m_state(state)
        , m_pending(input)
        , m_output(&output)
        , m_remoteIp("127.0.0.1")
        , m_localIp("127.0.0.1")
    {
    }

    bool isSocket() const { return m_socket >= 0; }
    // A request passed a bound: whatever follows on this connection cannot be trusted to be a
    // request of its own.
    bool failed() const { return m_failed; }
    bool stopping() const { return m_listener && *m_listener == INVALID_SOCKET; }

    // Waits for the first byte of the next request, at most the keep-alive idle time.
    bool waitForRequest()
    {
        if (!m_pending.empty())
            return true;
        if (!isSocket())
            return false;
        return waitReadable(Clock::now() + m_limits.keepAliveIdle);
    }

    void beginRequest()
    {
        m_inHeaders = true;
        m_phaseStart = Clock::now();
        m_phaseBytes = 0;
        m_lineLength = 0;
    }

    // After a refused body: stop sending, then read and discard what the client still sends,
    // for a bounded time, so that closing does not reset the connection under the reply.
    void linger()
    {
        if (!isSocket())
            return;
        ::shutdown(m_socket, SHUT_WR);
        auto until = Clock::now() + m_limits.lingerTime;
        std::array<char, 16 * 1024> scratch;
        while (waitReadable(until)) {
            ssize_t got = ::recv(m_socket, scratch.data(), scratch.size(), 0);
            if (got <= 0 && !(got < 0 && errno == EINTR))
                return;
        }
    }

    bool is_readable() const override
    {
        if (!m_pending.empty())
            return true;
        if (!isSocket())
            return false;
        pollfd fd { m_socket, POLLIN, 0 };
        return ::poll(&fd, 1, int(m_limits.readIdle.count())) > 0;
    }

    bool is_writable() const override
    {
        if (m_state.dropped)
            return false;
        if (!isSocket())
            return true;
        pollfd fd { m_socket, POLLOUT, 0 };
        return ::poll(&fd, 1, int(m_limits.writeIdle.count())) > 0;
    }

    ssize_t read(char* ptr, size_t size) override
    {
        if (m_state.dropped)
            return -1;
        if (m_failed)
            return -1;
        if (m_pending.empty()) {
            if (!isSocket())
                return 0;
            if (!waitReadable(readDeadline())) {
                m_failed = true;
                return -1;
            }
            ssize_t got = ::recv(m_socket, m_buffer.data(), m_buffer.size(), 0);
            if (got <= 0)
                return got;
            m_pending = std::string_view(m_buffer.data(), size_t(got));
        }
        size_t count = std::min(size, m_pending.size());
        if (!account(m_pending.substr(0, count))) {
            m_failed = true;
            return -1;
        }
        std::copy_n(m_pending.data(), count, ptr);
        m_pending.remove_prefix(count);
        return ssize_t(count);
    }

    ssize_t write(const char* ptr, size_t size) override
    {
        if (m_state.dropped)
            return -1;
        if (!isSocket()) {
            m_output->append(ptr, size);
            return ssize_t(size);
        }
        pollfd fd { m_socket, POLLOUT, 0 };
        if (::poll(&fd, 1, int(m_limits.writeIdle.count())) <= 0)
            return -1;
        return ::send(m_socket, ptr, size, MSG_NOSIGNAL);
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override
    {
        ip = m_remoteIp;
        port = m_remotePort;
    }

    void get_local_ip_and_port(std::string& ip, int& port) const override
    {
        ip = m_localIp;
        port = m_localPort;
    }

    socket_t socket() const override { return m_socket; }

private:
    // Counts the bytes handed to the library, finds where the headers end (an empty line, with or
    // without CR) and enforces the header size bound.
    bool account(std::string_view bytes)
    {
        for (char c : bytes) {
            ++m_phaseBytes;
            if (!m_inHeaders)
                continue;
            if (m_phaseBytes > m_limits.headerBytes)
                return false;
            if (c == '\n') {
                if (m_lineLength == 0) {
                    m_inHeaders = false;
                    m_phaseStart = Clock::now();
                    m_phaseBytes = 0;
                }
                m_lineLength = 0;
            } else if (c != '\r') {
                ++m_lineLength;
            }
        }
        return true;
    }

    Clock::time_point readDeadline() const
    {
        auto earned = std::chrono::seconds(m_phaseBytes / std::max<size_t>(1, m_limits.minRateBytes));
        auto allowed = m_inHeaders
            ? std::min<milliseconds>(m_limits.headerTime + earned, m_limits.headerTimeMax)
            : m_limits.bodyTime + earned;
        return std::min(m_phaseStart + allowed, Clock::now() + m_limits.readIdle);
    }

    bool waitReadable(Clock::time_point until) const
    {
        for (;;) {
            if (stopping())
                return false;
            auto left = std::chrono::duration_cast<milliseconds>(until - Clock::now());
            if (left.count() <= 0)
                return false;
            pollfd fd { m_socket, POLLIN, 0 };
            int ready = ::poll(&fd, 1, int(std::min(left, stopCheckInterval).count()));
            if (ready > 0)
                return true;
            if (ready < 0 && errno != EINTR)
                return false;
        }
    }

    int m_socket { -1 };
    const HttpServer::Limits& m_limits;
    ConnectionState& m_state;
    const std::atomic<socket_t>* m_listener { nullptr };

    std::array<char, 16 * 1024> m_buffer;
    std::string_view m_pending;
    std::string* m_output { nullptr };

    bool m_failed { false };
    bool m_inHeaders { true };
    Clock::time_point m_phaseStart { Clock::now() };
    size_t m_phaseBytes { 0 };
    size_t m_lineLength { 0 };

    std::string m_remoteIp, m_localIp;
    int m_remotePort { 0 }, m_localPort { 0 };
};

template<typename Process>
void serveRequests(ConnectionStream& stream, ConnectionState& state, const HttpServer::Limits& limits, Process process)
{
    ConnectionScope scope(state);
    for (size_t count = 0; count < limits.requestsPerConnection; ++count) {
        if (!stream.waitForRequest())
            return;
        stream.beginRequest();
        bool last = count + 1 == limits.requestsPerConnection || stream.stopping();
        bool closed = false;
        if (!process(stream, last, closed) || closed || stream.failed() || state.dropped || state.closeAfterReply)
            return;
    }
}

}

HttpServer::HttpServer(Limits limits)
    : m_limits(limits)
{
    new_task_queue = [workers = m_limits.workers] { return new httplib::ThreadPool(workers); };
    set_tcp_nodelay(true);
    set_keep_alive_max_count(m_limits.requestsPerConnection);
    set_keep_alive_timeout(std::chrono::duration_cast<std::chrono::seconds>(m_limits.keepAliveIdle).count());
}

void HttpServer::widenBacklog()
{
    socket_t listener = svr_sock_;
    if (listener != INVALID_SOCKET)
        ::listen(listener, m_limits.backlog);
}

bool HttpServer::process_and_close_socket(socket_t sock)
{
    int on = 1;
    ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    ConnectionState state;
    ConnectionStream stream(sock, m_limits, state, svr_sock_);
    serveRequests(stream, state, m_limits, [this](httplib::Stream& s, bool last, bool& closed) {
        return process_request(s, last, closed, nullptr);
    });
    if (state.closeAfterReply && !state.dropped)
        stream.linger();
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return true;
}

std::string HttpServer::serveBytes(std::string_view input)
{
    std::string output;
    ConnectionState state;
    ConnectionStream stream(input, output, m_limits, state);
    serveRequests(stream, state, m_limits, [this](httplib::Stream& s, bool last, bool& closed) {
        return process_request(s, last, closed, nullptr);
    });
    return output;
}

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
