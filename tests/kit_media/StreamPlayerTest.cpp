/*
 * Checks that StreamPlayer plays a sound file over HTTP while it is still arriving, from a
 * loopback server that can hold a reply part way, cut it or reset it. Traced WAV files let the
 * playback observer turn every frame played into its index in the file, so playedRun can check
 * exact runs of frames. The stream arrives in real time while playback moves only with the manual
 * clock, so arrive and playUntil mix waiting on the run loop with advancing the clock. Failing
 * sources must end in Failed with an error, no duration, a position of zero and nothing in the
 * mixer.
 */
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "kit/media/AudioMixer.h"
#include "kit/media/StreamPlayer.h"
#include "kit/net/NetworkActivity.h"
#include "tests/kit_media/MediaTestSupport.h"
#include "tests/support/LoopbackServer.h"

using namespace kit;
using namespace media_test;
using test_support::LoopbackServer;

namespace {

constexpr int rate = tracedRate;
constexpr size_t wavHeaderBytes = 44;

size_t bytesFor(double seconds)
{
    // Size of the file's bytes up to a given time, since traced WAVs are 16-bit stereo (4 bytes a
    // frame) after a 44-byte header. bytesFor(1.0) is 44 + 44100 × 4 = 176444.
    return wavHeaderBytes + static_cast<size_t>(std::llround(seconds * rate)) * 4;
}

class StreamPlayerTest : public MediaTest {
protected:
    void SetUp() override
    {
        MediaTest::SetUp();
        // The observer sees every frame the null device plays. Silent frames decode to -1 and are
        // left out, so played holds only file frames in playing order.
        device->setPlaybackObserver([this](float* interleaved, size_t frames) {
            for (size_t i = 0; i < frames; ++i) {
                if (auto frame = tracedFrame(interleaved + 2 * i); frame >= 0)
                    played.push_back(frame);
            }
        });
    }

    // Waits (in real time, the clock standing still) until the whole reply has been taken in.
    bool arrive(StreamPlayer& player)
    {
        // Done once no network request is in flight and the player has left Loading, whether it
        // became ready or failed.
        return RunLoop::main().runUntil([&] { return net::inFlight() == 0 && player.status() != StreamPlayer::Status::Loading; }, 20.0);
    }
    // Plays on in steps of 10 ms of the clock while the stream arrives in real time.
    bool playUntil(const std::function<bool()>& done)
    {
        // The limit is on real time, because the clock only moves when this loop advances it.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            // The predicate is always false, so the loop runs for the full 2 ms, letting network
            // data come in before the next 10 ms of playback.
            RunLoop::main().runUntil([] { return false; }, 0.002);
            advance(0.01);
        }
        return true;
    }
    // The frames played since the last call: true when they are first, first + 1, ..., last.
    ::testing::AssertionResult playedRun(int64_t first, int64_t last)
    {
        // played is emptied, so each call checks only the frames since the one before.
        auto frames = std::exchange(played, {});
        if (frames.empty())
            return ::testing::AssertionFailure() << "nothing was played";
        for (size_t i = 0; i < frames.size(); ++i) {
            if (frames[i] != first + static_cast<int64_t>(i))
                return ::testing::AssertionFailure() << "frame " << i << " of the run is " << frames[i] << ", not " << first + static_cast<int64_t>(i);
        }
        if (frames.back() != last)
            return ::testing::AssertionFailure() << "the run ends at " << frames.back() << ", not " << last;
        return ::testing::AssertionSuccess();
    }
    std::string mp3(double seconds, bool lengthTag)
    {
        auto wav = temp.file("tone.wav");
        auto mp3 = temp.file(lengthTag ? "tagged.mp3" : "untagged.mp3");
        writeWav(wav, rate, 2, std::llround(seconds * rate), [](int64_t f, int) { return static_cast<float>(std::sin(f * 0.03) * 0.4); });
        // -t leaves out lame's tag, which the test uses as the file with no length tag. A failed
        // run returns an empty body and the test is skipped.
        std::string command = "lame --quiet -b 128 " + std::string(lengthTag ? "" : "-t ") + "'" + wav + "' '" + mp3 + "'";
        if (std::system(command.c_str()) != 0)
            return {};
        std::ifstream in(mp3, std::ios::binary);
        return { std::istreambuf_iterator<char>(in), {} };
    }

    LoopbackServer server;
    std::vector<int64_t> played;
};

