/*
 * Writes microphone capture to a WAV file through libsndfile. prepareToRecord opens the file and
 * wraps it in a Sink. record asks the shared device for capture at the file's rate and channel
 * count, and each captured buffer goes to the Sink on the device's thread. stop closes the
 * capture, keeps the frame count and drops the recorder's reference to the Sink.
 */
#include "kit/media/AudioRecorder.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <vector>

#include <sndfile.h>

#include "kit/media/AudioDevice.h"

namespace kit {

// Accepts whole rates from 1000 to 192000 Hz, one or two channels, and 8- or 16-bit little-endian
// integer PCM: 22050.0 passes, 22050.5 does not.
bool AudioRecorderSettings::isSupported() const
{
    return sampleRate >= 1000 && sampleRate <= 192000 && std::floor(sampleRate) == sampleRate
        && channels >= 1 && channels <= 2 && (bitDepth == 8 || bitDepth == 16) && !isBigEndian && !isFloat;
}

// The open WAV file; written from the device's capture callback.
class AudioRecorder::Sink {
public:
    Sink(SNDFILE* file, int bitDepth, int channels)
        : m_file(file)
        , m_bitDepth(bitDepth)
        , m_channels(channels)
    {
    }
    ~Sink() { sf_close(m_file); }

    void write(const float* samples, size_t frames)
    {
        size_t count = frames * static_cast<size_t>(m_channels);
        if (m_bitDepth == 8) {
            m_bytes.resize(count);
            for (size_t i = 0; i < count; ++i)
                m_bytes[i] = static_cast<unsigned char>(std::clamp(std::lrint(samples[i] * 128.0f) + 128, 0L, 255L));
            sf_write_raw(m_file, m_bytes.data(), static_cast<sf_count_t>(count));
        } else {
            m_shorts.resize(count);
            for (size_t i = 0; i < count; ++i)
                m_shorts[i] = static_cast<short>(std::clamp(std::lrint(samples[i] * 32768.0f), -32768L, 32767L));
            sf_write_short(m_file, m_shorts.data(), static_cast<sf_count_t>(count));
        }
        // Atomic because the main thread reads the count while the device's thread adds to it.
        m_frames += static_cast<int64_t>(frames);
    }
    int64_t frames() const { return m_frames.load(); }

private:
    SNDFILE* m_file;
    int m_bitDepth;
    int m_channels;
    std::vector<unsigned char> m_bytes;
    std::vector<short> m_shorts;
    std::atomic<int64_t> m_frames { 0 };
};

AudioRecorder::AudioRecorder(std::string path, AudioRecorderSettings settings)
    : m_path(std::move(path))
    , m_settings(settings)
{
}

AudioRecorder::~AudioRecorder()
{
    stop();
}

bool AudioRecorder::prepareToRecord()
{
    if (m_sink)
        return true;
    if (!m_settings.isSupported() || m_path.empty())
        return false;
    SF_INFO info {};
    info.samplerate = static_cast<int>(m_settings.sampleRate);
    info.channels = m_settings.channels;
    info.format = SF_FORMAT_WAV | (m_settings.bitDepth == 8 ? SF_FORMAT_PCM_U8 : SF_FORMAT_PCM_16);
    SNDFILE* file = sf_open(m_path.c_str(), SFM_WRITE, &info);
    if (!file)
        return false;
    // libsndfile rewrites the header after each write, so the length fields follow the data.
    sf_command(file, SFC_SET_UPDATE_HEADER_AUTO, nullptr, SF_TRUE);
    m_sink = std::make_shared<Sink>(file, m_settings.bitDepth, m_settings.channels);
    return true;
}

bool AudioRecorder::record()
{
    if (isRecording())
        return true;
    if (!prepareToRecord())
        return false;
    if (!m_device)
        m_device = AudioDevice::shared();
    AudioSpec audioSpec { static_cast<int>(m_settings.sampleRate), m_settings.channels };
    // The callback holds its own reference to the Sink, so the file stays open for as long as the
    // device may still call it.
    m_captureId = m_device->openCapture(audioSpec, [sink = m_sink](const float* samples, size_t frames) {
        sink->write(samples, frames);
    });
    return m_captureId != 0;
}

void AudioRecorder::stop()
{
    // Closing capture first delivers the frames still due, so the count taken next includes them.
    if (m_captureId)
        m_device->closeCapture(m_captureId);
    m_captureId = 0;
    if (m_sink)
        m_recordedAtStop = m_sink->frames();
    m_sink = nullptr;
}

int64_t AudioRecorder::recordedFrames() const
{
    return m_sink ? m_sink->frames() : m_recordedAtStop;
}

}
