/*
 * Stands in for real audio hardware by driving the render and capture callbacks from the main run
 * loop's clock instead of a sound card. Each direction keeps an anchor time and a count of frames
 * delivered since it, and pump() hands over the difference between the frames the elapsed time
 * calls for and that count, in chunks of at most chunkFrames. Opening, closing or starting a
 * direction resets its anchor and then calls updateTimer, which starts or stops the repeating
 * timer that calls pump.
 */
#include "kit/media/NullAudioDevice.h"

#include <algorithm>
#include <cmath>

#include "kit/core/RunLoop.h"

namespace kit {

static constexpr size_t chunkFrames = 1024;

// Elapsed time before the anchor counts as zero; the product is rounded to the nearest frame, so
// 0.0125 s at 48000 Hz gives 600.
static int64_t framesAt(double seconds, int rate)
{
    return std::llround(std::max(0.0, seconds) * rate);
}

NullAudioDevice::NullAudioDevice(AudioSpec playbackSpec)
    : m_playbackSpec(playbackSpec)
{
}

NullAudioDevice::~NullAudioDevice()
{
    shutDownMixer();
}

bool NullAudioDevice::openPlayback(RenderCallback render)
{
    m_render = std::move(render);
    m_playbackRunning = false;
    return true;
}

void NullAudioDevice::setPlaybackRunning(bool running)
{
    // Ignored before openPlayback or when the state would not change, so repeated calls never
    // reset the anchor.
    if (!m_render || running == m_playbackRunning)
        return;
    // Frames already due are delivered before stopping, and restarting resets the anchor, so the
    // stopped time is never made up afterwards.
    if (!running)
        pump();
    m_playbackRunning = running;
    m_playbackAnchor = RunLoop::main().now();
    m_playbackFramesSinceAnchor = 0;
    updateTimer();
}

void NullAudioDevice::closePlayback()
{
    setPlaybackRunning(false);
    m_render = nullptr;
}

uint64_t NullAudioDevice::openCapture(const AudioSpec& audioSpec, CaptureCallback capture)
{
    if (!capture || audioSpec.sampleRate <= 0 || audioSpec.channels <= 0)
        return 0;
    // Only one capture exists at a time; opening another closes the current one and its unread fed
    // samples.
    if (m_captureId)
        closeCapture(m_captureId);
    m_capture = std::move(capture);
    m_captureSpec = audioSpec;
    // Ids start at 1 and only grow, so a stale id from an earlier capture never matches, and 0
    // stays free to mean failure.
    m_captureId = m_nextCaptureId++;
    m_captureAnchor = RunLoop::main().now();
    m_capturedFrames = 0;
    updateTimer();
    return m_captureId;
}

void NullAudioDevice::closeCapture(uint64_t id)
{
    if (id == 0 || id != m_captureId)
        return;
    // Capture due up to now is delivered before the callback goes away.
    pump();
    m_capture = nullptr;
    m_captureId = 0;
    m_fed.clear();
    updateTimer();
}

void NullAudioDevice::feedCapture(const std::vector<float>& interleaved)
{
    m_fed.insert(m_fed.end(), interleaved.begin(), interleaved.end());
}

void NullAudioDevice::pump()
{
    double now = RunLoop::main().now();
    if (m_playbackRunning && m_render) {
        int64_t due = framesAt(now - m_playbackAnchor, m_playbackSpec.sampleRate) - m_playbackFramesSinceAnchor;
        m_renderBuffer.resize(chunkFrames * m_playbackSpec.channels);
        // The render callback may stop or close playback, so both are checked again before every
        // chunk.
        while (due > 0 && m_playbackRunning && m_render) {
            size_t n = static_cast<size_t>(std::min<int64_t>(due, chunkFrames));
            m_render(m_renderBuffer.data(), n);
            if (m_playbackObserver)
                m_playbackObserver(m_renderBuffer.data(), n);
            due -= static_cast<int64_t>(n);
            m_playbackFramesSinceAnchor += static_cast<int64_t>(n);
            m_playedFrames += static_cast<int64_t>(n);
        }
    }
    if (m_captureId && m_capture) {
        // For example 31.25 ms at 48000 Hz makes 1500 frames due, delivered as 1024 then 476.
        int64_t due = framesAt(now - m_captureAnchor, m_captureSpec.sampleRate) - m_capturedFrames;
        size_t channels = static_cast<size_t>(m_captureSpec.channels);
        while (due > 0) {
            size_t n = static_cast<size_t>(std::min<int64_t>(due, chunkFrames));
            // Fed samples fill the start of the chunk and the rest stays zero, so an empty feed
            // gives silence.
            m_captureBuffer.assign(n * channels, 0.0f);
            size_t fromFeed = std::min(m_fed.size(), n * channels);
            std::copy_n(m_fed.begin(), fromFeed, m_captureBuffer.begin());
            m_fed.erase(m_fed.begin(), m_fed.begin() + static_cast<std::ptrdiff_t>(fromFeed));
            m_capture(m_captureBuffer.data(), n);
            due -= static_cast<int64_t>(n);
            m_capturedFrames += static_cast<int64_t>(n);
        }
    }
}

void NullAudioDevice::updateTimer()
{
    bool needed = m_playbackRunning || m_captureId != 0;
    if (needed && !m_timer.isActive()) {
        // The timer holds only a weak reference, so it never keeps the device alive; a tick after
        // destruction does nothing.
        std::weak_ptr<AudioDevice> weak = weak_from_this();
        m_timer = RunLoop::main().scheduleRepeating(tickInterval, [weak](Timer&) {
            if (auto device = weak.lock())
                static_cast<NullAudioDevice&>(*device).pump();
        });
    } else if (!needed) {
        m_timer.stop();
    }
}

}
