/*
 * Tests AudioPlayer and the parts below it, using the device and temporary folder MediaTest
 * supplies. Time moves only through advance, so playback follows the manual clock. Most tests
 * write a WAV with writeWav, given rate, channels, frame count and a sample function, then open it
 * with AudioPlayer::create. The last tests drive a PlaybackSource by hand to check rate and
 * channel conversion, and play an MP3 made by the lame encoder when it is installed.
 */
#include <cmath>
#include <cstdlib>
#include <fstream>

#include "kit/media/AudioMixer.h"
#include "kit/media/AudioPlayer.h"
#include "kit/media/PlaybackSource.h"
#include "kit/media/SoundFile.h"
#include "tests/kit_media/MediaTestSupport.h"

using namespace kit;
using namespace media_test;

namespace {

class AudioPlayerTest : public MediaTest {
protected:
    // 22050 stereo frames at 22050 Hz make exactly one second of a quiet sine.
    std::string oneSecondWav()
    {
        auto path = temp.file("one.wav");
        writeWav(path, 22050, 2, 22050, [](int64_t f, int) { return static_cast<float>(std::sin(f * 0.05) * 0.5); });
        return path;
    }
    // True while the run loop has a timer pending, which the tests take as the device being
    // driven.
    bool deviceTicking() const { return RunLoop::main().nextFireTime().has_value(); }
};

TEST_F(AudioPlayerTest, PlaysPausesSeeksAndFinishesOnTheClock)
{
    auto player = AudioPlayer::create(oneSecondWav());
    ASSERT_TRUE(player);
    EXPECT_DOUBLE_EQ(player->duration(), 1.0);
    EXPECT_DOUBLE_EQ(player->currentTime(), 0.0);
    int finishes = 0;
    player->setFinishHandler([&](AudioPlayer& p, bool successfully) {
        EXPECT_EQ(&p, player.get());
        EXPECT_TRUE(successfully);
        EXPECT_FALSE(p.isPlaying());
        ++finishes;
    });

    advance(0.5);
    EXPECT_DOUBLE_EQ(player->currentTime(), 0.0) << "nothing moves before play";

    ASSERT_TRUE(player->play());
    EXPECT_TRUE(player->isPlaying());
    advance(0.25);
    EXPECT_NEAR(player->currentTime(), 0.25, 1e-3);

    player->pause();
    EXPECT_FALSE(player->isPlaying());
    advance(0.5);
    EXPECT_NEAR(player->currentTime(), 0.25, 1e-3);
    EXPECT_FALSE(deviceTicking()) << "the null device rests while nothing plays";

    player->play();
    advance(0.25);
    EXPECT_NEAR(player->currentTime(), 0.5, 1e-3);

    // After seeking to 0.9, it is at 0.95 0.05 s later with no finish. 0.1 s more crosses 1.0, so
    // the handler runs once, playback stops and the position returns to 0.
    player->setCurrentTime(0.9);
    EXPECT_NEAR(player->currentTime(), 0.9, 1e-3);
    advance(0.05);
    EXPECT_EQ(finishes, 0);
    advance(0.1);
    EXPECT_EQ(finishes, 1);
    EXPECT_FALSE(player->isPlaying());
    EXPECT_DOUBLE_EQ(player->currentTime(), 0.0);
    advance(1.0);
    EXPECT_EQ(finishes, 1);
    EXPECT_FALSE(deviceTicking());

    // Playing after a finish starts again from 0.
    player->play();
    advance(0.3);
    EXPECT_NEAR(player->currentTime(), 0.3, 1e-3);
}

TEST_F(AudioPlayerTest, StopKeepsThePositionAndDestroyingEndsPlayback)
{
    auto player = AudioPlayer::create(oneSecondWav());
    ASSERT_TRUE(player);
    player->play();
    advance(0.4);
    // Unlike finishing, stop keeps the position at 0.4.
    player->stop();
    EXPECT_FALSE(player->isPlaying());
    EXPECT_NEAR(player->currentTime(), 0.4, 1e-3);

    bool finished = false;
    player->setFinishHandler([&](AudioPlayer&, bool) { finished = true; });
    player->play();
    EXPECT_EQ(device->mixer().activeCount(), 1u);
    // Dropping the last reference takes the player out of the mixer, and its handler is never
    // called.
    player = nullptr;
    EXPECT_EQ(device->mixer().activeCount(), 0u);
    advance(2.0);
    EXPECT_FALSE(finished);
}

TEST_F(AudioPlayerTest, VolumeAndSeekAreKeptInRange)
{
    auto player = AudioPlayer::create(oneSecondWav());
    ASSERT_TRUE(player);
    EXPECT_FLOAT_EQ(player->volume(), 1.0f);
    // Volume is clamped to 0..1, and NaN becomes 0.
    const std::pair<float, float> volumes[] = { { 0.5f, 0.5f }, { -1.0f, 0.0f }, { 2.0f, 1.0f }, { NAN, 0.0f } };
    for (auto [set, expected] : volumes) {
        player->setVolume(set);
        EXPECT_FLOAT_EQ(player->volume(), expected) << set;
    }
    // Time is clamped to 0..duration, here 1, and NaN becomes 0.
    const std::pair<double, double> times[] = { { 0.5, 0.5 }, { -3.0, 0.0 }, { 7.0, 1.0 }, { NAN, 0.0 } };
    for (auto [set, expected] : times) {
        player->setCurrentTime(set);
        EXPECT_NEAR(player->currentTime(), expected, 1e-6) << set;
    }
}

TEST_F(AudioPlayerTest, TwoPlayersMixAtOnce)
{
    auto music = AudioPlayer::create(oneSecondWav());
    auto take = AudioPlayer::create(oneSecondWav());
    ASSERT_TRUE(music && take);
    music->play();
    advance(0.5);
    take->play();
    advance(0.25);
    // Each player moves by its own playing time, so starting the second half a second late gives
    // 0.75 and 0.25.
    EXPECT_NEAR(music->currentTime(), 0.75, 1e-3);
    EXPECT_NEAR(take->currentTime(), 0.25, 1e-3);
    EXPECT_EQ(device->mixer().activeCount(), 2u);
}

TEST_F(AudioPlayerTest, FilesThatCannotBeOpenedGiveNoPlayer)
{
    auto garbage = temp.file("garbage.wav");
    std::ofstream(garbage) << "this is not a sound file, just some words in a file";
    auto truncated = temp.file("truncated.wav");
    // Sixteen bytes of a header with nothing after them.
    std::ofstream(truncated, std::ios::binary) << std::string("RIFF\x24\x00\x00\x00WAVEfmt ", 16);
    auto empty = temp.file("empty.mp3");
    std::ofstream { empty };
    const std::pair<const char*, std::string> cases[] = {
        { "missing", temp.file("missing.wav") },
        { "empty path", "" },
        { "folder", temp.path() },
        { "garbage", garbage },
        { "truncated header", truncated },
        { "empty file", empty },
    };
    // Every case gives no player: missing, empty path, a folder, plain text, a cut-off header and
    // a zero-byte file.
    for (auto& [name, path] : cases)
        EXPECT_FALSE(AudioPlayer::create(path)) << name;
}

TEST_F(AudioPlayerTest, SourceConvertsRateAndChannelsAndAppliesVolume)
{
    auto path = temp.file("mono.wav");
    const int frames = 100;
    // Mono at 22050 Hz, 100 frames whose value is the frame number over 200.
    writeWav(path, 22050, 1, frames, [](int64_t f, int) { return static_cast<float>(f) / 200.0f; });
    auto file = SoundFile::open(path);
    ASSERT_TRUE(file);
    PlaybackSource source(std::move(file), [] {});
    source.setVolume(0.5f);

    // Output at twice the rate with two channels puts output frame i at source position i/2,
    // reading 0.5 times i/2 over 200. Asking for 2 * 100 - 1 = 199 frames ends at output 198 on
    // source frame 99, and the buffer keeps spare room.
    AudioSpec audioSpec { 44100, 2 };
    std::vector<float> out(2 * 2 * frames + 16, 0.0f);
    ASSERT_EQ(source.mixInto(out.data(), 2 * frames - 1, audioSpec), PlaybackSource::Progress::Playing);
    // Every source frame lands on an even output frame; odd ones lie half-way to the next.
    for (int i : { 0, 1, 2, 3, 50, 101, 196, 197 }) {
        float expected = 0.5f * (static_cast<float>(i) / 2.0f) / 200.0f;
        EXPECT_NEAR(out[2 * i], expected, 1e-4) << i;
        EXPECT_FLOAT_EQ(out[2 * i], out[2 * i + 1]) << "mono goes to both sides";
    }
    // The position counts output frames: 199 / 44100 s.
    EXPECT_NEAR(source.currentTime(), (2 * frames - 1) / 44100.0, 1e-6);
    std::vector<float> tail(64, 0.0f);
    // The next call runs past the end, reports Ended and rewinds to 0.
    EXPECT_EQ(source.mixInto(tail.data(), 32, audioSpec), PlaybackSource::Progress::Ended);
    EXPECT_DOUBLE_EQ(source.currentTime(), 0.0);
}

TEST_F(AudioPlayerTest, ReadsMp3MadeByLame)
{
    // Skipped where the lame encoder is absent.
    if (std::system("command -v lame >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "lame is not installed";
    auto wav = temp.file("tone.wav");
    auto mp3 = temp.file("tone.mp3");
    writeWav(wav, 44100, 2, 44100 * 2, [](int64_t f, int) { return static_cast<float>(std::sin(f * 0.03) * 0.4); });
    std::string command = "lame --quiet -b 128 '" + wav + "' '" + mp3 + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);

    auto player = AudioPlayer::create(mp3);
    ASSERT_TRUE(player);
    // The 2 s tone is allowed 0.06 s either way after encoding at 128 kbps. It is still playing at
    // 1 s and has finished by 2.2 s.
    EXPECT_NEAR(player->duration(), 2.0, 0.06);
    bool finished = false;
    player->setFinishHandler([&](AudioPlayer&, bool) { finished = true; });
    player->play();
    advance(1.0);
    EXPECT_NEAR(player->currentTime(), 1.0, 1e-3);
    EXPECT_FALSE(finished);
    advance(1.2);
    EXPECT_TRUE(finished);
}

}
