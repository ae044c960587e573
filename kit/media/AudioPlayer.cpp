/*
 * Wraps an opened sound file in a PlaybackSource and plays it by adding that source to the shared
 * device's mixer; pausing removes it. The source's end notifier reaches didReachEnd through a weak
 * pointer, so a pending notification never keeps the player alive.
 */
#include "kit/media/AudioPlayer.h"

#include <algorithm>
#include <cmath>

#include "kit/media/AudioDevice.h"
#include "kit/media/AudioMixer.h"
#include "kit/media/PlaybackSource.h"
#include "kit/media/SoundFile.h"

namespace kit {

std::shared_ptr<AudioPlayer> AudioPlayer::create(const std::string& path)
{
    auto file = SoundFile::open(path);
    if (!file)
        return nullptr;
    std::shared_ptr<AudioPlayer> player(new AudioPlayer);
    player->m_path = path;
    player->m_device = AudioDevice::shared();
    player->m_source = std::make_shared<PlaybackSource>(std::move(file), [weak = std::weak_ptr(player)] {
        if (auto self = weak.lock())
            self->didReachEnd();
    });
    return player;
}

AudioPlayer::~AudioPlayer()
{
    // Taking the source out of the mixer stops render from touching it once the player is gone.
    m_device->mixer().remove(m_source.get());
}

bool AudioPlayer::play()
{
    m_playing = m_device->mixer().add(m_source);
    return m_playing;
}

void AudioPlayer::pause()
{
    m_playing = false;
    m_device->mixer().remove(m_source.get());
}

void AudioPlayer::stop()
{
    pause();
}

bool AudioPlayer::isPlaying() const
{
    return m_playing;
}

float AudioPlayer::volume() const
{
    return m_source->volume();
}

void AudioPlayer::setVolume(float volume)
{
    // NaN and infinities become 0; 1.5 becomes 1 and -0.2 becomes 0.
    m_source->setVolume(std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f);
}

double AudioPlayer::duration() const
{
    return m_source->duration();
}

double AudioPlayer::currentTime() const
{
    return m_source->currentTime();
}

void AudioPlayer::setCurrentTime(double seconds)
{
    m_source->setCurrentTime(seconds);
}

void AudioPlayer::didReachEnd()
{
    // Ignored when the player was paused, or when play() put the source back into the mixer before
    // this posted notification ran.
    if (!m_playing || m_device->mixer().contains(m_source.get()))
        return;
    m_playing = false;
    if (auto handler = m_finishHandler)
        handler(*this, true);
}

}
