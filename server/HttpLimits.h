#pragma once

#include <chrono>
#include <cstddef>

namespace standin {

// Bounds of the stand-in's connections, sized for a class of phones.
struct HttpLimits {
    int backlog { 128 };
    // Threads that run complete requests; connections that are idle or still arriving hold none.
    size_t workers { 64 };
    // Open connections at most; past it the longest idle one is closed for a new one.
    size_t connections { 4096 };
    size_t requestsPerConnection { 1000 };
    // How long a connection may wait, idle, for the first byte of a request.
    std::chrono::milliseconds keepAliveIdle { 5000 };
    // The longest wait for the next bytes of a request that has begun.
    std::chrono::milliseconds readIdle { 5000 };
    // From its first byte, a request's line and headers must be in within headerTime.
    std::chrono::milliseconds headerTime { 20000 };
    // A body that, after its first bodyGrace, has come at less than minBodyRate on average since
    // the headers is cut off.
    std::chrono::milliseconds bodyGrace { 5000 };
    size_t minBodyRate { 16 * 1024 }; // bytes a second
    // The request line with its CRLF, and the whole head.
    size_t requestLineBytes { 8192 };
    size_t headerBytes { 64 * 1024 };
    // A body is kept in memory up to this size while it arrives, in a temporary file beyond.
    size_t bodyMemoryBytes { 256 * 1024 };
    std::chrono::milliseconds writeIdle { 5000 };
    // A connection closed after a refusal drains what the client still sends for this long, so
    // that the refusal reaches it instead of a reset.
    std::chrono::milliseconds lingerTime { 2000 };
};

}
