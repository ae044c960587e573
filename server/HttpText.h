#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace standin {

// Text helpers of the HTTP layer: form decoding, strict numbers, HTML escaping.
namespace http_text {

std::string percentDecode(std::string_view text, bool plusIsSpace);
// "a=1&b=%E4%B8%AD" → {{"a","1"},{"b","中"}}; '+' is a space, as in HTML forms.
std::vector<std::pair<std::string, std::string>> decodeForm(std::string_view text);
// Decimal integers only ("12", "-3"); anything else, "(null)" included, is no number.
std::optional<int64_t> parseInteger(const std::optional<std::string>& text);
std::string escapeHtml(std::string_view text);
std::string contentTypeForPath(std::string_view path);

}

}
