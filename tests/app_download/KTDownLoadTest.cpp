#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "kit/core/RunLoop.h"
#include "kit/net/URLResponse.h"
#include "kit/store/FileWriteQueue.h"
#include "kit/store/Files.h"
#include "kit/store/Paths.h"
#include "support/AppFixture.h"
#include "support/KTDownLoad.h"

using tamsola::KTDownLoad;

namespace {

// Keeps the new value of every progress and isFinished change, in order, so a test can compare
// whole sequences.
struct Watch {
    std::vector<double> progress;
    std::vector<bool> finished;
    kit::ObserverToken progressToken;
    kit::ObserverToken finishedToken;

    explicit Watch(KTDownLoad& download)
    {
        progressToken = download.progress.observe([this](double, double value) { progress.push_back(value); });
        finishedToken = download.isFinished.observe([this](bool, bool value) { finished.push_back(value); });
    }
};

// The files that bodies arrive in, under Library/Caches.
size_t bodiesOnTheirWay()
{
    size_t count = 0;
    std::error_code error;
    // The error_code form makes a missing Caches folder count as zero instead of throwing.
    for (auto& entry : std::filesystem::directory_iterator(kit::Paths::caches(), error)) {
        if (entry.path().filename().string().starts_with(".download-"))
            ++count;
    }
    return count;
}

// Mirrors the root, name and type set by the download() helper: "cut" gives
// Library/Caches/Music/cut/cut.mp3.
std::string musicPath(const std::string& name)
{
    return kit::Paths::library() + "/Caches/Music/" + name + "/" + name + ".mp3";
}

}

class KTDownLoadTest : public AppFixture {
protected:
    std::shared_ptr<KTDownLoad> download(const std::string& path, const std::string& name)
    {
        auto d = KTDownLoad::initWithURL(serverUrl() + path);
        d->setRootPath("Music");
        d->setFileNameForPath(name);
        d->setTypePath("mp3");
        return d;
    }
    // Until the transfer has ended and the file (if any) is written.
    bool waitForEnd(KTDownLoad& d)
    {
        // Both conditions are needed because the connection is dropped when the transfer ends
        // while the file goes out later through the write queue; checking the connection alone
        // would race the write.
        return runUntil([&] { return !d.connection && kit::FileWriteQueue::shared().isIdle(); });
    }
};

TEST_F(KTDownLoadTest, ProgressFollowsTheAnnouncedLength)
{
    // Progress is received bytes over the announced length, unclamped: 400 of 1000 gives 0.4, 160
    // of 100 gives 1.6. With -1 (no length) it is the negative running total, so 300 then 500 give
    // -300 and -500.
    struct Case {
        int64_t announced;
        std::vector<size_t> pieces;
        std::vector<double> expected;
    } cases[] = {
        { 1000, { 400, 400, 200 }, { 0.4, 0.8, 1.0 } },
        { -1, { 300, 200 }, { -300, -500 } },
        { 100, { 80, 80 }, { 0.8, 1.6 } },
    };
    for (auto& c : cases) {
        auto d = KTDownLoad::initWithURL(serverUrl() + "/uploads/none");
        Watch watch(*d);
        kit::URLResponse response;
        response.statusCode = 200;
        response.expectedContentLength = c.announced;
        // A connection to the dead server, cancelled at once, only supplies the connection
        // argument of the delegate calls; the response and bytes are fed by hand.
        auto idle = kit::URLConnection::connectionWithRequest(kit::URLRequest(deadServerUrl()), nullptr);
        idle->cancel();
        auto& connection = *idle;
        d->didReceiveResponse(connection, response);
        for (size_t n : c.pieces)
            d->didReceiveData(connection, std::string(n, 'x'));
        EXPECT_EQ(d->contentLength, c.announced);
        ASSERT_EQ(watch.progress.size(), c.expected.size());
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_DOUBLE_EQ(watch.progress[i], c.expected[i]);
        // Nothing ends the transfer, so isFinished never changes.
        EXPECT_TRUE(watch.finished.empty());
    }
}

TEST_F(KTDownLoadTest, WritesTheMusicAndReplacesAnEarlierCopy)
{
    auto served = kit::Files::read((server().dataDir() / "uploads/music/chunjiang.mp3").string());
    ASSERT_TRUE(served);
    // The second round writes over the first round's file and must still match the served bytes
    // exactly.
    for (int round = 0; round < 2; ++round) {
        auto d = download("/uploads/music/chunjiang.mp3", "春江花月");
        Watch watch(*d);
        d->start();
        ASSERT_TRUE(waitForEnd(*d));
        EXPECT_EQ(watch.finished, std::vector<bool> { true });
        ASSERT_FALSE(watch.progress.empty());
        EXPECT_DOUBLE_EQ(watch.progress.back(), 1.0);
        auto written = kit::Files::read(musicPath("春江花月"));
        ASSERT_TRUE(written);
        EXPECT_EQ(written->size(), static_cast<size_t>(d->receiveLength));
        EXPECT_EQ(*written, *served);
        // The body went to disk as it came: none of it is held in memory, nothing is left over.
        EXPECT_TRUE(d->receiveData.empty());
        EXPECT_EQ(bodiesOnTheirWay(), 0u);
    }
}

