/*
 * Checks the shell's entry points: a headless run that builds a window and saves a screenshot,
 * reading options from command-line arguments, choosing the window scale for a display, and
 * parsing screen-size presets. The first test does not use the UiTest fixture, so it sets up and
 * clears the main run loop itself, before and after the run.
 */
#include "UiTestSupport.h"

#include <filesystem>
#include <optional>

#include "kit/shell/Shell.h"
#include "kit/ui/Label.h"
#include "kit/ui/Screen.h"
#include "support/TemporaryFolder.h"

namespace kit::test {

TEST(ShellTest, RunsHeadlessAndWritesTheWindowWhenAsked)
{
    // The dummy video driver lets the shell open its window with no display; the final 1
    // overwrites any driver already set in the environment.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    // Starts from an empty main run loop with no manual clock, because no fixture has installed
    // one for this test.
    RunLoop::main().reset();
    RunLoop::main().setClock(nullptr);
    std::shared_ptr<Window> window;
    ShellOptions options;
    options.screen = { 375, 667 };
    // A run length of 0.1 makes runShell return by itself, so the test can check its status and
    // the window afterwards.
    options.runFor = 0.1;
    TemporaryFolder folder("kit-ui-shell-");
    options.screenshotPath = folder.file("window.png");
    int status = runShell(
        [&] {
            window = make<Window>();
            window->setBackgroundColor(Color::white());
            auto label = make<Label>(Rect { 20, 40, 200, 30 });
            label->setText("Tamsola");
            window->addSubview(label);
            window->makeKeyAndVisible();
        },
        options);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(window->bounds().size, (Size { 375, 667 }));
    // A file over 1000 bytes shows that an encoded image was written, not just an empty file.
    EXPECT_GT(std::filesystem::file_size(options.screenshotPath), 1000u);
    // Frees the window before clearing the run loop, so the next test finds neither of them.
    window.reset();
    RunLoop::main().reset();
}

TEST(ShellTest, ReadsItsOptions)
{
    // The arguments are kept as std::string so that data() can hand out the mutable char pointers
    // that argv needs.
    std::string args[] = { "tamsola", "--screen", "414x736", "--run-for", "2.5", "--screenshot", "shots/x.png", "--scale", "1.5" };
    char* argv[] = { args[0].data(), args[1].data(), args[2].data(), args[3].data(), args[4].data(), args[5].data(), args[6].data(),
        args[7].data(), args[8].data() };
    ShellOptions options = shellOptionsFromArguments(9, argv);
    EXPECT_EQ(options.screen, (Size { 414, 736 }));
    EXPECT_EQ(options.runFor, 2.5);
    EXPECT_EQ(options.screenshotPath, "shots/x.png");
    EXPECT_EQ(options.scale, 1.5);
    // With a count of 1 only the program name is read, so every option keeps its default and scale
    // stays 0.
    EXPECT_EQ(shellOptionsFromArguments(1, argv).scale, 0) << "without --scale the shell fits the window to the display";
}

TEST(ShellTest, TheWindowTakesTheLargestScaleThatFitsTheDisplay)
{
    struct Case {
        Size screen;
        Size usable;
        double scale;
    };
    // The expected scales follow one rule: the smaller of the two display-to-screen ratios, taken
    // down to a step of 0.05 and kept between 1 and 2. For example, 1333 / 667 is about 1.998,
    // which gives 1.95; 480 high in 1050 gives about 2.19, which is capped at 2; 600 / 667 is
    // under 1, which gives 1.
    const Case cases[] = {
        { { 375, 667 }, { 2560, 1400 }, 2 },
        { { 375, 667 }, { 1920, 1334 }, 2 },
        { { 375, 667 }, { 1920, 1333 }, 1.95 },
        { { 375, 667 }, { 1920, 1050 }, 1.55 },
        { { 375, 667 }, { 1366, 738 }, 1.1 },
        { { 414, 736 }, { 1920, 1050 }, 1.4 },
        { { 320, 480 }, { 1920, 1050 }, 2 },
        { { 320, 568 }, { 1280, 994 }, 1.75 },
        { { 375, 667 }, { 700, 667 }, 1 },
        { { 375, 667 }, { 1024, 600 }, 1 },
        { { 375, 667 }, { 500, 2000 }, 1.3 },
        { { 375, 667 }, { 0, 0 }, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.screen.width << "x" << c.screen.height << " in " << c.usable.width << "x" << c.usable.height);
        double scale = windowScaleToFit(c.screen, c.usable);
        EXPECT_DOUBLE_EQ(scale, c.scale);
        // The fit is only checked above 1, because 1 is the floor even when the display is too
        // small for the screen.
        if (scale > 1) {
            EXPECT_LE(c.screen.width * scale, c.usable.width);
            EXPECT_LE(c.screen.height * scale, c.usable.height);
        }
    }
}

TEST(ShellTest, ScreenPresetsAreTwoPositiveNumbers)
{
    struct Case {
        const char* text;
        std::optional<Size> size;
    };
    // The cases accept a width and a height joined by x or X, allow decimals, and require both to
    // be positive; anything else gives nullopt.
    const Case cases[] = {
        { "375x667", Size { 375, 667 } },
        { "414X736", Size { 414, 736 } },
        { "320.5x480", Size { 320.5, 480 } },
        { "0x480", std::nullopt },
        { "320x-1", std::nullopt },
        { "320*480", std::nullopt },
        { "320x", std::nullopt },
        { "big", std::nullopt },
        { "", std::nullopt },
    };
    for (const auto& c : cases)
        EXPECT_EQ(Screen::sizeFromPreset(c.text), c.size) << c.text;
}

}
