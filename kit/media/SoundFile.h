#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include <sndfile.h>

#include "kit/media/FrameReader.h"

namespace kit {

// A sound file opened for reading as float frames: WAV, MP3 (through mpg123) and whatever else
// libsndfile decodes. open() gives nothing for a missing, unreadable or undecodable file.
// Not thread-safe: one user at a time.
class SoundFile final : public FrameReader {
public:
    static std::unique_ptr<SoundFile> open(const std::string& path);
    ~SoundFile() override;
    SoundFile(const SoundFile&) = delete;
    SoundFile& operator=(const SoundFile&) = delete;

    int sampleRate() const override { return m_info.samplerate; }
    int channels() const override { return m_info.channels; }
    // Frame count as the file announces it (an estimate for MP3 without a length tag).
    int64_t frames() const override { return m_info.frames; }
    double duration() const;

    // Reads up to frames interleaved frames; returns how many were read (0 at the end).
    size_t read(float* interleaved, size_t frames) override;
    bool seek(int64_t frame) override;

private:
    SoundFile() = default;

    SNDFILE* m_file { nullptr };
    SF_INFO m_info {};
};

}
