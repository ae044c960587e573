/*
 * Holds the input bytes that StreamDecoder's subclasses decode and picks a subclass from a file's
 * first bytes. sniff() answers NeedMoreData until the bytes are enough to tell a WAV header, an
 * ID3 tag or an MPEG frame header apart from anything else; create() maps the answer to a decoder.
 * append() keeps the bytes within maximumBytes, and fail() keeps only the first error.
 */
#include "kit/media/StreamDecoder.h"

#include <algorithm>

#include "kit/media/Mp3StreamDecoder.h"
#include "kit/media/WavStreamDecoder.h"

namespace kit {

// An MPEG audio frame header: 11 sync bits, then a version, layer, bit rate and sample rate
// that are not the reserved values.
static bool isMpegFrameHeader(const unsigned char* b)
{
    if (b[0] != 0xFF || (b[1] & 0xE0) != 0xE0)
        return false;
    int version = (b[1] >> 3) & 3;
    int layer = (b[1] >> 1) & 3;
    int bitrate = b[2] >> 4;
    int rate = (b[2] >> 2) & 3;
    return version != 1 && layer != 0 && bitrate != 15 && rate != 3;
}

StreamDecoder::Kind StreamDecoder::sniff(std::string_view head)
{
    auto bytes = reinterpret_cast<const unsigned char*>(head.data());
    if (head.size() >= 12 && head.starts_with("RIFF") && head.substr(8, 4) == "WAVE")
        return Kind::Wav;
    if (head.size() >= 3 && head.starts_with("ID3"))
        return Kind::Mp3;
    if (head.size() >= 4 && isMpegFrameHeader(bytes))
        return Kind::Mp3;
    if (head.empty())
        return Kind::NeedMoreData;
    // Too short to tell, unless what there is already rules both out.
    bool mayBeWav = head.size() < 12 && std::string_view("RIFF").starts_with(head.substr(0, 4));
    bool mayBeTag = head.size() < 3 && std::string_view("ID3").starts_with(head);
    bool mayBeFrame = head.size() < 4 && bytes[0] == 0xFF;
    return mayBeWav || mayBeTag || mayBeFrame ? Kind::NeedMoreData : Kind::NotAudio;
}

std::unique_ptr<StreamDecoder> StreamDecoder::create(Kind kind)
{
    switch (kind) {
    case Kind::Wav: return std::make_unique<WavStreamDecoder>();
    case Kind::Mp3: return std::make_unique<Mp3StreamDecoder>();
    case Kind::NeedMoreData:
    case Kind::NotAudio: return nullptr;
    }
    return nullptr;
}

StreamDecoder::~StreamDecoder() = default;

void StreamDecoder::append(std::string_view bytes)
{
    // Bytes after finishInput or after a failure are dropped.
    if (m_inputComplete || hasFailed())
        return;
    if (m_bytes.size() + bytes.size() > maximumBytes) {
        fail("the file is too large");
        return;
    }
    // Reserves once, on the first append, for the announced length capped at maximumBytes, so a
    // large file is not copied again as it grows.
    if (m_bytes.empty() && m_expectedLength > 0)
        m_bytes.reserve(static_cast<size_t>(std::min<int64_t>(m_expectedLength, maximumBytes)));
    m_bytes.append(bytes);
}

void StreamDecoder::finishInput()
{
    // Repeated calls do nothing, so didFinishInput runs once.
    if (m_inputComplete)
        return;
    m_inputComplete = true;
    didFinishInput();
}

void StreamDecoder::fail(std::string error)
{
    // Only the first error is kept; an empty message gets a generic one.
    if (m_error.empty())
        m_error = error.empty() ? "the data does not decode" : std::move(error);
}

}
