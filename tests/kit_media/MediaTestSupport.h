#pragma once

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sndfile.h>

#include "kit/core/Clock.h"
#include "kit/core/RunLoop.h"
#include "kit/media/AudioDevice.h"
#include "kit/media/NullAudioDevice.h"
#include "support/TemporaryFolder.h"

namespace media_test {

using TempDir = TemporaryFolder;

struct WavContents {
    SF_INFO info {};
    std::vector<unsigned char> bytes;
    bool opened { false };
};

// The raw sample bytes of a file as libsndfile reads them back.
inline WavContents readWav(const std::string& path)
{
    WavContents contents;
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &contents.info);
    if (!file)
        return contents;
    contents.opened = true;
    int bytesPerFrame = contents.info.channels * ((contents.info.format & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_16 ? 2 : 1);
    contents.bytes.resize(static_cast<size_t>(contents.info.frames) * bytesPerFrame);
    sf_count_t n = sf_read_raw(file, contents.bytes.data(), static_cast<sf_count_t>(contents.bytes.size()));
    contents.bytes.resize(n > 0 ? static_cast<size_t>(n) : 0);
    sf_close(file);
    return contents;
}

// Writes a 16-bit WAV whose sample for (frame, channel) is value(frame, channel).
inline void writeWav(const std::string& path, int rate, int channels, int64_t frames, const std::function<float(int64_t, int)>& value)
{
    SF_INFO info {};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    std::vector<float> samples(static_cast<size_t>(frames * channels));
    for (int64_t f = 0; f < frames; ++f) {
        for (int c = 0; c < channels; ++c)
            samples[static_cast<size_t>(f * channels + c)] = value(f, c);
    }
    sf_writef_float(file, samples.data(), frames);
    sf_close(file);
}

constexpr int tracedRate = 44100;

struct WavShape {
    int sampleRate { 44100 };
    int channels { 2 };
    int bits { 16 };
    // What the header says the data size is (none: the real size).
    std::optional<uint32_t> dataSizeField {};
};

// A canonical 44-byte-header WAV file of frames frames; sample(f, c) is the raw sample value.
inline std::string wavFile(const WavShape& shape, int64_t frames, const std::function<int(int64_t, int)>& sample)
{
    auto put = [](std::string& s, uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            s.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    };
    uint32_t blockAlign = static_cast<uint32_t>(shape.channels * shape.bits / 8);
    auto dataSize = static_cast<uint32_t>(frames * blockAlign);
    std::string wav = "RIFF";
    put(wav, 36 + dataSize, 4);
    wav += "WAVEfmt ";
    put(wav, 16, 4);
    put(wav, 1, 2);
    put(wav, static_cast<uint32_t>(shape.channels), 2);
    put(wav, static_cast<uint32_t>(shape.sampleRate), 4);
    put(wav, static_cast<uint32_t>(shape.sampleRate) * blockAlign, 4);
    put(wav, blockAlign, 2);
    put(wav, static_cast<uint32_t>(shape.bits), 2);
    wav += "data";
    put(wav, shape.dataSizeField.value_or(dataSize), 4);
    for (int64_t f = 0; f < frames; ++f) {
        for (int c = 0; c < shape.channels; ++c)
            put(wav, static_cast<uint32_t>(sample(f, c)), shape.bits / 8);
    }
    return wav;
}

// 16-bit stereo at tracedRate (the null device's rate) whose two samples name their frame, so that every frame
// played can be traced back to its place in the file (no sample is 0).
inline std::string tracedWav(double seconds)
{
    return wavFile({}, std::llround(seconds * tracedRate), [](int64_t f, int c) { return static_cast<int>(c == 0 ? 1 + f % 16384 : 1 + f / 16384); });
}

inline int64_t tracedFrame(const float* frame)
{
    auto left = std::lround(frame[0] * 32768.0f);
    auto right = std::lround(frame[1] * 32768.0f);
    if (left == 0 && right == 0)
        return -1;
    return (right - 1) * 16384 + (left - 1);
}

// The sample a recorder turns into the unsigned byte b.
inline float sampleForByte(int b)
{
    return static_cast<float>(b - 128) / 128.0f;
}

// Main run loop on a manual clock and a null audio device shared by every player and recorder.
class MediaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto& loop = kit::RunLoop::main();
        loop.reset();
        loop.adoptCurrentThread();
        loop.setClock(clock);
        device = std::make_shared<kit::NullAudioDevice>();
        kit::AudioDevice::setShared(device);
    }
    void TearDown() override
    {
        kit::AudioDevice::setShared(nullptr);
        device = nullptr;
        kit::RunLoop::main().reset();
        kit::RunLoop::main().setClock(nullptr);
    }
    void advance(double seconds) { kit::RunLoop::main().advance(seconds); }

    std::shared_ptr<kit::ManualClock> clock { std::make_shared<kit::ManualClock>() };
    std::shared_ptr<kit::NullAudioDevice> device;
    TempDir temp;
};

}
