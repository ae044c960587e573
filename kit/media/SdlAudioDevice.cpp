/*
 * Plays to and records from the default SDL devices, with one playback device and at most one
 * capture open at a time. Each device is opened for 32-bit floats with this object as userdata,
 * and the static thunks turn SDL's byte buffers into frame counts for the stored callbacks on
 * SDL's audio threads. Capture ids let closeCapture ignore calls for a capture that has already
 * been replaced. Playback is opened paused, as SDL opens devices, and setPlaybackRunning pauses
 * and resumes it.
 */
#include "kit/media/SdlAudioDevice.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "kit/core/Log.h"

namespace kit {

static std::string lowercase(std::string_view text)
{
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return result;
}

std::shared_ptr<SdlAudioDevice> SdlAudioDevice::create()
{
    // Each successful init is balanced by the SDL_QuitSubSystem in the destructor, or right below
    // when there is no device.
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return nullptr;
    // Only output devices are counted; a machine with a microphone but no speakers gives no
    // device.
    if (SDL_GetNumAudioDevices(0) == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    // Built with new because the constructor is private, which make_shared cannot reach.
    return std::shared_ptr<SdlAudioDevice>(new SdlAudioDevice);
}

SdlAudioDevice::~SdlAudioDevice()
{
    shutDownMixer();
    // Passing the current id closes whatever capture is open; with none open the id is 0 and
    // nothing happens.
    closeCapture(m_captureId);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

std::string SdlAudioDevice::name() const
{
    const char* driver = SDL_GetCurrentAudioDriver();
    return std::string("sdl:") + (driver ? driver : "?");
}

std::string SdlAudioDevice::routeNameForDevice(std::string_view deviceName)
{
    // Case-insensitive; a headset is checked before headphones, so "USB Headset Headphones" gives
    // "HeadsetInOut".
    auto name = lowercase(deviceName);
    if (name.find("headset") != std::string::npos)
        return "HeadsetInOut";
    if (name.find("headphone") != std::string::npos)
        return "Headphone";
    return "Speaker";
}

std::optional<std::string> SdlAudioDevice::routeName() const
{
    char* deviceName = nullptr;
    SDL_AudioSpec audioSpec;
    // SDL allocates the name it returns, hence the SDL_free; when the default device cannot be
    // read, the first output device's name is used instead.
    if (SDL_GetDefaultAudioInfo(&deviceName, &audioSpec, 0) == 0 && deviceName) {
        std::string route = routeNameForDevice(deviceName);
        SDL_free(deviceName);
        return route;
    }
    if (const char* first = SDL_GetAudioDeviceName(0, 0))
        return routeNameForDevice(first);
    return std::nullopt;
}

void SdlAudioDevice::renderThunk(void* self, Uint8* stream, int length)
{
    auto& device = *static_cast<SdlAudioDevice*>(self);
    // Length is in bytes: 8192 bytes of stereo floats make 1024 frames.
    size_t frames = static_cast<size_t>(length) / (sizeof(float) * device.m_playbackSpec.channels);
    device.m_render(reinterpret_cast<float*>(stream), frames);
}

void SdlAudioDevice::captureThunk(void* self, Uint8* stream, int length)
{
    auto& device = *static_cast<SdlAudioDevice*>(self);
    size_t frames = static_cast<size_t>(length) / (sizeof(float) * device.m_captureChannels);
    device.m_captureCallback(reinterpret_cast<const float*>(stream), frames);
}

bool SdlAudioDevice::openPlayback(RenderCallback render)
{
    // Any previous playback device is closed first, so its callback stops before m_render is
    // replaced.
    closePlayback();
    m_render = std::move(render);
    SDL_AudioSpec want {};
    want.freq = 44100;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = &SdlAudioDevice::renderThunk;
    want.userdata = this;
    SDL_AudioSpec have {};
    // No changes are allowed, so SDL converts from the hardware's format and the spec that comes
    // back matches the one asked for.
    m_playback = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (m_playback == 0) {
        log("audio playback could not open: %@", SDL_GetError());
        m_render = nullptr;
        return false;
    }
    m_playbackSpec = AudioSpec { have.freq, have.channels };
    return true;
}

void SdlAudioDevice::setPlaybackRunning(bool running)
{
    if (m_playback)
        SDL_PauseAudioDevice(m_playback, running ? 0 : 1);
}

void SdlAudioDevice::closePlayback()
{
    if (m_playback)
        SDL_CloseAudioDevice(m_playback);
    m_playback = 0;
    m_render = nullptr;
}

uint64_t SdlAudioDevice::openCapture(const AudioSpec& audioSpec, CaptureCallback capture)
{
    // The current capture is closed even when the new request turns out to be invalid.
    closeCapture(m_captureId);
    // SDL_AudioSpec holds the channel count in a byte; more than 8 channels is refused here.
    if (!capture || audioSpec.sampleRate <= 0 || audioSpec.channels <= 0 || audioSpec.channels > 8)
        return 0;
    m_captureCallback = std::move(capture);
    m_captureChannels = audioSpec.channels;
    SDL_AudioSpec want {};
    want.freq = audioSpec.sampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = static_cast<Uint8>(audioSpec.channels);
    want.samples = 1024;
    want.callback = &SdlAudioDevice::captureThunk;
    want.userdata = this;
    SDL_AudioSpec have {};
    m_capture = SDL_OpenAudioDevice(nullptr, 1, &want, &have, 0);
    if (m_capture == 0) {
        log("audio capture could not open: %@", SDL_GetError());
        m_captureCallback = nullptr;
        return 0;
    }
    // Capture starts delivering at once; unlike playback there is no separate call to run it.
    SDL_PauseAudioDevice(m_capture, 0);
    m_captureId = m_nextCaptureId++;
    return m_captureId;
}

void SdlAudioDevice::closeCapture(uint64_t id)
{
    // A stale or zero id is ignored, so closing an already replaced capture does not close its
    // successor.
    if (id == 0 || id != m_captureId)
        return;
    SDL_CloseAudioDevice(m_capture);
    m_capture = 0;
    m_captureId = 0;
    m_captureCallback = nullptr;
}

}
