#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace standin {

// Text helpers of the HTTP layer: form decoding, strict numbers, HTML escaping, UTF-8 checks.
namespace http_text {

std::string percentDecode(std::string_view text, bool plusIsSpace);
// "a=1&b=%E4%B8%AD" → {{"a","1"},{"b","中"}}; '+' is a space, as in HTML forms.
std::vector<std::pair<std::string, std::string>> decodeForm(std::string_view text);
// Decimal integers only ("12", "-3"); anything else, "(null)" included, is no number.
std::optional<int64_t> parseInteger(const std::optional<std::string>& text);
std::string escapeHtml(std::string_view text);
// Well-formed UTF-8: no stray or missing continuation bytes, no overlong forms, no surrogates,
// nothing past U+10FFFF.
bool isValidUtf8(std::string_view text);
// Length in UTF-16 code units of well-formed UTF-8.
size_t utf16Length(std::string_view text);
// Why a text cannot be kept ("is not UTF-8", "is longer than N characters"), or nothing.
std::optional<std::string> checkText(std::string_view text, size_t maxUtf16Units);
// A request path or method for a log line: control characters and DEL as %XX, so that no
// request can end a log line or start another.
std::string escapeForLog(std::string_view text);
std::string contentTypeForPath(std::string_view path);

}

}
