/*
 * Answers HTTP requests on a loopback TCP port chosen by the kernel, so tests can control the
 * exact bytes of each reply. The constructor binds, listens and starts an acceptor thread. Each
 * accepted connection gets its own thread running serve, which reads one request, logs it, and
 * writes the stored bytes or a 404 before closing. The reply table and the request log are shared
 * between the test thread and the server threads under one mutex.
 */
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <list>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A loopback listener (any 127.x.y.z address) that answers each request with the raw bytes set
// for its path, or a 404, and records every request it receives (head and body), one
// connection per request.
class RawReplyServer {
public:
    explicit RawReplyServer(const char* address = "127.0.0.1")
        : m_address(address)
    {
        m_listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in where {};
        where.sin_family = AF_INET;
        inet_pton(AF_INET, address, &where.sin_addr);
        bind(m_listener, reinterpret_cast<sockaddr*>(&where), sizeof where);
        // The address was bound with port 0, so the kernel picks a free port, and getsockname
        // reads back which one it chose.
        socklen_t length = sizeof where;
        getsockname(m_listener, reinterpret_cast<sockaddr*>(&where), &length);
        m_port = ntohs(where.sin_port);
        listen(m_listener, 16);
        m_acceptor = std::thread([this] { acceptLoop(); });
    }
    ~RawReplyServer()
    {
        // Shutting down the listener makes the blocked accept in acceptLoop fail, which ends that
        // loop so the join can return. The per-connection threads are joined after that.
        shutdown(m_listener, SHUT_RDWR);
        close(m_listener);
        m_acceptor.join();
        for (auto& thread : m_threads)
            thread.join();
    }

    std::string url(const std::string& path) const { return "http://" + m_address + ":" + std::to_string(m_port) + path; }
    void set(const std::string& path, std::string reply)
    {
        std::lock_guard lock(m_mutex);
        m_replies[path] = std::move(reply);
    }
    std::vector<std::string> requests() const
    {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }

private:
    void acceptLoop()
    {
        for (;;) {
            int client = ::accept(m_listener, nullptr, nullptr);
            if (client < 0)
                return;
            // Only the acceptor thread adds to m_threads, and the destructor joins the acceptor
            // before walking the list, so the list needs no lock.
            m_threads.emplace_back([this, client] { serve(client); });
        }
    }

    void serve(int client)
    {
        std::string request;
        char buffer[8192];
        size_t headEnd;
        // Reads until the blank line that ends the head. If the socket closes or fails before
        // then, the request is dropped without being recorded.
        while ((headEnd = request.find("\r\n\r\n")) == std::string::npos) {
            ssize_t n = recv(client, buffer, sizeof buffer, 0);
            if (n <= 0) {
                close(client);
                return;
            }
            request.append(buffer, static_cast<size_t>(n));
        }
        size_t length = 0;
        // Only a Content-Length inside the head counts, and it must be spelled with exactly this
        // case and one space, or the body length stays 0. The 16 skips the matched prefix.
        if (auto at = request.find("Content-Length: "); at != std::string::npos && at < headEnd)
            length = std::strtoul(request.c_str() + at + 16, nullptr, 10);
        // Reads until the head, the 4-byte separator and the body are all buffered. For example,
        // headEnd 100 and length 10 need 114 bytes. If the client closes early, whatever arrived
        // is kept.
        while (request.size() < headEnd + 4 + length) {
            ssize_t n = recv(client, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            request.append(buffer, static_cast<size_t>(n));
        }
        // The path is the request target between the first and second spaces of the request line,
        // with any query string included.
        auto start = request.find(' ') + 1;
        std::string path = request.substr(start, request.find(' ', start) - start);
        // A path with no stored reply gets an empty 404 that asks the client to close.
        std::string reply = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        {
            std::lock_guard lock(m_mutex);
            m_requests.push_back(request);
            if (auto it = m_replies.find(path); it != m_replies.end())
                reply = it->second;
        }
        // Loops over partial sends. MSG_NOSIGNAL turns a write to a closed peer into an error
        // instead of a SIGPIPE.
        for (size_t sent = 0; sent < reply.size();) {
            ssize_t n = send(client, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                break;
            sent += static_cast<size_t>(n);
        }
        // Half-closes, then drains input until the client closes. Closing with unread input could
        // reset the connection instead of ending it cleanly.
        shutdown(client, SHUT_WR);
        while (recv(client, buffer, sizeof buffer, 0) > 0) { }
        close(client);
    }

    std::string m_address;
    int m_listener { -1 };
    int m_port { 0 };
    std::thread m_acceptor;
    std::list<std::thread> m_threads;
    mutable std::mutex m_mutex;
    std::map<std::string, std::string> m_replies;
    std::vector<std::string> m_requests;
};
