#pragma once

#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A loopback HTTP server for the network tests: canned replies by path, every request recorded
// (multipart parts in the order they came), a path "/hold" that holds its reply ("late" or the
// one set for it) until released, and a
// chunked reply without a length.
class FixtureServer {
public:
    // One multipart form field as received: its field name, file name and content type come from
    // the part headers, and its content is appended piece by piece as the reader streams it.
    struct Part {
        std::string name;
        std::string fileName;
        std::string contentType;
        std::string content;
    };
    // A snapshot of one request, taken before any reply is chosen. body stays empty for multipart
    // requests and for GET, which gets no content reader; parts stays empty unless the request is
    // multipart.
    struct Received {
        std::string method;
        std::string target;
        std::string contentType;
        std::string body;
        std::vector<Part> parts;
    };
    // A canned reply. When contentType is empty, the body is set on the response directly rather
    // than through set_content, so this code gives no content type.
    struct Reply {
        int status { 200 };
        std::string contentType;
        std::string body;
    };

    FixtureServer()
    {
        // One handler serves GET, POST and PUT; reader is null for GET because that route is
        // registered without a content reader.
        auto answer = [this](const httplib::Request& request, httplib::Response& response, const httplib::ContentReader* reader) {
            Received received { request.method, request.target, request.get_header_value("Content-Type"), {}, {} };
            // httplib splits multipart bodies: the first callback starts a new part from its
            // headers and the second appends data, so bytes always land in the most recently
            // started part.
            if (reader && request.is_multipart_form_data()) {
                (*reader)(
                    [&](const httplib::MultipartFormData& file) {
                        received.parts.push_back({ file.name, file.filename, file.content_type, {} });
                        return true;
                    },
                    [&](const char* data, size_t length) {
                        received.parts.back().content.append(data, length);
                        return true;
                    });
            } else if (reader) {
                (*reader)([&](const char* data, size_t length) {
                    received.body.append(data, length);
                    return true;
                });
            }
            {
                // The request is recorded before any holding, so a test can see a /hold request
                // arrive while its reply is still held.
                std::lock_guard lock(m_mutex);
                m_received.push_back(received);
            }
            // Waits until release() or 20 seconds, whichever comes first. The predicate makes an
            // earlier release return at once, and m_released is never reset, so every later /hold
            // also returns at once.
            if (request.path == "/hold") {
                std::unique_lock lock(m_mutex);
                m_wake.wait_for(lock, std::chrono::seconds(20), [this] { return m_released; });
                // Only the body and content type of a reply set for /hold are used; its status is
                // not. The lock is still held, so setReply cannot change the map during the
                // lookup.
                auto it = m_replies.find("/hold");
                if (it != m_replies.end())
                    response.set_content(it->second.body, it->second.contentType.c_str());
                else
                    response.set_content("late", "text/plain");
                return;
            }
            if (request.path == "/chunked") {
                // On its first call, at offset 0, the provider writes all seven bytes and ends the
                // stream; a call at any other offset only ends it. No length is set, so the reply
                // goes out chunked.
                response.set_chunked_content_provider("application/octet-stream", [](size_t offset, httplib::DataSink& sink) {
                    if (offset == 0) {
                        sink.write("abc", 3);
                        sink.write("defg", 4);
                    }
                    sink.done();
                    return true;
                });
                return;
            }
            // This lock is held to the end of the handler, so the chosen reply is copied into the
            // response before setReply can replace it.
            std::lock_guard lock(m_mutex);
            auto it = m_replies.find(request.path);
            if (it == m_replies.end()) {
                response.status = 404;
                response.set_content("no such path", "text/plain");
                return;
            }
            response.status = it->second.status;
            if (it->second.contentType.empty())
                response.body = it->second.body;
            else
                response.set_content(it->second.body, it->second.contentType.c_str());
        };
        // The pattern ".*" matches every path, so each GET, POST and PUT reaches answer, whatever
        // the path.
        m_server.Get(".*", [answer](const httplib::Request& q, httplib::Response& r) { answer(q, r, nullptr); });
        m_server.Post(".*", [answer](const httplib::Request& q, httplib::Response& r, const httplib::ContentReader& c) { answer(q, r, &c); });
        m_server.Put(".*", [answer](const httplib::Request& q, httplib::Response& r, const httplib::ContentReader& c) { answer(q, r, &c); });
        // One request per connection, so that stopping never waits for an idle keep-alive.
        m_server.set_keep_alive_max_count(1);
        m_server.set_tcp_nodelay(true);
        // bind_to_any_port picks a free loopback port and returns it; url() builds addresses from
        // it.
        m_port = m_server.bind_to_any_port("127.0.0.1");
        // listen_after_bind blocks while serving until stop(), so it runs on its own thread, which
        // the destructor joins.
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        // stop() does nothing to a server that has not started listening yet.
        while (!m_server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    // Release first so a handler waiting on /hold returns, then stop the listener, then join; in
    // any other order, join could wait out the 20-second hold.
    ~FixtureServer()
    {
        release();
        m_server.stop();
        m_thread.join();
    }

    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }

    // Replaces any earlier reply for the same path. It applies to requests answered afterwards,
    // including a /hold still waiting.
    void setReply(const std::string& path, Reply reply)
    {
        std::lock_guard lock(m_mutex);
        m_replies[path] = std::move(reply);
    }

    // Returns a copy taken under the lock, so callers can inspect it while the server thread keeps
    // appending.
    std::vector<Received> received()
    {
        std::lock_guard lock(m_mutex);
        return m_received;
    }

    // The flag is set under the mutex, so a handler between checking the predicate and starting to
    // wait cannot miss the notification that follows.
    void release()
    {
        {
            std::lock_guard lock(m_mutex);
            m_released = true;
        }
        m_wake.notify_all();
    }

private:
    httplib::Server m_server;
    int m_port { 0 };
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    // Only ever set to true; once released, the server holds no further /hold request.
    bool m_released { false };
    // Keyed by path without its query string, matching the handler's lookup by request.path.
    std::map<std::string, Reply> m_replies;
    // Every request, in the order the handlers recorded them.
    std::vector<Received> m_received;
};

// A loopback port where nobody listens (bound, never listening): connections are refused.
class RefusingPort {
public:
    RefusingPort()
    {
        // Binding to port 0 on loopback lets the system choose a free port. listen is never
        // called, so connections to that port are refused while this object keeps it bound.
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
        // getsockname reads back the chosen port, which is in network byte order, hence ntohs.
        socklen_t length = sizeof address;
        ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
    }
    // Closing the socket frees the port.
    ~RefusingPort() { ::close(m_socket); }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }

private:
    int m_socket { -1 };
    int m_port { 0 };
};

// A loopback port that accepts each connection and closes it without a reply.
class DroppingPort {
public:
    // Bound and listening with a backlog of 8. A background thread accepts each connection, reads
    // once, then closes it without writing anything.
    DroppingPort()
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_socket, 8);
        socklen_t length = sizeof address;
        ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] {
            for (;;) {
                // accept fails once the destructor shuts down the listening socket, and that
                // failure ends the thread.
                int client = ::accept(m_socket, nullptr, nullptr);
                if (client < 0)
                    return;
                // A single read of up to 4096 bytes before closing; its result is ignored.
                char buffer[4096];
                (void)::recv(client, buffer, sizeof buffer, 0);
                ::close(client);
            }
        });
    }
    // shutdown wakes the thread's blocked accept, which then returns an error, so join does not
    // wait on it.
    ~DroppingPort()
    {
        ::shutdown(m_socket, SHUT_RDWR);
        ::close(m_socket);
        m_thread.join();
    }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }

private:
    int m_socket { -1 };
    int m_port { 0 };
    std::thread m_thread;
};
