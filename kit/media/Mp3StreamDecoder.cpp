/*
 * Decodes MP3 bytes that arrive over time into interleaved float frames with mpg123's feed mode.
 * prepare() steps until the first format appears. decode() copies from the last decoded MP3 frame
 * and steps for more, feeding input as mpg123 asks. seek() resumes feeding at the input byte
 * mpg123_feedseek names. The length comes from mpg123, from a counting pass after all input
 * arrives, or from the final position.
 */
#include "kit/media/Mp3StreamDecoder.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include <mpg123.h>

namespace kit {

// mpg123 looks this far for its first frame before the data counts as not being MP3.
static constexpr size_t maximumBytesBeforeAudio = size_t(1) << 20;
// A 200 KiB input goes in as 64, 64, 64 and 8 KiB over successive NEED_MORE results.
static constexpr size_t feedBytes = 64 * 1024;

// mpg123_init runs once per process. The handle is quiet and in feed mode; on failure error holds
// mpg123's code and the handle is deleted.
static mpg123_handle* openFeed(int& error)
{
    static std::once_flag initialised;
    std::call_once(initialised, [] { mpg123_init(); });
    mpg123_handle* handle = mpg123_new(nullptr, &error);
    if (!handle)
        return nullptr;
    mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    if (mpg123_open_feed(handle) != MPG123_OK) {
        error = mpg123_errcode(handle);
        mpg123_delete(handle);
        return nullptr;
    }
    return handle;
}

Mp3StreamDecoder::Mp3StreamDecoder()
{
    int error = MPG123_OK;
    m_handle = openFeed(error);
    if (!m_handle) {
        fail(mpg123_plain_strerror(error));
        return;
    }
    // Allows only 32-bit float output, mono or stereo, at every rate mpg123 lists, so decoded
    // samples are copied unchanged.
    mpg123_format_none(m_handle);
    const long* rates = nullptr;
    size_t count = 0;
    mpg123_rates(&rates, &count);
    for (size_t i = 0; i < count; ++i)
        mpg123_format(m_handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
}

Mp3StreamDecoder::~Mp3StreamDecoder()
{
    if (m_handle)
        mpg123_delete(m_handle);
}

bool Mp3StreamDecoder::feedMore()
{
    if (m_fed >= m_bytes.size())
        return false;
    size_t n = std::min(feedBytes, m_bytes.size() - m_fed);
    if (mpg123_feed(m_handle, reinterpret_cast<const unsigned char*>(m_bytes.data()) + m_fed, n) != MPG123_OK) {
        fail(mpg123_strerror(m_handle));
        return false;
    }
    m_fed += n;
    return true;
}

bool Mp3StreamDecoder::step()
{
    off_t frameNumber = 0;
    unsigned char* audio = nullptr;
    size_t bytes = 0;
    int result = mpg123_decode_frame(m_handle, &frameNumber, &audio, &bytes);
    switch (result) {
    case MPG123_OK:
        // bytes counts bytes of floats: a stereo MP3 frame of 1152 samples gives 9216 bytes, which
        // is 2304 floats.
        m_pending.resize(bytes / sizeof(float));
        if (!m_pending.empty())
            std::memcpy(m_pending.data(), audio, m_pending.size() * sizeof(float));
        m_pendingOffset = 0;
        return true;
    case MPG123_NEW_FORMAT: {
        long rate = 0;
        int channels = 0;
        int encoding = 0;
        mpg123_getformat(m_handle, &rate, &channels, &encoding);
        if (encoding != MPG123_ENC_FLOAT_32 || channels < 1 || rate <= 0) {
            fail("the MP3 file's format is not supported");
            return false;
        }
        // The first format fixes rate and channels; a later, different one fails the decoder.
        if (m_ready && (rate != m_sampleRate || channels != m_channels)) {
            fail("the MP3 file changes its format");
            return false;
        }
        m_sampleRate = static_cast<int>(rate);
        m_channels = channels;
        if (!m_ready) {
            m_ready = true;
            off_t length = mpg123_length(m_handle);
            if (length > 0)
                m_frames = length;
        }
        return true;
    }
    case MPG123_NEED_MORE:
        // Feeding more input means try again. With nothing left to feed, it is the end only once
        // all input has arrived; otherwise it waits for more bytes.
        if (feedMore())
            return true;
        if (m_inputComplete && !hasFailed())
            m_atEnd = true;
        return false;
    case MPG123_DONE:
        m_atEnd = true;
        return false;
    default:
        fail(mpg123_strerror(m_handle));
        return false;
    }
}

bool Mp3StreamDecoder::prepare()
{
    if (m_ready || hasFailed())
        return m_ready;
    while (!m_ready && step()) {
        if (m_fed > maximumBytesBeforeAudio && !m_ready) {
            fail("no MP3 frame was found");
            return false;
        }
    }
    if (!m_ready && m_inputComplete)
        fail("no MP3 frame was found");
    return m_ready;
}

void Mp3StreamDecoder::didFinishInput()
{
    if (m_frames || !m_handle)
        return;
    // No length tag: count the frames of the whole file on a second handle, without decoding.
    int error = MPG123_OK;
    mpg123_handle* counter = openFeed(error);
    if (!counter)
        return;
    // All bytes go in at once. framebyframe_next parses frames without decoding until it needs
    // more or ends, and then mpg123_length gives the total.
    if (mpg123_feed(counter, reinterpret_cast<const unsigned char*>(m_bytes.data()), m_bytes.size()) == MPG123_OK) {
        int result;
        do
            result = mpg123_framebyframe_next(counter);
        while (result == MPG123_OK || result == MPG123_NEW_FORMAT);
        off_t length = mpg123_length(counter);
        if (length > 0)
            m_frames = length;
    }
    mpg123_delete(counter);
}

size_t Mp3StreamDecoder::decode(float* out, size_t wanted)
{
    if (!m_ready || hasFailed())
        return 0;
    size_t done = 0;
    auto channels = static_cast<size_t>(m_channels);
    while (done < wanted) {
        if (m_pendingOffset < m_pending.size()) {
            // wanted counts frames: with 2304 pending stereo floats and 1000 wanted, 2000 floats
            // are copied and the other 152 frames wait for the next call.
            size_t n = std::min(wanted - done, (m_pending.size() - m_pendingOffset) / channels);
            std::copy_n(m_pending.data() + m_pendingOffset, n * channels, out + done * channels);
            m_pendingOffset += n * channels;
            done += n;
            continue;
        }
        if (m_atEnd || !step())
            break;
    }
    // With everything decoded and no length known, the final position is the frame count.
    if (m_atEnd && m_inputComplete && !m_frames) {
        off_t length = mpg123_tell(m_handle);
        if (length > 0)
            m_frames = length;
    }
    return done;
}

void Mp3StreamDecoder::seek(int64_t frame)
{
    if (!m_ready || hasFailed())
        return;
    frame = std::max<int64_t>(0, frame);
    m_pending.clear();
    m_pendingOffset = 0;
    // A target at or past a known end just marks the end; a negative target has already become
    // frame 0.
    if (m_frames && frame >= *m_frames) {
        m_atEnd = true;
        return;
    }
    off_t inputOffset = 0;
    if (mpg123_feedseek(m_handle, static_cast<off_t>(frame), SEEK_SET, &inputOffset) < 0) {
        fail(mpg123_strerror(m_handle));
        return;
    }
    // Later feeds continue from the byte mpg123 named, replacing the old feed position.
    m_fed = static_cast<size_t>(std::max<off_t>(0, inputOffset));
    m_atEnd = false;
}

}