TEST_F(StreamPlayerTest, PlaysWhileTheFileArrivesAndSeeksWithinAndBeyondIt)
{
    const int64_t arrived = rate;
    // The server holds the reply after the first second of the two-second file.
    server.set("/read.wav", { .body = tracedWav(2.0), .holdAt = bytesFor(1.0) });
    StreamPlayer player(server.url("/read.wav"));
    player.play();
    EXPECT_FALSE(player.duration().has_value()) << "unknown until the header is in";
    EXPECT_EQ(net::inFlight(), 1u) << "the stream is network activity";

    // The first second plays while the second one has not been sent.
    ASSERT_TRUE(playUntil([&] { return !played.empty() && played.back() == arrived - 2; }));
    EXPECT_EQ(player.status(), StreamPlayer::Status::ReadyToPlay);
    ASSERT_TRUE(player.duration().has_value()) << "the header tells it";
    EXPECT_DOUBLE_EQ(*player.duration(), 2.0);
    EXPECT_TRUE(playedRun(0, arrived - 2));
    EXPECT_EQ(server.held(), 1);
    EXPECT_EQ(net::inFlight(), 1u);

    // Starved: the position waits at the edge of what arrived.
    advance(0.5);
    EXPECT_TRUE(played.empty());
    EXPECT_NEAR(player.currentTime(), 1.0, 1e-3);
    EXPECT_TRUE(player.isPlaying());

    // Within what arrived: plays from there at once.
    player.seek(0.25);
    EXPECT_DOUBLE_EQ(player.currentTime(), 0.25);
    advance(0.25);
    EXPECT_NEAR(player.currentTime(), 0.5, 1e-6);
    // From 0.25 s to 0.5 s is frames 11025 to 22049.
    EXPECT_TRUE(playedRun(rate / 4, rate / 2 - 1));

    // Beyond it: waits at the target until the data gets there, then plays from the target.
    player.seek(1.5);
    advance(0.3);
    EXPECT_DOUBLE_EQ(player.currentTime(), 1.5);
    EXPECT_TRUE(played.empty());
    server.release();
    ASSERT_TRUE(arrive(player));
    EXPECT_DOUBLE_EQ(player.currentTime(), 1.5);
    advance(0.25);
    EXPECT_NEAR(player.currentTime(), 1.75, 1e-6);
    // From 1.5 s to 1.75 s is frames 66150 to 77174.
    EXPECT_TRUE(playedRun(rate * 3 / 2, rate * 7 / 4 - 1));

    // The end: stops and stays there until a seek.
    advance(0.5);
    // The rest of the file, 77175 to 88199, then playback stops at 2.0.
    EXPECT_TRUE(playedRun(rate * 7 / 4, 2 * rate - 1));
    EXPECT_DOUBLE_EQ(player.currentTime(), 2.0);
    EXPECT_FALSE(player.isPlaying());
    player.play();
    advance(0.5);
    EXPECT_DOUBLE_EQ(player.currentTime(), 2.0) << "play at the end stays at the end";
    EXPECT_TRUE(played.empty());
    player.seek(0.0);
    player.play();
    advance(0.5);
    EXPECT_NEAR(player.currentTime(), 0.5, 1e-6);
    EXPECT_TRUE(playedRun(0, rate / 2 - 1));
}

TEST_F(StreamPlayerTest, PausesAndSeeksBeforeTheFileArrives)
{
    server.set("/a.wav", { .body = tracedWav(1.0) });
    StreamPlayer player(server.url("/a.wav"));
    // The seek comes before any data and before play, and the position must keep it.
    player.seek(0.5);
    EXPECT_DOUBLE_EQ(player.currentTime(), 0.5);
    ASSERT_TRUE(arrive(player));
    EXPECT_EQ(player.status(), StreamPlayer::Status::ReadyToPlay) << player.error();
    EXPECT_DOUBLE_EQ(player.currentTime(), 0.5);
    advance(0.3);
    EXPECT_DOUBLE_EQ(player.currentTime(), 0.5) << "never asked to play";
    player.play();
    advance(0.3);
    EXPECT_NEAR(player.currentTime(), 0.8, 1e-6);
    player.pause();
    advance(0.3);
    EXPECT_NEAR(player.currentTime(), 0.8, 1e-6);
    EXPECT_FALSE(player.isPlaying());
    // 0.5 s to 0.8 s is frames 22050 to 35279.
    EXPECT_TRUE(playedRun(rate / 2, rate * 4 / 5 - 1));
}

