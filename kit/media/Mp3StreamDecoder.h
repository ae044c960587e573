#pragma once

#include <vector>

#include "kit/media/StreamDecoder.h"

struct mpg123_handle_struct;

namespace kit {

// Decodes an MP3 file as it arrives, through libmpg123's feed interface. The length is known
// from the start when the file carries a length tag (Xing/LAME), otherwise once the whole file
// has arrived and its frames have been counted. Seeks are exact: mpg123 indexes the frames it
// has read and skips ahead frame by frame to a place past them.
class Mp3StreamDecoder final : public StreamDecoder {
public:
    Mp3StreamDecoder();
    ~Mp3StreamDecoder() override;

    bool prepare() override;
    std::optional<int64_t> frames() const override { return m_frames; }
    size_t decode(float* interleaved, size_t frames) override;
    bool atEnd() const override { return m_atEnd; }
    void seek(int64_t frame) override;

private:
    void didFinishInput() override;
    bool feedMore();
    // One step of mpg123: false when it cannot go on now (more bytes needed, the end, a fault).
    bool step();

    mpg123_handle_struct* m_handle { nullptr };
    size_t m_fed { 0 };
    bool m_ready { false };
    bool m_atEnd { false };
    std::optional<int64_t> m_frames;
    std::vector<float> m_pending;
    size_t m_pendingOffset { 0 };
};

}
