#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "kit/net/ReplyLimits.h"

namespace kit {

// What a URL connection sends: address, method, headers, body and the time-out, which is the
// longest the transfer may stay idle (no byte sent or received) before it fails. By default the
// reply is bounded as an API reply (size and total deadline); a download sets its own bounds.
class URLRequest {
public:
    URLRequest() = default;
    explicit URLRequest(std::string url, double timeoutInterval = 60)
        : url(std::move(url))
        , timeoutInterval(timeoutInterval)
    {
    }

    void setValueForHTTPHeaderField(std::string value, std::string field)
    {
        headers.emplace_back(std::move(field), std::move(value));
    }

    std::string url;
    std::string httpMethod { "GET" };
    std::vector<std::pair<std::string, std::string>> headers;
    std::string httpBody;
    double timeoutInterval { 60 };
    int64_t maximumBytes { net::apiReplyBytes };
    // Seconds the whole transfer may take (0: only the idle time-out).
    double deadline { net::requestDeadlineSeconds };
    // A file that receives the body as it arrives (see TransferOrder::bodyFile); empty: none.
    std::string bodyFile;
};

}
