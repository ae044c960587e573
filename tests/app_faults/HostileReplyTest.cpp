#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <tuple>

#include "HostileFront.h"
#include "home/MainViewController.h"
#include "kit/net/ImageLoader.h"
#include "kit/net/NetworkActivity.h"
#include "kit/net/ReplyLimits.h"
#include "kit/store/Files.h"
#include "kit/store/Paths.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/Button.h"
#include "kit/ui/CollectionView.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/ProgressHUD.h"
#include "models/Slider.h"
#include "signin/AccountFile.h"
#include "signin/LoginViewController.h"
#include "studio/ReadViewController.h"
#include "support/AppFixture.h"
#include "support/PerfectNetworkHandler.h"

// The screens against replies that a captive portal, a broken proxy or a hostile server sends:
// replies over their cap, endless and trickled bodies, redirects off the server and in a loop, a
// body cut short. Each ends in the screen's ordinary failure outcome, on the clock, with the
// transfer stopped near its cap, nothing cached and nothing sent to another host; and the
// screen works again once the server behaves. A case is named screen/reply.

using Reply = HostileFront::Reply;
using tamsola::MainViewController;

namespace {

enum class ScreenUnderTest { SignIn,
    StartUp,
    ArticlePicture };

const char* nameOf(Reply reply)
{
    switch (reply) {
    case Reply::None: return "None";
    case Reply::OversizedLength: return "OversizedLength";
    case Reply::OversizedChunked: return "OversizedChunked";
    case Reply::EndlessChunked: return "EndlessChunked";
    case Reply::Trickle: return "Trickle";
    case Reply::RedirectElsewhere: return "RedirectElsewhere";
    case Reply::RedirectLoop: return "RedirectLoop";
    case Reply::CutShort: return "CutShort";
    }
    return "";
}

const std::vector<Reply> apiReplies = { Reply::OversizedLength, Reply::OversizedChunked, Reply::EndlessChunked, Reply::Trickle,
    Reply::RedirectElsewhere, Reply::RedirectLoop, Reply::CutShort };
// A picture over its own cap: OversizedLength and OversizedChunked are huge pictures.
const std::vector<Reply> pictureReplies = { Reply::OversizedLength, Reply::OversizedChunked, Reply::EndlessChunked,
    Reply::RedirectElsewhere, Reply::RedirectLoop, Reply::CutShort };

int portOf(const std::string& url)
{
    return std::stoi(url.substr(url.rfind(':') + 1));
}

}

class HostileReplyTest : public AppFixture, public ::testing::WithParamInterface<std::tuple<ScreenUnderTest, Reply>> {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        m_front = std::make_unique<HostileFront>(portOf(serverUrl()));
        useServerUrl(m_front->baseUrl());
    }
    void TearDown() override
    {
        kit::AlertView::removeAll();
        AppFixture::TearDown();
        m_front.reset();
    }

    Reply reply() const { return std::get<1>(GetParam()); }

    void makeHostile(const std::string& path, int64_t cap)
    {
        m_cap = cap;
        m_front->set(path, reply(), static_cast<size_t>(cap) + (1 << 20));
    }

    // Lets the hostile reply run its course: a trickle until the deadline passes on the clock,
    // the clock moving only while bytes keep arriving (so the idle time-out never fires).
    void provoke()
    {
        ASSERT_TRUE(runUntil([&] { return m_front->hostileRequests() > 0; })) << "no request reached the hostile path";
        if (reply() == Reply::Trickle) {
            double startedAt = clock->now();
            while (clock->now() - startedAt < kit::net::requestDeadlineSeconds - 10) {
                size_t before = m_front->hostileBytesSent();
                ASSERT_TRUE(runUntil([&] { return m_front->hostileBytesSent() > before + 2; }));
                advance(10);
                ASSERT_GT(kit::net::inFlight(), 0u) << "the trickle ended before its deadline";
            }
            advance(15);
        }
        EXPECT_TRUE(settle()) << "network work hangs";
        EXPECT_EQ(kit::net::inFlight(), 0u);
    }

    // The outcome every case shares: the transfer stopped near its cap, nothing went elsewhere.
    void expectBounded()
    {
        // What the sockets between the two may still hold besides what was read.
        const size_t socketSlack = size_t(32) << 20;
        EXPECT_LE(m_front->hostileBytesSent(), static_cast<size_t>(m_cap) + socketSlack);
        EXPECT_EQ(m_front->elsewhereConnections(), 0);
        EXPECT_EQ(m_front->elsewhereReceived(), "");
        if (reply() == Reply::RedirectLoop) {
            EXPECT_LE(m_front->hostileRequests(), kit::net::maximumRedirects + 1);
        }
    }

    void signIn();
    void startUp();
    void articlePicture();

    std::unique_ptr<HostileFront> m_front;
    int64_t m_cap { 0 };
};

