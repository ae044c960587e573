#pragma once

#include <string_view>

#include "kit/core/Color.h"

namespace tamsola {

// The application's palette: colours from hexadecimal texts and the five named colours. Each
// named colour parses its text on every call; nothing is cached.
class AddColor {
public:
    // Every "#" is dropped; three digits are doubled (abc -> aabbcc); six digits get an opaque
    // alpha. The rest is read as one 32-bit hexadecimal number RRGGBBAA from the start of the
    // text (leading white space and a 0x prefix skipped, stopping at the first non-digit); too
    // large a number reads as 0xFFFFFFFF, no digits as 0.
    static kit::Color colorFromHexCode(std::string_view text);

    static kit::Color navGreen();
    static kit::Color readBgColor();
    static kit::Color staGreen();
    static kit::Color pinkColor();
    static kit::Color CCCCCC_Gray();
};

}
