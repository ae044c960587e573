/*
 * Wraps a libsndfile handle as a FrameReader, opened only through open() so that every instance
 * holds a file with a positive rate and channel count.
 */
#include "kit/media/SoundFile.h"

#include <filesystem>

namespace kit {

std::unique_ptr<SoundFile> SoundFile::open(const std::string& path)
{
    std::error_code error;
    // The error_code overload reports a missing path as false instead of throwing.
    if (path.empty() || !std::filesystem::is_regular_file(path, error))
        return nullptr;
    std::unique_ptr<SoundFile> file(new SoundFile);
    file->m_file = sf_open(path.c_str(), SFM_READ, &file->m_info);
    if (!file->m_file || file->m_info.channels <= 0 || file->m_info.samplerate <= 0 || file->m_info.frames < 0)
        return nullptr;
    return file;
}

SoundFile::~SoundFile()
{
    if (m_file)
        sf_close(m_file);
}

double SoundFile::duration() const
{
    // open() rejected files with a rate of 0 or less, so this division is always defined.
    return static_cast<double>(m_info.frames) / m_info.samplerate;
}

size_t SoundFile::read(float* interleaved, size_t frames)
{
    sf_count_t n = sf_readf_float(m_file, interleaved, static_cast<sf_count_t>(frames));
    // Errors and the end of the file both give 0.
    return n > 0 ? static_cast<size_t>(n) : 0;
}

bool SoundFile::seek(int64_t frame)
{
    return sf_seek(m_file, frame, SEEK_SET) >= 0;
}

}
