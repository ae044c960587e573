#pragma once

#include <memory>
#include <string>
#include <vector>

#include "kit/core/Value.h"
#include "kit/testing/Driver.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Window.h"
#include "support/AppFixture.h"

namespace tamsola {
class ChooseMusicViewController;
class ChoosePicViewController;
class ReadViewController;
}

// The reading flow from a student's article page against the stand-in server: a window of the
// chosen phone size whose navigation stack holds a root screen and the article page above it,
// driven through kit's Driver on its manual clock, with the null audio device.
class PickersTest : public AppFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    void launch(kit::Size screen = { 375, 667 });
    // Taps the start button and waits for the music list.
    std::shared_ptr<tamsola::ChooseMusicViewController> openMusic();
    // From the music picker: taps the row of `music`, then "下一步", and waits for page 1.
    std::shared_ptr<tamsola::ChoosePicViewController> openPictures(const std::string& music = "春江花月");
    void goBack();
    // Lets network work, posted work, animations and navigation transitions finish.
    void settle();
    void tapStyleButton();

    // The targets (path and query as sent) the server received for `path`, in order.
    std::vector<std::string> targets(const std::string& path) const;
    // The server's own reply to a GET, parsed.
    kit::Value serverList(const std::string& target) const;
    void writeScreenshot(const std::string& name);

    std::unique_ptr<kit::Driver> driver;
    std::shared_ptr<kit::Window> window;
    std::shared_ptr<kit::NavigationController> navigation;
    std::shared_ptr<tamsola::ReadViewController> article;
    kit::Value uploadDic;
};
