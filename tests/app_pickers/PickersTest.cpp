#include "PickersTest.h"

#include <cstdlib>
#include <filesystem>

#include <httplib.h>

#include "kit/media/AudioDevice.h"
#include "kit/media/AudioSession.h"
#include "kit/media/NullAudioDevice.h"
#include "kit/net/NetworkActivity.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/Screen.h"
#include "models/Login.h"
#include "models/Slider.h"
#include "studio/ChooseMusicViewController.h"
#include "studio/ChoosePicViewController.h"
#include "studio/ReadViewController.h"
#include "support/CircleButton.h"

namespace {

// Runs once, during static initialization; the 0 passed to setenv keeps any FONTCONFIG_FILE that
// is already set.
const bool fontsPinned = [] {
    setenv("FONTCONFIG_FILE", TAMSOLA_SOURCE_DIR "/resources/fonts.conf", 0);
    return true;
}();

}

void PickersTest::SetUp()
{
    AppFixture::SetUp();
    (void)fontsPinned;
    // Each test gets a fresh null audio device and a reset session, so players and categories do
    // not carry over between tests.
    kit::AudioDevice::setShared(std::make_shared<kit::NullAudioDevice>());
    kit::AudioSession::sharedInstance().reset();
}

void PickersTest::TearDown()
{
    // Pending work finishes before the views go. Then the fixture's objects are released from the
    // article page down to the driver, and the shared audio device is cleared last.
    if (driver)
        driver->settle();
    article.reset();
    navigation.reset();
    window.reset();
    driver.reset();
    kit::AlertView::removeAll();
    AppFixture::TearDown();
    kit::AudioDevice::setShared(nullptr);
}

void PickersTest::launch(kit::Size screen)
{
    // The signed-in user, id 4, whose id is also uploadDic's student_id.
    auto user = kit::Value::dictionary();
    user.set("id", 4);
    user.set("name", "王小明");
    user.set("is_teacher", "false");
    uploadDic = kit::Value::dictionary();
    uploadDic.set("student_id", 4);

    // The article record; the tests expect the page's display dictionary to carry its content,
    // count, name and title but not img_url.
    auto record = kit::Value::dictionary();
    record.set("id", 1);
    record.set("title", "静夜思");
    record.set("name", "李白");
    record.set("content", "床前明月光，疑是地上霜。举头望明月，低头思故乡。");
    record.set("count", 12);
    record.set("img_url", "/uploads/articles/1.png");

    // Runs when the driver launches: a window over the main screen, a navigation stack with a
    // plain root controller, and the article page pushed on top without animation.
    driver = std::make_unique<kit::Driver>([this, user, record] {
        window = kit::make<kit::Window>(kit::Screen::main().bounds());
        window->setBackgroundColor(kit::Color::white());
        navigation = kit::make<kit::NavigationController>(kit::make<kit::ViewController>());
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        article = kit::make<tamsola::ReadViewController>();
        article->setRead(tamsola::Slider::initWithDic(record));
        article->setUploadDic(uploadDic);
        article->setAlogin(tamsola::Login::initWithDic(user));
        navigation->pushViewController(article, kit::Animated::No);
    });
    driver->setScreenSize(screen);
    // The driver counts as settled only when no network request is in flight.
    driver->setSettledPredicate([] { return kit::net::inFlight() == 0; });
    driver->setRealTimeout(20);
    driver->launch();
    settle();
}

std::shared_ptr<tamsola::ChooseMusicViewController> PickersTest::openMusic()
{
    // The start button's label contains a newline, and the text must match it exactly.
    tap("开始\n朗读");
    settle();
    return std::dynamic_pointer_cast<tamsola::ChooseMusicViewController>(navigation->topViewController());
}

std::shared_ptr<tamsola::ChoosePicViewController> PickersTest::openPictures(const std::string& music)
{
    auto picker = openMusic();
    // Without a music picker there is nothing to tap, so nullptr goes back for the caller's
    // assert.
    if (!picker)
        return nullptr;
    tap(music);
    tap("下一步");
    settle();
    return std::dynamic_pointer_cast<tamsola::ChoosePicViewController>(navigation->topViewController());
}

void PickersTest::goBack()
{
    navigation->popViewController(kit::Animated::Yes);
    settle();
}

void PickersTest::settle()
{
    driver->settle();
    // The driver waits only for animations that end within a second of its clock, and the
    // animation record outlives the clocks of earlier tests: let pushes and pops run out here.
    driver->wait(kit::NavigationController::transitionDuration + 0.1);
    // A second settle lets work started during the wait finish.
    driver->settle();
}

void PickersTest::tapStyleButton()
{
    auto top = navigation->topViewController();
    kit::View* button = nullptr;
    if (auto music = std::dynamic_pointer_cast<tamsola::ChooseMusicViewController>(top))
        button = music->cir.get();
    else if (auto pictures = std::dynamic_pointer_cast<tamsola::ChoosePicViewController>(top))
        button = pictures->cir.get();
    // In a void helper a failed ASSERT only returns from the helper, and the caller carries on.
    ASSERT_NE(button, nullptr);
    driver->tapView(*button);
    settle();
}

std::vector<std::string> PickersTest::targets(const std::string& path) const
{
    std::vector<std::string> seen;
    for (auto& request : server().receivedRequests(path))
        seen.push_back(request.target);
    return seen;
}

kit::Value PickersTest::serverList(const std::string& target) const
{
    // The port is the text after the last colon of serverUrl(): an address ending in :8123 gives
    // 8123.
    httplib::Client client("127.0.0.1", std::stoi(serverUrl().substr(serverUrl().rfind(':') + 1)));
    auto reply = client.Get(target.c_str());
    // A failed request or an unparseable body gives an empty Value.
    if (!reply)
        return {};
    auto parsed = kit::Value::parseJson(reply->body);
    if (!parsed)
        return {};
    return std::move(*parsed);
}

void PickersTest::writeScreenshot(const std::string& name)
{
    // Screenshots are written only when TAMSOLA_SCREENSHOTS names a folder, and that folder is
    // created if it is missing.
    if (const char* folder = std::getenv("TAMSOLA_SCREENSHOTS")) {
        std::filesystem::create_directories(folder);
        driver->screenshot(std::string(folder) + "/" + name);
    }
}
