#include "HomeTest.h"

#include <cstdlib>
#include <filesystem>

#include "home/MainViewController.h"
#include "kit/ui/ProgressHUD.h"
#include "kit/ui/View.h"
#include "models/Slider.h"
#include "signin/AccountFile.h"

namespace {

const bool fontsPinned = [] {
    setenv("FONTCONFIG_FILE", TAMSOLA_SOURCE_DIR "/resources/fonts.conf", 0);
    return true;
}();

}

void HomeTest::TearDown()
{
    home.reset();
    AppFixture::TearDown();
}

void HomeTest::showHome(kit::Size screen, const std::string& isTeacher)
{
    (void)fontsPinned;
    bool teacher = isTeacher == "true";
    auto account = kit::Value::dictionary();
    account.set("username", teacher ? "t2001" : "s1001");
    account.set("id", teacher ? 1 : 4);
    account.set("name", teacher ? "李老师" : "王小明");
    if (!isTeacher.empty())
        account.set("is_teacher", isTeacher);
    ASSERT_TRUE(tamsola::AccountFile::write(account, "123456"));

    driver().setScreenSize(screen);
    driver().launch();
    home = controller<tamsola::MainViewController>(1);
    ASSERT_NE(home, nullptr);
}

void HomeTest::showHomeAndSettle(kit::Size screen, const std::string& isTeacher)
{
    showHome(screen, isTeacher);
    settle();
}

void HomeTest::restart()
{
    home.reset();
    server().clearReceivedRequests();
    relaunch();
    home = controller<tamsola::MainViewController>(1);
    ASSERT_NE(home, nullptr);
}

kit::Window* HomeTest::window() const
{
    return home->view()->window();
}

kit::Value HomeTest::uploadDic() const
{
    return home->uploadDic;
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

std::vector<std::string> HomeTest::takeRequests(const std::string& path)
{
    std::vector<std::string> seen;
    for (auto& request : server().receivedRequests(path))
        seen.push_back(request.target);
    server().clearReceivedRequests();
    return seen;
}

bool HomeTest::overlayShown() const
{
    auto hud = kit::ProgressHUD::hudForView(*home->view());
    return hud && hud->isShowing();
}

void HomeTest::writeScreenshot(const std::string& name)
{
    if (const char* folder = std::getenv("TAMSOLA_SCREENSHOTS")) {
        std::filesystem::create_directories(folder);
        driver().screenshot(std::string(folder) + "/" + name);
    }
}

std::shared_ptr<tamsola::Slider> articleWithLengths(size_t length, size_t nameLength)
{
    static const char* const phrase[] = { "床", "前", "明", "月", "光", "，", "疑", "是", "地", "上", "霜", "。" };
    std::string text;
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
