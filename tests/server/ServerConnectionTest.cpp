#include "RawConnection.h"
#include "ServerFixture.h"

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using namespace std::string_literals;
using Clock = std::chrono::steady_clock;

namespace {

const std::string smuggled = "GET /api/grade.json HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
const std::string signInForm = "user_id=s1001&password=123456";

size_t replyCount(const std::string& bytes)
{
    size_t count = 0;
    for (size_t at = bytes.find("HTTP/1.1 "); at != std::string::npos; at = bytes.find("HTTP/1.1 ", at + 1))
        ++count;
    return count;
}

std::string post(const std::string& headers, const std::string& body)
{
    return "POST /api/login.json HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n"
        + headers + "\r\n" + body;
}

class ServerConnectionTest : public ServerFixture {
protected:
    // The fixture's server again, with other limits, on the same data folder.
    void restartWith(const standin::HttpLimits& limits)
    {
        m_server->stop();
        m_server = std::make_unique<standin::ReadingServer>(limits);
        m_server->setLogging(false);
        m_server->start(m_dataDir);
    }

    // Short deadlines, so that no test waits long for one to pass.
    static standin::HttpLimits shortLimits()
    {
        standin::HttpLimits limits;
        limits.workers = 2;
        limits.keepAliveIdle = 300ms;
        limits.readIdle = 1000ms;
        limits.headerTime = 500ms;
        limits.bodyGrace = 400ms;
        limits.minBodyRate = 16 * 1024;
        return limits;
    }
};

// Requests whose end could be read two ways, or that no client should send: refused before any
// handler sees them, the connection closed, and what follows them never served as a request.
TEST_F(ServerConnectionTest, MalformedRequestsAreRefusedAndTheConnectionClosed)
{
    const std::string host = "GET /api/grade.json HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    struct Case {
        const char* what;
        std::string request;
        int status;
    };
    const Case cases[] = {
        { "Content-Length with Transfer-Encoding", post("Content-Length: 5\r\nTransfer-Encoding: chunked\r\n", "0\r\n\r\n"), 400 },
        { "Transfer-Encoding with Content-Length", post("Transfer-Encoding: chunked\r\nContent-Length: 5\r\n", "0\r\n\r\n"), 400 },
        { "two different Content-Lengths", post("Content-Length: 29\r\nContent-Length: 5\r\n", signInForm), 400 },
        { "a header line without a colon", host + "X-Note note\r\n\r\n", 400 },
        { "a NUL in a header value", host + "X-Note: a\0b\r\n\r\n"s, 400 },
        { "a control character in a header value", host + "X-Note: a\x01 b\r\n\r\n", 400 },
        { "a DEL in a header name", host + "X-No\x7fte: a\r\n\r\n", 400 },
        { "a space before the colon", post("Content-Length : 29\r\n", signInForm), 400 },
        { "a folded header line", host + "X-Note: a\r\n b\r\n\r\n", 400 },
        { "lines ended by LF alone", "GET /api/grade.json HTTP/1.1\nHost: 127.0.0.1\n\n", 400 },
        { "a NUL in the request line", "GET /api/grade.json\0 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"s, 400 },
        { "a request line of 9 KB", "GET /api/grade.json?q=" + std::string(9000, 'a') + " HTTP/1.1\r\n\r\n", 414 },
        { "a request line of 70 KB", "GET /api/grade.json?q=" + std::string(70000, 'a') + " HTTP/1.1\r\n\r\n", 414 },
        { "a transfer coding other than chunked", post("Transfer-Encoding: gzip\r\n", "x"), 501 },
        { "a chunk size that is no hex number", post("Transfer-Encoding: chunked\r\n", "zz\r\nab\r\n0\r\n\r\n"), 400 },
        { "a chunk size with 0x", post("Transfer-Encoding: chunked\r\n", "0x3\r\nabc\r\n0\r\n\r\n"), 400 },
        { "a chunk longer than its size", post("Transfer-Encoding: chunked\r\n", "3\r\nabcdef\r\n0\r\n\r\n"), 400 },
    };
    for (const auto& c : cases) {
        RawConnection connection(m_server->port());
        connection.send(c.request + smuggled);
        std::string reply = connection.receiveAll();
        EXPECT_EQ(statusOf(reply), c.status) << c.what << "\n"
                                             << reply.substr(0, 300);
        EXPECT_TRUE(connection.closedByServer()) << c.what;
        EXPECT_EQ(replyCount(reply), 1u) << c.what << "\n"
                                         << reply.substr(0, 600);
        // Bytes given to the server without a socket (as the fuzz target does) meet the same rule.
        EXPECT_EQ(statusOf(m_server->serveBytes(c.request + smuggled)), c.status) << c.what;
    }
    EXPECT_TRUE(m_server->receivedRequests("/api/login.json").empty());
    EXPECT_TRUE(m_server->receivedRequests("/api/grade.json").empty());
}

