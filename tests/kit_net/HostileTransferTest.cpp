/*
 * Tests the transfer layer against servers whose raw replies are written byte for byte: redirects,
 * caps and a reply that never ends. Each helper starts one request through RequestManager or
 * Transfer and keeps its outcome in a shared Result that the callbacks fill. It then waits with
 * settle() and returns a copy of that Result. Redirect cases compare the raw requests each server
 * logged. Cap cases compare body size and error. The trickle case moves the test clock itself, ten
 * seconds each time data arrives.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "NetTest.h"
#include "RawReplyServer.h"
#include "kit/net/ReplyLimits.h"
#include "kit/net/RequestManager.h"
#include "kit/net/Transfer.h"
#include "support/LoopbackServer.h"

// The transfer layer against replies meant to harm: redirects that leave the server, replies
// over their cap, and replies that never end.

namespace {

// Filled by the callbacks: done marks that some completion or failure ran, body collects the bytes
// delivered, and error is set only on failure.
struct Result {
    bool done { false };
    std::optional<kit::URLError> error;
    std::string body;
};

std::string chunked(size_t bytes)
{
    std::string reply = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
    for (size_t sent = 0; sent < bytes; sent += 100)
        reply += "64\r\n" + std::string(100, 'x') + "\r\n";
    return reply + "0\r\n\r\n";
}

}

class HostileTransferTest : public NetTest {
protected:
    Result request(const std::string& method, const std::string& url)
    {
        // The callbacks capture the shared Result by value, so each one keeps it alive for as long
        // as it is kept.
        auto result = std::make_shared<Result>();
        kit::RequestManager manager;
        manager.setResponseKind(kit::ResponseKind::Raw);
        auto success = [result](kit::RequestManager::Reply& reply) {
            result->done = true;
            result->body = reply.body;
        };
        auto failure = [result](const kit::URLError& error) {
            result->done = true;
            result->error = error;
        };
        // A fixed form for PUT and POST. The redirect test expects it on the wire as
        // password=123456&user_id=s1001.
        auto form = kit::Value::dictionary({ { "user_id", "s1001" }, { "password", "123456" } });
        // Any method other than GET and PUT is sent as POST.
        if (method == "GET")
            manager.get(url, success, failure);
        else if (method == "PUT")
            manager.put(url, form, success, failure);
        else
            manager.post(url, form, success, failure);
        // EXPECT rather than ASSERT, because this helper returns a value; if it fails to settle,
        // callers still get the partial result and check done.
        EXPECT_TRUE(settle());
        return *result;
    }

    // Streamed pieces from data and the final body from finish both append to body, so either way
    // of delivery leaves the bytes received in one string.
    Result transfer(kit::TransferOrder order)
    {
        auto result = std::make_shared<Result>();
        kit::Transfer::Handlers handlers;
        handlers.data = [result](std::string_view piece) { result->body += piece; };
        handlers.finish = [result](const kit::URLResponse&, std::string body) {
            result->done = true;
            result->body += body;
        };
        handlers.fail = [result](const kit::URLError& error) {
            result->done = true;
            result->error = error;
        };
        kit::Transfer::start(std::move(order), 60, std::move(handlers));
        EXPECT_TRUE(settle());
        return *result;
    }
};

// A redirect is followed only to the request's own scheme, host and port; a form is sent again
// only on a 307 or 308 to that origin, and nothing at all reaches another one.
TEST_F(HostileTransferTest, RedirectsAreFollowedOnlyOnTheSameOrigin)
{
    // The origin, the same host on another port, and another loopback address. Each serves
    // /target, so any request that escaped would succeed and be logged.
    RawReplyServer server;
    RawReplyServer otherPort;
    RawReplyServer otherHost("127.0.0.2");
    const std::string arrived = "HTTP/1.1 200 OK\r\nContent-Length: 7\r\nConnection: close\r\n\r\narrived";
    for (auto* target : { &server, &otherPort, &otherHost })
        target->set("/target", arrived);
    // Builds a redirect with a four-byte body; the reason phrase X is arbitrary.
    auto redirect = [](int status, const std::string& location) {
        return "HTTP/1.1 " + std::to_string(status) + " X\r\nLocation: " + location + "\r\nContent-Length: 4\r\nConnection: close\r\n\r\nmove";
    };
    const std::string form = "password=123456&user_id=s1001";

    struct Case {
        const char* method;
        int status;
        std::string location;
        // What reaches /target on the server: its method and body; nothing for a refusal.
        const char* sentMethod;
        std::string sentBody;
        std::optional<kit::URLError::Code> failure;
    };
    // In the succeeding rows, 307 and 308 keep the method and form, while 301, 302 and 303 reach
    // /target as a body-less GET, even for POST and PUT. The failing rows point to another host,
    // another port, or https on the same host and port (substr(4) drops "http", so only the scheme
    // differs). The last failing row is a redirect to itself.
    const Case cases[] = {
        { "GET", 302, "/target", "GET", "", std::nullopt },
        { "GET", 301, server.url("/target"), "GET", "", std::nullopt },
        { "POST", 307, "/target", "POST", form, std::nullopt },
        { "PUT", 308, "/target", "PUT", form, std::nullopt },
        { "POST", 302, "/target", "GET", "", std::nullopt },
        { "PUT", 303, "/target", "GET", "", std::nullopt },
        { "POST", 307, otherHost.url("/target"), nullptr, "", kit::URLError::Code::RedirectToOtherOrigin },
        { "GET", 302, otherHost.url("/target"), nullptr, "", kit::URLError::Code::RedirectToOtherOrigin },
        { "POST", 308, otherPort.url("/target"), nullptr, "", kit::URLError::Code::RedirectToOtherOrigin },
        { "POST", 307, "https" + server.url("/target").substr(4), nullptr, "", kit::URLError::Code::RedirectToOtherOrigin },
        { "GET", 302, "/loop", nullptr, "", kit::URLError::Code::HTTPTooManyRedirects },
    };
    // /loop redirects to itself, so the client keeps following it until it gives up.
    server.set("/loop", redirect(302, "/loop"));
    for (auto& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + std::to_string(c.status) + " " + c.location);
        server.set("/start", redirect(c.status, c.location));
        // Servers keep requests across cases, so only those logged after this count are examined.
        size_t before = server.requests().size();
        auto result = request(c.method, server.url("/start"));
        ASSERT_TRUE(result.done);
        auto requests = server.requests();
        requests.erase(requests.begin(), requests.begin() + static_cast<std::ptrdiff_t>(before));
        if (c.failure) {
            ASSERT_TRUE(result.error);
            EXPECT_EQ(result.error->code(), *c.failure);
            // On a refusal, no request with the original method reaches /target on the origin; the
            // other servers are checked once, after the loop.
            for (auto& sent : requests)
                EXPECT_FALSE(sent.starts_with(std::string(c.method) + " /target")) << sent;
            if (c.location == "/loop") {
                // The /start request plus one /loop request per redirect followed: with a maximum
                // of 5, six requests are logged, and the next redirect fails instead.
                EXPECT_EQ(requests.size(), size_t(kit::net::maximumRedirects) + 1);
            }
            continue;
        }
        ASSERT_FALSE(result.error) << result.error->description();
        EXPECT_EQ(result.body, "arrived");
        // Exactly two requests: /start and the redirected one.
        ASSERT_EQ(requests.size(), 2u);
        // The space after /target keeps a longer path from matching the prefix.
        EXPECT_TRUE(requests[1].starts_with(std::string(c.sentMethod) + " /target ")) << requests[1];
        // A raw request ends with the blank line after its headers, followed by the body, so an
        // empty sentBody means no body was sent.
        EXPECT_TRUE(requests[1].ends_with("\r\n\r\n" + c.sentBody)) << requests[1];
    }
    // Checked after every case: no request of any kind reached the other origins.
    EXPECT_TRUE(otherHost.requests().empty());
    EXPECT_TRUE(otherPort.requests().empty());
}

// The cap holds for a length announced and for one not announced, collected or streamed; what
// a streamed transfer hands over before it fails never passes the cap.
TEST_F(HostileTransferTest, RepliesOverTheirCapFailAsTooLarge)
{
    RawReplyServer server;
    // One cap for every case: a reply of exactly 10000 bytes succeeds, and 10001 fails.
    const int64_t cap = 10000;
    server.set("/sized-at-cap", "HTTP/1.1 200 OK\r\nContent-Length: 10000\r\nConnection: close\r\n\r\n" + std::string(10000, 'x'));
    // Announces one byte over the cap in Content-Length. The chunked replies announce no length,
    // so their size shows only as bytes arrive.
    server.set("/sized-over", "HTTP/1.1 200 OK\r\nContent-Length: 10001\r\nConnection: close\r\n\r\n" + std::string(10001, 'x'));
    server.set("/chunked-at-cap", chunked(10000));
    server.set("/chunked-over", chunked(10100));
    // The redirect's own 20000-byte body is over the cap, and the case expects failure, although
    // its target is exactly at the cap.
    server.set("/redirect-with-large-body", "HTTP/1.1 302 Found\r\nLocation: /sized-at-cap\r\nContent-Length: 20000\r\nConnection: close\r\n\r\n" + std::string(20000, 'x'));
    struct Case {
        const char* path;
        bool stream;
        bool tooLarge;
    };
    const Case cases[] = {
        { "/sized-at-cap", false, false },
        { "/sized-over", false, true },
        { "/chunked-at-cap", false, false },
        { "/chunked-over", false, true },
        { "/chunked-over", true, true },
        { "/sized-over", true, true },
        { "/redirect-with-large-body", false, true },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + (c.stream ? " streamed" : " collected"));
        kit::TransferOrder order;
        order.url = server.url(c.path);
        order.streamData = c.stream;
        order.maximumBytes = cap;
        auto result = transfer(order);
        ASSERT_TRUE(result.done);
        // Holds in every case: what was handed over, streamed pieces included, never exceeds 10000
        // bytes.
        EXPECT_LE(static_cast<int64_t>(result.body.size()), cap);
        if (c.tooLarge) {
            ASSERT_TRUE(result.error);
            EXPECT_EQ(result.error->code(), kit::URLError::Code::DataLengthExceedsMaximum);
            // A collected transfer hands over nothing when it fails; a streamed one may already
            // have delivered part, up to the cap.
            if (!c.stream) {
                EXPECT_EQ(result.body, "");
            }
        } else {
            EXPECT_FALSE(result.error);
            // Replies at the cap arrive whole, all 10000 bytes.
            EXPECT_EQ(static_cast<int64_t>(result.body.size()), cap);
        }
    }
}

// A reply that keeps coming, a little at a time, ends at the deadline on the clock when the
// transfer has one (API requests); without one (streamed readings) it goes on while bytes come.
TEST_F(HostileTransferTest, TrickleEndsAtTheDeadlineOnlyWhereThereIsOne)
{
    test_support::LoopbackServer server;
    // A 200 reply whose body is 64 << 20 bytes of spaces, served by the loopback server.
    server.set("/trickle", { 200, std::string(size_t(64) << 20, ' '), 4096 * 100.0 });
    // Two rounds: first the request deadline, then 0.0, which this test treats as having no
    // deadline.
    for (double deadline : { kit::net::requestDeadlineSeconds, 0.0 }) {
        SCOPED_TRACE(deadline);
        auto result = std::make_shared<Result>();
        kit::TransferOrder order;
        order.url = server.url("/trickle");
        order.streamData = true;
        // The maximum equals the body size, so the cap is never what ends the transfer.
        order.maximumBytes = int64_t(64) << 20;
        order.deadline = deadline;
        kit::Transfer::Handlers handlers;
        handlers.data = [result](std::string_view piece) { result->body += piece; };
        handlers.fail = [result](const kit::URLError& error) {
            result->done = true;
            result->error = error;
        };
        auto id = kit::Transfer::start(std::move(order), 30, std::move(handlers));
        // Times here are measured on the test's clock, not on wall time.
        double startedAt = m_clock->now();
        // The clock moves only while bytes keep arriving, so the idle time-out never fires.
        while (m_clock->now() - startedAt < kit::net::requestDeadlineSeconds + 20 && !result->done) {
            ASSERT_TRUE(kit::Transfer::isActive(id));
            size_t arrived = result->body.size();
            ASSERT_TRUE(runUntil([&] { return result->body.size() > arrived || result->done; }));
            // Steps of 10 seconds mean a time-out lands within one step past the deadline, hence
            // the upper bound of deadline + 10.5 below.
            kit::RunLoop::main().advance(10);
        }
        // With a deadline, the transfer ends as TimedOut between the deadline and one step after
        // it.
        if (deadline > 0) {
            ASSERT_TRUE(result->done);
            ASSERT_TRUE(result->error);
            EXPECT_EQ(result->error->code(), kit::URLError::Code::TimedOut);
            EXPECT_GE(m_clock->now() - startedAt, deadline);
            EXPECT_LT(m_clock->now() - startedAt, deadline + 10.5);
        } else {
            // Without a deadline, the loop used up its clock budget while bytes kept coming; the
            // transfer is cancelled before the next round.
            EXPECT_FALSE(result->done);
            EXPECT_TRUE(kit::Transfer::isActive(id));
            kit::Transfer::cancel(id);
        }
    }
}