TEST_F(KTDownLoadTest, FailuresWriteNothing)
{
    // A 404, then names that are empty, dot paths, a climb out of Music, or hold a NUL byte; none
    // may finish or leave a file.
    struct Case {
        std::string path;
        std::string name;
    } cases[] = {
        { "/uploads/music/missing.mp3", "missing" }, // 404 with a body
        { "/uploads/music/chunjiang.mp3", "" },
        { "/uploads/music/chunjiang.mp3", "." },
        { "/uploads/music/chunjiang.mp3", ".." },
        { "/uploads/music/chunjiang.mp3", "../../Documents/x" },
        { "/uploads/music/chunjiang.mp3", std::string("a\0b", 3) },
    };
    for (auto& c : cases) {
        auto d = download(c.path, c.name);
        Watch watch(*d);
        d->start();
        ASSERT_TRUE(waitForEnd(*d));
        EXPECT_TRUE(watch.finished.empty()) << c.name;
        EXPECT_FALSE(d->isFinished.get());
    }
    EXPECT_FALSE(kit::Files::exists(musicPath("missing")));
    // The climbing name must not have landed beside Documents either.
    EXPECT_FALSE(kit::Files::exists(kit::Paths::home() + "/Documents/x.mp3"));

    // A body cut short: what had arrived on disk goes with the transfer.
    server().setFault("/uploads/music/chunjiang.mp3", { standin::Fault::Kind::TruncatedBody });
    auto cut = download("/uploads/music/chunjiang.mp3", "cut");
    cut->start();
    ASSERT_TRUE(waitForEnd(*cut));
    // Bytes did arrive before the cut, so the missing file and the zero count of partial bodies
    // show that what arrived was removed.
    EXPECT_GT(cut->receiveLength, 0);
    EXPECT_FALSE(cut->isFinished.get());
    EXPECT_FALSE(kit::Files::exists(musicPath("cut")));
    EXPECT_EQ(bodiesOnTheirWay(), 0u);
    auto lines = logLines();
    // Left by the 404 case of the first loop.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "错误原因 : HTTP status 404"), lines.end());
}

TEST_F(KTDownLoadTest, ErrorPagesMoveNoProgress)
{
    struct Case {
        const char* name;
        const char* path;
        std::optional<standin::Fault::Kind> fault;
        const char* logLine;
    } cases[] = {
        { "404 page", "/uploads/music/missing.mp3", std::nullopt, "错误原因 : HTTP status 404" },
        { "500 page", "/uploads/music/chunjiang.mp3", standin::Fault::Kind::ServerError, "错误原因 : HTTP status 500" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.fault)
            server().setFault(c.path, standin::Fault { *c.fault });
        auto d = download(c.path, "error-page");
        Watch watch(*d);
        d->start();
        ASSERT_TRUE(waitForEnd(*d));
        // Cleared right after the wait so the 500 fault does not carry over to the next case.
        server().clearFaults();
        // An error page's body must count neither as progress nor as received bytes.
        EXPECT_TRUE(watch.progress.empty());
        EXPECT_DOUBLE_EQ(d->progress.get(), 0);
        EXPECT_EQ(d->receiveLength, 0);
        EXPECT_TRUE(watch.finished.empty());
        EXPECT_FALSE(kit::Files::exists(musicPath("error-page")));
        auto lines = logLines();
        EXPECT_NE(std::find(lines.begin(), lines.end(), c.logLine), lines.end());
    }
}

TEST_F(KTDownLoadTest, DeadServerFailsWithALogLine)
{
    auto d = KTDownLoad::initWithURL(deadServerUrl() + "/uploads/music/chunjiang.mp3");
    d->setRootPath("Music");
    d->setFileNameForPath("x");
    d->setTypePath("mp3");
    Watch watch(*d);
    d->start();
    ASSERT_TRUE(waitForEnd(*d));
    EXPECT_TRUE(watch.finished.empty());
    auto lines = logLines();
    // Only the prefix is checked, since the reason after it comes from the failed connection.
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](auto& l) { return l.rfind("错误原因 : ", 0) == 0; }));
}
