#include <fstream>
#include <iterator>

#include "kit/media/AudioMixer.h"
#include "kit/media/StreamPlayer.h"
#include "tests/kit_media/LoopbackServer.h"
#include "tests/kit_media/MediaTestSupport.h"

using namespace kit;
using namespace media_test;

namespace {

class StreamPlayerTest : public MediaTest {
protected:
    std::string wavBytes(double seconds)
    {
        auto path = temp.file("served.wav");
        writeWav(path, 22050, 2, static_cast<int64_t>(seconds * 22050), [](int64_t f, int c) { return ((f + c) % 50) / 100.0f; });
        std::ifstream in(path, std::ios::binary);
        return { std::istreambuf_iterator<char>(in), {} };
    }
    bool settle(StreamPlayer& player)
    {
        return RunLoop::main().runUntil([&] { return player.status() != StreamPlayer::Status::Loading; }, 20.0);
    }

    LoopbackServer server;
};

TEST_F(StreamPlayerTest, FetchesThenPlaysSeeksAndStaysAtTheEnd)
{
    server.set("/uploads/read.wav", { 200, wavBytes(2.0) });
    StreamPlayer player(server.url("/uploads/read.wav"));
    player.play();
    EXPECT_FALSE(player.duration().has_value()) << "unknown until fetched";
    EXPECT_DOUBLE_EQ(player.currentTime(), 0.0);

    ASSERT_TRUE(settle(player));
    ASSERT_EQ(player.status(), StreamPlayer::Status::ReadyToPlay) << player.error();
    ASSERT_TRUE(player.duration().has_value());
    EXPECT_DOUBLE_EQ(*player.duration(), 2.0);
    EXPECT_TRUE(player.isPlaying());

    advance(0.5);
    EXPECT_NEAR(player.currentTime(), 0.5, 1e-3);
    player.seek(1.0);
    EXPECT_NEAR(player.currentTime(), 1.0, 1e-3);
    advance(0.25);
    EXPECT_NEAR(player.currentTime(), 1.25, 1e-3);
    player.pause();
    advance(0.5);
    EXPECT_NEAR(player.currentTime(), 1.25, 1e-3);

    player.play();
    advance(1.0);
    EXPECT_DOUBLE_EQ(player.currentTime(), 2.0);
    EXPECT_FALSE(player.isPlaying());
    player.play();
    advance(0.5);
    EXPECT_DOUBLE_EQ(player.currentTime(), 2.0) << "play at the end stays at the end";

    player.seek(0.0);
    player.play();
    advance(0.5);
    EXPECT_NEAR(player.currentTime(), 0.5, 1e-3);
}

TEST_F(StreamPlayerTest, SeekAndPauseBeforeTheFileArrives)
{
    server.set("/a.wav", { 200, wavBytes(1.0) });
    StreamPlayer player(server.url("/a.wav"));
    player.seek(0.5);
    EXPECT_DOUBLE_EQ(player.currentTime(), 0.5);
    ASSERT_TRUE(settle(player));
    EXPECT_NEAR(player.currentTime(), 0.5, 1e-3);
    advance(0.3);
    EXPECT_NEAR(player.currentTime(), 0.5, 1e-3) << "never asked to play";
    player.play();
    advance(0.3);
    EXPECT_NEAR(player.currentTime(), 0.8, 1e-3);
}

TEST_F(StreamPlayerTest, FailuresPlayNothing)
{
    server.set("/missing.wav", { 404, wavBytes(1.0) });
    server.set("/error.wav", { 500, "" });
    server.set("/garbage.mp3", { 200, "<html>not audio</html>" });
    struct Case {
        const char* name;
        std::string url;
    };
    const Case cases[] = {
        { "404 with a playable body", server.url("/missing.wav") },
        { "500", server.url("/error.wav") },
        { "not a sound file", server.url("/garbage.mp3") },
        { "refused connection", "http://127.0.0.1:1/x.wav" },
        { "not http", "file:///etc/hostname" },
        { "empty address", "" },
    };
    for (auto& c : cases) {
        StreamPlayer player(c.url);
        player.play();
        ASSERT_TRUE(settle(player)) << c.name;
        EXPECT_EQ(player.status(), StreamPlayer::Status::Failed) << c.name;
        EXPECT_FALSE(player.error().empty()) << c.name;
        EXPECT_FALSE(player.duration().has_value()) << c.name;
        advance(0.2);
        EXPECT_DOUBLE_EQ(player.currentTime(), 0.0) << c.name;
    }
    EXPECT_EQ(device->mixer().activeCount(), 0u);
}

TEST_F(StreamPlayerTest, LeavesNoTemporaryFileBehind)
{
    server.set("/t.wav", { 200, wavBytes(0.5) });
    auto folder = temp.file("tmp");
    std::filesystem::create_directory(folder);
    std::string saved = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
    setenv("TMPDIR", folder.c_str(), 1);
    auto files = [&] { return std::distance(std::filesystem::directory_iterator(folder), {}); };
    {
        StreamPlayer player(server.url("/t.wav"));
        EXPECT_TRUE(settle(player));
        EXPECT_EQ(files(), 1);
    }
    EXPECT_EQ(files(), 0);
    {
        StreamPlayer abandoned(server.url("/t.wav"));
    }
    RunLoop::main().runUntil([&] { return false; }, 0.2);
    EXPECT_EQ(files(), 0);
    if (saved.empty())
        unsetenv("TMPDIR");
    else
        setenv("TMPDIR", saved.c_str(), 1);
}

}
