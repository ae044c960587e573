#include "kit/media/AudioDevice.h"

#include <cstdlib>
#include <string_view>

#include "kit/core/Log.h"
#include "kit/media/AudioMixer.h"
#include "kit/media/NullAudioDevice.h"
#include "kit/media/SdlAudioDevice.h"

namespace kit {

static std::shared_ptr<AudioDevice>& sharedDevice()
{
    static std::shared_ptr<AudioDevice> device;
    return device;
}

AudioDevice::~AudioDevice() = default;

std::shared_ptr<AudioDevice> AudioDevice::shared()
{
    auto& device = sharedDevice();
    if (!device)
        device = createDefault();
    return device;
}

void AudioDevice::setShared(std::shared_ptr<AudioDevice> device)
{
    sharedDevice() = std::move(device);
}

std::shared_ptr<AudioDevice> AudioDevice::createDefault()
{
    const char* choice = std::getenv("TAMSOLA_AUDIO");
    std::shared_ptr<AudioDevice> device;
    if (!choice || std::string_view(choice) != "null")
        device = SdlAudioDevice::create();
    if (!device)
        device = std::make_shared<NullAudioDevice>();
    log("audio device: %@", device->name());
    return device;
}

AudioMixer& AudioDevice::mixer()
{
    if (!m_mixer)
        m_mixer = std::make_shared<AudioMixer>(*this);
    return *m_mixer;
}

void AudioDevice::shutDownMixer()
{
    if (m_mixer)
        m_mixer->shutDown();
}

}
