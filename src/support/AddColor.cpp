/*
 * Turns hexadecimal colour texts into colours by reading them as one RRGGBBAA number. It skips the
 * same white space a text scanner does, drops every "#" and pads short forms. Each named colour
 * parses its literal on every call.
 */
#include "support/AddColor.h"

#include <cstdint>
#include <string>

#include "kit/core/Value.h"

namespace tamsola {

namespace {

// The white space skipped before the number: ASCII controls plus the Unicode spaces and line
// separators.
bool isScannerSpace(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f'
        || c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028
        || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

int hexDigit(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

uint32_t scanHexInt(const std::u16string& text)
{
    size_t i = 0;
    while (i < text.size() && isScannerSpace(text[i]))
        ++i;
    // The prefix is skipped only when a hex digit follows, so "0x" alone reads its "0" and stops
    // at "x", giving 0.
    if (i + 2 < text.size() && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X') && hexDigit(text[i + 2]) >= 0)
        i += 2;
    uint64_t value = 0;
    for (; i < text.size() && hexDigit(text[i]) >= 0; ++i) {
        // Once the value passes 32 bits, later digits are ignored, so the 64-bit sum cannot
        // overflow; "1FFFFFFFF" clamps to 0xFFFFFFFF.
        if (value <= UINT32_MAX)
            value = value * 16 + static_cast<uint64_t>(hexDigit(text[i]));
    }
    return value > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(value);
}

double channel(uint32_t number, int shift)
{
    // Each byte divided by 255 in float, e.g. 0x8f = 143 gives about 0.561.
    return static_cast<double>(static_cast<float>((number >> shift) & 0xFF) / 255.0f);
}

}

kit::Color AddColor::colorFromHexCode(std::string_view text)
{
    std::u16string digits;
    for (char16_t c : kit::toUtf16(text)) {
        if (c != u'#')
            digits += c;
    }
    if (digits.size() == 3)
        digits = { digits[0], digits[0], digits[1], digits[1], digits[2], digits[2] };
    // Lengths other than 3 and 6 pass unchanged: eight digits carry their own alpha, and "abcd"
    // reads as 0x0000ABCD, which is blue 0xAB and alpha 0xCD.
    if (digits.size() == 6)
        digits += u"ff";
    uint32_t number = scanHexInt(digits);
    // The top byte is red and the lowest is alpha.
    return { channel(number, 24), channel(number, 16), channel(number, 8), channel(number, 0) };
}

kit::Color AddColor::navGreen() { return colorFromHexCode("8fc32e"); }
kit::Color AddColor::readBgColor() { return colorFromHexCode("f2f2f2"); }
kit::Color AddColor::staGreen() { return colorFromHexCode("6b9f1f"); }
kit::Color AddColor::pinkColor() { return colorFromHexCode("f15b6c"); }
kit::Color AddColor::CCCCCC_Gray() { return colorFromHexCode("#CCCCCC"); }

}
