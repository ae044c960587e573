/*
 * Tests PerfectNetworkHandler's cached GET against the fixture's server, with faults injected. A
 * good reply goes to the completion once and is kept in a file named by the hash of the address.
 * When a later request fails, times out or returns undecodable text, the kept file is replayed
 * instead. With nothing kept, only the nothing-cached callback runs. get wraps one call, lets the
 * network settle and returns what the callbacks recorded.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>

#include "kit/net/ReplyLimits.h"
#include "kit/store/FileWriteQueue.h"
#include "kit/store/Files.h"
#include "support/AppFixture.h"
#include "support/FixtureServer.h"
#include "support/PerfectNetworkHandler.h"

using kit::Value;
using standin::Fault;
using tamsola::PerfectNetworkHandler;

namespace {

// What one call of the cached GET delivered once the network has settled.
struct Outcome {
    // The count lets a test tell a single delivery from a repeated one.
    int completions { 0 };
    Value reply;
    bool nothingCached { false };
};

}

class PerfectNetworkHandlerTest : public AppFixture {
protected:
    Outcome get(const std::string& url)
    {
        // The callbacks hold the outcome by shared_ptr, so it lives as long as either callback.
        auto outcome = std::make_shared<Outcome>();
        PerfectNetworkHandler::getDataWithUrl(
            url,
            [outcome](const Value& reply) {
                outcome->completions++;
                outcome->reply = reply;
            },
            [outcome] { outcome->nothingCached = true; });
        // settle must report that all work finished, so the copy returned holds every callback
        // result.
        EXPECT_TRUE(settle());
        return *outcome;
    }

    std::string grades() { return serverUrl() + "/api/grade.json"; }
};

TEST_F(PerfectNetworkHandlerTest, FreshReplyIsDeliveredAndCachedUnderTheAddressHash)
{
    auto outcome = get(grades());
    ASSERT_EQ(outcome.completions, 1);
    ASSERT_TRUE(outcome.reply.isArray());
    EXPECT_GT(outcome.reply.count(), 0u);
    EXPECT_FALSE(outcome.nothingCached);

    auto path = PerfectNetworkHandler::cacheFilePath(grades());
    // The cache path is home plus /Documents/, the decimal address hash and .aa.
    EXPECT_EQ(path, home() + "/Documents/" + std::to_string(PerfectNetworkHandler::addressHash(grades())) + ".aa");
    auto cached = kit::Files::read(path);
    ASSERT_TRUE(cached);
    EXPECT_EQ(Value::parseJson(*cached), outcome.reply);
}

TEST_F(PerfectNetworkHandlerTest, FailedRequestsReplayTheCachedReply)
{
    auto fresh = get(grades());
    ASSERT_TRUE(fresh.reply.isArray());
    // Each fault is tried twice, checking that a replay neither uses up nor alters the kept file.
    for (auto kind : { Fault::Kind::ServerError, Fault::Kind::DropConnection }) {
        server().setFault("/api/grade.json", { kind });
        for (int call = 0; call < 2; ++call) {
            auto replayed = get(grades());
            EXPECT_EQ(replayed.completions, 1) << Fault::nameOf(kind);
            EXPECT_EQ(replayed.reply, fresh.reply) << Fault::nameOf(kind);
            EXPECT_FALSE(replayed.nothingCached);
        }
    }
}

TEST_F(PerfectNetworkHandlerTest, FailureWithNothingCachedCallsOnlyTheSignal)
{
    struct Case {
        std::string url;
        std::optional<Fault::Kind> fault;
    };
    // A fault on the live server, a server that is not listening, and an empty address each count
    // as a failure with no kept reply.
    const Case cases[] = {
        { serverUrl() + "/api/banners.json", Fault::Kind::ServerError },
        { serverUrl() + "/api/banners.json", Fault::Kind::DropConnection },
        { deadServerUrl() + "/api/banners.json", std::nullopt },
        { "", std::nullopt },
    };
    for (auto& c : cases) {
        server().clearFaults();
        if (c.fault)
            server().setFault("/api/banners.json", { *c.fault });
        // Only log lines added during this call are searched.
        auto logged = logLines().size();
        auto outcome = get(c.url);
        auto lines = logLines();
        // The failure is not dropped without a word.
        EXPECT_TRUE(std::any_of(lines.begin() + logged, lines.end(), [&](const std::string& line) { return line.starts_with("请求失败 " + c.url + " : "); })) << c.url;
        EXPECT_EQ(outcome.completions, 0) << c.url;
        EXPECT_TRUE(outcome.nothingCached) << c.url;
        EXPECT_FALSE(kit::Files::exists(PerfectNetworkHandler::cacheFilePath(c.url))) << c.url;

        // This call passes no nothing-cached callback, and it must still never reach the
        // completion.
        bool called = false;
        PerfectNetworkHandler::getDataWithUrl(c.url, [&called](const Value&) { called = true; });
        EXPECT_TRUE(settle());
        EXPECT_FALSE(called) << c.url;
    }
}

// The 60-second time-out runs on the application's clock while the server holds the request;
// the reply that comes after it neither calls back again nor replaces the kept reply.
TEST_F(PerfectNetworkHandlerTest, HeldRequestTimesOutAfterSixtySecondsOnTheClock)
{
    const std::string kept = R"([{"id": 99, "name": "kept"}])";
    for (bool withKeptReply : { true, false }) {
        SCOPED_TRACE(withKeptReply ? "kept reply" : "nothing kept");
        auto cacheFile = PerfectNetworkHandler::cacheFilePath(grades());
        // Any file left from the earlier pass is removed, so each pass starts with only what it
        // writes.
        std::filesystem::remove(cacheFile);
        if (withKeptReply) {
            ASSERT_TRUE(kit::Files::writeAtomically(cacheFile, kept));
        }
        server().clearReceivedRequests();
        Fault hold { Fault::Kind::Delay };
        // A 600 s hold keeps the server from answering before the 60 s time-out on the manual
        // clock.
        hold.delaySeconds = 600;
        server().setFault("/api/grade.json", hold);

        auto outcome = std::make_shared<Outcome>();
        PerfectNetworkHandler::getDataWithUrl(
            grades(),
            [outcome](const Value& reply) {
                outcome->completions++;
                outcome->reply = reply;
            },
            [outcome] { outcome->nothingCached = true; });
        // Waits in real time until the server has the request, so the time-out runs against a
        // request in flight.
        ASSERT_TRUE(runUntil([] { return !server().receivedRequests("/api/grade.json").empty(); }));
        // 59.9 s and then 0.2 s bracket the 60 s limit: nothing has happened at 59.9, and by 60.1
        // the kept reply or the nothing-cached signal has arrived.
        advance(59.9);
        EXPECT_EQ(outcome->completions, 0);
        EXPECT_FALSE(outcome->nothingCached);
        advance(0.2);
        EXPECT_EQ(outcome->completions, withKeptReply ? 1 : 0);
        EXPECT_EQ(outcome->nothingCached, !withKeptReply);
        if (withKeptReply) {
            EXPECT_EQ(outcome->reply, Value::parseJson(kept));
        }

        server().clearFaults();
        // After the hold is lifted, the late 200 reply arrives. Counts and cache file must be
        // unchanged by it.
        ASSERT_TRUE(runUntil([] { return server().receivedRequests("/api/grade.json")[0].status == 200; }));
        EXPECT_TRUE(settle());
        advance(1);
        EXPECT_EQ(outcome->completions, withKeptReply ? 1 : 0);
        EXPECT_EQ(kit::Files::read(cacheFile), withKeptReply ? std::optional<std::string>(kept) : std::nullopt);
    }
}

TEST_F(PerfectNetworkHandlerTest, NonJsonReplyGivesNothingAndReplacesTheCache)
{
    ASSERT_TRUE(get(grades()).reply.isArray());
    server().setFault("/api/grade.json", { Fault::Kind::HtmlBody });
    auto html = get(grades());
    EXPECT_EQ(html.completions, 1);
    // A body that is not JSON gives a nil reply yet still replaces the cache file, so the next
    // failure below replays nil.
    EXPECT_TRUE(html.reply.isNil());
    auto cached = kit::Files::read(PerfectNetworkHandler::cacheFilePath(grades()));
    ASSERT_TRUE(cached);
    EXPECT_NE(cached->find("<html"), std::string::npos);

    server().setFault("/api/grade.json", { Fault::Kind::ServerError });
    auto replayed = get(grades());
    EXPECT_EQ(replayed.completions, 1);
    EXPECT_TRUE(replayed.reply.isNil());
}

TEST_F(PerfectNetworkHandlerTest, ReplyThatIsNotTextFallsBackToTheKeptReplyOrToNothingCached)
{
    // A separate fixture server lets each reply's content type and bytes be set directly.
    FixtureServer fixture;
    const std::string kept = fixture.url("/api/grade.json");
    const std::string fresh = fixture.url("/api/banners.json");
    fixture.setReply("/api/grade.json", { 200, "application/json", R"([{"id":1,"name":"一年级"}])" });
    auto first = get(kept);
    ASSERT_EQ(first.completions, 1);

    struct Case {
        const char* contentType;
        std::string body;
    };
    // Each body fails to decode as text under its declared type and charset.
    const Case cases[] = {
        { "application/json", "[\"\xff\xfe\"]" },
        { "application/json; charset=utf-8", "[\"\xc0\x80\"]" },
        { "text/html; charset=gbk", "\x81" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.contentType);
        fixture.setReply("/api/grade.json", { 200, c.contentType, c.body });
        auto replayed = get(kept);
        EXPECT_EQ(replayed.completions, 1);
        EXPECT_EQ(replayed.reply, first.reply);
        EXPECT_FALSE(replayed.nothingCached);
        EXPECT_EQ(Value::parseJson(kit::Files::read(PerfectNetworkHandler::cacheFilePath(kept)).value_or("")), first.reply) << "the kept reply stays";

        fixture.setReply("/api/banners.json", { 200, c.contentType, c.body });
        // For an address with no kept file, the same body ends in the nothing-cached signal and
        // writes no file.
        auto nothing = get(fresh);
        EXPECT_EQ(nothing.completions, 0);
        EXPECT_TRUE(nothing.nothingCached);
        EXPECT_FALSE(kit::Files::exists(PerfectNetworkHandler::cacheFilePath(fresh)));
    }
}

// A kept reply larger than an API reply may be counts as absent, so that a file left by
// something else cannot make every launch parse it; a reply that grows past the cap as it
// becomes UTF-8 is delivered but not kept.
TEST_F(PerfectNetworkHandlerTest, KeptRepliesAreBoundedByTheApiReplyCap)
{
    // Tries a kept file of exactly the cap and one byte over it. Only the first is replayed; the
    // second counts as nothing cached.
    const auto cap = static_cast<size_t>(kit::net::apiReplyBytes);
    for (size_t size : { cap, cap + 1 }) {
        SCOPED_TRACE(size);
        // size - 2 spaces plus the two brackets make the file exactly size bytes.
        std::string kept = "[" + std::string(size - 2, ' ') + "]";
        ASSERT_TRUE(kit::Files::writeAtomically(PerfectNetworkHandler::cacheFilePath(grades()), kept));
        server().setFault("/api/grade.json", { Fault::Kind::ServerError });
        auto outcome = get(grades());
        EXPECT_EQ(outcome.completions, size <= cap ? 1 : 0);
        EXPECT_EQ(outcome.nothingCached, size > cap);
    }

    FixtureServer fixture;
    std::string gbk;
    // The body stays just under the cap as received but grows by about half once converted; for a
    // cap of 1000 it goes from about 984 bytes to about 1476.
    while (gbk.size() < cap - 16)
        gbk += "\xbe\xb2"; // 静: two bytes in GBK, three in UTF-8
    fixture.setReply("/api/grade.json", { 200, "text/plain; charset=gbk", "[\"" + gbk + "\"]" });
    auto grown = get(fixture.url("/api/grade.json"));
    EXPECT_EQ(grown.completions, 1);
    EXPECT_TRUE(grown.reply.isArray());
    // The cache write is queued, so the queue is drained before checking that no file appeared.
    kit::FileWriteQueue::shared().waitUntilWritten();
    EXPECT_FALSE(kit::Files::exists(PerfectNetworkHandler::cacheFilePath(fixture.url("/api/grade.json"))));
}

TEST_F(PerfectNetworkHandlerTest, PageAddressesHaveTheirOwnCacheFiles)
{
    // The addresses differ only in the page parameter, so the test shows each page maps to its own
    // file.
    auto page = [](int n) { return serverUrl() + "/api/articles.json?library_id=1&student_id=4&grade_id=3&page=" + std::to_string(n); };
    auto first = get(page(1));
    auto second = get(page(2));
    ASSERT_TRUE(first.reply.isArray());
    ASSERT_TRUE(second.reply.isArray());
    EXPECT_NE(first.reply, second.reply);
    EXPECT_NE(PerfectNetworkHandler::cacheFilePath(page(1)), PerfectNetworkHandler::cacheFilePath(page(2)));

    server().setFault("/api/articles.json", { Fault::Kind::ServerError });
    EXPECT_EQ(get(page(1)).reply, first.reply);
    EXPECT_EQ(get(page(2)).reply, second.reply);
}

TEST_F(PerfectNetworkHandlerTest, ChineseKeywordReachesTheServerEscapedAsUtf8)
{
    // The keyword is given raw, with a space inside. The server must receive it percent-escaped
    // and read it back as given.
    auto outcome = get(serverUrl() + "/api/recommend/search.json?student_id=4&keyword=静夜 思&page=1");
    EXPECT_EQ(outcome.completions, 1);
    auto received = server().receivedRequests("/api/recommend/search.json");
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].target, "/api/recommend/search.json?student_id=4&keyword=%E9%9D%99%E5%A4%9C%20%E6%80%9D&page=1");
    EXPECT_EQ(received[0].queryValue("keyword"), "静夜 思");
}

TEST_F(PerfectNetworkHandlerTest, EscapedAddressIsSentAsGivenAndReplayedFromItsOwnCacheFile)
{
    // The address is already escaped, including %20, %26 and %25, so it must go out exactly as
    // written.
    std::string url = serverUrl() + "/api/recommend/search.json?student_id=4&keyword=%E9%9D%99%20%26%25&page=1";
    auto deliver = [&] {
        auto outcome = std::make_shared<Outcome>();
        PerfectNetworkHandler::getDataWithEscapedUrl(url, [outcome](const Value& reply) {
            outcome->completions++;
            outcome->reply = reply;
        });
        EXPECT_TRUE(settle());
        return *outcome;
    };
    auto fresh = deliver();
    EXPECT_EQ(fresh.completions, 1);
    EXPECT_TRUE(fresh.reply.isArray());
    auto received = server().receivedRequests("/api/recommend/search.json");
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].target, "/api/recommend/search.json?student_id=4&keyword=%E9%9D%99%20%26%25&page=1");
    EXPECT_EQ(received[0].queryValue("keyword"), "静 &%");
    EXPECT_TRUE(kit::Files::read(PerfectNetworkHandler::cacheFilePath(url)));

    server().setFault("/api/recommend/search.json", { Fault::Kind::ServerError });
    auto replayed = deliver();
    EXPECT_EQ(replayed.completions, 1);
    EXPECT_EQ(replayed.reply, fresh.reply);
}

TEST_F(PerfectNetworkHandlerTest, AddressHashIsStable)
{
    // Cache names must not change between runs: these are fixed values of the hash.
    EXPECT_EQ(PerfectNetworkHandler::addressHash(""), static_cast<int64_t>(0xcbf29ce484222325ull));
    EXPECT_EQ(PerfectNetworkHandler::addressHash("a"), static_cast<int64_t>(0xaf63dc4c8601ec8cull));
    EXPECT_NE(PerfectNetworkHandler::addressHash("page=1"), PerfectNetworkHandler::addressHash("page=2"));
}