TEST_F(StreamPlayerTest, DurationIsKnownOnceTheHeaderOrTheAnnouncedLengthTellsIt)
{
    // The recordings' own format: 8-bit unsigned, 22050 Hz, stereo.
    const WavShape take { .sampleRate = 22050, .bits = 8 };
    // 44100 frames of 8-bit stereo at 22050 Hz is two seconds. sizeField overrides the header's
    // data size when it is set.
    auto body = [&](std::optional<uint32_t> sizeField) {
        auto shape = take;
        shape.dataSizeField = sizeField;
        return wavFile(shape, 22050 * 2, [](int64_t f, int) { return static_cast<int>(f % 200 + 20); });
    };
    struct Case {
        const char* name;
        std::optional<uint32_t> sizeField;
        bool announceLength;
        bool knownEarly;
    };
    // The duration can be known early only from a real size in the header or from the length the
    // server announces. A header size of 0xFFFFFFFF or 0 with no announced length leaves it
    // unknown until the whole body is in.
    const Case cases[] = {
        { "sized header", std::nullopt, false, true },
        { "open header, announced length", 0xFFFFFFFF, true, true },
        { "open header, no length", 0xFFFFFFFF, false, false },
        { "zero-size header, no length", 0, false, false },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own server, so a held reply from one case cannot affect the next.
        LoopbackServer slow;
        // Held after the header and 22050 bytes, which is half a second of 2-byte frames.
        slow.set("/take.wav", { .body = body(c.sizeField), .holdAt = 44 + 22050 / 2 * 2, .announceLength = c.announceLength });
        StreamPlayer player(slow.url("/take.wav"));
        player.play();
        // 0.45 s is still inside the half second that arrived.
        ASSERT_TRUE(playUntil([&] { return player.currentTime() > 0.45; }));
        ASSERT_EQ(player.status(), StreamPlayer::Status::ReadyToPlay);
        EXPECT_EQ(player.duration().has_value(), c.knownEarly);
        if (c.knownEarly) {
            EXPECT_DOUBLE_EQ(player.duration().value_or(0), 2.0);
        }
        slow.release();
        ASSERT_TRUE(arrive(player));
        EXPECT_DOUBLE_EQ(player.duration().value_or(0), 2.0);
        advance(2.0);
        EXPECT_DOUBLE_EQ(player.currentTime(), 2.0);
        EXPECT_FALSE(player.isPlaying());
    }
}

TEST_F(StreamPlayerTest, Mp3PlaysWhileItArrivesAndSeeksBeyondIt)
{
    for (bool lengthTag : { true, false }) {
        SCOPED_TRACE(lengthTag ? "with a length tag" : "without a length tag");
        // Both passes write the same file names, and if lame is missing the whole test is skipped.
        auto body = mp3(3.0, lengthTag);
        if (body.empty())
            GTEST_SKIP() << "lame is not installed";
        LoopbackServer slow;
        // Half the encoded bytes arrive first, so one second can play and 2.5 s is past what
        // arrived.
        slow.set("/music.mp3", { .body = body, .holdAt = body.size() / 2 });
        StreamPlayer player(slow.url("/music.mp3"));
        player.play();
        ASSERT_TRUE(playUntil([&] { return player.currentTime() >= 1.0; }));
        EXPECT_EQ(player.status(), StreamPlayer::Status::ReadyToPlay);
        // Before the whole file is in, the duration is known only from lame's tag.
        EXPECT_EQ(player.duration().has_value(), lengthTag);
        if (lengthTag) {
            EXPECT_NEAR(player.duration().value_or(0), 3.0, 1e-9) << "the tag gives the exact length";
        }

        player.seek(2.5);
        advance(0.2);
        EXPECT_DOUBLE_EQ(player.currentTime(), 2.5) << "waits for the data";
        slow.release();
        ASSERT_TRUE(arrive(player));
        ASSERT_TRUE(player.duration().has_value());
        double duration = *player.duration();
        // Without the tag, the length found once all data is in may differ a little from three
        // seconds, so a looser tolerance is used here.
        EXPECT_NEAR(duration, 3.0, 0.06);
        advance(0.25);
        EXPECT_NEAR(player.currentTime(), 2.75, 1e-6);
        advance(1.0);
        // Playing past the end stops at exactly the duration that was found.
        EXPECT_DOUBLE_EQ(player.currentTime(), duration);
        EXPECT_FALSE(player.isPlaying());

        player.seek(1.0);
        player.play();
        advance(0.5);
        EXPECT_NEAR(player.currentTime(), 1.5, 1e-6) << "seeks back within what arrived";
    }
}

