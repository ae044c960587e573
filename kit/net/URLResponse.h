#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kit {

// The head of an HTTP reply: the final status after redirects, the headers, the length the
// server announced (-1 when it announced none), and the media type and character set taken
// apart from Content-Type (both lower-cased, empty when absent).
class URLResponse {
public:
    // Header value by name, ignoring case; the last one wins. Empty when absent.
    std::string valueForHTTPHeaderField(std::string_view name) const;
    void setContentType(std::string_view contentType);
    // The name and value of one header line as it arrives ("Name: value\r\n"), the value
    // without the white space around it; nothing for a line without a colon.
    static std::optional<std::pair<std::string, std::string>> headerField(std::string_view line);

    std::string url;
    long statusCode { 0 };
    int64_t expectedContentLength { -1 };
    std::string mimeType;
    std::string textEncodingName;
    std::vector<std::pair<std::string, std::string>> headers;
};

}
