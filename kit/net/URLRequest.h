#pragma once

#include <string>
#include <utility>
#include <vector>

namespace kit {

// What a URL connection sends: address, method, headers, body and the time-out, which is the
// longest the transfer may stay idle (no byte sent or received) before it fails.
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
};

}
