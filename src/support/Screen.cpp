/*
 * Maps a screen size to its layout preset: an exact phone size first, then the width alone, else
 * Other.
 */
#include "support/Screen.h"

#include <algorithm>
#include <iterator>

namespace tamsola {

Screen screenPreset(kit::Size size)
{
    const auto& sizes = kit::Screen::phoneSizes;
    auto found = std::find(sizes.begin(), sizes.end(), size);
    // The index converts straight to the enum because the header's static_assert keeps presets and
    // phone sizes in the same order.
    if (found != sizes.end())
        return Screen(std::distance(sizes.begin(), found));
    // e.g. 320 x 500 matches no phone size but gets Size320x568.
    if (size.width == presetSize(Screen::Size320x568).width)
        return Screen::Size320x568;
    return Screen::Other;
}

Screen currentScreenPreset()
{
    return screenPreset(kit::Screen::main().size());
}

}
