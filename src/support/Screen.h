#pragma once

#include <cstddef>

#include "kit/core/Geometry.h"
#include "kit/ui/Screen.h"

namespace tamsola {

// The phone screens the layouts are drawn for, in points. Layout code picks its per-size
// adjustments by preset, through a PerScreen table next to the layout, and never compares
// widths and heights itself.
enum class Screen {
    Size320x480,
    Size320x568,
    Size375x667,
    Size414x736,
    Other,
};

// The preset of a screen size. Every 320-point-wide screen but 320 x 480 takes the 320 x 568
// preset: the layouts give all of them the adjustments of that row.
Screen screenPreset(kit::Size);
// The preset of the main screen, the one the layouts are adjusted for unless they say otherwise.
Screen currentScreenPreset();
// The size a preset stands for; an empty size for Other.
constexpr kit::Size presetSize(Screen screen)
{
    static_assert(kit::Screen::phoneSizes.size() == size_t(Screen::Other), "one preset per phone size, in the same order");
    return screen == Screen::Other ? kit::Size {} : kit::Screen::phoneSizes[size_t(screen)];
}

// A screen's per-size adjustments: one row per preset, read with at(). A row left out is
// value-initialised, so a Row whose members default to "no change" leaves those screens alone.
template<typename Row>
struct PerScreen {
    Row size320x480 {};
    Row size320x568 {};
    Row size375x667 {};
    Row size414x736 {};
    Row other {};

    constexpr const Row& at(Screen screen) const
    {
        switch (screen) {
        case Screen::Size320x480: return size320x480;
        case Screen::Size320x568: return size320x568;
        case Screen::Size375x667: return size375x667;
        case Screen::Size414x736: return size414x736;
        case Screen::Other: break;
        }
        return other;
    }
    const Row& current() const { return at(currentScreenPreset()); }
};

}
