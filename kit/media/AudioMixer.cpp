/*
 * Sums the playing sources into the device's output. add() opens and starts playback. render()
 * mixes on the device's thread under the mutex and drops sources that ended, posting their
 * notifiers. When nothing is left, it posts one stopIfIdle to the main thread.
 */
#include "kit/media/AudioMixer.h"

#include <algorithm>

#include "kit/core/RunLoop.h"
#include "kit/media/AudioDevice.h"
#include "kit/media/PlaybackSource.h"

namespace kit {

AudioMixer::AudioMixer(AudioDevice& device)
    : m_device(device)
{
}

AudioMixer::~AudioMixer() = default;

bool AudioMixer::add(std::shared_ptr<PlaybackSource> source)
{
    // Opening is retried on every add until it succeeds. The callback captures this, and shutDown
    // closes that playback.
    if (!m_open)
        m_open = m_device.openPlayback([this](float* out, size_t frames) { render(out, frames); });
    if (!source || !m_open)
        return false;
    {
        std::lock_guard lock(m_mutex);
        // Adding a source that is already present changes nothing but still returns true.
        if (std::find(m_sources.begin(), m_sources.end(), source) == m_sources.end())
            m_sources.push_back(std::move(source));
    }
    if (!m_running) {
        m_device.setPlaybackRunning(true);
        m_running = true;
    }
    return true;
}

void AudioMixer::remove(const PlaybackSource* source)
{
    std::lock_guard lock(m_mutex);
    std::erase_if(m_sources, [&](auto& s) { return s.get() == source; });
}

bool AudioMixer::contains(const PlaybackSource* source) const
{
    std::lock_guard lock(m_mutex);
    return std::any_of(m_sources.begin(), m_sources.end(), [&](auto& s) { return s.get() == source; });
}

size_t AudioMixer::activeCount() const
{
    std::lock_guard lock(m_mutex);
    return m_sources.size();
}

void AudioMixer::render(float* out, size_t frames)
{
    auto audioSpec = m_device.playbackSpec();
    std::fill(out, out + frames * audioSpec.channels, 0.0f);
    bool idle = false;
    {
        // Holding the mutex across the whole mix is what lets remove() promise that a removed
        // source is never rendered again.
        std::lock_guard lock(m_mutex);
        for (auto it = m_sources.begin(); it != m_sources.end();) {
            if ((*it)->mixInto(out, frames, audioSpec) == PlaybackSource::Progress::Ended) {
                RunLoop::main().post((*it)->endNotifier());
                it = m_sources.erase(it);
            } else {
                ++it;
            }
        }
        idle = m_sources.empty();
    }
    // Several sources can sum past full scale: 0.7 + 0.6 = 1.3 is clipped to 1.
    for (size_t i = 0; i < frames * audioSpec.channels; ++i)
        out[i] = std::clamp(out[i], -1.0f, 1.0f);
    // The exchange keeps a single idle check pending, however many silent buffers render before it
    // runs.
    if (idle && !m_idleCheckPosted.exchange(true)) {
        RunLoop::main().post([weak = weak_from_this()] {
            if (auto mixer = weak.lock())
                mixer->stopIfIdle();
        });
    }
}

void AudioMixer::stopIfIdle()
{
    m_idleCheckPosted = false;
    // Checked again on the main thread because a source may have been added after the render that
    // saw the mixer empty.
    if (activeCount() == 0 && m_running) {
        m_device.setPlaybackRunning(false);
        m_running = false;
    }
}

void AudioMixer::shutDown()
{
    if (m_open)
        m_device.closePlayback();
    m_open = false;
    m_running = false;
    std::lock_guard lock(m_mutex);
    m_sources.clear();
}

}
