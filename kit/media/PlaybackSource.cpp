/*
 * Turns one sound's frames from a FrameReader into output for the device, resampling by linear
 * interpolation between a previous and a next source frame. m_position is a fractional source
 * frame index; prime() seeks the reader to it and reads the previous frame, settle() slides the
 * previous/next pair forward whenever the fraction reaches 1, and mixInto() drives both per output
 * frame and stores the position back. A reader that has no frames yet makes the mix stop early and
 * retry on the next call from the same place.
 */
#include "kit/media/PlaybackSource.h"

#include <algorithm>
#include <cmath>

#include "kit/media/FrameReader.h"

namespace kit {

static constexpr size_t readChunkFrames = 1024;

PlaybackSource::PlaybackSource(std::shared_ptr<FrameReader> reader, std::function<void()> endNotifier)
    : m_reader(std::move(reader))
    , m_endNotifier(std::move(endNotifier))
    , m_sampleRate(m_reader->sampleRate())
    , m_channels(m_reader->channels())
{
    int64_t frames = m_reader->frames();
    // A negative frame count means the reader does not know its length; the duration then stays 0
    // and seeks are not clamped at the top.
    m_lengthKnown = frames >= 0;
    m_duration = m_lengthKnown ? static_cast<double>(frames) / m_sampleRate : 0.0;
    m_readBuffer.resize(readChunkFrames * static_cast<size_t>(m_channels));
}

PlaybackSource::~PlaybackSource() = default;

double PlaybackSource::currentTime() const
{
    std::lock_guard lock(m_mutex);
    return m_position / m_sampleRate;
}

void PlaybackSource::setCurrentTime(double seconds)
{
    std::lock_guard lock(m_mutex);
    if (!std::isfinite(seconds) || seconds < 0)
        seconds = 0;
    if (m_lengthKnown)
        seconds = std::min(seconds, m_duration);
    m_position = seconds * m_sampleRate;
    // The next mixInto seeks the reader to the new position instead of going on from the old frame
    // pair.
    m_primed = false;
}

PlaybackSource::Next PlaybackSource::readFrame(std::array<float, 2>& frame)
{
    // Frames are pulled from the reader readChunkFrames at a time and handed out one by one from
    // the buffer.
    if (m_readOffset >= m_readCount) {
        m_readCount = m_reader->read(m_readBuffer.data(), readChunkFrames);
        m_readOffset = 0;
        if (m_readCount == 0)
            return m_reader->isWaiting() ? Next::Waiting : Next::End;
    }
    const float* samples = &m_readBuffer[m_readOffset * static_cast<size_t>(m_channels)];
    frame[0] = samples[0];
    // Mono is copied to both sides; from a source with more channels only the first two are used.
    frame[1] = m_channels > 1 ? samples[1] : samples[0];
    ++m_readOffset;
    return Next::Frame;
}

// Positions the reader at the frame under m_position and reads that frame. Waiting leaves the
// source unprimed, so the next call tries again.
PlaybackSource::Next PlaybackSource::prime()
{
    m_previousIndex = static_cast<int64_t>(std::floor(m_position));
    m_fraction = m_position - static_cast<double>(m_previousIndex);
    m_readOffset = m_readCount = 0;
    m_hasNext = m_nextIsEnd = false;
    // A failed seek is treated as the end of the sound, not as waiting.
    if (!m_reader->seek(m_previousIndex)) {
        m_hasPrevious = false;
    } else {
        Next first = readFrame(m_previous);
        // m_primed stays false here, so the next mixInto calls prime again from the same
        // m_position.
        if (first == Next::Waiting)
            return Next::Waiting;
        m_hasPrevious = first == Next::Frame;
    }
    m_primed = true;
    return m_hasPrevious ? Next::Frame : Next::End;
}

// Moves on to the source frames the output position has reached and makes sure the frame after
// them is known: Frame when the next output frame can be made, End when the sound is over.
PlaybackSource::Next PlaybackSource::settle()
{
    for (;;) {
        if (!m_hasNext && !m_nextIsEnd) {
            Next next = readFrame(m_next);
            if (next == Next::Waiting)
                return Next::Waiting;
            m_hasNext = next == Next::Frame;
            m_nextIsEnd = next == Next::End;
        }
        if (m_fraction < 1.0)
            return Next::Frame;
        // Past the last frame, with no next one to move to, the sound is over.
        if (!m_hasNext)
            return Next::End;
        m_previous = m_next;
        m_hasNext = false;
        ++m_previousIndex;
        m_fraction -= 1.0;
    }
}

PlaybackSource::Progress PlaybackSource::mixInto(float* out, size_t frames, const AudioSpec& audioSpec)
{
    std::lock_guard lock(m_mutex);
    // settle runs even right after prime, to read the next frame and move past any whole frames
    // the fraction holds.
    Next state = m_primed ? Next::Frame : prime();
    if (state == Next::Frame)
        state = settle();
    // Source frames per output frame: a 44100 Hz source on a 48000 Hz device steps 0.91875, so
    // some output frames fall between the same two source frames.
    const double step = static_cast<double>(m_sampleRate) / audioSpec.sampleRate;
    const float volume = m_volume.load();
    for (size_t i = 0; i < frames && state == Next::Frame; ++i) {
        float* frame = out + i * audioSpec.channels;
        for (int c = 0; c < audioSpec.channels; ++c) {
            // Output channel 0 takes the left side and every later channel the right side.
            int side = std::min(c, 1);
            float value = m_previous[side];
            // Without a next frame (the one before the end) the previous frame is used as it is.
            if (m_hasNext)
                value += (m_next[side] - value) * static_cast<float>(m_fraction);
            // Added to what is already in the buffer, so several sources mix into the same output.
            frame[c] += value * volume;
        }
        m_fraction += step;
        state = settle();
    }
    if (state == Next::End) {
        m_position = 0;
        m_primed = false;
        return Progress::Ended;
    }
    // After a Waiting from prime the target position is kept as it was, so the retry starts from
    // it.
    if (m_primed)
        m_position = static_cast<double>(m_previousIndex) + m_fraction;
    return Progress::Playing;
}

}
