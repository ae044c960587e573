/*
 * Holds the process-wide audio device and builds the default one. shared() creates the device
 * through createDefault() on its first call unless setShared() supplied one. createDefault falls
 * back to the null device when the choice is Null or SDL gives no device. Each device makes its
 * mixer on first use and shuts it down through shutDownMixer.
 */
#include "kit/media/AudioDevice.h"

#include "kit/core/Log.h"
#include "kit/media/AudioMixer.h"
#include "kit/media/NullAudioDevice.h"
#include "kit/media/SdlAudioDevice.h"

namespace kit {

// A function-local static, so the slot exists at first use whatever the static initialisation
// order.
static std::shared_ptr<AudioDevice>& sharedDevice()
{
    static std::shared_ptr<AudioDevice> device;
    return device;
}

static AudioDevice::Choice s_defaultChoice = AudioDevice::Choice::System;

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

void AudioDevice::setDefaultChoice(Choice choice)
{
    s_defaultChoice = choice;
}

std::shared_ptr<AudioDevice> AudioDevice::createDefault()
{
    return createDefault(s_defaultChoice);
}

std::shared_ptr<AudioDevice> AudioDevice::createDefault(Choice choice)
{
    std::shared_ptr<AudioDevice> device;
    if (choice == Choice::System)
        device = SdlAudioDevice::create();
    if (!device)
        device = std::make_shared<NullAudioDevice>();
    log("audio device: %@", device->name());
    return device;
}

AudioMixer& AudioDevice::mixer()
{
    // The mixer keeps a reference to this device, so it is made from *this and lives in the
    // device's own member.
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
