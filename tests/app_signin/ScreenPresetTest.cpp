/*
 * Checks how screen sizes in points map to layout presets. screenPreset classifies a given size:
 * the four phone sizes map to their own presets, a 320-wide screen of another height (such as 460
 * or 640) maps to Size320x568, and landscape, zero and other sizes map to Other.
 * currentScreenPreset applies the same mapping to the main screen's size, and presetSize turns a
 * phone preset back into its size. MainScreenSize is a scoped guard, so each case leaves the main
 * screen as it found it.
 */
#include <gtest/gtest.h>

#include <string>

#include "kit/ui/Screen.h"
#include "support/Screen.h"

using namespace tamsola;

namespace {

// Gives the main screen a size for one case and puts the old one back.
class MainScreenSize {
public:
    // The member initializer of m_saved runs before this body, so the old size is captured before
    // it is replaced, and the destructor restores the size from before this object.
    explicit MainScreenSize(kit::Size size) { kit::Screen::main().setSize(size); }
    ~MainScreenSize() { kit::Screen::main().setSize(m_saved); }

private:
    kit::Size m_saved { kit::Screen::main().size() };
};

std::string named(kit::Size size)
{
    // Renders a size as, for example, 320x568 for failure messages; the int cast truncates any
    // fraction.
    return std::to_string(int(size.width)) + "x" + std::to_string(int(size.height));
}

}

TEST(ScreenPreset, SizesMapToPresetsAndTheMainScreenToItsOwn)
{
    struct Case {
        kit::Size size;
        Screen preset;
    };
    const Case cases[] = {
        { { 320, 480 }, Screen::Size320x480 },
        { { 320, 568 }, Screen::Size320x568 },
        { { 375, 667 }, Screen::Size375x667 },
        { { 414, 736 }, Screen::Size414x736 },
        // The layouts give every other 320-point-wide screen the adjustments of 320 x 568.
        { { 320, 460 }, Screen::Size320x568 },
        { { 320, 640 }, Screen::Size320x568 },
        { { 375, 812 }, Screen::Other },
        { { 414, 896 }, Screen::Other },
        { { 375, 480 }, Screen::Other },
        { { 480, 320 }, Screen::Other },
        { { 568, 320 }, Screen::Other },
        { { 0, 0 }, Screen::Other },
    };
    for (const auto& c : cases) {
        // The pure mapping is checked first, then the same size through the main screen; the guard
        // restores the main screen's size at the end of each iteration.
        EXPECT_EQ(screenPreset(c.size), c.preset) << named(c.size);
        MainScreenSize main(c.size);
        EXPECT_EQ(currentScreenPreset(), c.preset) << named(c.size);
    }
}

TEST(ScreenPreset, EachPhonePresetStandsForItsOwnSize)
{
    for (auto preset : { Screen::Size320x480, Screen::Size320x568, Screen::Size375x667, Screen::Size414x736 })
        EXPECT_EQ(screenPreset(presetSize(preset)), preset) << named(presetSize(preset));
    // Other has no size of its own and maps to a value-initialized Size.
    EXPECT_EQ(presetSize(Screen::Other), kit::Size {});
}
