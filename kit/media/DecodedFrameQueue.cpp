/*
 * Keeps decoded chunks in a deque whose read position is m_frontOffset frames into the front
 * chunk. m_readFrame + m_queuedFrames is always the frame the next push must start at. Every
 * member runs under m_mutex, and clear, drop and askForFramesIfLow expect their caller to hold it.
 */
#include "kit/media/DecodedFrameQueue.h"

#include <algorithm>
#include <cmath>

#include "kit/core/RunLoop.h"

namespace kit {

static int64_t framesIn(double seconds, int rate)
{
    return static_cast<int64_t>(std::ceil(seconds * rate));
}

DecodedFrameQueue::DecodedFrameQueue(int sampleRate, int channels, std::function<void()> wantsFrames)
    : m_sampleRate(sampleRate)
    , m_channels(channels)
    , m_wantsFrames(std::move(wantsFrames))
    , m_waitFrames(framesIn(startingWait, sampleRate))
{
}

int64_t DecodedFrameQueue::endFrame() const
{
    std::lock_guard lock(m_mutex);
    return m_readFrame + m_queuedFrames;
}

int64_t DecodedFrameQueue::framesWanted() const
{
    std::lock_guard lock(m_mutex);
    if (m_endQueued)
        return 0;
    // At 44100 Hz decodeAhead is 132300 frames; with 50000 queued, 82300 are wanted.
    return std::max<int64_t>(0, framesIn(decodeAhead, m_sampleRate) - m_queuedFrames);
}

bool DecodedFrameQueue::push(int64_t firstFrame, std::vector<float> interleaved)
{
    auto frames = static_cast<int64_t>(interleaved.size() / static_cast<size_t>(m_channels));
    std::lock_guard lock(m_mutex);
    if (m_endQueued || firstFrame != m_readFrame + m_queuedFrames)
        return false;
    // An empty chunk is not stored: read would copy 0 frames from it, and drop(0) would never pop
    // it.
    if (frames == 0)
        return true;
    m_chunks.push_back(std::move(interleaved));
    m_queuedFrames += frames;
    return true;
}

void DecodedFrameQueue::pushEnd(int64_t frame)
{
    std::lock_guard lock(m_mutex);
    // An end found before a seek no longer matches and is ignored.
    if (frame == m_readFrame + m_queuedFrames)
        m_endQueued = true;
}

void DecodedFrameQueue::restartAt(int64_t frame)
{
    std::lock_guard lock(m_mutex);
    clear(frame);
}

void DecodedFrameQueue::clear(int64_t frame)
{
    m_chunks.clear();
    m_frontOffset = 0;
    m_queuedFrames = 0;
    m_readFrame = frame;
    m_endQueued = false;
    m_buffering = true;
    m_waitFrames = framesIn(startingWait, m_sampleRate);
}

// Example: the front chunk holds 1000 frames and has been read up to 900. drop(300) takes the last
// 100 there, pops that chunk and takes 200 from the next.
void DecodedFrameQueue::drop(int64_t frames)
{
    while (frames > 0 && !m_chunks.empty()) {
        auto& front = m_chunks.front();
        auto left = static_cast<int64_t>(front.size() / static_cast<size_t>(m_channels) - m_frontOffset);
        int64_t n = std::min(left, frames);
        m_frontOffset += static_cast<size_t>(n);
        frames -= n;
        m_readFrame += n;
        m_queuedFrames -= n;
        if (n == left) {
            m_chunks.pop_front();
            m_frontOffset = 0;
        }
    }
}

size_t DecodedFrameQueue::read(float* interleaved, size_t frames)
{
    std::lock_guard lock(m_mutex);
    m_waiting = false;
    // While buffering, nothing plays until m_waitFrames are queued or the end is known. The 0
    // returned is marked waiting so it is not taken for the end.
    if (m_buffering) {
        if (m_queuedFrames < m_waitFrames && !m_endQueued) {
            m_waiting = true;
            askForFramesIfLow();
            return 0;
        }
        m_buffering = false;
    }
    size_t done = 0;
    auto channels = static_cast<size_t>(m_channels);
    while (done < frames && !m_chunks.empty()) {
        auto& front = m_chunks.front();
        size_t left = front.size() / channels - m_frontOffset;
        size_t n = std::min(left, frames - done);
        std::copy_n(front.data() + m_frontOffset * channels, n * channels, interleaved + done * channels);
        done += n;
        drop(static_cast<int64_t>(n));
    }
    // Running dry before the end starts buffering again with twice the wait. At 44100 Hz the wait
    // goes 11025, 22050, 44100 frames, then is capped at 88200.
    if (done == 0 && !m_endQueued) {
        m_buffering = true;
        m_waiting = true;
        m_waitFrames = std::min(m_waitFrames * 2, framesIn(maximumWait, m_sampleRate));
    }
    askForFramesIfLow();
    return done;
}

bool DecodedFrameQueue::isWaiting() const
{
    std::lock_guard lock(m_mutex);
    return m_waiting;
}

bool DecodedFrameQueue::seek(int64_t frame)
{
    std::lock_guard lock(m_mutex);
    // A target inside what is queued, including its very end, is reached by dropping frames.
    // Anything else discards the queue and asks for decoding from there.
    if (frame >= m_readFrame && frame <= m_readFrame + m_queuedFrames) {
        drop(frame - m_readFrame);
        return true;
    }
    clear(frame);
    askForFramesIfLow();
    return true;
}

void DecodedFrameQueue::askForFramesIfLow()
{
    // At 44100 Hz a request goes out only while fewer than 110250 frames are queued.
    if (m_endQueued || m_queuedFrames >= framesIn(refillBelow, m_sampleRate))
        return;
    // Only one request is pending at a time. The flag is cleared on the main thread before
    // wantsFrames runs, so a later read or seek can post again. The weak pointer makes the post do
    // nothing once the queue is gone.
    if (m_askPosted.exchange(true))
        return;
    RunLoop::main().post([weak = weak_from_this()] {
        if (auto queue = weak.lock()) {
            queue->m_askPosted = false;
            queue->m_wantsFrames();
        }
    });
}

}
