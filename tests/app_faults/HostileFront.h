#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <list>
#include <mutex>
#include <string>
#include <thread>

// A loopback server in front of the stand-in server: requests for one path (any query) get a
// hostile reply, every other request is passed to the stand-in server and its reply relayed.
// A second listener on 127.0.0.2 stands for another host: it records whatever reaches it.
class HostileFront {
public:
    enum class Reply {
        None,
        OversizedLength, // a Content-Length over the cap, then nothing until the client goes
        OversizedChunked, // a chunked body `size` bytes long
        EndlessChunked, // chunks until the client goes
        Trickle, // one byte of a chunked body every few milliseconds until the client goes
        RedirectElsewhere, // a 307 to the same path on 127.0.0.2
        RedirectLoop, // a 302 to the same address, again and again
        CutShort, // half of the announced length, then the connection closes
    };

    // Both listeners are bound before the accept threads start, so baseUrl() and the redirect port
    // are valid as soon as construction returns.
    explicit HostileFront(int upstreamPort)
        : m_upstreamPort(upstreamPort)
    {
        m_listener = listenOn("127.0.0.1", &m_port);
        m_elsewhere = listenOn("127.0.0.2", &m_elsewherePort);
        m_acceptors[0] = std::thread([this] { acceptOn(m_listener, false); });
        m_acceptors[1] = std::thread([this] { acceptOn(m_elsewhere, true); });
    }
    // The stop flag comes first so accept loops, hostile loops and waitForClose give up; shutting
    // the listeners down makes blocked accept() calls fail. Accept threads are joined before
    // connection threads because only they add to m_threads.
    ~HostileFront()
    {
        m_stopping = true;
        for (int listener : { m_listener, m_elsewhere }) {
            shutdown(listener, SHUT_RDWR);
            close(listener);
        }
        for (auto& thread : m_acceptors)
            thread.join();
        for (auto& thread : m_threads)
            thread.join();
    }

    std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(m_port); }
    // The path is compared without its query; size is the Content-Length of OversizedLength and
    // the body length of OversizedChunked.
    void set(std::string path, Reply reply, size_t size = 0)
    {
        std::lock_guard lock(m_mutex);
        m_path = std::move(path);
        m_reply = reply;
        m_size = size;
    }
    void clear() { set({}, Reply::None); }
    // Body bytes sent in hostile replies, requests for the hostile path, and everything that
    // reached the other host.
    size_t hostileBytesSent() const { return m_sent.load(); }
    int hostileRequests() const { return m_hostileRequests.load(); }
    std::string elsewhereReceived() const
    {
        std::lock_guard lock(m_mutex);
        return m_elsewhereReceived;
    }
    int elsewhereConnections() const { return m_elsewhereConnections.load(); }

