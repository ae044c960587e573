/*
 * Parses the parts of an HTTP reply head: header lines are split into name and value, lookups
 * match names without regard to case, and a Content-Type value is broken into a lower-cased media
 * type and a lower-cased charset.
 */
#include "kit/net/URLResponse.h"

#include <algorithm>

namespace kit {

namespace {

std::string lowercase(std::string_view s)
{
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

std::string_view trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

}

// Compares lower-cased copies and keeps scanning after a match, so with two "X-A" headers the
// later value is returned.
std::string URLResponse::valueForHTTPHeaderField(std::string_view name) const
{
    auto wanted = lowercase(name);
    std::string value;
    for (auto& [field, v] : headers) {
        if (lowercase(field) == wanted)
            value = v;
    }
    return value;
}

void URLResponse::setContentType(std::string_view contentType)
{
    auto semicolon = contentType.find(';');
    mimeType = lowercase(trim(contentType.substr(0, semicolon)));
    textEncodingName.clear();
    // Each turn drops everything through the current ";" and finds the next one before any
    // "continue", so the loop always advances. A later charset parameter overwrites an earlier
    // one. Example: "Text/HTML; Charset=\"UTF-8\"" gives "text/html" and "utf-8".
    while (semicolon != std::string_view::npos) {
        contentType.remove_prefix(semicolon + 1);
        semicolon = contentType.find(';');
        auto parameter = trim(contentType.substr(0, semicolon));
        auto equals = parameter.find('=');
        if (equals == std::string_view::npos)
            continue;
        if (lowercase(trim(parameter.substr(0, equals))) != "charset")
            continue;
        auto value = trim(parameter.substr(equals + 1));
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        textEncodingName = lowercase(value);
    }
}

std::optional<std::pair<std::string, std::string>> URLResponse::headerField(std::string_view line)
{
    auto colon = line.find(':');
    if (colon == std::string_view::npos)
        return std::nullopt;
    auto value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
        value.remove_prefix(1);
    while (!value.empty() && (value.back() == '\r' || value.back() == '\n' || value.back() == ' '))
        value.remove_suffix(1);
    return std::pair { std::string(line.substr(0, colon)), std::string(value) };
}

}
