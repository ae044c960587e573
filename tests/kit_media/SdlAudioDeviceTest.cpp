/*
 * Runs AudioRecorder, AudioPlayer and StreamPlayer against a real SdlAudioDevice, with SDL's disk
 * driver reading capture samples from one file and writing played samples to another. The fixture
 * points the driver at both files through the environment before each test creates its device, and
 * clears them after. Each test waits on the main run loop in real time until the work is done,
 * with a 20-second limit. Further tests check that the default device follows the chosen Choice
 * rather than the environment, and how device names map to route names.
 */
#include <cstdlib>
#include <fstream>

#include "kit/media/AudioPlayer.h"
#include "kit/media/AudioRecorder.h"
#include "kit/media/SdlAudioDevice.h"
#include "kit/media/StreamPlayer.h"
#include "tests/kit_media/MediaTestSupport.h"
#include "tests/support/LoopbackServer.h"

using namespace kit;
using namespace media_test;

namespace {

// SDL's disk driver: capture reads raw samples from a file, playback writes them to one, both
// without waiting for the wall clock. These runs go through SDL's own audio threads.
class SdlAudioDeviceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // No manual clock is set, so runUntil below waits on real time while SDL's threads do the
        // work.
        RunLoop::main().reset();
        RunLoop::main().adoptCurrentThread();
        setenv("SDL_AUDIODRIVER", "disk", 1);
        // A zero delay lets the disk driver run as fast as it can.
        setenv("SDL_DISKAUDIODELAY", "0", 1);
        setenv("SDL_DISKAUDIOFILE", temp.file("out.raw").c_str(), 1);
        setenv("SDL_DISKAUDIOFILEIN", temp.file("in.raw").c_str(), 1);
    }
    void TearDown() override
    {
        // The shared device is released before the environment variables that configured it are
        // removed.
        AudioDevice::setShared(nullptr);
        for (auto name : { "SDL_AUDIODRIVER", "SDL_DISKAUDIODELAY", "SDL_DISKAUDIOFILE", "SDL_DISKAUDIOFILEIN" })
            unsetenv(name);
        RunLoop::main().reset();
    }

    TempDir temp;
};

TEST_F(SdlAudioDeviceTest, RecordsTheMicrophoneThroughSdl)
{
    std::vector<unsigned char> expected;
    std::vector<float> samples;
    for (int f = 0; f < 4000; ++f) {
        for (int c = 0; c < 2; ++c) {
            // Each channel byte follows a known pattern, for example frame 2, channel 1 gives (6 +
            // 100) % 256 = 106, so the file can be checked byte by byte.
            int b = (f * 3 + c * 100) % 256;
            expected.push_back(static_cast<unsigned char>(b));
            samples.push_back(sampleForByte(b));
        }
    }
    // The disk driver reads raw floats from in.raw, so the samples are written as float bytes.
    std::ofstream(temp.file("in.raw"), std::ios::binary).write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(samples.size() * sizeof(float)));

    auto device = SdlAudioDevice::create();
    ASSERT_TRUE(device) << SDL_GetError();
    AudioDevice::setShared(device);
    auto path = temp.file("take.wav");
    AudioRecorder recorder(path);
    ASSERT_TRUE(recorder.record());
    // The recording is allowed to run past the 4000 fed frames, so the check covers all of them.
    // Only the first expected.size() bytes are compared.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return recorder.recordedFrames() >= 5000; }, 20.0));
    recorder.stop();

    auto wav = readWav(path);
    ASSERT_TRUE(wav.opened);
    EXPECT_EQ(wav.info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_U8);
    EXPECT_EQ(wav.info.samplerate, 22050);
    ASSERT_GE(wav.bytes.size(), expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), wav.bytes.begin()));
}

TEST_F(SdlAudioDeviceTest, PlaysAFileToItsEndThroughSdl)
{
    auto path = temp.file("short.wav");
    // 2205 mono frames at 22050 Hz, 0.1 s, whose loudest sample is 99/200 = 0.495.
    writeWav(path, 22050, 1, 2205, [](int64_t f, int) { return (f % 100) / 200.0f; });
    auto device = SdlAudioDevice::create();
    ASSERT_TRUE(device) << SDL_GetError();
    AudioDevice::setShared(device);
    auto player = AudioPlayer::create(path);
    ASSERT_TRUE(player);
    bool finished = false;
    player->setFinishHandler([&](AudioPlayer&, bool) { finished = true; });
    player->play();
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return finished; }, 20.0));
    EXPECT_FALSE(player->isPlaying());
    // After the end the position is back at 0.
    EXPECT_DOUBLE_EQ(player->currentTime(), 0.0);
    // The shared device, the player and the local handle are all released before out.raw is read.
    AudioDevice::setShared(nullptr);
    player = nullptr;
    device = nullptr;

    std::ifstream out(temp.file("out.raw"), std::ios::binary);
    std::vector<float> played;
    float sample;
    while (out.read(reinterpret_cast<char*>(&sample), sizeof sample))
        played.push_back(sample);
    // The device plays stereo at 44100 Hz, so 0.1 s is at least 4410 frames, 8820 floats.
    ASSERT_GE(played.size(), 2u * 4410);
    float loudest = 0;
    for (float v : played)
        loudest = std::max(loudest, std::abs(v));
    // The peak matching 0.495 shows the file's samples came through, beyond mere silence.
    EXPECT_NEAR(loudest, 99 / 200.0f, 1e-3) << "the file's samples reached the device";
}

