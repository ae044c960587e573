#include "HomeTest.h"

#include <cstdlib>
#include <filesystem>

#include "home/MainViewController.h"
#include "kit/net/NetworkActivity.h"
#include "kit/net/WebImage.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/BannerView.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Screen.h"
#include "models/Login.h"
#include "models/Slider.h"

namespace {

const bool fontsPinned = [] {
    setenv("FONTCONFIG_FILE", TAMSOLA_SOURCE_DIR "/resources/fonts.conf", 0);
    return true;
}();

}

void HomeTest::SetUp()
{
    AppFixture::SetUp();
    (void)fontsPinned;
}

void HomeTest::TearDown()
{
    if (driver)
        driver->settle();
    home.reset();
    navigation.reset();
    window.reset();
    driver.reset();
    kit::AlertView::removeAll();
    AppFixture::TearDown();
}

void HomeTest::launch(kit::Size screen, const std::string& isTeacher)
{
    m_screen = screen;
    auto user = kit::Value::dictionary();
    user.set("id", isTeacher == "true" ? 1 : 4);
    user.set("name", isTeacher == "true" ? "李老师" : "王小明");
    if (!isTeacher.empty())
        user.set("is_teacher", isTeacher);
    login = tamsola::Login::initWithDic(user);
    uploadDic = kit::Value::dictionary();
    uploadDic.set("student_id", login->idd);

    driver = std::make_unique<kit::Driver>([this] {
        kit::BannerView::setURLImageLoader([](const std::shared_ptr<kit::ImageView>& view, const std::string& url) {
            kit::setImageWithURL(view, url);
        });
        window = kit::make<kit::Window>(kit::Screen::main().bounds());
        window->setBackgroundColor(kit::Color::white());
        navigation = kit::make<kit::NavigationController>(kit::make<kit::ViewController>());
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        home = kit::make<tamsola::MainViewController>(login, uploadDic);
        navigation->pushViewController(home, kit::Animated::No);
    });
    driver->setScreenSize(screen);
    driver->setSettledPredicate([] { return kit::net::inFlight() == 0; });
    driver->setRealTimeout(20);
    driver->launch();
}

void HomeTest::launchAndSettle(kit::Size screen, const std::string& isTeacher)
{
    launch(screen, isTeacher);
    driver->settle();
}

std::vector<std::string> HomeTest::articleRequests() const
{
    std::vector<std::string> seen;
    for (auto& request : server().receivedRequests()) {
        if (request.path == "/api/banners.json" || request.path == "/api/grade.json" || request.path == "/api/articles.json")
            seen.push_back(request.target);
    }
    return seen;
}

kit::Rect HomeTest::frameInWindow(const kit::View& view) const
{
    return { view.convertToWindow(view.bounds().origin), view.bounds().size };
}

void HomeTest::writeScreenshot(const std::string& name)
{
    if (const char* folder = std::getenv("TAMSOLA_SCREENSHOTS")) {
        std::filesystem::create_directories(folder);
        driver->screenshot(std::string(folder) + "/" + name);
    }
}

std::shared_ptr<tamsola::Slider> articleWithLengths(size_t length, size_t nameLength)
{
    std::string text;
    static const char* phrase[] = { "床", "前", "明", "月", "光", "，", "疑", "是", "地", "上", "霜", "。" };
    for (size_t i = 0; i < length; ++i)
        text += phrase[i % 12];
    std::string name;
    for (size_t i = 0; i < nameLength; ++i)
        name += "李";
    auto dic = kit::Value::dictionary();
    dic.set("id", 7);
    dic.set("title", "静夜思");
    dic.set("name", name);
    dic.set("content", text);
    dic.set("count", 123);
    dic.set("img_url", "/uploads/articles/7.png");
    return tamsola::Slider::initWithDic(dic);
}
