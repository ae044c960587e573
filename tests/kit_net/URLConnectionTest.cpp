/*
 * Tests URLConnection's delegate callbacks against the fixture server. It covers the order and
 * content of response, data and finish events, bodies posted as given, how long a connection keeps
 * its delegate, and the time-out measured on the manual clock. RecordingDelegate turns each
 * callback into one line in events and collects the body, so a single comparison checks both order
 * and content.
 */
#include "kit/net/URLConnection.h"
#include "NetTest.h"
#include "kit/net/URLError.h"
#include "kit/net/URLResponse.h"
#include "support/FixtureServer.h"

using namespace kit;

namespace {

// Writes each event as one line, so that order and content are checked together.
class RecordingDelegate final : public URLConnectionDelegate {
public:
    void didReceiveResponse(URLConnection&, const URLResponse& response) override
    {
        // expectedContentLength is -1 when the reply gives no length, as in the chunked case. The
        // body is cleared because a new response starts a new body.
        events.push_back("response " + std::to_string(response.statusCode) + " " + std::to_string(response.expectedContentLength));
        body.clear();
    }
    void didReceiveData(URLConnection&, std::string_view data) override
    {
        // Consecutive data chunks collapse into one data line, so the expected list does not
        // depend on how the body was split.
        if (events.empty() || events.back() != "data")
            events.push_back("data");
        body += data;
    }
    void connectionDidFinishLoading(URLConnection&) override { events.push_back("finish"); }
    void didFailWithError(URLConnection&, const URLError& error) override { events.push_back("fail " + std::to_string(static_cast<int>(error.code()))); }

    std::vector<std::string> events;
    std::string body;
};

std::string failLine(URLError::Code code)
{
    // Builds the same line that didFailWithError writes, using the code's integer value.
    return "fail " + std::to_string(static_cast<int>(code));
}

}

class URLConnectionTest : public NetTest {
protected:
    FixtureServer server;
};

TEST_F(URLConnectionTest, DeliversResponseDataAndFinishInOrder)
{
    server.setReply("/sized", { 200, "text/plain", "0123456789" });
    server.setReply("/empty", { 204, "", "" });
    RefusingPort refusing;
    DroppingPort dropping;
    struct Case {
        std::string url;
        std::vector<std::string> events;
        std::string body;
    };
    // A 404 still counts as a loaded reply, not a failure. A 204 gives no data line at all.
    // Refused, dropped and malformed URLs each produce a single fail line and no response.
    const Case cases[] = {
        { server.url("/sized"), { "response 200 10", "data", "finish" }, "0123456789" },
        { server.url("/chunked"), { "response 200 -1", "data", "finish" }, "abcdefg" },
        { server.url("/missing"), { "response 404 12", "data", "finish" }, "no such path" },
        { server.url("/empty"), { "response 204 0", "finish" }, "" },
        { refusing.url("/x"), { failLine(URLError::Code::CannotConnectToHost) }, "" },
        { dropping.url("/x"), { failLine(URLError::Code::NetworkConnectionLost) }, "" },
        { "not a url", { failLine(URLError::Code::BadURL) }, "" },
    };
    for (auto& c : cases) {
        auto delegate = std::make_shared<RecordingDelegate>();
        // The 15-second limit runs on the manual clock, so it cannot fire while settle waits.
        auto connection = URLConnection::connectionWithRequest(URLRequest(c.url, 15), delegate);
        EXPECT_TRUE(delegate->events.empty()) << "no event inside the call";
        ASSERT_TRUE(settle());
        EXPECT_EQ(delegate->events, c.events) << c.url;
        EXPECT_EQ(delegate->body, c.body) << c.url;
        EXPECT_FALSE(connection->isRunning());
    }
}

TEST_F(URLConnectionTest, PostsTheBodyAsGivenWithItsHeaders)
{
    server.setReply("/api/login.json", { 200, "application/json", "{}" });
    URLRequest request(server.url("/api/login.json"), 15);
    request.httpMethod = "POST";
    // The body is sent byte for byte, with its bare & and = and raw UTF-8 left untouched, and the
    // Content-Type header arrives as set.
    request.httpBody = "user_id=a&b&password=x=y 中";
    request.setValueForHTTPHeaderField("application/x-www-form-urlencoded", "Content-Type");
    auto delegate = std::make_shared<RecordingDelegate>();
    URLConnection::connectionWithRequest(request, delegate);
    ASSERT_TRUE(settle());
    auto received = server.received();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].method, "POST");
    EXPECT_EQ(received[0].body, "user_id=a&b&password=x=y 中");
    EXPECT_EQ(received[0].contentType, "application/x-www-form-urlencoded");
    EXPECT_EQ(delegate->events.back(), "finish");
}

TEST_F(URLConnectionTest, KeepsItsDelegateUntilTheEndAndCancelSilencesIt)
{
    server.setReply("/sized", { 200, "text/plain", "0123456789" });
    std::weak_ptr<RecordingDelegate> finished;
    {
        // Once this block ends, only the connection holds the delegate. It lets go when the
        // connection finishes, which the runUntil below waits for.
        auto delegate = std::make_shared<RecordingDelegate>();
        finished = delegate;
        URLConnection::connectionWithRequest(URLRequest(server.url("/sized")), delegate);
    }
    EXPECT_FALSE(finished.expired()) << "a running connection keeps its delegate";
    ASSERT_TRUE(runUntil([&] { return finished.expired(); }));

    auto delegate = std::make_shared<RecordingDelegate>();
    std::weak_ptr<RecordingDelegate> cancelled = delegate;
    auto connection = URLConnection::connectionWithRequest(URLRequest(server.url("/hold")), delegate);
    // Drops the test's own reference, so only the connection holds the delegate until cancel.
    delegate.reset();
    ASSERT_TRUE(runUntil([&] { return !server.received().empty() && server.received().back().target == "/hold"; }));
    EXPECT_EQ(net::inFlight(), 1u);
    connection->cancel();
    EXPECT_EQ(net::inFlight(), 0u);
    EXPECT_TRUE(cancelled.expired()) << "cancel releases the delegate";
    // Releasing the held reply and advancing well past any time-out give a late reply or time-out
    // the chance to fire after cancel, when the delegate is already gone.
    server.release();
    kit::RunLoop::main().advance(120);
    kit::RunLoop::main().runOnce(0.2);
}

TEST_F(URLConnectionTest, FailsAfterTheTimeOutWithoutAnyByte)
{
    auto delegate = std::make_shared<RecordingDelegate>();
    URLConnection::connectionWithRequest(URLRequest(server.url("/hold"), 15), delegate);
    ASSERT_TRUE(runUntil([&] { return !server.received().empty(); }));
    // 14.9 seconds stays under the 15-second limit. The next 0.2 passes it, and the failure
    // arrives from inside advance as a single TimedOut line.
    kit::RunLoop::main().advance(14.9);
    EXPECT_TRUE(delegate->events.empty());
    kit::RunLoop::main().advance(0.2);
    EXPECT_EQ(delegate->events, (std::vector<std::string> { failLine(URLError::Code::TimedOut) }));
}
