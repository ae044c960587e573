#include "HomeTest.h"

#include <cstdlib>

#include "home/MainViewController.h"
#include "kit/ui/ProgressHUD.h"
#include "kit/ui/View.h"
#include "models/Slider.h"

namespace {

// Runs during static initialisation, before any test; the last argument 0 keeps a FONTCONFIG_FILE
// already set in the environment.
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
    writeSampleAccount(isTeacher);
    // A failed assertion while writing the account stops the launch.
    if (HasFatalFailure())
        return;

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
    // Clearing the received requests means later calls to articleRequests and takeRequests see
    // only what the restarted app sends.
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
    // Only the articles tab's three endpoints are kept, and their targets are kept in the order
    // received.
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
    // Clears every received request, not only those for path.
    server().clearReceivedRequests();
    return seen;
}

bool HomeTest::overlayShown() const
{
    auto hud = kit::ProgressHUD::hudForView(*home->view());
    return hud && hud->isShowing();
}

std::shared_ptr<tamsola::Slider> articleWithLengths(size_t length, size_t nameLength)
{
    static const char* const phrase[] = { "床", "前", "明", "月", "光", "，", "疑", "是", "地", "上", "霜", "。" };
    std::string text;
    // The text cycles through the twelve strings of phrase, each a single UTF-16 unit, so length
    // is both the count of strings and of UTF-16 units.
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