TEST_F(ServerConnectionTest, ChunkedBodiesRepeatedLengthsAndExpectContinueAreServed)
{
    // A chunked body with an extension and a trailer, then a request pipelined behind it.
    RawConnection chunked(m_server->port());
    chunked.send(post("Transfer-Encoding: chunked\r\n", "d;part=1\r\nuser_id=s1001\r\n10\r\n&password=123456\r\n0\r\nX-Sum: 1\r\n\r\n")
        + "GET /api/grade.json HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    std::string replies = chunked.receiveAll();
    EXPECT_EQ(statusOf(replies), 200);
    EXPECT_NE(replies.find("王小明"), std::string::npos) << replies.substr(0, 300);
    EXPECT_EQ(replyCount(replies), 2u);
    EXPECT_NE(replies.find("一年级"), std::string::npos);

    RawConnection repeated(m_server->port());
    repeated.send(post("Content-Length: 29\r\nContent-Length: 29\r\nConnection: close\r\n", signInForm));
    std::string reply = repeated.receiveAll();
    EXPECT_EQ(statusOf(reply), 200);
    EXPECT_NE(reply.find("王小明"), std::string::npos);

    // The client waits for the 100 before it sends the body.
    RawConnection expecting(m_server->port());
    expecting.send(post("Content-Length: 29\r\nExpect: 100-continue\r\nConnection: close\r\n", ""));
    EXPECT_EQ(expecting.receiveAll(300ms), "HTTP/1.1 100 Continue\r\n\r\n");
    expecting.send(signInForm);
    reply = expecting.receiveAll();
    EXPECT_EQ(statusOf(reply), 200);
    EXPECT_EQ(replyCount(reply), 1u);
    EXPECT_NE(reply.find("王小明"), std::string::npos);

    auto received = m_server->receivedRequests("/api/login.json");
    ASSERT_EQ(received.size(), 3u);
    for (const auto& request : received)
        EXPECT_EQ(request.field("password"), "123456");
}

TEST_F(ServerConnectionTest, SlowHeadersSlowBodiesAndIdleConnectionsAreCutOff)
{
    restartWith(shortLimits());

    // A header byte every 50 ms is never silent for long, but the head runs out of time.
    RawConnection slowHead(m_server->port());
    slowHead.send("GET /api/grade.json HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ");
    std::string answered;
    auto started = Clock::now();
    for (int i = 0; i < 60 && !slowHead.closedByServer(); ++i) {
        slowHead.send("a");
        answered += slowHead.receiveAll(50ms);
    }
    EXPECT_TRUE(slowHead.closedByServer());
    EXPECT_EQ(answered, "");
    EXPECT_LT(Clock::now() - started, 2s);

    // A body at 4 KB/s is below the minimum rate once its grace has passed.
    RawConnection slowBody(m_server->port());
    slowBody.send(post("Content-Length: 100000\r\n", "user_id=s1001&password=123456&pad="));
    started = Clock::now();
    for (int i = 0; i < 60 && !slowBody.closedByServer(); ++i) {
        slowBody.send(std::string(200, 'a'));
        answered += slowBody.receiveAll(50ms);
    }
    EXPECT_TRUE(slowBody.closedByServer());
    EXPECT_EQ(answered, "");
    EXPECT_LT(Clock::now() - started, 2s);
    EXPECT_TRUE(m_server->receivedRequests("/api/login.json").empty());

    // A body well above the rate is served, however long it takes past the grace.
    RawConnection steadyBody(m_server->port());
    const size_t padding = 80 * 1024;
    steadyBody.send(post("Content-Length: " + std::to_string(signInForm.size() + 5 + padding) + "\r\nConnection: close\r\n",
        signInForm + "&pad="));
    for (size_t sent = 0; sent < padding; sent += 8192) {
        steadyBody.send(std::string(8192, 'a'));
        std::this_thread::sleep_for(50ms);
    }
    std::string reply = steadyBody.receiveAll();
    EXPECT_EQ(statusOf(reply), 200);
    EXPECT_NE(reply.find("王小明"), std::string::npos);

    // A kept-alive connection that asks for nothing more is closed.
    RawConnection idle(m_server->port());
    idle.send("GET /api/grade.json HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    reply = idle.receiveAll(2000ms);
    EXPECT_EQ(statusOf(reply), 200);
    EXPECT_EQ(replyCount(reply), 1u);
    EXPECT_TRUE(idle.closedByServer());
}

// Clients that connect and stay silent, send a head slowly or a body slowly hold no worker: with
// two workers and thirty such connections open, ordinary requests are answered at once.
TEST_F(ServerConnectionTest, IdleAndSlowClientsHoldNoWorker)
{
    standin::HttpLimits limits;
    limits.workers = 2;
    restartWith(limits);

    std::vector<std::unique_ptr<RawConnection>> hostile;
    for (int i = 0; i < 10; ++i) {
        hostile.push_back(std::make_unique<RawConnection>(m_server->port()));
        hostile.push_back(std::make_unique<RawConnection>(m_server->port()));
        hostile.back()->send("GET /api/grade.json HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: a");
        hostile.push_back(std::make_unique<RawConnection>(m_server->port()));
        hostile.back()->send(post("Content-Length: 100000\r\n", "user_id="));
    }
    auto client = this->client(2);
    for (int i = 0; i < 4; ++i) {
        auto reply = client.Get("/api/grade.json");
        ASSERT_TRUE(reply) << i;
        EXPECT_EQ(reply->status, 200);
    }
}

// At the cap on open connections a new one is still taken: the one idle for longest makes room,
// and one whose request is arriving is kept.
TEST_F(ServerConnectionTest, AtTheConnectionCapTheLongestIdleConnectionMakesRoom)
{
    standin::HttpLimits limits;
    limits.connections = 3;
    restartWith(limits);

    RawConnection arriving(m_server->port());
    arriving.send("GET /api/grade.json HTTP/1.1\r\nHost: 127.0.0.1\r\n");
    RawConnection oldest(m_server->port());
    std::this_thread::sleep_for(50ms);
    RawConnection newer(m_server->port());
    std::this_thread::sleep_for(50ms);

    auto reply = client(2).Get("/api/grade.json");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
    oldest.receiveAll(200ms);
    EXPECT_TRUE(oldest.closedByServer());
    newer.receiveAll(50ms);
    EXPECT_FALSE(newer.closedByServer());
    arriving.send("\r\n");
    EXPECT_EQ(statusOf(arriving.receiveAll(200ms)), 200);
}

}
