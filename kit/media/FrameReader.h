#pragma once

#include <cstddef>
#include <cstdint>

namespace kit {

// Where a PlaybackSource takes its frames from: a sound file on disk, or the frames of a stream
// decoded while it arrives. read() and seek() run on the audio device's thread, one call at a
// time; the rest is fixed when the reader is made.
class FrameReader {
public:
    virtual ~FrameReader() = default;

    virtual int sampleRate() const = 0;
    virtual int channels() const = 0;
    // Frames in the whole sound, or -1 while that is not known.
    virtual int64_t frames() const = 0;

    // Reads up to frames interleaved frames and returns how many were read. 0 means the end,
    // unless isWaiting() then says that the frames that come next have not arrived yet.
    virtual size_t read(float* interleaved, size_t frames) = 0;
    virtual bool isWaiting() const { return false; }
    virtual bool seek(int64_t frame) = 0;
};

}
