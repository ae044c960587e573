#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "kit/net/ReplyLimits.h"

namespace kit {

// Turns the bytes of a sound file into float frames while the file is still arriving. The
// bytes are kept in memory, so any position that has arrived can be decoded again after a seek;
// decode() gives what the bytes so far allow and picks up again when more arrive. WAV and MP3
// (WavStreamDecoder, Mp3StreamDecoder). Main thread only.
class StreamDecoder {
public:
    enum class Kind {
        NeedMoreData,
        Wav,
        Mp3,
        NotAudio,
    };

    // More than this is not kept: the stream fails.
    static constexpr size_t maximumBytes = static_cast<size_t>(net::streamedReadingBytes);

    // What a file that starts with head is (NeedMoreData while head is too short to tell).
    static Kind sniff(std::string_view head);
    // A decoder for Wav or Mp3; nothing for the other kinds.
    static std::unique_ptr<StreamDecoder> create(Kind);

    virtual ~StreamDecoder();

    void append(std::string_view bytes);
    // No more bytes will come.
    void finishInput();
    // The length the server announced (-1: none).
    void setExpectedLength(int64_t bytes) { m_expectedLength = bytes; }

    // Reads as far as needed to know the format: true once sampleRate() and channels() are
    // known; false while more bytes are needed, or when the data does not decode (hasFailed()).
    virtual bool prepare() = 0;
    bool hasFailed() const { return !m_error.empty(); }
    const std::string& error() const { return m_error; }
    int sampleRate() const { return m_sampleRate; }
    int channels() const { return m_channels; }

    // Frames in the whole sound, when known.
    virtual std::optional<int64_t> frames() const = 0;
    // Decodes up to frames interleaved frames at the current position; fewer, or 0, when the
    // bytes that have arrived end sooner (or the sound ends: atEnd()).
    virtual size_t decode(float* interleaved, size_t frames) = 0;
    // Nothing more will come from decode() at this position.
    virtual bool atEnd() const = 0;
    // Decoding continues at frame, as soon as the bytes for it have arrived.
    virtual void seek(int64_t frame) = 0;

protected:
    StreamDecoder() = default;
    virtual void didFinishInput() { }
    void fail(std::string error);

    std::string m_bytes;
    bool m_inputComplete { false };
    int64_t m_expectedLength { -1 };
    int m_sampleRate { 0 };
    int m_channels { 0 };

private:
    std::string m_error;
};

}