TEST_F(StreamPlayerTest, FailuresPlayNothing)
{
    auto wav = tracedWav(1.0);
    auto unsupported = wav;
    // Byte 20 is the audio format field of the fmt chunk, so the file is valid WAV except for its
    // encoding.
    unsupported[20] = 2; // ADPCM
    server.set("/missing.wav", { .status = 404, .body = wav });
    server.set("/error.wav", { .status = 500, .body = "" });
    server.set("/page.mp3", { .body = "<html><body>音乐</body></html>" });
    server.set("/short.wav", { .body = "RIF" });
    server.set("/adpcm.wav", { .body = unsupported });
    server.set("/truncated.wav", { .body = wav, .cutAt = wav.size() / 2 });
    server.set("/dropped.wav", { .body = wav, .cutAt = wav.size() / 2, .reset = true });
    struct Case {
        const char* name;
        std::string url;
    };
    // Every case must fail: bad statuses even with a playable body, bodies that are not sound, a
    // short or reset transfer, a closed port, a non-http scheme and an empty address.
    const Case cases[] = {
        { "404 with a playable body", server.url("/missing.wav") },
        { "500", server.url("/error.wav") },
        { "an HTML page", server.url("/page.mp3") },
        { "too short to be a sound file", server.url("/short.wav") },
        { "a WAV format that is not supported", server.url("/adpcm.wav") },
        { "body shorter than announced", server.url("/truncated.wav") },
        { "connection reset", server.url("/dropped.wav") },
        { "refused connection", "http://127.0.0.1:1/x.wav" },
        { "not http", "file:///etc/hostname" },
        { "empty address", "" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        StreamPlayer player(c.url);
        player.play();
        ASSERT_TRUE(arrive(player));
        EXPECT_EQ(player.status(), StreamPlayer::Status::Failed);
        EXPECT_FALSE(player.error().empty());
        EXPECT_FALSE(player.duration().has_value());
        advance(0.2);
        EXPECT_DOUBLE_EQ(player.currentTime(), 0.0);
        // A failed player leaves no active source in the device's mixer.
        EXPECT_EQ(device->mixer().activeCount(), 0u);
        EXPECT_TRUE(played.empty());
        played.clear();
    }
}

TEST_F(StreamPlayerTest, AFetchThatFailsPartWayStopsPlayback)
{
    for (bool reset : { false, true }) {
        SCOPED_TRACE(reset ? "reset" : "closed");
        LoopbackServer slow;
        auto wav = tracedWav(2.0);
        // Half a second arrives, then the rest up to one second is sent after release before the
        // reply is closed or reset.
        slow.set("/cut.wav", { .body = wav, .holdAt = bytesFor(0.5), .cutAt = bytesFor(1.0), .reset = reset });
        StreamPlayer player(slow.url("/cut.wav"));
        player.play();
        // Playback is already under way on the first half second when the cut comes.
        ASSERT_TRUE(playUntil([&] { return player.currentTime() > 0.45; }));
        EXPECT_EQ(player.status(), StreamPlayer::Status::ReadyToPlay);
        slow.release();
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return player.status() == StreamPlayer::Status::Failed; }, 20));
        EXPECT_FALSE(player.error().empty());
        EXPECT_EQ(device->mixer().activeCount(), 0u);
        EXPECT_EQ(net::inFlight(), 0u);
        played.clear();
        advance(1.0);
        EXPECT_TRUE(played.empty());
        // After the failure the position goes back to 0 and no more frames play.
        EXPECT_DOUBLE_EQ(player.currentTime(), 0.0);
    }
}

TEST_F(StreamPlayerTest, DestroyingThePlayerCancelsTheTransferAndLeavesNoFile)
{
    auto folder = temp.file("tmp");
    std::filesystem::create_directory(folder);
    // TMPDIR is saved, pointed at an empty folder and set back at the end, so any temporary file
    // the player makes lands where it can be checked.
    std::string saved = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
    setenv("TMPDIR", folder.c_str(), 1);

    server.set("/long.wav", { .body = tracedWav(20.0), .holdAt = bytesFor(1.0) });
    // A hold at 0 bytes means this reply sends no body before the player is destroyed.
    server.set("/silent.wav", { .body = tracedWav(20.0), .holdAt = 0 });
    for (bool started : { false, true }) {
        SCOPED_TRACE(started ? "while playing" : "before any data");
        // The server's abandoned count is read before each case, so the check below sees only this
        // player's departure.
        int abandoned = server.abandoned();
        {
            StreamPlayer player(server.url(started ? "/long.wav" : "/silent.wav"));
            player.play();
            // For the playing case the wait also needs more than half a second played, so the
            // player is destroyed mid-playback.
            ASSERT_TRUE(playUntil([&] { return server.held() == 1 && (!started || player.currentTime() > 0.5); }));
            EXPECT_EQ(device->mixer().activeCount(), started ? 1u : 0u);
        }
        EXPECT_EQ(net::inFlight(), 0u);
        EXPECT_EQ(device->mixer().activeCount(), 0u);
        played.clear();
        advance(0.5);
        EXPECT_TRUE(played.empty());
        // The server only notices the closed connection when it next tries to send, so this waits
        // in real time.
        EXPECT_TRUE(RunLoop::main().runUntil([&] { return server.abandoned() == abandoned + 1; }, 20)) << "the held reply sees the client go";
    }
    // An empty folder shows no temporary file was left by either player.
    EXPECT_TRUE(std::filesystem::is_empty(folder));
    if (saved.empty())
        unsetenv("TMPDIR");
    else
        setenv("TMPDIR", saved.c_str(), 1);
}

}
