#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "kit/media/AudioSpec.h"
#include "kit/media/Forward.h"

namespace kit {

// The machine's speakers and microphone behind one small interface: SdlAudioDevice for real
// devices, NullAudioDevice (paced by the run loop's clock) for headless runs and tests.
// Playback is pulled through one render callback (the device's mixer); capture pushes frames to
// one capture callback at a time. Callbacks may run on the device's own thread: they touch
// sample buffers only. Everything else belongs to the main thread.
class AudioDevice : public std::enable_shared_from_this<AudioDevice> {
public:
    using RenderCallback = std::function<void(float* interleaved, size_t frames)>;
    using CaptureCallback = std::function<void(const float* interleaved, size_t frames)>;

    virtual ~AudioDevice();

    // The device every player and recorder uses. Chosen on first use by createDefault() unless
    // set before.
    static std::shared_ptr<AudioDevice> shared();
    static void setShared(std::shared_ptr<AudioDevice>);
    enum class Choice {
        // SDL when an audio driver offers a playback device, else the null device.
        System,
        // Always the null device (headless runs).
        Null,
    };
    // The device shared() creates on first use; the application passes its setting in.
    static void setDefaultChoice(Choice);
    static std::shared_ptr<AudioDevice> createDefault(Choice);
    static std::shared_ptr<AudioDevice> createDefault();

    virtual std::string name() const = 0;
    // The name of the current output route: "Headphone", "HeadsetInOut", "Speaker"; none when it
    // cannot be read.
    virtual std::optional<std::string> routeName() const = 0;

    // Playback: opened stopped; the render callback fills frames of playbackSpec() while running.
    virtual AudioSpec playbackSpec() const = 0;
    virtual bool openPlayback(RenderCallback) = 0;
    virtual void setPlaybackRunning(bool) = 0;
    virtual void closePlayback() = 0;

    // Capture in the given format (the device converts). A new capture replaces the previous one.
    // Returns an id for closeCapture, 0 on failure. closeCapture delivers what is due first and
    // ignores ids that are no longer current; once it returns, the callback is not called again.
    virtual uint64_t openCapture(const AudioSpec&, CaptureCallback) = 0;
    virtual void closeCapture(uint64_t id) = 0;

    // The mixer that players add their sources to; created on first use.
    AudioMixer& mixer();

protected:
    AudioDevice() = default;
    // Subclasses call this first in their destructors so no callback outlives them.
    void shutDownMixer();

private:
    std::shared_ptr<AudioMixer> m_mixer;
};

}
