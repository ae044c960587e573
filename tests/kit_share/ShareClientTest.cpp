/*
 * Tests ShareClient against settings parsed from a JSON document shaped like a deployment's. A
 * RecordingShareHandoff is installed as the handoff; it records each address and can be told to
 * fail. The fixture resets the main RunLoop, registers the app with a lookup mapping each target
 * to its section, and installs the handoff. Tests then drive the share sheet shown over a plain
 * view or modally in a window. Choosing a target reports Begin and then Success or Fail through
 * the recorder, and cancelling reports Cancel with no target. settle runs the loop until no posts
 * remain, so posted reports are seen before assertions.
 */
#include <gtest/gtest.h>

#include "kit/core/RunLoop.h"
#include "kit/share/ShareClient.h"
#include "kit/share/ShareSheet.h"
#include "kit/testing/RecordingShareHandoff.h"
#include "kit/ui/Button.h"
#include "kit/ui/Control.h"
#include "kit/ui/TextField.h"
#include "kit/ui/Window.h"

using namespace kit;

namespace {

// What a deployment's settings hold for sharing (credentials and web share addresses).
const char* deploymentSettings = R"({
  "app_key": "0123456789ab",
  "qq": { "app_id": "1234567890", "app_key": "AbCdEf0123456789", "auth_type": "both",
          "share_url": "http://127.0.0.1:9/qq?url={url}&title={title}&desc={text}" },
  "wechat": { "app_id": "wx0123456789abcdef", "app_secret": "0123456789abcdef0123456789abcdef" },
  "weibo": { "app_key": "123456789", "app_secret": "fedcba9876543210fedcba9876543210",
             "redirect_uri": "http://127.0.0.1:8080", "auth_type": "both",
             "share_url": "http://127.0.0.1:9/weibo?url={url}&title={text}" }
})";

// This order is the one registeredTargets keeps and the sheet lists its buttons in.
const std::vector<ShareTarget> appTargets { ShareTarget::Weibo, ShareTarget::QQFriend, ShareTarget::QQZone, ShareTarget::WeChatTimeline, ShareTarget::WeChatChat };

// Two targets read the "qq" section and two the "wechat" section. The final return is reached only
// for a value outside the listed enumerators.
Value settingsFor(const Value& settings, ShareTarget target)
{
    switch (target) {
    case ShareTarget::QQFriend:
    case ShareTarget::QQZone:
        return settings["qq"];
    case ShareTarget::WeChatTimeline:
    case ShareTarget::WeChatChat:
        return settings["wechat"];
    case ShareTarget::Weibo:
        return settings["weibo"];
    }
    return {};
}

struct Report {
    ShareState state;
    std::optional<ShareTarget> target;
    std::string error;
};

class ShareClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RunLoop::main().reset();
        RunLoop::main().adoptCurrentThread();
        // The literal above is dereferenced without a check, so it must stay valid JSON.
        settings = *Value::parseJson(deploymentSettings);
        // The lookup captures this and reads settings when called, so settings must be filled
        // before registerApp runs.
        client.registerApp(settings["app_key"].text(), appTargets, [this](ShareTarget t) { return settingsFor(settings, t); });
        client.setHandoff(handoff);
    }
    void TearDown() override
    {
        client.reset();
        RunLoop::main().reset();
    }
    ShareClient::StateHandler recorder()
    {
        return [this](ShareState state, std::optional<ShareTarget> target, const std::string& error) {
            reports.push_back({ state, target, error });
        };
    }
    std::vector<ShareState> states() const
    {
        std::vector<ShareState> result;
        for (auto& r : reports)
            result.push_back(r.state);
        return result;
    }
    void settle()
    {
        // The sheet and client post their reports to the main loop. Waiting, up to 5 seconds,
        // until no posts are pending means every report has been delivered.
        RunLoop::main().runUntil([] { return RunLoop::main().pendingPosts() == 0; }, 5.0);
    }
    // The target buttons are searched first, then the cancel button. nullptr means no button has
    // that title.
    std::shared_ptr<Button> buttonTitled(ShareSheet& sheet, const std::string& title)
    {
        for (auto& button : sheet.targetButtons()) {
            if (button->currentTitle() == title)
                return button;
        }
        return sheet.cancelButton()->currentTitle() == title ? sheet.cancelButton() : nullptr;
    }

    ShareClient& client { ShareClient::shared() };
    std::shared_ptr<RecordingShareHandoff> handoff { std::make_shared<RecordingShareHandoff>() };
    std::shared_ptr<View> page { kit::make<View>(Rect { 0, 0, 320, 480 }) };
    // The title holds '&' and spaces so the address test can check they come out as %26 and %20.
    ShareParameters parameters { "城东小学三年级二班小明\nhttp://127.0.0.1:8080/welcome/share?result_id=57", "app",
        "http://127.0.0.1:8080/welcome/share?result_id=57", "春晓 & 静夜思", ShareContentType::Auto };
    Value settings;
    std::vector<Report> reports;
};

