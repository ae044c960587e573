#pragma once

#include <memory>
#include <optional>
#include <string>

namespace kit {

// Plays a sound file (WAV or MP3) from an http or https address. The player fetches the whole
// file on its own worker thread (libcurl) into a temporary file, which an AudioPlayer then
// plays; playback starts as soon as the download ends, which is prompt for the short
// recordings and music previews the application plays. The duration is unknown until then.
// At the end playback stops and stays at the end (currentTime == duration, isPlaying() false,
// play() does nothing) until a seek. A failed fetch (network error, non-2xx reply, a file that does not
// decode) plays nothing. Destroying the player cancels the fetch and removes the temporary
// file. Main thread only.
class StreamPlayer {
public:
    enum class Status {
        Loading,
        ReadyToPlay,
        Failed,
    };

    explicit StreamPlayer(std::string url);
    ~StreamPlayer();
    StreamPlayer(const StreamPlayer&) = delete;
    StreamPlayer& operator=(const StreamPlayer&) = delete;

    void play();
    void pause();
    // Playback was asked for and not paused since (also while still loading).
    bool isPlaying() const;

    double currentTime() const;
    std::optional<double> duration() const;
    void seek(double seconds);

    Status status() const;
    const std::string& url() const;
    // Why the fetch failed, when it did.
    std::string error() const;

private:
    class State;
    std::shared_ptr<State> m_state;
};

}