private:
    static int listenOn(const char* address, int* port)
    {
        int listener = socket(AF_INET, SOCK_STREAM, 0);
        // The zeroed port asks the system for a free one, read back by getsockname().
        sockaddr_in where {};
        where.sin_family = AF_INET;
        inet_pton(AF_INET, address, &where.sin_addr);
        bind(listener, reinterpret_cast<sockaddr*>(&where), sizeof where);
        socklen_t length = sizeof where;
        getsockname(listener, reinterpret_cast<sockaddr*>(&where), &length);
        *port = ntohs(where.sin_port);
        listen(listener, 64);
        return listener;
    }

    void acceptOn(int listener, bool elsewhere)
    {
        for (;;) {
            int client = ::accept(listener, nullptr, nullptr);
            if (client < 0)
                return;
            std::lock_guard lock(m_mutex);
            // Checked under the mutex that also guards m_threads, so a connection accepted while
            // stopping is closed instead of getting a thread.
            if (m_stopping) {
                close(client);
                return;
            }
            m_threads.emplace_back([this, client, elsewhere] { elsewhere ? record(client) : serve(client); });
        }
    }

    void record(int client)
    {
        ++m_elsewhereConnections;
        // A 200 ms receive timeout ends recording after that much silence, as well as on close or
        // error.
        timeval wait { 0, 200000 };
        setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        char buffer[4096];
        for (ssize_t n; (n = recv(client, buffer, sizeof buffer, 0)) > 0;) {
            std::lock_guard lock(m_mutex);
            m_elsewhereReceived.append(buffer, static_cast<size_t>(n));
        }
        close(client);
    }

    // MSG_NOSIGNAL turns a write to a client that has gone into an error return instead of
    // SIGPIPE; any failed or zero-byte send returns false.
    static bool sendAll(int client, std::string_view bytes)
    {
        for (size_t sent = 0; sent < bytes.size();) {
            ssize_t n = send(client, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            sent += static_cast<size_t>(n);
        }
        return true;
    }

    // The request head and its body (by Content-Length); empty when the client went away.
    static std::string readRequest(int client)
    {
        std::string request;
        char buffer[8192];
        size_t headEnd;
        while ((headEnd = request.find("\r\n\r\n")) == std::string::npos) {
            ssize_t n = recv(client, buffer, sizeof buffer, 0);
            if (n <= 0)
                return {};
            request.append(buffer, static_cast<size_t>(n));
        }
        // Only these two spellings are matched; 16 is the length of "Content-Length: ". Without
        // the header the body is taken as empty.
        size_t length = 0;
        for (const char* name : { "Content-Length: ", "content-length: " }) {
            if (auto at = request.find(name); at != std::string::npos && at < headEnd)
                length = std::strtoul(request.c_str() + at + 16, nullptr, 10);
        }
        // e.g. a head whose blank line starts at 120 with length 10 needs 134 bytes; any bytes
        // beyond that stay in the string.
        while (request.size() < headEnd + 4 + length) {
            ssize_t n = recv(client, buffer, sizeof buffer, 0);
            if (n <= 0)
                return {};
            request.append(buffer, static_cast<size_t>(n));
        }
        return request;
    }

    // Waits (bounded) until the client closes its end.
    void waitForClose(int client)
    {
        timeval wait { 0, 50000 };
        setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        char byte;
        // At most 600 waits of 50 ms, about 30 s; recv() returns 0 only on an orderly close, and
        // bytes the client sends are read and ignored.
        for (int i = 0; i < 600 && !m_stopping; ++i) {
            if (recv(client, &byte, 1, 0) == 0)
                return;
        }
    }

    bool sendBody(int client, std::string_view bytes)
    {
        if (!sendAll(client, bytes))
            return false;
        // Counts whole sent strings, chunk-size lines and CRLFs included.
        m_sent += bytes.size();
        return true;
    }

    void serve(int client)
    {
        std::string request = readRequest(client);
        // On an empty request find() gives npos and adding 1 wraps to 0, but target is then left
        // empty. "/api/x?page=2" gives the path "/api/x".
        auto start = request.find(' ') + 1;
        std::string target = request.empty() ? std::string() : request.substr(start, request.find(' ', start) - start);
        std::string path = target.substr(0, target.find('?'));
        Reply reply;
        size_t size;
        std::string hostilePath;
        {
            std::lock_guard lock(m_mutex);
            reply = m_reply;
            size = m_size;
            hostilePath = m_path;
        }
        // The client went away before a full request: there is nothing to answer.
        if (request.empty()) {
        } else if (reply == Reply::None || path != hostilePath) {
            relay(client, request);
        } else {
            ++m_hostileRequests;
            playHostile(client, reply, size, target);
        }
        close(client);
    }

    void playHostile(int client, Reply reply, size_t size, const std::string& target)
    {
        // Chunked with Connection: close, so the body ends only at the last chunk or when the
        // connection closes.
        const std::string chunkedHead = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
        switch (reply) {
        case Reply::None: break;
        case Reply::OversizedLength:
            sendAll(client, "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(size) + "\r\nConnection: close\r\n\r\n");
            waitForClose(client);
            break;
        case Reply::OversizedChunked:
        case Reply::EndlessChunked: {
            if (!sendAll(client, chunkedHead))
                return;
            // Each chunk carries 0x10000 (65536) bytes; its size line "10000\r\n" is 7 characters,
            // so index 7 is the first body byte. The first chunk starts with '[' so the body looks
            // like a JSON array; later ones are all spaces.
            std::string chunk = "10000\r\n" + std::string(0x10000, ' ') + "\r\n";
            chunk[7] = '[';
            // Bounded all the same: 512 MiB at most.
            size_t limit = reply == Reply::EndlessChunked ? (size_t(512) << 20) : size;
            for (size_t sent = 0; sent < limit && !m_stopping; sent += 0x10000) {
                if (!sendBody(client, chunk))
                    return;
                chunk[7] = ' ';
            }
            sendAll(client, "0\r\n\r\n");
            break;
        }
        case Reply::Trickle:
            if (!sendAll(client, chunkedHead))
                return;
            // Up to 100000 one-byte chunks 5 ms apart, about 500 s, unless the client leaves or
            // the front stops.
            for (int i = 0; i < 100000 && !m_stopping; ++i) {
                if (!sendBody(client, i == 0 ? "1\r\n[\r\n" : "1\r\n \r\n"))
                    return;
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            break;
        case Reply::RedirectElsewhere:
            // The target keeps its query, so the recorder shows exactly what a client carried
            // across to the other host.
            sendAll(client, "HTTP/1.1 307 Temporary Redirect\r\nLocation: http://127.0.0.2:" + std::to_string(m_elsewherePort) + target + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            break;
        case Reply::RedirectLoop:
            // A relative Location naming the same target, so every follow comes back here and
            // counts as another hostile request.
            sendAll(client, "HTTP/1.1 302 Found\r\nLocation: " + target + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            break;
        case Reply::CutShort:
            // 2000 bytes announced, 1000 sent ('[' and 999 spaces); serve() then closes the
            // connection.
            sendAll(client, "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 2000\r\nConnection: close\r\n\r\n");
            sendBody(client, "[" + std::string(999, ' '));
            break;
        }
    }

    // Passes the request on to the stand-in server, asking it to close after the reply, and
    // relays the reply until it does.
    void relay(int client, std::string request)
    {
        int upstream = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in where {};
        where.sin_family = AF_INET;
        where.sin_port = htons(static_cast<uint16_t>(m_upstreamPort));
        where.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(upstream, reinterpret_cast<sockaddr*>(&where), sizeof where) == 0) {
            request.insert(request.find("\r\n") + 2, "Connection: close\r\n");
            if (sendAll(upstream, request)) {
                char buffer[16384];
                for (ssize_t n; (n = recv(upstream, buffer, sizeof buffer, 0)) > 0;) {
                    // Relaying stops once the client stops taking bytes; a failed connect sends
                    // nothing and the client only sees the close.
                    if (!sendAll(client, std::string_view(buffer, static_cast<size_t>(n))))
                        break;
                }
            }
        }
        close(upstream);
    }

    int m_upstreamPort;
    int m_listener { -1 };
    int m_elsewhere { -1 };
    int m_port { 0 };
    int m_elsewherePort { 0 };
    std::atomic<bool> m_stopping { false };
    // Mutable so the const getter of the recorded bytes can lock it.
    mutable std::mutex m_mutex;
    std::thread m_acceptors[2];
    std::list<std::thread> m_threads;
    std::string m_path;
    Reply m_reply { Reply::None };
    size_t m_size { 0 };
    std::atomic<size_t> m_sent { 0 };
    std::atomic<int> m_hostileRequests { 0 };
    std::atomic<int> m_elsewhereConnections { 0 };
    std::string m_elsewhereReceived;
};