TEST_F(ShareClientTest, RegistrationKeepsTheTargetsAndTheirSettings)
{
    EXPECT_EQ(client.appKey(), "0123456789ab");
    EXPECT_EQ(client.registeredTargets(), appTargets);
    EXPECT_EQ(client.settings(ShareTarget::QQZone)["app_id"].text(), "1234567890");
    EXPECT_EQ(client.settings(ShareTarget::QQFriend)["auth_type"].text(), "both");
    EXPECT_EQ(client.settings(ShareTarget::WeChatChat)["app_secret"].text(), "0123456789abcdef0123456789abcdef");
    EXPECT_EQ(client.settings(ShareTarget::Weibo)["redirect_uri"].text(), "http://127.0.0.1:8080");

    std::vector<ShareTarget> asked;
    // Registering again replaces everything. The duplicate target is asked once and kept once, in
    // first-seen order. A target whose lookup gives nil stays registered with nil settings, and a
    // target left out of the new list loses its settings.
    client.registerApp("other", { ShareTarget::WeChatChat, ShareTarget::Weibo, ShareTarget::WeChatChat }, [&](ShareTarget t) {
        asked.push_back(t);
        return t == ShareTarget::Weibo ? Value() : settingsFor(settings, t);
    });
    EXPECT_EQ(asked, (std::vector<ShareTarget> { ShareTarget::WeChatChat, ShareTarget::Weibo }));
    EXPECT_EQ(client.registeredTargets(), asked);
    EXPECT_TRUE(client.settings(ShareTarget::Weibo).isNil());
    EXPECT_TRUE(client.settings(ShareTarget::QQZone).isNil()) << "no longer registered";
}

// Over a view that lies in no window, the sheet covers the view.
TEST_F(ShareClientTest, SheetListsTheRegisteredTargetsOverTheView)
{
    // With no window, the sheet is added straight to page and fills its bounds after layout.
    auto sheet = client.showShareSheet(page, parameters, recorder());
    ASSERT_EQ(sheet->superview(), page.get());
    sheet->layoutIfNeeded();
    EXPECT_EQ(sheet->frame(), page->bounds());
    std::vector<std::string> titles;
    for (auto& button : sheet->targetButtons())
        titles.push_back(button->currentTitle());
    // Button titles follow the registration order of appTargets.
    EXPECT_EQ(titles, (std::vector<std::string> { "新浪微博", "QQ好友", "QQ空间", "微信朋友圈", "微信好友" }));
    EXPECT_EQ(sheet->cancelButton()->currentTitle(), "取消");
    Rect panel = sheet->panel()->frame();
    // The panel's bottom edge sits on the page's bottom at 480, and the panel spans the full width
    // of 320.
    EXPECT_DOUBLE_EQ(panel.origin.y + panel.size.height, 480);
    EXPECT_DOUBLE_EQ(panel.size.width, 320);
    EXPECT_TRUE(reports.empty());
}

