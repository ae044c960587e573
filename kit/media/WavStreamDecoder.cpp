/*
 * Parses a RIFF WAV header from bytes that arrive in pieces and turns the PCM or float frames that
 * follow into interleaved floats. prepare() must succeed before frames(), decode(), atEnd() or
 * seek() report anything, and until then it rescans the chunks from the start on each call.
 * frames() combines the data chunk's size, the announced length and what has arrived. decode() and
 * seek() both keep the read position within that total whenever it is known.
 */
#include "kit/media/WavStreamDecoder.h"

#include <algorithm>
#include <cstring>

namespace kit {

// Chunks before the sound data (format, lists, tags) larger than this are not waited for.
static constexpr size_t maximumHeaderBytes = size_t(1) << 20;

static uint32_t le16(const unsigned char* b)
{
    return static_cast<uint32_t>(b[0] | b[1] << 8);
}

static uint32_t le32(const unsigned char* b)
{
    return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
}

bool WavStreamDecoder::prepare()
{
    // Once the decoder is ready or has failed, the answer is final, and a failed decoder stays
    // unready.
    if (m_ready || hasFailed())
        return m_ready;
    auto bytes = reinterpret_cast<const unsigned char*>(m_bytes.data());
    // Chunks begin after the 12 bytes of the RIFF header. Each chunk has a 4-byte id and a 4-byte
    // little-endian size before its payload.
    size_t offset = 12;
    while (offset + 8 <= m_bytes.size()) {
        std::string_view id(m_bytes.data() + offset, 4);
        uint32_t size = le32(bytes + offset + 4);
        if (id == "data") {
            if (!m_hasFormat) {
                fail("the WAV file has no format before its data");
                return false;
            }
            m_dataOffset = offset + 8;
            // A size of 0 or all ones leaves the length open. A usable size is cut down to whole
            // frames, so 1001 bytes with 4-byte frames gives 1000.
            if (size != 0 && size != 0xFFFFFFFF)
                m_dataSize = size - size % static_cast<uint32_t>(m_blockAlign);
            m_ready = true;
            return true;
        }
        // An odd-sized chunk is followed by a pad byte, so a 7-byte chunk at offset 12 puts the
        // next one at 12 + 8 + 7 + 1 = 28.
        size_t next = offset + 8 + size + (size & 1);
        if (id == "fmt ") {
            // The format chunk is waited for until all its bytes are there. Other chunks are
            // stepped over even when they have not fully arrived.
            if (next > m_bytes.size())
                break;
            if (!readFormat(std::string_view(m_bytes.data() + offset + 8, size)))
                return false;
        }
        offset = next;
        // Limits how far the header may run before the data chunk, so a file without one fails
        // instead of being waited for.
        if (offset > maximumHeaderBytes) {
            fail("the WAV file has no data chunk");
            return false;
        }
    }
    // Without more input the data chunk can never arrive. Otherwise false only means not yet.
    if (m_inputComplete)
        fail("the WAV file ends before its data");
    return false;
}

bool WavStreamDecoder::readFormat(std::string_view chunk)
{
    auto b = reinterpret_cast<const unsigned char*>(chunk.data());
    // The first 16 bytes hold the tag, channels, rate, byte rate (unused), block align and bits
    // per sample, at offsets 0, 2, 4, 8, 12 and 14.
    if (chunk.size() < 16) {
        fail("the WAV format chunk is too short");
        return false;
    }
    uint32_t tag = le16(b);
    uint32_t channels = le16(b + 2);
    uint32_t rate = le32(b + 4);
    uint32_t blockAlign = le16(b + 12);
    uint32_t bits = le16(b + 14);
    // The extensible layout names the real format in the first two bytes of its sub-format.
    if (tag == 0xFFFE && chunk.size() >= 26)
        tag = le16(b + 24);
    bool known = false;
    if (tag == 1) {
        known = true;
        switch (bits) {
        case 8: m_encoding = Encoding::Unsigned8; break;
        case 16: m_encoding = Encoding::Signed16; break;
        case 24: m_encoding = Encoding::Signed24; break;
        case 32: m_encoding = Encoding::Signed32; break;
        default: known = false;
        }
    } else if (tag == 3) {
        known = bits == 32 || bits == 64;
        m_encoding = bits == 64 ? Encoding::Float64 : Encoding::Float32;
    }
    // The block align must match the channels and sample width, so stereo 16-bit must be 4. This
    // matters because decode() steps within a frame by the sample width and to the next frame by
    // the block align.
    if (!known || channels == 0 || channels > 16 || rate == 0 || rate > 768000 || blockAlign != channels * bits / 8) {
        fail("the WAV file's sample format is not supported");
        return false;
    }
    m_sampleRate = static_cast<int>(rate);
    m_channels = static_cast<int>(channels);
    m_blockAlign = static_cast<int>(blockAlign);
    m_bytesPerSample = static_cast<int>(bits / 8);
    m_hasFormat = true;
    return true;
}

std::optional<int64_t> WavStreamDecoder::frames() const
{
    if (!m_ready)
        return std::nullopt;
    // Once the input is complete, the count is what arrived, capped by the header's size. For
    // example, 4000 bytes with a 1000-byte data chunk and 4-byte frames gives 250.
    auto arrived = static_cast<int64_t>(m_bytes.size() - m_dataOffset);
    if (m_inputComplete)
        return std::min(arrived, m_dataSize.value_or(arrived)) / m_blockAlign;
    // While bytes are still coming, the header's size is used unless the announced length leaves
    // less room for it. Otherwise the announced length minus the header gives the count, so 1044
    // announced with data at 44 and 4-byte frames gives 250. With neither known, the count stays
    // open.
    int64_t announced = m_expectedLength - static_cast<int64_t>(m_dataOffset);
    if (m_dataSize && (m_expectedLength < 0 || *m_dataSize <= announced))
        return *m_dataSize / m_blockAlign;
    if (m_expectedLength >= 0)
        return std::max<int64_t>(0, announced) / m_blockAlign;
    return std::nullopt;
}

float WavStreamDecoder::sampleAt(const unsigned char* b) const
{
    switch (m_encoding) {
    // Unsigned 8-bit samples are centred on 128.
    case Encoding::Unsigned8: return (static_cast<float>(b[0]) - 128.0f) / 128.0f;
    case Encoding::Signed16: return static_cast<float>(static_cast<int16_t>(le16(b))) / 32768.0f;
    case Encoding::Signed24: {
        // The three bytes go into the top of a 32-bit word so the cast sign-extends them. Bytes 00
        // 00 80 give 0x80000000, which scales to -1.0.
        uint32_t bits = static_cast<uint32_t>(b[0]) << 8 | static_cast<uint32_t>(b[1]) << 16 | static_cast<uint32_t>(b[2]) << 24;
        return static_cast<float>(static_cast<int32_t>(bits)) / 2147483648.0f;
    }
    case Encoding::Signed32: return static_cast<float>(static_cast<int32_t>(le32(b))) / 2147483648.0f;
    case Encoding::Float32: {
        uint32_t bits = le32(b);
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    case Encoding::Float64: {
        uint64_t bits = le32(b) | static_cast<uint64_t>(le32(b + 4)) << 32;
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return static_cast<float>(value);
    }
    }
    return 0;
}

size_t WavStreamDecoder::decode(float* out, size_t wanted)
{
    if (!m_ready)
        return 0;
    // Only whole frames that have arrived are decoded, and never past the known total. The
    // caller's buffer needs room for wanted times channels floats.
    int64_t available = static_cast<int64_t>(m_bytes.size() - m_dataOffset) / m_blockAlign;
    if (auto total = frames())
        available = std::min(available, *total);
    // A position beyond what has arrived, as after a seek, yields 0 frames until the data reaches
    // it.
    int64_t n = std::clamp<int64_t>(available - m_position, 0, static_cast<int64_t>(wanted));
    auto bytes = reinterpret_cast<const unsigned char*>(m_bytes.data()) + m_dataOffset + m_position * m_blockAlign;
    for (int64_t i = 0; i < n * m_channels; ++i)
        out[i] = sampleAt(bytes + i * m_bytesPerSample);
    m_position += n;
    return static_cast<size_t>(n);
}

bool WavStreamDecoder::atEnd() const
{
    // While the total is unknown the end is not known either, so this stays false.
    auto total = frames();
    return total && m_position >= *total;
}

void WavStreamDecoder::seek(int64_t frame)
{
    // With the total still unknown, the position may lie past the arrived bytes, and decode() then
    // waits there.
    m_position = std::max<int64_t>(0, frame);
    if (auto total = frames())
        m_position = std::min(m_position, *total);
}

}