// The disk driver plays faster than the paced server sends, so playback keeps running dry and
// resuming while frames cross from the main thread to SDL's: none may be lost or doubled.
TEST_F(SdlAudioDeviceTest, StreamsAFileThatArrivesSlowerThanItPlays)
{
    auto device = SdlAudioDevice::create();
    ASSERT_TRUE(device) << SDL_GetError();
    // Traced frames are decoded as 44100 Hz stereo, so the test depends on this playback spec.
    ASSERT_EQ(device->playbackSpec(), (AudioSpec { tracedRate, 2 }));
    AudioDevice::setShared(device);
    test_support::LoopbackServer server;
    auto wav = tracedWav(1.5);
    // The server paces the body at 400 kB/s, slower than the disk driver plays, so playback keeps
    // starving and resuming.
    server.set("/read.wav", { .body = wav, .bytesPerSecond = 400e3 });
    auto player = std::make_unique<StreamPlayer>(server.url("/read.wav"));
    player->play();
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return !player->isPlaying(); }, 20.0));
    EXPECT_EQ(player->status(), StreamPlayer::Status::ReadyToPlay) << player->error();
    EXPECT_DOUBLE_EQ(player->currentTime(), 1.5);
    AudioDevice::setShared(nullptr);
    player = nullptr;
    device = nullptr;

    std::ifstream out(temp.file("out.raw"), std::ios::binary);
    std::vector<int64_t> played;
    float frame[2];
    while (out.read(reinterpret_cast<char*>(frame), sizeof frame)) {
        // tracedFrame gives -1 for silent frames, so gaps while starved are skipped and only file
        // frames are kept.
        if (auto index = tracedFrame(frame); index >= 0)
            played.push_back(index);
    }
    // 1.5 s at 44100 Hz is 66150 frames, and they must appear as 0, 1, 2, ... with none missing or
    // repeated.
    ASSERT_EQ(played.size(), static_cast<size_t>(tracedRate * 3 / 2));
    for (size_t i = 0; i < played.size(); ++i)
        ASSERT_EQ(played[i], static_cast<int64_t>(i));
}

// The device is the application's choice; an audio setting left in the environment changes
// nothing in kit.
TEST_F(SdlAudioDeviceTest, DefaultDeviceFollowsTheChoiceNotTheEnvironment)
{
    struct Case {
        AudioDevice::Choice choice;
        const char* environment;
        const char* driver;
        const char* device;
    };
    // The Null choice gives the "null" device whatever the driver. The System choice gives an SDL
    // device named after the driver, even when the environment asks for null.
    const Case cases[] = {
        { AudioDevice::Choice::Null, nullptr, "dummy", "null" },
        { AudioDevice::Choice::System, "null", "dummy", "sdl:dummy" },
        { AudioDevice::Choice::System, nullptr, "disk", "sdl:disk" },
    };
    for (auto& c : cases) {
        if (c.environment)
            setenv("TAMSOLA_AUDIO", c.environment, 1);
        else
            unsetenv("TAMSOLA_AUDIO");
        setenv("SDL_AUDIODRIVER", c.driver, 1);
        // Passing the choice directly and setting it as the default must give the same device.
        EXPECT_EQ(AudioDevice::createDefault(c.choice)->name(), c.device) << c.driver;
        AudioDevice::setDefaultChoice(c.choice);
        EXPECT_EQ(AudioDevice::createDefault()->name(), c.device) << c.driver;
    }
    // The default choice is process-wide, so it is set back to System for the tests that follow.
    AudioDevice::setDefaultChoice(AudioDevice::Choice::System);
    unsetenv("TAMSOLA_AUDIO");
}

TEST(SdlRouteNames, FromTheDeviceName)
{
    // A name mentioning headphones maps to "Headphone", one mentioning a headset in capitals maps
    // to "HeadsetInOut", and any other name, including the empty one, maps to "Speaker".
    const std::pair<const char*, const char*> cases[] = {
        { "Built-in Audio Analog Stereo", "Speaker" },
        { "USB Headphones", "Headphone" },
        { "Jabra HEADSET", "HeadsetInOut" },
        { "", "Speaker" },
    };
    for (auto [device, route] : cases)
        EXPECT_EQ(SdlAudioDevice::routeNameForDevice(device), route) << device;
}

}
