/*
 * Checks that AddColor turns hex texts and its named colours into channel values. Each expected
 * channel is the byte value over 255, worked in float and widened to double.
 */
#include <gtest/gtest.h>

#include "support/AddColor.h"

using tamsola::AddColor;

namespace {

// The division is done in float and then widened, so the expected values carry float rounding; for
// example, 143 becomes double(143f/255f), not 143.0/255.
double c255(int v) { return static_cast<double>(static_cast<float>(v) / 255.0f); }

}

TEST(AddColor, HexTextsGiveTheirChannels)
{
    struct Case {
        const char* text;
        int r, g, b, a;
    };
    // Rows cover well-formed texts, a three-digit form (#CCC gives 204 on each channel) and
    // malformed texts: too many digits, a non-hex letter inside, and no digits at all. Each row
    // gives the channels the parser must return.
    const Case cases[] = {
        { "#8fc32e", 143, 195, 46, 255 },
        { "8fc32e", 143, 195, 46, 255 },
        { "8FC32E", 143, 195, 46, 255 },
        { "#CCC", 204, 204, 204, 255 },
        { "#CCCCCC", 204, 204, 204, 255 },
        { "8fc32e80", 143, 195, 46, 128 },
        { "12#34#56", 0x12, 0x34, 0x56, 255 },
        { "1234567", 0x01, 0x23, 0x45, 0x67 },
        { "123456789", 255, 255, 255, 255 },
        { "abcd", 0, 0, 0xab, 0xcd },
        { "", 0, 0, 0, 0 },
        { "#", 0, 0, 0, 0 },
        { "xyz", 0, 0, 0, 0 },
        { "#639a61", 0x63, 0x9a, 0x61, 255 },
        { "464646", 0x46, 0x46, 0x46, 255 },
        { " 0x12345678", 0x12, 0x34, 0x56, 0x78 },
        { "12g456", 0, 0, 0, 0x12 },
    };
    for (auto& c : cases) {
        auto color = AddColor::colorFromHexCode(c.text);
        EXPECT_EQ(color.red, c255(c.r)) << c.text;
        EXPECT_EQ(color.green, c255(c.g)) << c.text;
        EXPECT_EQ(color.blue, c255(c.b)) << c.text;
        EXPECT_EQ(color.alpha, c255(c.a)) << c.text;
    }
}

TEST(AddColor, NamedColours)
{
    struct Case {
        kit::Color color;
        int r, g, b;
    };
    const Case cases[] = {
        { AddColor::navGreen(), 143, 195, 46 },
        { AddColor::readBgColor(), 242, 242, 242 },
        { AddColor::staGreen(), 107, 159, 31 },
        { AddColor::pinkColor(), 241, 91, 108 },
        { AddColor::CCCCCC_Gray(), 204, 204, 204 },
    };
    for (auto& c : cases)
        EXPECT_EQ(c.color, (kit::Color { c255(c.r), c255(c.g), c255(c.b), 1.0 })) << c.r << "," << c.g << "," << c.b;
}
