#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "kit/media/AudioSpec.h"
#include "kit/media/Forward.h"

namespace kit {

// The format of a recording: RIFF WAV, little-endian linear PCM. 8-bit samples are unsigned,
// 16-bit signed; float and big-endian samples are not offered.
struct AudioRecorderSettings {
    double sampleRate { 22050.0 };
    int channels { 2 };
    int bitDepth { 8 };
    bool isBigEndian { false };
    bool isFloat { false };

    bool isSupported() const;
};

// Records the shared audio device's capture into a WAV file. The file is created by
// prepareToRecord (or record), grows as samples arrive (its header is kept current, so a file
// cut short is still readable) and is complete after stop(). Samples cross from the device's
// thread straight into the file; nothing accumulates in memory. Main thread only.
class AudioRecorder {
public:
    AudioRecorder(std::string path, AudioRecorderSettings = {});
    ~AudioRecorder();
    AudioRecorder(const AudioRecorder&) = delete;
    AudioRecorder& operator=(const AudioRecorder&) = delete;

    // Creates the file; false when the settings are not supported or the file cannot be made.
    bool prepareToRecord();
    // Starts (or resumes) taking samples from the microphone; false when nothing can be recorded.
    bool record();
    void stop();
    bool isRecording() const { return m_captureId != 0; }

    const std::string& path() const { return m_path; }
    const AudioRecorderSettings& settings() const { return m_settings; }
    // Frames written to the file so far.
    int64_t recordedFrames() const;

private:
    class Sink;

    std::string m_path;
    AudioRecorderSettings m_settings;
    std::shared_ptr<AudioDevice> m_device;
    std::shared_ptr<Sink> m_sink;
    uint64_t m_captureId { 0 };
    int64_t m_recordedAtStop { 0 };
};

}
