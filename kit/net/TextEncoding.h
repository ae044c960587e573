#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kit::net {

// The UTF-8 text of bytes in the named character set (an IANA name such as "utf-8", "gbk",
// "iso-8859-1"; empty or unknown names mean UTF-8). nullopt when the bytes are not valid text
// in that character set.
std::optional<std::string> convertToUtf8(std::string_view bytes, std::string_view charset);
// The same, taking the bytes: UTF-8 bytes become the text without a copy.
std::optional<std::string> convertToUtf8(std::string&& bytes, std::string_view charset);

// Whether bytes are well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool isValidUtf8(std::string_view bytes);

}
