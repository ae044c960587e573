#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "kit/media/AudioSpec.h"
#include "kit/media/Forward.h"

namespace kit {

// One sound being played: its position, volume, and the conversion of its frames to the
// device's rate and channels (linear interpolation; mono goes to both sides, channels past the
// second are left out). The frames come from a FrameReader: a file, or a stream that is still
// arriving, in which case the position simply waits (the output stays silent) until the reader
// has the next frames. Owned by its player and, while playing, by the mixer. mixInto runs on
// the device's thread; the other calls on the main thread; a mutex keeps them apart.
class PlaybackSource {
public:
    enum class Progress {
        Playing,
        Ended,
    };

    PlaybackSource(std::shared_ptr<FrameReader>, std::function<void()> endNotifier);
    ~PlaybackSource();

    // 0 while the reader does not know its length.
    double duration() const { return m_duration; }
    double currentTime() const;
    // Kept within 0 and the duration (when known).
    void setCurrentTime(double seconds);
    float volume() const { return m_volume.load(); }
    void setVolume(float volume) { m_volume.store(volume); }

    // Adds up to frames of output to interleaved. At the end of the sound the position goes
    // back to 0 and Ended is returned.
    Progress mixInto(float* interleaved, size_t frames, const AudioSpec&);
    // What the mixer posts to the main queue when the end is reached; fixed at construction.
    const std::function<void()>& endNotifier() const { return m_endNotifier; }

private:
    enum class Next {
        Frame,
        Waiting,
        End,
    };
    Next readFrame(std::array<float, 2>& frame);
    Next prime();
    Next settle();

    mutable std::mutex m_mutex;
    std::shared_ptr<FrameReader> m_reader;
    const std::function<void()> m_endNotifier;
    const int m_sampleRate;
    const int m_channels;
    double m_duration { 0 };
    bool m_lengthKnown { false };
    double m_position { 0 };
    std::atomic<float> m_volume { 1.0f };

    bool m_primed { false };
    bool m_hasPrevious { false };
    bool m_hasNext { false };
    bool m_nextIsEnd { false };
    int64_t m_previousIndex { 0 };
    double m_fraction { 0 };
    std::array<float, 2> m_previous {};
    std::array<float, 2> m_next {};
    std::vector<float> m_readBuffer;
    size_t m_readOffset { 0 };
    size_t m_readCount { 0 };
};

}
