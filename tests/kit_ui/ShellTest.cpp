#include "UiTestSupport.h"

#include <filesystem>
#include <optional>

#include "kit/shell/Shell.h"
#include "kit/ui/Label.h"
#include "kit/ui/Screen.h"

namespace kit::test {

TEST(ShellTest, RunsHeadlessAndWritesTheWindowWhenAsked)
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    RunLoop::main().reset();
    RunLoop::main().setClock(nullptr);
    std::shared_ptr<Window> window;
    ShellOptions options;
    options.screen = { 375, 667 };
    options.runFor = 0.1;
    options.screenshotPath = (std::filesystem::temp_directory_path() / "kit_ui_shell.png").string();
    std::filesystem::remove(options.screenshotPath);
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
    EXPECT_GT(std::filesystem::file_size(options.screenshotPath), 1000u);
    window.reset();
    RunLoop::main().reset();
}

TEST(ShellTest, ReadsItsOptions)
{
    std::string args[] = { "tamsola", "--screen", "414x736", "--run-for", "2.5", "--screenshot", "/tmp/x.png" };
    char* argv[] = { args[0].data(), args[1].data(), args[2].data(), args[3].data(), args[4].data(), args[5].data(), args[6].data() };
    ShellOptions options = shellOptionsFromArguments(7, argv);
    EXPECT_EQ(options.screen, (Size { 414, 736 }));
    EXPECT_EQ(options.runFor, 2.5);
    EXPECT_EQ(options.screenshotPath, "/tmp/x.png");
}

TEST(ShellTest, ScreenPresetsAreTwoPositiveNumbers)
{
    struct Case {
        const char* text;
        std::optional<Size> size;
    };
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
