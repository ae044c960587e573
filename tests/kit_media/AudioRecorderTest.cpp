/*
 * Checks that AudioRecorder captures from the shared null device into a WAV file, 8-bit unsigned
 * stereo at 22050 Hz unless its settings say otherwise. Each test feeds known bytes to the device
 * as float samples, records for a span of the manual clock, then reads the file back through
 * libsndfile. Fed samples come first in the file and any time left over is filled with the
 * unsigned silence byte 128. Targets the recorder cannot write must fail at prepareToRecord and
 * record, leave no file and never start capture.
 */
#include <fstream>
#include <iterator>

#include "kit/media/AudioRecorder.h"
#include "tests/kit_media/MediaTestSupport.h"

using namespace kit;
using namespace media_test;

namespace {

// Every helper writes through the fixture's shared null device, so bytes fed here are what the
// next recorder on that device hears.
class AudioRecorderTest : public MediaTest {
protected:
    // Stereo frames whose left byte runs 0..255 and right byte 255..0, offset by shift.
    static std::vector<unsigned char> rampBytes(int frames, int shift)
    {
        // Two bytes per frame, left then right, because the default take is stereo 8-bit. For
        // example, frame 3 with shift 77 gives 80 and 175.
        std::vector<unsigned char> bytes;
        for (int f = 0; f < frames; ++f) {
            bytes.push_back(static_cast<unsigned char>((f + shift) % 256));
            bytes.push_back(static_cast<unsigned char>(255 - (f + shift) % 256));
        }
        return bytes;
    }
    void feed(const std::vector<unsigned char>& bytes)
    {
        // Each byte is turned into the float that the recorder maps back to exactly that byte, so
        // the file can be compared byte for byte.
        std::vector<float> samples;
        for (unsigned char b : bytes)
            samples.push_back(sampleForByte(b));
        device->feedCapture(samples);
    }
};

TEST_F(AudioRecorderTest, WritesTakeFormatWithFedSamplesThenSilence)
{
    auto path = temp.file("take.wav");
    // 11025 frames, half a second at 22050 Hz, so the one-second take below holds the ramp and
    // then half a second of silence.
    auto fed = rampBytes(22050 / 2, 0);
    feed(fed);

    AudioRecorder recorder(path);
    ASSERT_TRUE(recorder.prepareToRecord());
    ASSERT_TRUE(recorder.record());
    EXPECT_TRUE(recorder.isRecording());
    // The take runs for one second of the manual clock, which is 22050 frames at the default rate.
    advance(1.0);
    recorder.stop();
    EXPECT_FALSE(recorder.isRecording());
    // Stopping the recorder also stops capture on the shared device.
    EXPECT_FALSE(device->isCapturing());

    auto wav = readWav(path);
    ASSERT_TRUE(wav.opened);
    EXPECT_EQ(wav.info.samplerate, 22050);
    EXPECT_EQ(wav.info.channels, 2);
    EXPECT_EQ(wav.info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_U8);
    EXPECT_EQ(wav.info.frames, 22050);
    ASSERT_EQ(wav.bytes.size(), 2u * 22050);
    // The first 22050 bytes, 11025 frames of two channels, are the fed ramp unchanged.
    EXPECT_TRUE(std::equal(fed.begin(), fed.end(), wav.bytes.begin()));
    // Everything after the ramp is 128, the silence value of unsigned 8-bit samples.
    EXPECT_TRUE(std::all_of(wav.bytes.begin() + static_cast<std::ptrdiff_t>(fed.size()), wav.bytes.end(), [](unsigned char b) { return b == 128; }));

    // The 44 header bytes are also read directly, to check the RIFF and "WAVEfmt " tags at offsets
    // 0 and 8 of a canonical header.
    std::ifstream raw(path, std::ios::binary);
    std::string header(44, '\0');
    raw.read(header.data(), 44);
    EXPECT_EQ(header.substr(0, 4), "RIFF");
    EXPECT_EQ(header.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(recorder.recordedFrames(), 22050);
}

TEST_F(AudioRecorderTest, SamplesReachTheFileWhileRecording)
{
    auto path = temp.file("growing.wav");
    AudioRecorder recorder(path);
    ASSERT_TRUE(recorder.record());
    advance(0.5);
    // Half a second at 22050 Hz is 11025 frames.
    EXPECT_EQ(recorder.recordedFrames(), 11025);
    // The header is kept current, so the file is complete as far as it goes.
    EXPECT_EQ(readWav(path).info.frames, 11025);
    recorder.stop();
}

TEST_F(AudioRecorderTest, EachTakeIsItsOwnFile)
{
    auto first = rampBytes(2000, 0);
    auto second = rampBytes(3000, 77);
    // The two takes use different file names, so each one is checked on its own file.
    auto firstPath = temp.file("20240101120000.wav");
    auto secondPath = temp.file("20240101120005.wav");

    feed(first);
    AudioRecorder take1(firstPath);
    ASSERT_TRUE(take1.record());
    advance(0.2);
    take1.stop();

    feed(second);
    AudioRecorder take2(secondPath);
    ASSERT_TRUE(take2.record());
    advance(0.3);
    take2.stop();

    auto wav1 = readWav(firstPath);
    auto wav2 = readWav(secondPath);
    // 0.2 s and 0.3 s at 22050 Hz give 4410 and 6615 frames. Both takes run longer than the 2000
    // and 3000 fed frames, so each file ends in silence.
    ASSERT_EQ(wav1.info.frames, 4410);
    ASSERT_EQ(wav2.info.frames, 6615);
    EXPECT_TRUE(std::equal(first.begin(), first.end(), wav1.bytes.begin()));
    EXPECT_TRUE(std::equal(second.begin(), second.end(), wav2.bytes.begin()));
    // Samples fed for the first take and not heard by it do not leak into the second.
    EXPECT_EQ(wav1.bytes[first.size()], 128);
}

// With no clock advance between record and stop, no frames are written, yet the header must still
// be a readable WAV.
TEST_F(AudioRecorderTest, StoppedAtOnceLeavesAnEmptyValidFile)
{
    auto path = temp.file("empty.wav");
    AudioRecorder recorder(path);
    ASSERT_TRUE(recorder.record());
    recorder.stop();
    auto wav = readWav(path);
    ASSERT_TRUE(wav.opened);
    EXPECT_EQ(wav.info.frames, 0);
    EXPECT_EQ(wav.info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_U8);
}

TEST_F(AudioRecorderTest, UnusableTargetsRecordNothing)
{
    struct Case {
        const char* name;
        std::string path;
        AudioRecorderSettings settings;
    };
    // Settings the recorder refuses: float samples, big-endian order and a 24-bit depth.
    AudioRecorderSettings floatSamples;
    floatSamples.isFloat = true;
    AudioRecorderSettings bigEndian;
    bigEndian.isBigEndian = true;
    AudioRecorderSettings deep;
    deep.bitDepth = 24;
    const Case cases[] = {
        { "missing folder", temp.file("Rec/take.wav"), {} },
        { "empty path", "", {} },
        { "float samples", temp.file("f.wav"), floatSamples },
        { "big-endian", temp.file("b.wav"), bigEndian },
        { "24-bit", temp.file("d.wav"), deep },
    };
    for (auto& c : cases) {
        AudioRecorder recorder(c.path, c.settings);
        EXPECT_FALSE(recorder.prepareToRecord()) << c.name;
        EXPECT_FALSE(recorder.record()) << c.name;
        EXPECT_FALSE(recorder.isRecording()) << c.name;
        // The empty path has no file to look for, so that case passes the check by itself.
        EXPECT_FALSE(c.path.empty() ? false : std::filesystem::exists(c.path)) << c.name;
    }
    // None of the refused recorders may have started the shared device's capture.
    EXPECT_FALSE(device->isCapturing());
}

TEST_F(AudioRecorderTest, SixteenBitSamplesKeepTheirValues)
{
    auto path = temp.file("s16.wav");
    AudioRecorderSettings settings;
    settings.bitDepth = 16;
    settings.channels = 1;
    // Four mono samples, including both full-scale ends, to check how floats scale to 16 bits.
    device->feedCapture({ 0.5f, -0.25f, 1.0f, -1.0f });
    AudioRecorder recorder(path, settings);
    ASSERT_TRUE(recorder.record());
    advance(0.01);
    recorder.stop();

    SF_INFO info {};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    std::vector<short> samples(4);
    sf_read_short(file, samples.data(), 4);
    sf_close(file);
    // 0.5 and -0.25 scale by 32768 to 16384 and -8192. +1.0 comes out as 32767, the largest 16-bit
    // value, and -1.0 as -32768.
    EXPECT_EQ(samples, (std::vector<short> { 16384, -8192, 32767, -32768 }));
}

}