// In a window the sheet is modal, as the platform's: it covers the whole window above the
// keyboard, a touch anywhere outside its panel (the bar above the page included) cancels it,
// and keys reach nobody while it is up.
TEST_F(ShareClientTest, SheetInAWindowIsModalOverTheWholeWindow)
{
    auto window = make<Window>(Rect { 0, 0, 320, 480 });
    window->makeKeyAndVisible();
    // The page sits below a 64-point top strip holding bar (y 20 to 64). A tap on bar therefore
    // tests that the sheet covers more than the page.
    page->setFrame({ 0, 64, 320, 416 });
    window->addSubview(page);
    auto bar = make<Button>(ButtonType::Custom);
    bar->setFrame({ 260, 20, 60, 44 });
    int barTaps = 0;
    bar->addTarget(ControlEvent::TouchUpInside, [&](Control&) { ++barTaps; });
    window->addSubview(bar);
    auto field = make<TextField>(Rect { 20, 100, 200, 40 });
    page->addSubview(field);
    // The field has focus before the sheet appears, so the typing below checks that keys are
    // blocked.
    ASSERT_TRUE(field->becomeFirstResponder());

    auto sheet = client.showShareSheet(page, parameters, recorder());
    window->layoutPass();
    EXPECT_EQ(sheet->superview(), window.get());
    EXPECT_EQ(sheet->frame(), window->bounds());
    // The sheet is hosted by the window rather than the page, as its last and so topmost subview.
    EXPECT_EQ(window->subviews().back(), sheet);
    EXPECT_TRUE(window->hasModalOverlay());
    window->sendText("x");
    window->sendReturn();
    EXPECT_EQ(field->text(), "");

    // (290, 42) lies inside bar's frame (x 260 to 320, y 20 to 64). The touch still goes to the
    // sheet, which cancels, and bar gets no tap.
    window->sendTouch(TouchPhase::Began, { 290, 42 }, 0);
    window->sendTouch(TouchPhase::Ended, { 290, 42 }, 0.1);
    settle();
    EXPECT_EQ(barTaps, 0);
    EXPECT_EQ(states(), std::vector<ShareState> { ShareState::Cancel });
    EXPECT_EQ(sheet->superview(), nullptr);
    EXPECT_FALSE(window->hasModalOverlay());
    window->sendText("x");
    // Once the sheet is gone the overlay ends and the field still has focus, so typed text reaches
    // it again.
    EXPECT_EQ(field->text(), "x");
}

TEST_F(ShareClientTest, ChoosingATargetReportsBeginThenTheHandOff)
{
    struct Case {
        const char* name;
        ShareTarget target;
        std::string failure;
        std::vector<ShareState> states;
        size_t handOffs;
    };
    // The third target's settings section has no share_url. Its share fails before any handoff,
    // with zero addresses recorded even though no failure is set.
    const Case cases[] = {
        { "handed off", ShareTarget::Weibo, "", { ShareState::Begin, ShareState::Success }, 1 },
        { "opener failed", ShareTarget::QQZone, "xdg-open exited with status 4", { ShareState::Begin, ShareState::Fail }, 1 },
        { "no web share address", ShareTarget::WeChatChat, "", { ShareState::Begin, ShareState::Fail }, 0 },
    };
    for (auto& c : cases) {
        reports.clear();
        // A fresh handoff for each case makes the address count cover this case only.
        handoff = std::make_shared<RecordingShareHandoff>();
        handoff->setFailure(c.failure);
        client.setHandoff(handoff);
        auto sheet = client.showShareSheet(page, parameters, recorder());
        auto button = buttonTitled(*sheet, shareTargetTitle(c.target));
        ASSERT_TRUE(button) << c.name;
        button->sendActionsForControlEvents(ControlEvent::TouchUpInside);
        // Tapping removes the sheet at once, before settle; the reports arrive only when the loop
        // runs.
        EXPECT_EQ(sheet->superview(), nullptr) << c.name;
        settle();
        EXPECT_EQ(states(), c.states) << c.name;
        EXPECT_EQ(handoff->addresses().size(), c.handOffs) << c.name;
        for (auto& report : reports) {
            EXPECT_EQ(report.target, c.target) << c.name;
            // Every report carries the chosen target, and only a Fail report carries a non-empty
            // error.
            EXPECT_EQ(report.error.empty(), report.state != ShareState::Fail) << c.name;
        }
        // The same button is tapped again after the sheet is gone, and no further report may
        // follow.
        button->sendActionsForControlEvents(ControlEvent::TouchUpInside);
        settle();
        EXPECT_EQ(states(), c.states) << c.name << ": a second tap reports nothing";
    }
    // Each sheet shown in the loop has been removed from page.
    EXPECT_TRUE(page->subviews().empty());
}

