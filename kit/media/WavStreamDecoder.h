#pragma once

#include "kit/media/StreamDecoder.h"

namespace kit {

// Decodes a RIFF WAV file as it arrives: linear PCM of 8 (unsigned), 16, 24 or 32 bits, or
// 32- or 64-bit floats, also in the extensible layout. The header gives the frame size, so the
// frames are known as soon as their bytes are there. The length comes from the data chunk's
// size, or from the length the server announced when the header leaves it open (0 or all ones,
// as writers that stream leave it), and is settled by what arrived once the input is complete.
class WavStreamDecoder final : public StreamDecoder {
public:
    bool prepare() override;
    std::optional<int64_t> frames() const override;
    size_t decode(float* interleaved, size_t frames) override;
    bool atEnd() const override;
    void seek(int64_t frame) override;

private:
    enum class Encoding {
        Unsigned8,
        Signed16,
        Signed24,
        Signed32,
        Float32,
        Float64,
    };
    bool readFormat(std::string_view chunk);
    float sampleAt(const unsigned char*) const;

    bool m_ready { false };
    Encoding m_encoding { Encoding::Signed16 };
    int m_blockAlign { 0 };
    int m_bytesPerSample { 0 };
    bool m_hasFormat { false };
    size_t m_dataOffset { 0 };
    // The data chunk's size when the header gives a usable one.
    std::optional<int64_t> m_dataSize;
    int64_t m_position { 0 };
};

}
