/*
 * Keeps a request body in a string until an append would take it past the memory limit, then
 * copies what it holds into an unnamed temporary file and writes every later append there by
 * offset. Reads copy from whichever store holds the bytes.
 */
#include "server/RequestBody.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace standin {

RequestBody::RequestBody(size_t memoryBytes)
    : m_memoryBytes(memoryBytes)
{
}

RequestBody::~RequestBody()
{
    clear();
}

bool RequestBody::append(const char* data, size_t size)
{
    // Example: with a limit of 8 and 5 bytes held, 3 more stay in memory, but a 4-byte append
    // moves all 9 bytes to the file.
    if (m_file < 0 && m_size + size <= m_memoryBytes) {
        m_memory.append(data, size);
        m_size += size;
        return true;
    }
    if (m_file < 0) {
        std::error_code error;
        std::string folder = std::filesystem::temp_directory_path(error).string();
        if (error)
            folder = "/tmp";
        // O_TMPFILE makes a file with no name in the folder, so it disappears once the descriptor
        // is closed.
        m_file = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (m_file < 0)
            return false;
        if (!m_memory.empty() && ::pwrite(m_file, m_memory.data(), m_memory.size(), 0) != ssize_t(m_memory.size()))
            return false;
        // Swapping with an empty string releases the buffer, which std::string::clear would keep.
        std::string().swap(m_memory);
    }
    size_t written = 0;
    while (written < size) {
        ssize_t count = ::pwrite(m_file, data + written, size - written, off_t(m_size + written));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        written += size_t(count);
    }
    m_size += size;
    return true;
}

size_t RequestBody::read(size_t offset, char* out, size_t size) const
{
    if (offset >= m_size)
        return 0;
    size = std::min(size, m_size - offset);
    if (m_file < 0) {
        std::memcpy(out, m_memory.data() + offset, size);
        return size;
    }
    for (;;) {
        ssize_t count = ::pread(m_file, out, size, off_t(offset));
        if (count < 0 && errno == EINTR)
            continue;
        return count < 0 ? 0 : size_t(count);
    }
}

void RequestBody::clear()
{
    if (m_file >= 0)
        ::close(m_file);
    m_file = -1;
    std::string().swap(m_memory);
    m_size = 0;
}

}