TEST_F(ShareClientTest, CancelReportsCancelAndHandsNothingOff)
{
    for (bool viaCover : { false, true }) {
        reports.clear();
        auto sheet = client.showShareSheet(page, parameters, recorder());
        sheet->layoutIfNeeded();
        // Both the cancel button and the cover outside the panel are tried, each after layout.
        auto control = viaCover ? sheet->cover() : sheet->cancelButton();
        control->sendActionsForControlEvents(ControlEvent::TouchUpInside);
        settle();
        EXPECT_EQ(states(), std::vector<ShareState> { ShareState::Cancel }) << viaCover;
        // A Cancel report carries no target.
        EXPECT_FALSE(reports.front().target.has_value());
        EXPECT_EQ(sheet->superview(), nullptr);
    }
    // Neither way of cancelling hands an address off.
    EXPECT_TRUE(handoff->addresses().empty());
}

TEST_F(ShareClientTest, WebShareAddressEscapesTheParameters)
{
    auto weibo = client.shareAddress(ShareTarget::Weibo, parameters);
    ASSERT_TRUE(weibo);
    // Both {url} and {text} are escaped as components, so "://", '/', '?' and '=' become %3A, %2F,
    // %3F and %3D, and the newline in the text becomes %0A.
    EXPECT_EQ(*weibo, "http://127.0.0.1:9/weibo?url=http%3A%2F%2F127.0.0.1%3A8080%2Fwelcome%2Fshare%3Fresult_id%3D57"
                      "&title=%E5%9F%8E%E4%B8%9C%E5%B0%8F%E5%AD%A6%E4%B8%89%E5%B9%B4%E7%BA%A7%E4%BA%8C%E7%8F%AD%E5%B0%8F%E6%98%8E%0A"
                      "http%3A%2F%2F127.0.0.1%3A8080%2Fwelcome%2Fshare%3Fresult_id%3D57");
    auto qq = client.shareAddress(ShareTarget::QQFriend, parameters);
    ASSERT_TRUE(qq);
    // This template uses {title} as well, so the title's space and '&' must appear as %20 and %26.
    EXPECT_NE(qq->find("&title=%E6%98%A5%E6%99%93%20%26%20%E9%9D%99%E5%A4%9C%E6%80%9D&desc="), std::string::npos) << *qq;

    // An empty template, or a template whose address is not http or https, gives no share address.
    // Each registration here replaces the fixture's until TearDown resets the client.
    const char* unusable[] = { "", "file:///etc/passwd?{url}", "javascript:alert('{text}')", "ftp://127.0.0.1/{url}" };
    for (auto* address : unusable) {
        client.registerApp("k", { ShareTarget::Weibo }, [&](ShareTarget) { return Value::dictionary({ { "share_url", address } }); });
        EXPECT_FALSE(client.shareAddress(ShareTarget::Weibo, parameters)) << address;
    }
}

}
