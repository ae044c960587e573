/*
 * Stores the category and speaker override as plain state, and both setters always succeed. The
 * route name comes from the shared device, which is created on first use.
 */
#include "kit/media/AudioSession.h"

#include "kit/media/AudioDevice.h"

namespace kit {

AudioSession& AudioSession::sharedInstance()
{
    static AudioSession session;
    return session;
}

bool AudioSession::setCategory(Category category)
{
    m_category = category;
    return true;
}

std::optional<std::string> AudioSession::currentRouteName() const
{
    return AudioDevice::shared()->routeName();
}

bool AudioSession::overrideOutputToSpeaker(bool speaker)
{
    m_speakerOverride = speaker;
    return true;
}

void AudioSession::reset()
{
    m_category = Category::SoloAmbient;
    m_speakerOverride = false;
}

}
