#pragma once

#include <functional>
#include <memory>
#include <string>

#include "kit/media/Forward.h"

namespace kit {

// Plays one local sound file (WAV or MP3) through the shared audio device's mixer. create()
// gives nothing when the file cannot be opened. play() continues from currentTime; at the end
// of the file playback stops, currentTime goes back to 0 and the finish handler runs on the main
// thread. Main thread only.
class AudioPlayer : public std::enable_shared_from_this<AudioPlayer> {
public:
    using FinishHandler = std::function<void(AudioPlayer&, bool successfully)>;

    [[nodiscard]] static std::shared_ptr<AudioPlayer> create(const std::string& path);
    ~AudioPlayer();

    // False when the device cannot play.
    bool play();
    void pause();
    // Stops playback; currentTime stays where it is.
    void stop();
    bool isPlaying() const;

    // 0 (silent) to 1 (full).
    float volume() const;
    void setVolume(float);

    double duration() const;
    double currentTime() const;
    void setCurrentTime(double seconds);

    void setFinishHandler(FinishHandler handler) { m_finishHandler = std::move(handler); }
    const std::string& path() const { return m_path; }

private:
    AudioPlayer() = default;
    void didReachEnd();

    std::string m_path;
    std::shared_ptr<AudioDevice> m_device;
    std::shared_ptr<PlaybackSource> m_source;
    FinishHandler m_finishHandler;
    bool m_playing { false };
};

}
