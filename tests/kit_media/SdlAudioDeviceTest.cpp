#include <cstdlib>
#include <fstream>

#include "kit/media/AudioPlayer.h"
#include "kit/media/AudioRecorder.h"
#include "kit/media/SdlAudioDevice.h"
#include "tests/kit_media/MediaTestSupport.h"

using namespace kit;
using namespace media_test;

namespace {

// SDL's disk driver: capture reads raw samples from a file, playback writes them to one, both
// without waiting for the wall clock. These runs go through SDL's own audio threads.
class SdlAudioDeviceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RunLoop::main().reset();
        RunLoop::main().adoptCurrentThread();
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIODELAY", "0", 1);
        setenv("SDL_DISKAUDIOFILE", temp.file("out.raw").c_str(), 1);
        setenv("SDL_DISKAUDIOFILEIN", temp.file("in.raw").c_str(), 1);
    }
    void TearDown() override
    {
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
            int b = (f * 3 + c * 100) % 256;
            expected.push_back(static_cast<unsigned char>(b));
            samples.push_back(sampleForByte(b));
        }
    }
    std::ofstream(temp.file("in.raw"), std::ios::binary).write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(samples.size() * sizeof(float)));

    auto device = SdlAudioDevice::create();
    ASSERT_TRUE(device) << SDL_GetError();
    AudioDevice::setShared(device);
    auto path = temp.file("take.wav");
    AudioRecorder recorder(path);
    ASSERT_TRUE(recorder.record());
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
    EXPECT_DOUBLE_EQ(player->currentTime(), 0.0);
    AudioDevice::setShared(nullptr);
    player = nullptr;
    device = nullptr;

    std::ifstream out(temp.file("out.raw"), std::ios::binary);
    std::vector<float> played;
    float sample;
    while (out.read(reinterpret_cast<char*>(&sample), sizeof sample))
        played.push_back(sample);
    ASSERT_GE(played.size(), 2u * 4410);
    float loudest = 0;
    for (float v : played)
        loudest = std::max(loudest, std::abs(v));
    EXPECT_NEAR(loudest, 99 / 200.0f, 1e-3) << "the file's samples reached the device";
}

TEST_F(SdlAudioDeviceTest, DefaultDeviceFollowsTheEnvironment)
{
    struct Case {
        const char* audio;
        const char* driver;
        const char* device;
    };
    const Case cases[] = {
        { "null", "dummy", "null" },
        { nullptr, "dummy", "sdl:dummy" },
        { "", "disk", "sdl:disk" },
    };
    for (auto& c : cases) {
        if (c.audio)
            setenv("TAMSOLA_AUDIO", c.audio, 1);
        else
            unsetenv("TAMSOLA_AUDIO");
        setenv("SDL_AUDIODRIVER", c.driver, 1);
        EXPECT_EQ(AudioDevice::createDefault()->name(), c.device) << c.driver;
    }
    unsetenv("TAMSOLA_AUDIO");
}

TEST(SdlRouteNames, FromTheDeviceName)
{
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
