#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "kit/media/Forward.h"

namespace kit {

// Adds the playing sources of one device into its output. The device is opened on the first
// add() and stopped again while nothing plays. add/remove run on the main thread, render on the
// device's thread; a source removed here is never rendered again once remove() returns. When a
// source reaches its end during render, its end notifier is posted to the main queue.
class AudioMixer : public std::enable_shared_from_this<AudioMixer> {
public:
    explicit AudioMixer(AudioDevice&);
    ~AudioMixer();

    // False (and nothing added) when the device's playback cannot open.
    bool add(std::shared_ptr<PlaybackSource>);
    void remove(const PlaybackSource*);
    bool contains(const PlaybackSource*) const;
    size_t activeCount() const;

    void render(float* interleaved, size_t frames);
    // Closes the device's playback; called by the device before it goes away.
    void shutDown();

private:
    void stopIfIdle();

    AudioDevice& m_device;
    mutable std::mutex m_mutex;
    std::vector<std::shared_ptr<PlaybackSource>> m_sources;
    bool m_open { false };
    bool m_running { false };
    std::atomic<bool> m_idleCheckPosted { false };
};

}
