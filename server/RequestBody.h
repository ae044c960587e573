#pragma once

#include <cstddef>
#include <string>

namespace standin {

// The body of one request as it arrived, before any handler reads it: in memory up to a size,
// beyond it in an unnamed temporary file, so that a connection holds little memory however large
// its upload. Owned by the connection that receives it.
class RequestBody {
public:
    explicit RequestBody(size_t memoryBytes);
    ~RequestBody();
    RequestBody(const RequestBody&) = delete;
    RequestBody& operator=(const RequestBody&) = delete;

    // False when the temporary file cannot be made or written.
    [[nodiscard]] bool append(const char* data, size_t size);
    size_t size() const { return m_size; }
    // Up to `size` bytes from `offset`; 0 at the end.
    size_t read(size_t offset, char* out, size_t size) const;
    void clear();

private:
    size_t m_memoryBytes;
    std::string m_memory;
    int m_file { -1 };
    size_t m_size { 0 };
};

}
