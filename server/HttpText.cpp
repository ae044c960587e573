/*
 * Implements the HTTP layer's text helpers as independent functions over string views, with no
 * state kept between calls: percent and form decoding, strict decimal parsing, HTML and log
 * escaping, UTF-8 validation with UTF-16 length, and picking a content type from a file extension.
 * checkText chains the UTF-8 check and the UTF-16 length so a caller gets one reason or none.
 */
#include "server/HttpText.h"

#include <charconv>

namespace standin::http_text {

namespace {

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}

std::string percentDecode(std::string_view text, bool plusIsSpace)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // A '%' is decoded only when two hex digits follow, otherwise it is copied as is, so "%4"
        // at the end or "%zz" stays literal; "%41" gives 'A' and skips both digits.
        if (c == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
            out.push_back(static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2])));
            i += 2;
        } else if (c == '+' && plusIsSpace) {
            out.push_back(' ');
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::vector<std::pair<std::string, std::string>> decodeForm(std::string_view text)
{
    std::vector<std::pair<std::string, std::string>> pairs;
    size_t start = 0;
    // Using <= gives the text after the last '&' its turn; empty items, as in "a&&b", are skipped,
    // and an item without '=' gets an empty value.
    while (start <= text.size()) {
        size_t end = text.find('&', start);
        if (end == std::string_view::npos)
            end = text.size();
        auto item = text.substr(start, end - start);
        if (!item.empty()) {
            auto equals = item.find('=');
            if (equals == std::string_view::npos)
                pairs.emplace_back(percentDecode(item, true), std::string());
            else
                pairs.emplace_back(percentDecode(item.substr(0, equals), true), percentDecode(item.substr(equals + 1), true));
        }
        start = end + 1;
    }
    return pairs;
}

std::optional<int64_t> parseInteger(const std::optional<std::string>& text)
{
    if (!text || text->empty())
        return std::nullopt;
    int64_t value = 0;
    auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), value);
    // from_chars takes an optional '-' but no '+', spaces or trailing text, and reports values
    // outside int64_t as out of range, so "+5", " 5", "5x" and "99999999999999999999" all give no
    // number.
    if (ec != std::errc() || end != text->data() + text->size())
        return std::nullopt;
    return value;
}

std::string escapeHtml(std::string_view text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out.push_back(c);
        }
    }
    return out;
}

bool isValidUtf8(std::string_view text)
{
    size_t i = 0;
    while (i < text.size()) {
        auto byte = static_cast<unsigned char>(text[i]);
        size_t extra = 0;
        uint32_t code = 0, minimum = 0;
        // The lead byte fixes how many continuation bytes follow, the payload bits it carries and
        // the smallest code point that length may encode; bytes 0x80 to 0xBF and 0xF8 and up
        // cannot start a sequence.
        if (byte < 0x80) {
            ++i;
            continue;
        } else if ((byte & 0xE0) == 0xC0) {
            extra = 1, code = byte & 0x1F, minimum = 0x80;
        } else if ((byte & 0xF0) == 0xE0) {
            extra = 2, code = byte & 0x0F, minimum = 0x800;
        } else if ((byte & 0xF8) == 0xF0) {
            extra = 3, code = byte & 0x07, minimum = 0x10000;
        } else {
            return false;
        }
        // Fails when fewer than `extra` bytes remain after the lead, e.g. a lone 0xC3 at the end.
        if (text.size() - i <= extra)
            return false;
        for (size_t k = 1; k <= extra; ++k) {
            auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3F);
        }
        // C0 80 decodes to 0, below the two-byte minimum 0x80, so it is rejected as overlong; ED
        // A0 80 gives 0xD800, a surrogate.
        if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

size_t utf16Length(std::string_view text)
{
    size_t units = 0;
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        // Only lead bytes count; a four-byte sequence, lead 0xF0 or above, needs a surrogate pair,
        // so "a€😀" is 1 + 1 + 2 = 4 units.
        if ((byte & 0xC0) != 0x80)
            units += byte >= 0xF0 ? 2 : 1;
    }
    return units;
}

std::optional<std::string> checkText(std::string_view text, size_t maxUtf16Units)
{
    if (!isValidUtf8(text))
        return std::string("is not UTF-8");
    if (utf16Length(text) > maxUtf16Units)
        return "is longer than " + std::to_string(maxUtf16Units) + " characters";
    return std::nullopt;
}

std::string escapeForLog(std::string_view text)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        // Control bytes and DEL become %XX with uppercase hex, e.g. a newline becomes %0A; all
        // other bytes, UTF-8 included, pass unchanged.
        if (byte < 0x20 || byte == 0x7F) {
            out.push_back('%');
            out.push_back(digits[byte >> 4]);
            out.push_back(digits[byte & 15]);
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::string contentTypeForPath(std::string_view path)
{
    // The extension is what follows the last dot and is matched case-sensitively, so "a.PNG" or a
    // path with no dot gives application/octet-stream.
    auto dot = path.rfind('.');
    auto extension = dot == std::string_view::npos ? std::string_view() : path.substr(dot + 1);
    if (extension == "png")
        return "image/png";
    if (extension == "jpg" || extension == "jpeg")
        return "image/jpeg";
    if (extension == "mp3")
        return "audio/mpeg";
    if (extension == "wav")
        return "audio/wav";
    if (extension == "amr")
        return "audio/amr";
    return "application/octet-stream";
}

}
