#pragma once

#include <memory>
#include <optional>
#include <string>

namespace kit {

// Plays a sound file (WAV or MP3) from an http or https address while it arrives. The file is
// fetched as one streamed transfer of the HTTP worker (its redirect rules and proxy settings;
// it counts as network activity until the last byte arrived) into memory, and decoded a few
// seconds ahead of playback. Playback starts as soon as a quarter of a second of sound is
// there. The duration is unknown until known: for WAV from the header (or the announced
// length), for MP3 from its length tag or once the whole file has arrived. A seek within what
// has arrived plays from there at once; a seek beyond it waits (silent, currentTime at the
// target) until the data reaches it. While the data does not keep up, playback pauses and
// resumes by itself.
// At the end playback stops and stays at the end (currentTime == duration, isPlaying() false,
// play() does nothing) until a seek. A failed fetch (network error, non-2xx reply, data that
// does not decode) plays nothing, also when it fails part-way: status() is then Failed. Destroying the
// player cancels the transfer. Main thread only; decoded samples reach the audio device's
// thread only as buffers.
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

    // ReadyToPlay once the format is known from the first bytes.
    Status status() const;
    const std::string& url() const;
    // Why the fetch failed, when it did.
    std::string error() const;

private:
    class State;
    std::shared_ptr<State> m_state;
};

}
