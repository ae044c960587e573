#pragma once

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <list>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace test_support {

// A small HTTP/1.1 server on 127.0.0.1 answering GETs from a table of path -> reply, one thread
// per connection. A reply can be paced (bytes per second), held part-way until release(), or
// cut part-way (the connection closed, or reset, before the announced length was sent): the
// slow and hostile servers that a streaming client must survive.
class LoopbackServer {
public:
    struct Reply {
        int status { 200 };
        std::string body;
        // 0: as fast as the socket takes it.
        double bytesPerSecond { 0 };
        // Body bytes sent before the reply waits for release().
        std::optional<size_t> holdAt {};
        // Body bytes sent before the connection ends (the Content-Length still announces all).
        std::optional<size_t> cutAt {};
        // End a cut connection with a reset instead of an orderly close.
        bool reset { false };
        // Send a Content-Length header (otherwise the end of the body is the end of the connection).
        bool announceLength { true };
    };

    LoopbackServer()
    {
        m_listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        listen(m_listener, 16);
        m_thread = std::thread([this] { accept(); });
    }
    ~LoopbackServer()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_released.notify_all();
        // Paced replies notice within one slice.
        shutdown(m_listener, SHUT_RDWR);
        close(m_listener);
        m_thread.join();
        for (auto& connection : m_connections)
            connection.join();
    }

    void set(const std::string& path, Reply reply)
    {
        std::lock_guard lock(m_mutex);
        m_replies[path] = std::move(reply);
    }
    // Lets the replies that are held now go on (later ones hold again).
    void release()
    {
        {
            std::lock_guard lock(m_mutex);
            ++m_releases;
        }
        m_released.notify_all();
    }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }
    int requests() const { return m_requests.load(); }
    // Replies that are waiting at their hold.
    int held() const { return m_held.load(); }
    // Replies that could not be sent to the end because the client went away (also while held).
    int abandoned() const { return m_abandoned.load(); }
    // Replies sent as far as they were meant to go.
    int completed() const { return m_completed.load(); }

private:
    void accept()
    {
        for (;;) {
            int client = ::accept(m_listener, nullptr, nullptr);
            if (client < 0)
                return;
            std::lock_guard lock(m_mutex);
            if (m_stopping) {
                close(client);
                return;
            }
            m_connections.emplace_back([this, client] { serve(client); });
        }
    }

    bool sendAll(int client, const char* data, size_t size)
    {
        for (size_t sent = 0; sent < size;) {
            ssize_t n = send(client, data + sent, size - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            sent += static_cast<size_t>(n);
        }
        return true;
    }

    // Waits for release(); false when the client goes away first.
    bool hold(int client)
    {
        std::unique_lock lock(m_mutex);
        auto releases = m_releases;
        ++m_held;
        bool clientStayed = true;
        while (m_releases == releases && !m_stopping) {
            char byte;
            ssize_t n = recv(client, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
                clientStayed = false;
                break;
            }
            m_released.wait_for(lock, std::chrono::milliseconds(5));
        }
        --m_held;
        return clientStayed;
    }

    void serve(int client)
    {
        std::string request;
        char buffer[4096];
        while (request.find("\r\n\r\n") == std::string::npos) {
            ssize_t n = recv(client, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            request.append(buffer, static_cast<size_t>(n));
        }
        ++m_requests;
        auto start = request.find(' ') + 1;
        std::string path = request.substr(start, request.find(' ', start) - start);
        Reply reply { 404, "not found" };
        {
            std::lock_guard lock(m_mutex);
            if (auto it = m_replies.find(path); it != m_replies.end())
                reply = it->second;
        }
        std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " X\r\n";
        if (reply.announceLength)
            head += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
        head += "Connection: close\r\n\r\n";
        bool ok = sendAll(client, head.data(), head.size());

        size_t end = std::min(reply.body.size(), reply.cutAt.value_or(reply.body.size()));
        auto began = std::chrono::steady_clock::now();
        size_t sent = 0;
        const size_t slice = 4096;
        while (ok && sent < end && !m_stopping) {
            if (reply.holdAt && sent == *reply.holdAt) {
                if (!hold(client)) {
                    ok = false;
                    break;
                }
                began = std::chrono::steady_clock::now() - std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(reply.bytesPerSecond > 0 ? static_cast<double>(sent) / reply.bytesPerSecond : 0.0));
                if (m_stopping)
                    break;
            }
            size_t n = std::min(slice, end - sent);
            if (reply.holdAt && sent < *reply.holdAt)
                n = std::min(n, *reply.holdAt - sent);
            if (reply.bytesPerSecond > 0)
                std::this_thread::sleep_until(began + std::chrono::duration<double>(static_cast<double>(sent) / reply.bytesPerSecond));
            ok = sendAll(client, reply.body.data() + sent, n);
            sent += n;
        }
        if (!ok)
            ++m_abandoned;
        else if (sent == end)
            ++m_completed;
        if (reply.reset) {
            linger hard { 1, 0 };
            setsockopt(client, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        }
        close(client);
    }

    int m_listener { -1 };
    int m_port { 0 };
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_released;
    std::atomic<bool> m_stopping { false };
    int m_releases { 0 };
    std::list<std::thread> m_connections;
    std::atomic<int> m_requests { 0 };
    std::atomic<int> m_held { 0 };
    std::atomic<int> m_abandoned { 0 };
    std::atomic<int> m_completed { 0 };
    std::map<std::string, Reply> m_replies;
};

}
