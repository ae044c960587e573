/*
 * Keeps one shared screen and parses size presets such as 375x667 into a Size.
 */
#include "kit/ui/Screen.h"

#include <sstream>
#include <string>

namespace kit {

Screen& Screen::main()
{
    static Screen screen;
    return screen;
}

std::optional<Size> Screen::sizeFromPreset(std::string_view text)
{
    double width = 0, height = 0;
    char x = 0;
    std::istringstream in { std::string(text) };
    // The text must read as number, letter, number; for example, 0x480 and 320-480 both give
    // nullopt.
    if (!(in >> width >> x >> height) || (x != 'x' && x != 'X') || width <= 0 || height <= 0)
        return std::nullopt;
    return Size { width, height };
}

}
