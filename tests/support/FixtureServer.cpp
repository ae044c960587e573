/*
 * Runs the loopback test server declared alongside: one handler answers GET, POST and PUT on any
 * path. It records each request under the mutex, with multipart parts or a plain body, then
 * answers it in one of three ways: from the reply table, by holding "/hold" until release(), or by
 * streaming "/chunked". The constructor binds a free port and listens on its own thread, returning
 * once the server runs. The destructor releases held replies before stopping and joining.
 */
#include "support/FixtureServer.h"

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>

struct FixtureServer::State {
    httplib::Server m_server;
    int m_port { 0 };
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_released { false };
    std::map<std::string, Reply> m_replies;
    std::vector<Received> m_received;
};

FixtureServer::FixtureServer()
    : m_state(std::make_unique<State>())
{
    auto answer = [this](const httplib::Request& request, httplib::Response& response, const httplib::ContentReader* reader) {
        Received received { request.method, request.target, request.get_header_value("Content-Type"), {}, {} };
        // Each multipart part opens with a header callback, and every data chunk is appended to
        // the last part opened, so parts keep their arrival order. GET passes a null reader, so
        // its body stays empty.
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
            std::lock_guard lock(m_state->m_mutex);
            m_state->m_received.push_back(received);
        }
        // The request is recorded before the hold, so received() shows it while its reply still
        // waits. m_released is never reset, so after one release() every later "/hold" answers at
        // once; otherwise the wait ends after 20 seconds and the reply goes out anyway.
        if (request.path == "/hold") {
            std::unique_lock lock(m_state->m_mutex);
            m_state->m_wake.wait_for(lock, std::chrono::seconds(20), [this] { return m_state->m_released; });
            auto it = m_state->m_replies.find("/hold");
            if (it != m_state->m_replies.end())
                response.set_content(it->second.body, it->second.contentType.c_str());
            else
                response.set_content("late", "text/plain");
            return;
        }
        if (request.path == "/chunked") {
            // The provider writes all seven bytes on its first call, at offset 0, then ends the
            // stream, so the reply is sent chunked without a Content-Length.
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
        std::lock_guard lock(m_state->m_mutex);
        auto it = m_state->m_replies.find(request.path);
        if (it == m_state->m_replies.end()) {
            response.status = 404;
            response.set_content("no such path", "text/plain");
            return;
        }
        response.status = it->second.status;
        // With an empty content type, the body is assigned directly rather than through
        // set_content.
        if (it->second.contentType.empty())
            response.body = it->second.body;
        else
            response.set_content(it->second.body, it->second.contentType.c_str());
    };
    m_state->m_server.Get(".*", [answer](const httplib::Request& q, httplib::Response& r) { answer(q, r, nullptr); });
    m_state->m_server.Post(".*", [answer](const httplib::Request& q, httplib::Response& r, const httplib::ContentReader& c) { answer(q, r, &c); });
    m_state->m_server.Put(".*", [answer](const httplib::Request& q, httplib::Response& r, const httplib::ContentReader& c) { answer(q, r, &c); });
    // One request per connection, so that stopping never waits for an idle keep-alive.
    m_state->m_server.set_keep_alive_max_count(1);
    m_state->m_server.set_tcp_nodelay(true);
    m_state->m_port = m_state->m_server.bind_to_any_port("127.0.0.1");
    m_state->m_thread = std::thread([this] { m_state->m_server.listen_after_bind(); });
    // stop() does nothing to a server that has not started listening yet.
    while (!m_state->m_server.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

FixtureServer::~FixtureServer()
{
    // Releasing first wakes any handler waiting on "/hold", so stop() and join() need not wait out
    // its 20 seconds.
    release();
    m_state->m_server.stop();
    m_state->m_thread.join();
}

std::string FixtureServer::url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_state->m_port) + path;
}

void FixtureServer::setReply(const std::string& path, Reply reply)
{
    std::lock_guard lock(m_state->m_mutex);
    m_state->m_replies[path] = std::move(reply);
}

std::vector<FixtureServer::Received> FixtureServer::received()
{
    std::lock_guard lock(m_state->m_mutex);
    // Returns a copy taken under the lock, so the caller can read it while handlers keep
    // appending.
    return m_state->m_received;
}

void FixtureServer::release()
{
    {
        std::lock_guard lock(m_state->m_mutex);
        m_state->m_released = true;
    }
    m_state->m_wake.notify_all();
}
