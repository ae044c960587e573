/*
 * Serves HTTP replies to tests from a background thread on a loopback port that the kernel
 * chooses. The constructor binds, listens and starts the thread. Each connection is read up to its
 * blank line, its path is looked up in the reply table under the mutex and the reply is sent with
 * Connection: close. The destructor sets the stop flag and shuts the listener down, which makes
 * the blocked accept return so the thread can be joined.
 */
#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace media_test {

// A tiny HTTP/1.0 server on 127.0.0.1 answering GETs from a table of path -> (status, body).
class LoopbackServer {
public:
    // Replies default to status 200, and a path with no entry gets 404 "not found".
    struct Reply {
        int status { 200 };
        std::string body;
    };

    LoopbackServer()
    {
        m_listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The zeroed address leaves the port at 0, so bind takes any free port and getsockname
        // reads back which one.
        bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        listen(m_listener, 8);
        m_thread = std::thread([this] { serve(); });
    }
    ~LoopbackServer()
    {
        m_stopping = true;
        // Shutting the listening socket down wakes accept in serve with an error, and serve then
        // returns. Without it, join would wait forever.
        shutdown(m_listener, SHUT_RDWR);
        close(m_listener);
        m_thread.join();
    }

    // May be called while the server is running. The mutex guards the table against the serving
    // thread.
    void set(const std::string& path, Reply reply)
    {
        std::lock_guard lock(m_mutex);
        m_replies[path] = std::move(reply);
    }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }
    // Counts connections served, including ones that ended before a full request arrived.
    int requests() const { return m_requests.load(); }

private:
    void serve()
    {
        while (!m_stopping) {
            int client = accept(m_listener, nullptr, nullptr);
            if (client < 0)
                return;
            std::string request;
            char buffer[4096];
            // Reads until the blank line that ends the request head. A closed connection or an
            // error ends the loop with what arrived so far.
            while (request.find("\r\n\r\n") == std::string::npos) {
                ssize_t n = recv(client, buffer, sizeof buffer, 0);
                if (n <= 0)
                    break;
                request.append(buffer, static_cast<size_t>(n));
            }
            ++m_requests;
            // The path lies between the first and second spaces. For "GET /a.wav HTTP/1.0" start
            // is 4 and the path is "/a.wav".
            auto start = request.find(' ') + 1;
            std::string path = request.substr(start, request.find(' ', start) - start);
            Reply reply { 404, "not found" };
            {
                std::lock_guard lock(m_mutex);
                // The reply is copied out under the lock, so the send below does not hold the
                // mutex.
                if (auto it = m_replies.find(path); it != m_replies.end())
                    reply = it->second;
            }
            // The reason phrase is always "X". The body length goes in Content-Length, and the
            // connection is closed after one reply.
            std::string head = "HTTP/1.0 " + std::to_string(reply.status) + " X\r\nContent-Length: " + std::to_string(reply.body.size()) + "\r\nConnection: close\r\n\r\n";
            std::string response = head + reply.body;
            for (size_t sent = 0; sent < response.size();) {
                // MSG_NOSIGNAL makes a client that has gone away an error here rather than a
                // SIGPIPE that would end the test process. Partial sends are resumed from the
                // offset.
                ssize_t n = send(client, response.data() + sent, response.size() - sent, MSG_NOSIGNAL);
                if (n <= 0)
                    break;
                sent += static_cast<size_t>(n);
            }
            close(client);
        }
    }

    int m_listener { -1 };
    int m_port { 0 };
    std::thread m_thread;
    // Atomic because the destructor writes it while the serving thread reads it.
    std::atomic<bool> m_stopping { false };
    // Atomic because requests() may be read from the test thread while serve increments it.
    std::atomic<int> m_requests { 0 };
    std::mutex m_mutex;
    std::map<std::string, Reply> m_replies;
};

}
