// Replies of a hostile server through the real transfer layer: the input is up to three raw
// HTTP replies (status line, headers, chunked or sized or endless bodies, redirects), which a
// socket server on 127.0.0.1 sends one per connection, in order, to requests of the request
// manager (JSON GET, form POST) or of plain transfers (streamed or collected, with small caps).
// Every request ends, with exactly one finish or failure; no more body than the cap is ever
// delivered; a streamed body written to a file is there, whole, only after a finish; and nothing
// reaches another origin (a second listener on 127.0.0.2, same port).
#include <fuzzer/FuzzedDataProvider.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kit/core/RunLoop.h"
#include "kit/net/NetworkActivity.h"
#include "kit/net/RequestManager.h"
#include "kit/net/TextEncoding.h"
#include "kit/net/Transfer.h"

namespace {

// Port 0 lets the kernel choose a free port. When bind or listen fails, the socket is closed and
// -1 is returned.
int listenOn(const char* address, int port)
{
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    int on = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in where {};
    where.sin_family = AF_INET;
    where.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, address, &where.sin_addr);
    if (bind(listener, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0 || listen(listener, 16) != 0) {
        close(listener);
        return -1;
    }
    return listener;
}

// This is how a listener bound with port 0 learns the port the kernel chose; the value is
// converted from network byte order.
int portOf(int listener)
{
    sockaddr_in where {};
    socklen_t length = sizeof where;
    getsockname(listener, reinterpret_cast<sockaddr*>(&where), &length);
    return ntohs(where.sin_port);
}

// Answers each connection with the next reply of the current input, then closes it.
class ReplayServer {
public:
    ReplayServer()
    {
        m_listener = listenOn("127.0.0.1", 0);
        m_port = portOf(m_listener);
        m_elsewhere = listenOn("127.0.0.2", m_port);
        std::thread([this] { serve(); }).detach();
        if (m_elsewhere >= 0) {
            std::thread([this] {
                for (;;) {
                    int client = accept(m_elsewhere, nullptr, nullptr);
                    if (client >= 0) {
                        std::fprintf(stderr, "a request reached another origin\n");
                        std::abort();
                    }
                }
            }).detach();
        }
    }

