// Ordinary GETs on the stand-in server while hostile clients hold connections open, on loopback:
// 70 clients send a form body at just over 500 bytes a second, and 200 connections send one GET,
// then stay idle (both counts are the benchmark's arguments); every one of them reconnects when the server drops it. A GET of the grades list
// on a fresh connection is timed every 25 ms. Goal: the 95th percentile within 100 ms. A GET
// unanswered after 3 s counts as 3 s, and the run ends after 60 s whatever happens.
#include <benchmark/benchmark.h>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "server/ReadingServer.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// 26 bytes every 50 ms: 520 bytes a second.
constexpr size_t slowChunk = 26;
constexpr auto slowInterval = 50ms;
constexpr int timedGets = 240;
constexpr auto getSpacing = 25ms;
constexpr auto getDeadline = 3s;
constexpr auto runDeadline = 60s;
constexpr double goalP95Milliseconds = 100;

int connectTo(int port)
{
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    return fd;
}

// The hostile clients, all on one thread: each socket is written on its schedule and read until
// the server closes it, then opened again.
class HostileClients {
public:
    HostileClients(int port, int slowClients, int idleClients)
        : m_port(port)
        , m_slowClients(slowClients)
        , m_idleClients(idleClients)
    {
        m_thread = std::thread([this] { run(); });
    }
    ~HostileClients()
    {
        m_stop = true;
        m_thread.join();
    }
    long reconnects() const { return m_reconnects; }

private:
    struct Client {
        int fd { -1 };
        bool slow { false };
        bool sentHead { false };
        Clock::time_point nextSend {};
    };

    void open(Client& client)
    {
        client.fd = connectTo(m_port);
        client.sentHead = false;
        client.nextSend = Clock::now();
    }

    void send(Client& client)
    {
        static const std::string slowHead = "POST /api/article_rates.json HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                            "Content-Type: application/x-www-form-urlencoded\r\n"
                                            "Content-Length: 1000000\r\n\r\ncomment=";
        static const std::string idleHead = "GET /api/grade.json HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        if (!client.sentHead) {
            const std::string& head = client.slow ? slowHead : idleHead;
            if (::send(client.fd, head.data(), head.size(), MSG_NOSIGNAL) > 0)
                client.sentHead = true;
            client.nextSend = client.slow ? Clock::now() + slowInterval : Clock::time_point::max();
            return;
        }
        std::string chunk(slowChunk, 'a');
        ::send(client.fd, chunk.data(), chunk.size(), MSG_NOSIGNAL);
        client.nextSend += slowInterval;
    }

    void run()
    {
        std::vector<Client> clients(size_t(m_slowClients + m_idleClients));
        for (size_t i = 0; i < clients.size(); ++i) {
            clients[i].slow = i < size_t(m_slowClients);
            open(clients[i]);
        }
        std::vector<pollfd> fds(clients.size());
        char scratch[16384];
        while (!m_stop) {
            for (size_t i = 0; i < clients.size(); ++i)
                fds[i] = { clients[i].fd, POLLIN, 0 };
            ::poll(fds.data(), fds.size(), 10);
            auto now = Clock::now();
            for (size_t i = 0; i < clients.size(); ++i) {
                Client& client = clients[i];
                bool closed = false;
                if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) {
                    ssize_t got = ::recv(client.fd, scratch, sizeof scratch, 0);
                    closed = got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR);
                }
                if (closed) {
                    ::close(client.fd);
                    open(client);
                    ++m_reconnects;
                } else if (now >= client.nextSend) {
                    send(client);
                }
            }
        }
        for (auto& client : clients)
            ::close(client.fd);
    }

    int m_port;
    int m_slowClients;
    int m_idleClients;
    std::atomic<bool> m_stop { false };
    std::atomic<long> m_reconnects { 0 };
    std::thread m_thread;
};

// One GET on a fresh connection; the time until the whole reply is in, or nothing past `deadline`.
std::optional<Clock::duration> timedGet(int port, Clock::duration deadline)
{
    static const std::string request = "GET /api/grade.json HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    auto started = Clock::now();
    auto until = started + deadline;
    int fd = connectTo(port);
    bool sent = false;
    std::string reply;
    char buffer[16384];
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        if (left <= 0)
            break;
        pollfd wait { fd, short(sent ? POLLIN : POLLOUT), 0 };
        if (::poll(&wait, 1, int(left)) <= 0)
            continue;
        if (!sent) {
            sent = ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == ssize_t(request.size());
            if (!sent)
                break;
            continue;
        }
        ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got > 0) {
            reply.append(buffer, size_t(got));
            continue;
        }
        if (got == 0 || (errno != EAGAIN && errno != EINTR))
            break;
    }
    ::close(fd);
    if (!reply.starts_with("HTTP/1.1 200 ") || reply.find("\r\n\r\n[") == std::string::npos)
        return std::nullopt;
    return Clock::now() - started;
}

void BM_GetUnderSlowAndIdleClients(benchmark::State& state)
{
    std::random_device random;
    fs::path dataDir = fs::temp_directory_path() / ("tamsola-server-slow-" + std::to_string(random()));
    standin::ReadingServer server;
    server.setLogging(false);
    int port = server.start(dataDir);

    std::vector<double> milliseconds;
    long failures = 0, reconnects = 0;
    for (auto _ : state) {
        HostileClients hostile(port, int(state.range(0)), int(state.range(1)));
        // Let every hostile client connect and begin before the first timed GET.
        std::this_thread::sleep_for(500ms);
        auto runEnd = Clock::now() + runDeadline;
        for (int i = 0; i < timedGets && Clock::now() < runEnd; ++i) {
            auto took = timedGet(port, getDeadline);
            if (!took)
                ++failures;
            milliseconds.push_back(std::chrono::duration<double, std::milli>(took.value_or(getDeadline)).count());
            std::this_thread::sleep_for(getSpacing);
        }
        reconnects = hostile.reconnects();
    }
    server.stop();
    std::error_code error;
    fs::remove_all(dataDir, error);

    std::sort(milliseconds.begin(), milliseconds.end());
    auto at = [&](double share) {
        return milliseconds.empty() ? 0.0 : milliseconds[std::min(milliseconds.size() - 1, size_t(share * double(milliseconds.size())))];
    };
    state.counters["get_p50_ms"] = at(0.50);
    state.counters["get_p95_ms"] = at(0.95);
    state.counters["get_max_ms"] = milliseconds.empty() ? 0.0 : milliseconds.back();
    state.counters["gets"] = double(milliseconds.size());
    state.counters["gets_failed"] = double(failures);
    state.counters["hostile_reconnects"] = double(reconnects);
    state.counters["goal_p95_ms"] = goalP95Milliseconds;
}
// Arguments: slow-body clients, idle connections. The goal holds for both at once; each kind on
// its own is there to tell which one hurts.
BENCHMARK(BM_GetUnderSlowAndIdleClients)->Args({ 70, 200 })->Args({ 70, 0 })->Args({ 0, 200 })->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}
