/*
 * Checks whether bytes are well-formed UTF-8 and converts text in a named character set to UTF-8.
 * Names meaning UTF-8, the empty name included, are only validated; other names go through iconv,
 * and a name that iconv cannot open falls back to validation as UTF-8. The overload that takes the
 * string by rvalue hands non-UTF-8 work to the view overload and otherwise returns the moved
 * string.
 */
#include "kit/net/TextEncoding.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

namespace kit::net {

bool isValidUtf8(std::string_view bytes)
{
    size_t i = 0;
    while (i < bytes.size()) {
        auto c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t extra;
        uint32_t cp;
        // Example: "é" is C3 A9; C3 & E0 gives C0, so one continuation byte follows and cp starts
        // at 3, then becomes (3 << 6) | 0x29 = 0xE9.
        if ((c & 0xE0) == 0xC0) {
            extra = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            cp = c & 0x07;
        } else {
            // Continuation bytes (10xxxxxx) and F8 to FF cannot start a sequence.
            return false;
        }
        // The last byte of the sequence, at i + extra, must lie inside the input.
        if (i + extra >= bytes.size())
            return false;
        for (size_t k = 1; k <= extra; ++k) {
            auto next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (next & 0x3F);
        }
        static const uint32_t minimum[] = { 0, 0x80, 0x800, 0x10000 };
        // A value below the minimum for its length is an overlong form: C0 80 decodes to 0, which
        // is below 0x80, so it is refused.
        if (cp < minimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

namespace {

std::string lowerCased(std::string_view charset)
{
    std::string name(charset);
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return name;
}

bool isUtf8Name(const std::string& name)
{
    return name.empty() || name == "utf-8" || name == "utf8";
}

}

std::optional<std::string> convertToUtf8(std::string&& bytes, std::string_view charset)
{
    // Transcoding builds a new string anyway, so moving the input would save nothing.
    if (!isUtf8Name(lowerCased(charset)))
        return convertToUtf8(std::string_view(bytes), charset);
    if (!isValidUtf8(bytes))
        return std::nullopt;
    return std::move(bytes);
}

std::optional<std::string> convertToUtf8(std::string_view bytes, std::string_view charset)
{
    std::string name = lowerCased(charset);
    if (isUtf8Name(name)) {
        if (!isValidUtf8(bytes))
            return std::nullopt;
        return std::string(bytes);
    }
    iconv_t cd = iconv_open("UTF-8", name.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        if (!isValidUtf8(bytes))
            return std::nullopt;
        return std::string(bytes);
    }
    std::string out;
    // iconv advances a non-const char pointer over its input, so the bytes are copied into a
    // writable string.
    std::string input(bytes);
    char* in = input.data();
    size_t inLeft = input.size();
    char buffer[4096];
    bool ok = true;
    while (inLeft > 0) {
        char* outPtr = buffer;
        size_t outLeft = sizeof buffer;
        size_t result = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer, static_cast<size_t>(outPtr - buffer));
        // E2BIG only means the buffer is full: the converted part is already appended and the loop
        // continues with an empty buffer. Any other error, such as an invalid sequence or one cut
        // off at the end, fails the conversion.
        if (result == static_cast<size_t>(-1) && errno != E2BIG) {
            ok = false;
            break;
        }
    }
    if (ok) {
        char* outPtr = buffer;
        size_t outLeft = sizeof buffer;
        // The call with no input flushes any pending shift state of a stateful encoding into the
        // output.
        if (iconv(cd, nullptr, nullptr, &outPtr, &outLeft) == static_cast<size_t>(-1))
            ok = false;
        out.append(buffer, static_cast<size_t>(outPtr - buffer));
    }
    iconv_close(cd);
    if (!ok)
        return std::nullopt;
    return out;
}

}
