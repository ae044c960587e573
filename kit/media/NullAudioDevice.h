#pragma once

#include <deque>
#include <memory>
#include <vector>

#include "kit/core/Forward.h"
#include "kit/core/Timer.h"
#include "kit/media/AudioDevice.h"

namespace kit {

// An audio device without hardware: playback is pulled and thrown away, capture delivers the
// samples that tests fed and then silence. Both are paced by the main run loop's clock on a
// 10 ms timer, so on a ManualClock nothing moves until the test advances time; all callbacks
// run on the main thread. The timer runs only while playback runs or a capture is open.
class NullAudioDevice final : public AudioDevice {
public:
    static constexpr double tickInterval = 0.01;

    explicit NullAudioDevice(AudioSpec playbackSpec = {});
    ~NullAudioDevice() override;

    std::string name() const override { return "null"; }
    std::optional<std::string> routeName() const override { return m_routeName; }
    // Tests choose the route ("Headphone", ...; none: the route cannot be read).
    void setRouteName(std::optional<std::string> name) { m_routeName = std::move(name); }

    AudioSpec playbackSpec() const override { return m_playbackSpec; }
    bool openPlayback(RenderCallback) override;
    void setPlaybackRunning(bool) override;
    void closePlayback() override;
    bool isPlaybackRunning() const { return m_playbackRunning; }
    // Frames pulled from the mixer since playback opened.
    int64_t playedFrames() const { return m_playedFrames; }
    // Tests and benchmarks see every buffer pulled from the mixer, as it is pulled.
    void setPlaybackObserver(RenderCallback observer) { m_playbackObserver = std::move(observer); }

    uint64_t openCapture(const AudioSpec&, CaptureCallback) override;
    void closeCapture(uint64_t id) override;
    bool isCapturing() const { return m_captureId != 0; }
    // What the microphone hears next while a capture is open: interleaved samples in the
    // capture's channel count. Whatever is left when the capture closes is dropped.
    void feedCapture(const std::vector<float>& interleaved);

    // Delivers everything due at the clock's current time (the timer calls it too).
    void pump();

private:
    void updateTimer();

    AudioSpec m_playbackSpec;
    std::optional<std::string> m_routeName { "Speaker" };

    RenderCallback m_render;
    RenderCallback m_playbackObserver;
    bool m_playbackRunning { false };
    double m_playbackAnchor { 0 };
    int64_t m_playbackFramesSinceAnchor { 0 };
    int64_t m_playedFrames { 0 };
    std::vector<float> m_renderBuffer;

    CaptureCallback m_capture;
    AudioSpec m_captureSpec;
    uint64_t m_captureId { 0 };
    uint64_t m_nextCaptureId { 1 };
    double m_captureAnchor { 0 };
    int64_t m_capturedFrames { 0 };
    std::deque<float> m_fed;
    std::vector<float> m_captureBuffer;

    TimerHandle m_timer;
};

}