    // m_next is rewound so that the first connection of the new input gets reply 0.
    void load(std::vector<std::string> replies)
    {
        std::lock_guard lock(m_mutex);
        m_replies = std::move(replies);
        m_next = 0;
    }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }

private:
    // Connections are handled one at a time: the request is read, the next reply is sent, and the
    // socket is half-closed. A reply without a length therefore ends where the connection does.
    void serve()
    {
        for (;;) {
            int client = accept(m_listener, nullptr, nullptr);
            if (client < 0)
                continue;
            // Two-second timeouts stop a client that stalls mid-request, or stops reading, from
            // blocking the only serving thread.
            timeval wait { 2, 0 };
            setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
            setsockopt(client, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
            readRequest(client);
            std::string reply;
            {
                std::lock_guard lock(m_mutex);
                // The index is clamped to the last reply. Connections 0, 1 and 2 get replies 0, 1
                // and 2, and a fourth one, as a chain of redirects would make, gets reply 2 again.
                // With no replies loaded, nothing is sent.
                if (!m_replies.empty())
                    reply = m_replies[std::min(m_next++, m_replies.size() - 1)];
            }
            for (size_t sent = 0; sent < reply.size();) {
                // send may write only part of the reply. MSG_NOSIGNAL turns a vanished peer into
                // an error instead of SIGPIPE.
                ssize_t n = send(client, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
                if (n <= 0)
                    break;
                sent += static_cast<size_t>(n);
            }
            shutdown(client, SHUT_WR);
            close(client);
        }
    }

    // The request head and as much of a body as its Content-Length names.
    static void readRequest(int client)
    {
        std::string request;
        char buffer[4096];
        size_t headEnd = std::string::npos;
        while ((headEnd = request.find("\r\n\r\n")) == std::string::npos) {
            ssize_t n = recv(client, buffer, sizeof buffer, 0);
            if (n <= 0)
                return;
            request.append(buffer, static_cast<size_t>(n));
        }
        size_t length = 0;
        // Only a header spelled exactly "Content-Length: " inside the head counts; without one,
        // the body length is 0.
        if (auto at = request.find("Content-Length: "); at != std::string::npos && at < headEnd)
            length = std::strtoul(request.c_str() + at + 16, nullptr, 10);
        // For example, a head ending at offset 100 with Content-Length 20 needs 124 bytes,
        // counting the four-byte blank line. The request is then discarded.
        while (request.size() < headEnd + 4 + length) {
            ssize_t n = recv(client, buffer, sizeof buffer, 0);
            if (n <= 0)
                return;
            request.append(buffer, static_cast<size_t>(n));
        }
    }

    int m_listener { -1 };
    int m_elsewhere { -1 };
    int m_port { 0 };
    // Guards m_replies and m_next, which the fuzzing thread loads while the serving thread reads
    // them.
    std::mutex m_mutex;
    std::vector<std::string> m_replies;
    size_t m_next { 0 };
};

ReplayServer& server()
{
    // Built on first use and never deleted, because the detached threads keep using it. The first
    // call also runs adoptCurrentThread on the main run loop before any server thread starts.
    static auto* replay = [] {
        kit::RunLoop::main().adoptCurrentThread();
        return new ReplayServer;
    }();
    return *replay;
}

// ends counts finishes and failures together, finished is set only by a finish, and delivered
// totals the body bytes the handlers saw.
struct Outcome {
    int ends { 0 };
    bool finished { false };
    size_t delivered { 0 };
};

// The size of the file at path, or -1 when there is none.
long long fileSize(const std::string& path)
{
    struct stat status { };
    return ::stat(path.c_str(), &status) == 0 ? static_cast<long long>(status.st_size) : -1;
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto& replay = server();
    FuzzedDataProvider input(data, size);
    // The first byte picks the mode. The rest becomes three replies: the first two are up to 65536
    // bytes each, and the third takes whatever remains.
    uint8_t mode = input.ConsumeIntegral<uint8_t>();
    std::vector<std::string> replies;
    replies.push_back(input.ConsumeRandomLengthString(65536));
    replies.push_back(input.ConsumeRandomLengthString(65536));
    replies.push_back(input.ConsumeRemainingBytesAsString());
    replay.load(std::move(replies));

    Outcome outcome;
    int64_t cap = 0;
    std::string bodyFile;
    // mode % 4 picks a JSON GET (0), a form POST read raw (1), a streamed transfer (2) or a
    // collected one (3). Bit 0x10 picks a cap of 256 over 4096, and bit 0x20 sends a stream to a
    // file. For example, mode 0x32 is 50, and 50 % 4 is 2, giving a streamed transfer capped at
    // 256 bytes and written to a file.
    switch (mode % 4) {
    case 0:
    case 1: {
        kit::RequestManager manager;
        manager.setResponseKind(mode % 4 == 0 ? kit::ResponseKind::Json : kit::ResponseKind::Raw);
        cap = kit::net::apiReplyBytes;
        auto success = [&outcome](kit::RequestManager::Reply& reply) {
            ++outcome.ends;
            outcome.delivered = reply.body.size();
            (void)kit::net::convertToUtf8(std::move(reply.body), reply.response.textEncodingName);
        };
        auto failure = [&outcome](const kit::URLError& error) {
            ++outcome.ends;
            (void)error.description();
        };
        if (mode % 4 == 0)
            manager.get(replay.url("/api/banners.json"), success, failure);
        else
            manager.post(replay.url("/api/login.json"), kit::Value::dictionary({ { "user_id", "s1001" }, { "password", "123456" } }), success, failure);
        break;
    }
    default: {
        kit::TransferOrder order;
        order.url = replay.url("/files/reading.mp3");
        order.streamData = mode % 4 == 2;
        cap = (mode & 0x10) ? 256 : 4096;
        order.maximumBytes = cap;
        order.deadline = 0;
        if (order.streamData && (mode & 0x20)) {
            const char* folder = std::getenv("TMPDIR");
            bodyFile = std::string(folder ? folder : "/tmp") + "/transfer_fuzz.body";
            order.bodyFile = bodyFile;
        }
        kit::Transfer::Handlers handlers;
        handlers.response = [](const kit::URLResponse& response) { (void)response.valueForHTTPHeaderField("Location"); };
        // Streamed pieces and a finish body both add to delivered, so the cap check covers either
        // way of delivering.
        handlers.data = [&outcome](std::string_view piece) { outcome.delivered += piece.size(); };
        handlers.finish = [&outcome](const kit::URLResponse&, std::string body) {
            ++outcome.ends;
            outcome.finished = true;
            outcome.delivered += body.size();
        };
        handlers.fail = [&outcome](const kit::URLError&) { ++outcome.ends; };
        kit::Transfer::start(std::move(order), 60, std::move(handlers));
        break;
    }
    }
    // The loop waits for at least one end with nothing in flight, so a second callback would still
    // be counted. false means the time limit ran out first.
    bool ended = kit::RunLoop::main().runUntil([&] { return outcome.ends > 0 && kit::net::inFlight() == 0; }, 20);
    if (!ended || outcome.ends != 1 || static_cast<int64_t>(outcome.delivered) > cap) {
        std::fprintf(stderr, "ended %d, ends %d, delivered %zu of at most %lld\n", ended, outcome.ends, outcome.delivered, static_cast<long long>(cap));
        std::abort();
    }
    if (!bodyFile.empty()) {
        long long size = fileSize(bodyFile);
        // After a finish, the file must hold exactly the delivered bytes; after a failure, there
        // must be no file at all.
        if (outcome.finished ? size != static_cast<long long>(outcome.delivered) : size != -1) {
            std::fprintf(stderr, "body file of %lld bytes after %s with %zu delivered\n", size, outcome.finished ? "a finish" : "a failure", outcome.delivered);
            std::abort();
        }
        ::unlink(bodyFile.c_str());
    }
    return 0;
}
