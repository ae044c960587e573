#include "kit/media/PlaybackSource.h"

#include <algorithm>
#include <cmath>

#include "kit/media/SoundFile.h"

namespace kit {

static constexpr size_t readChunkFrames = 1024;

PlaybackSource::PlaybackSource(std::unique_ptr<SoundFile> file, std::function<void()> endNotifier)
    : m_file(std::move(file))
    , m_endNotifier(std::move(endNotifier))
{
    m_duration = m_file->duration();
    m_readBuffer.resize(readChunkFrames * m_file->channels());
}

PlaybackSource::~PlaybackSource() = default;

double PlaybackSource::currentTime() const
{
    std::lock_guard lock(m_mutex);
    return m_position / m_file->sampleRate();
}

void PlaybackSource::setCurrentTime(double seconds)
{
    std::lock_guard lock(m_mutex);
    if (!std::isfinite(seconds))
        seconds = 0;
    m_position = std::clamp(seconds, 0.0, m_duration) * m_file->sampleRate();
    m_primed = false;
}

bool PlaybackSource::readFrame(std::array<float, 2>& frame)
{
    if (m_readOffset >= m_readCount) {
        m_readCount = m_file->read(m_readBuffer.data(), readChunkFrames);
        m_readOffset = 0;
        if (m_readCount == 0)
            return false;
    }
    int channels = m_file->channels();
    const float* samples = &m_readBuffer[m_readOffset * channels];
    frame[0] = samples[0];
    frame[1] = channels > 1 ? samples[1] : samples[0];
    ++m_readOffset;
    return true;
}

void PlaybackSource::prime()
{
    m_previousIndex = static_cast<int64_t>(std::floor(m_position));
    m_fraction = m_position - static_cast<double>(m_previousIndex);
    m_readOffset = m_readCount = 0;
    m_hasPrevious = m_file->seek(m_previousIndex) && readFrame(m_previous);
    m_hasNext = m_hasPrevious && readFrame(m_next);
    m_primed = true;
}

PlaybackSource::Progress PlaybackSource::mixInto(float* out, size_t frames, const AudioSpec& audioSpec)
{
    std::lock_guard lock(m_mutex);
    if (!m_primed)
        prime();
    const double step = static_cast<double>(m_file->sampleRate()) / audioSpec.sampleRate;
    const float volume = m_volume.load();
    bool ended = !m_hasPrevious;
    for (size_t i = 0; i < frames && !ended; ++i) {
        float* frame = out + i * audioSpec.channels;
        for (int c = 0; c < audioSpec.channels; ++c) {
            int side = std::min(c, 1);
            float value = m_previous[side];
            if (m_hasNext)
                value += (m_next[side] - value) * static_cast<float>(m_fraction);
            frame[c] += value * volume;
        }
        m_fraction += step;
        while (m_fraction >= 1.0) {
            m_fraction -= 1.0;
            if (!m_hasNext) {
                ended = true;
                break;
            }
            m_previous = m_next;
            ++m_previousIndex;
            m_hasNext = readFrame(m_next);
        }
    }
    if (ended) {
        m_position = 0;
        m_primed = false;
        return Progress::Ended;
    }
    m_position = static_cast<double>(m_previousIndex) + m_fraction;
    return Progress::Playing;
}

}
