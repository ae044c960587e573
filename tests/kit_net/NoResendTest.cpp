/*
 * Checks that each write request (multipart, form POST and PUT) reaches the server exactly once
 * and fails when its connection is dropped, rather than being resent. Each round first completes a
 * GET, so that a connection is open and could be reused. It then arms a one-shot drop fault on the
 * target path and sends the write.
 */
#include "NetTest.h"

#include "kit/net/RequestManager.h"
#include "server/ReadingServer.h"
#include "support/TemporaryFolder.h"

// A request that changes something must reach the server once, even when the connection it
// could have reused is closed under it: the drop below would otherwise make libcurl resend.
TEST_F(NetTest, WritesAreNeverSentTwiceWhenTheServerDropsTheConnection)
{
    TemporaryFolder data("tamsola-noresend-");
    standin::ReadingServer server;
    server.setLogging(false);
    server.start(data.path());
    kit::RequestManager manager;

    enum class Method { Multipart,
        Post,
        Put };
    struct Case {
        std::string path;
        Method method;
    } cases[] = {
        { "/api/results.json", Method::Multipart },
        { "/api/article_rates.json", Method::Post },
        { "/api/praise.json", Method::Post },
        { "/api/results/2.json", Method::Put },
    };
    for (auto& c : cases) {
        // Either handler sets warmed, because only the completed exchange matters here, not
        // whether it succeeded.
        bool warmed = false;
        manager.get(
            server.baseUrl() + "/api/grade.json", [&](const auto&) { warmed = true; }, [&](const auto&) { warmed = true; });
        ASSERT_TRUE(runUntil([&] { return warmed; }));

        standin::Fault drop { standin::Fault::Kind::DropConnection };
        // times = 1 limits the drop to the first request on the path, so a resend would be
        // recorded as a second received request, which the count check catches.
        drop.times = 1;
        server.setFault(c.path, drop);
        bool failed = false;
        auto params = kit::Value::dictionary({ { "student_id", 4 }, { "article_id", 1 } });
        auto fail = [&](const auto&) { failed = true; };
        if (c.method == Method::Multipart)
            manager.postMultipart(
                server.baseUrl() + c.path, params, {}, [](const auto&) {}, fail);
        else if (c.method == Method::Post)
            manager.post(
                server.baseUrl() + c.path, params, [](const auto&) {}, fail);
        else
            manager.put(
                server.baseUrl() + c.path, params, [](const auto&) {}, fail);
        // settle waits until inFlight is zero, so the failure handler has already run before the
        // checks below.
        ASSERT_TRUE(settle());
        EXPECT_TRUE(failed) << c.path;
        EXPECT_EQ(server.receivedRequests(c.path).size(), 1u) << c.path;
    }
    server.stop();
}