void HostileReplyTest::signIn()
{
    launch();
    for (auto* line : { "tap \"账号\"", "type \"s1001\"", "tap-at 10 120", "tap \"密码\"", "type \"123456\"", "tap-at 10 120" }) {
        std::string error;
        ASSERT_TRUE(driver().runLine(line, error)) << line << ": " << error;
    }
    auto login = controller<tamsola::LoginViewController>(0);
    makeHostile("/api/login.json", kit::net::apiReplyBytes);
    tap("登录");
    provoke();
    expectBounded();
    EXPECT_EQ(visibleAlertText(), "提示|登陆失败|确定");
    EXPECT_EQ(login->telnetButton->currentTitle(), "登陆");
    EXPECT_EQ(navigation()->viewControllers().size(), 1u);
    EXPECT_FALSE(kit::Files::exists(tamsola::AccountFile::path()));

    // The same form signs in once the server behaves.
    kit::AlertView::visibleAlert()->dismissWithClickedButtonIndex(0, kit::Animated::No);
    m_front->clear();
    tap("登陆");
    settle();
    EXPECT_EQ(visibleAlertText(), "");
    EXPECT_EQ(navigation()->viewControllers().size(), 2u);
}

void HostileReplyTest::startUp()
{
    writeSampleAccount("false");
    launch();
    auto normal = controller<MainViewController>(1);
    ASSERT_NE(normal, nullptr);
    size_t articles = normal->artArr.size();
    ASSERT_GT(articles, 0u);
    for (auto& entry : std::filesystem::directory_iterator(kit::Paths::documents())) {
        if (entry.path().extension() == ".aa")
            std::filesystem::remove(entry.path());
    }

    std::string banners = m_front->baseUrl() + "/api/banners.json";
    makeHostile("/api/banners.json", kit::net::apiReplyBytes);
    relaunchWithoutSettling();
    auto screen = controller<MainViewController>(1);
    ASSERT_NE(screen, nullptr);
    provoke();
    expectBounded();
    // Nothing kept: the chain stops at its first step and the overlay closes.
    auto hud = kit::ProgressHUD::hudForView(*screen->view());
    EXPECT_FALSE(hud && hud->isShowing());
    EXPECT_EQ(visibleAlertText(), "");
    EXPECT_TRUE(screen->sliderArr.empty());
    EXPECT_TRUE(screen->artArr.empty());
    EXPECT_FALSE(kit::Files::exists(tamsola::PerfectNetworkHandler::cacheFilePath(banners)));

    m_front->clear();
    relaunch();
    auto again = controller<MainViewController>(1);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->artArr.size(), articles);
    EXPECT_FALSE(again->sliderArr.empty());
}

void HostileReplyTest::articlePicture()
{
    writeSampleAccount("false");
    launch();
    auto screen = controller<MainViewController>(1);
    ASSERT_NE(screen, nullptr);
    ASSERT_FALSE(screen->artArr.empty());
    std::string picture = screen->artArr[0]->img_url.text();
    ASSERT_FALSE(picture.empty());
    auto& images = kit::ImageLoader::shared();
    images.clearMemory();
    std::filesystem::remove_all(images.cacheFolder());

    makeHostile(picture, kit::net::pictureBytes);
    auto tile = screen->collectionView->cellForItemAtIndexPath({ 0, 0 });
    ASSERT_NE(tile, nullptr);
    driver().tapView(*tile);
    provoke();
    driver().wait(1);
    settle();
    expectBounded();
    auto page = std::dynamic_pointer_cast<tamsola::ReadViewController>(topController());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->headerImageView->image(), nullptr);
    EXPECT_EQ(visibleAlertText(), "");
    std::string kept = images.cachePathForURL(m_front->baseUrl() + picture);
    EXPECT_FALSE(kit::Files::exists(kept));

    // The page shows the picture when it is opened again and the server behaves.
    m_front->clear();
    navigation()->popViewController(kit::Animated::No);
    settle();
    driver().tapView(*screen->collectionView->cellForItemAtIndexPath({ 0, 0 }));
    driver().wait(1);
    settle();
    page = std::dynamic_pointer_cast<tamsola::ReadViewController>(topController());
    ASSERT_NE(page, nullptr);
    EXPECT_NE(page->headerImageView->image(), nullptr);
}

TEST_P(HostileReplyTest, Outcome)
{
    switch (std::get<0>(GetParam())) {
    case ScreenUnderTest::SignIn: signIn(); break;
    case ScreenUnderTest::StartUp: startUp(); break;
    case ScreenUnderTest::ArticlePicture: articlePicture(); break;
    }
}

namespace {

std::string hostileCaseName(const ::testing::TestParamInfo<std::tuple<ScreenUnderTest, Reply>>& info)
{
    return nameOf(std::get<1>(info.param));
}

}

INSTANTIATE_TEST_SUITE_P(SignIn, HostileReplyTest, ::testing::Combine(::testing::Values(ScreenUnderTest::SignIn), ::testing::ValuesIn(apiReplies)), hostileCaseName);
INSTANTIATE_TEST_SUITE_P(StartUp, HostileReplyTest, ::testing::Combine(::testing::Values(ScreenUnderTest::StartUp), ::testing::ValuesIn(apiReplies)), hostileCaseName);
INSTANTIATE_TEST_SUITE_P(ArticlePicture, HostileReplyTest, ::testing::Combine(::testing::Values(ScreenUnderTest::ArticlePicture), ::testing::ValuesIn(pictureReplies)), hostileCaseName);
