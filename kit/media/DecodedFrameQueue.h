#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "kit/media/FrameReader.h"

namespace kit {

// Frames of a stream decoded ahead of playback: the main thread, which decodes the stream as it
// arrives, pushes them in chunks; the audio device's thread reads them (as the FrameReader of a
// PlaybackSource). Only these sample buffers cross between the two.
//
// The queue knows which frame of the sound it hands out next, and every chunk says where it
// starts, so chunks decoded before a seek are refused rather than played at the wrong place.
// Playback waits (isWaiting) until enough is queued, at the start, after a seek and after
// running dry; each time it runs dry it waits for twice as much (up to maximumWait), so a
// stream slower than playback plays in longer stretches instead of stuttering. When the queue
// runs low, or a seek on the device's side asks for frames it does not hold, wantsFrames is
// posted to the main queue.
class DecodedFrameQueue final : public FrameReader, public std::enable_shared_from_this<DecodedFrameQueue> {
public:
    static constexpr double startingWait = 0.25;
    static constexpr double maximumWait = 2.0;
    static constexpr double decodeAhead = 3.0;
    static constexpr double refillBelow = 2.5;

    DecodedFrameQueue(int sampleRate, int channels, std::function<void()> wantsFrames);

    // Main thread.
    // The frame that the next chunk must start with.
    int64_t endFrame() const;
    // How many frames to decode now to be decodeAhead seconds ahead (0 once the end is queued).
    int64_t framesWanted() const;
    // Queues interleaved frames starting at firstFrame; false (nothing queued) when firstFrame is
    // not endFrame().
    bool push(int64_t firstFrame, std::vector<float> interleaved);
    // The sound ends at frame (ignored unless frame is endFrame()).
    void pushEnd(int64_t frame);
    // Drops what is queued: the frames handed out next start at frame.
    void restartAt(int64_t frame);

    // FrameReader, on the device's thread. The length is not the queue's to know.
    int sampleRate() const override { return m_sampleRate; }
    int channels() const override { return m_channels; }
    int64_t frames() const override { return -1; }
    size_t read(float* interleaved, size_t frames) override;
    bool isWaiting() const override;
    bool seek(int64_t frame) override;

private:
    void clear(int64_t frame);
    void drop(int64_t frames);
    void askForFramesIfLow();

    const int m_sampleRate;
    const int m_channels;
    const std::function<void()> m_wantsFrames;

    mutable std::mutex m_mutex;
    std::deque<std::vector<float>> m_chunks;
    size_t m_frontOffset { 0 };
    int64_t m_readFrame { 0 };
    int64_t m_queuedFrames { 0 };
    bool m_endQueued { false };
    bool m_buffering { true };
    bool m_waiting { false };
    int64_t m_waitFrames { 0 };
    std::atomic<bool> m_askPosted { false };
};

}
