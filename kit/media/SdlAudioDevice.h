#pragma once

#include <SDL.h>

#include "kit/media/AudioDevice.h"

namespace kit {

// The machine's default speakers and microphone through SDL2 (any SDL audio driver, the dummy
// and disk drivers included). SDL converts between the hardware and our float format. Callbacks
// run on SDL's audio threads.
class SdlAudioDevice final : public AudioDevice {
public:
    // Nothing when SDL's audio cannot start or offers no playback device.
    static std::shared_ptr<SdlAudioDevice> create();
    ~SdlAudioDevice() override;

    std::string name() const override;
    std::optional<std::string> routeName() const override;

    AudioSpec playbackSpec() const override { return m_playbackSpec; }
    bool openPlayback(RenderCallback) override;
    void setPlaybackRunning(bool) override;
    void closePlayback() override;

    uint64_t openCapture(const AudioSpec&, CaptureCallback) override;
    void closeCapture(uint64_t id) override;

    // "Headphone" for a device named like headphones, "HeadsetInOut" for a headset, else "Speaker".
    static std::string routeNameForDevice(std::string_view deviceName);

private:
    SdlAudioDevice() = default;
    static void renderThunk(void* self, Uint8* stream, int length);
    static void captureThunk(void* self, Uint8* stream, int length);

    AudioSpec m_playbackSpec;
    SDL_AudioDeviceID m_playback { 0 };
    RenderCallback m_render;
    SDL_AudioDeviceID m_capture { 0 };
    uint64_t m_captureId { 0 };
    uint64_t m_nextCaptureId { 1 };
    int m_captureChannels { 2 };
    CaptureCallback m_captureCallback;
};

}
