#pragma once

#include <chrono>
#include <cstddef>

namespace standin {

// Bounds of the stand-in's connections, sized for a class of phones.
struct HttpLimits {
    int backlog { 128 };
    size_t workers { 64 };
    size_t requestsPerConnection { 1000 };
    // How long an idle keep-alive connection is kept open.
    std::chrono::milliseconds keepAliveIdle { 5000 };
    // The longest wait for the next bytes of a request that has begun.
    std::chrono::milliseconds readIdle { 5000 };
    // The request line and headers must arrive within headerTime, extended by one second
    // for every minRateBytes received, up to headerTimeMax; the body within bodyTime after
    // the headers, extended the same way.
    std::chrono::milliseconds headerTime { 20000 };
    std::chrono::milliseconds headerTimeMax { 40000 };
    std::chrono::milliseconds bodyTime { 20000 };
    size_t minRateBytes { 500 };
    size_t headerBytes { 64 * 1024 };
    std::chrono::milliseconds writeIdle { 5000 };
    // A connection closed after a refused body drains what the client still sends for this
    // long, so that the refusal reaches it instead of a reset.
    std::chrono::milliseconds lingerTime { 2000 };
};

}
