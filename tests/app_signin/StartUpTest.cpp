/*
 * Drives the application's start-up through AppFixture and checks what it leaves behind: the
 * window and status strip, a navigation stack holding only the sign-in screen, launch log lines,
 * share-client registration, the kit settings, the network flag with its offline overlay, the
 * accounts table, and the handling of a bad account file. StartUpTest adds three helpers, which
 * read the window's HUD subviews, the "network" preference and the captured log. Tests that loop
 * call launch() in their first round and relaunch() in later ones. Timing is read from the
 * fixture's clock and moved on with advance(), so pauses and overlay lifetimes are measured in
 * that clock's seconds.
 */
#include <gtest/gtest.h>

#include "app/AppDelegate.h"
#include "kit/core/NotificationCenter.h"
#include "kit/media/AudioDevice.h"
#include "kit/render/Image.h"
#include "kit/share/DesktopShareHandoff.h"
#include "kit/share/ShareClient.h"
#include "kit/store/Database.h"
#include "kit/store/Files.h"
#include "kit/store/Paths.h"
#include "kit/store/UserDefaults.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/ProgressHUD.h"
#include "kit/ui/Screen.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/TextField.h"
#include "kit/ui/Window.h"
#include "signin/AccountFile.h"
#include "signin/LoginViewController.h"
#include "signin/RememberedAccounts.h"
#include "support/AddColor.h"
#include "support/AppFixture.h"
#include "support/Notifications.h"
#include "support/PhoneSizes.h"
#include "support/Settings.h"

using kit::NetworkStatus;
using kit::Rect;
using tamsola::AddColor;
using tamsola::LoginViewController;

class StartUpTest : public AppFixture {
protected:
    // Looks only at the window's direct subviews, so a HUD nested inside another view would not be
    // counted; the offline overlay is found this way.
    std::vector<std::shared_ptr<kit::ProgressHUD>> overlays()
    {
        std::vector<std::shared_ptr<kit::ProgressHUD>> found;
        for (auto& view : app().window->subviews()) {
            if (auto hud = std::dynamic_pointer_cast<kit::ProgressHUD>(view))
                found.push_back(hud);
        }
        return found;
    }
    // The value is compared with the texts "1" and "0" exactly, so the flag must be stored as text
    // and not as a number or boolean.
    kit::Value networkFlag() { return kit::UserDefaults::standard().objectForKey("network"); }
    // A log line counts only if it equals the given text as a whole; a line that merely contains
    // it does not.
    bool logged(const std::string& line)
    {
        auto lines = logLines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
};

TEST_F(StartUpTest, LaunchBuildsTheWindowAfterTheOneSecondPause)
{
    // Time is taken before launch so that the pause before the window is built can be measured on
    // the fixture's clock.
    double before = clock->now();
    launch();
    EXPECT_GE(clock->now() - before, 1.0);

    auto& window = *app().window;
    EXPECT_TRUE(window.isKeyWindow());
    // With no size given, launch uses 375 by 667. The status strip (blockView) then covers the top
    // 20 points at full width and must sit directly on the window.
    EXPECT_EQ(window.frame(), Rect(0, 0, 375, 667));
    EXPECT_EQ(window.backgroundColor(), kit::Color::white());
    EXPECT_EQ(app().blockView->frame(), Rect(0, 0, 375, 20));
    EXPECT_EQ(app().blockView->backgroundColor(), AddColor::staGreen());
    EXPECT_EQ(app().blockView->superview(), &window);

    auto* nav = navigation();
    ASSERT_TRUE(nav);
    ASSERT_EQ(nav->viewControllers().size(), 1u);
    EXPECT_TRUE(std::dynamic_pointer_cast<LoginViewController>(nav->topViewController()));
    EXPECT_TRUE(nav->isNavigationBarHidden());

    // Fixed log lines that launch must write; the streamed message names the line that failed.
    for (const char* line : { "currentVersion:1.0", "建表成功" })
        EXPECT_TRUE(logged(line)) << line;
    // Both paths are built from the fixture's home(), so each must be logged as an exact whole
    // line.
    EXPECT_TRUE(logged(home() + "/Library"));
    EXPECT_TRUE(logged("沙盒路径:" + home() + "/Documents/app.db"));

    auto& share = kit::ShareClient::shared();
    // The vector is compared element by element, so the five targets must be registered in exactly
    // this order.
    EXPECT_EQ(share.registeredTargets(), (std::vector<kit::ShareTarget> { kit::ShareTarget::Weibo, kit::ShareTarget::QQFriend, kit::ShareTarget::QQZone, kit::ShareTarget::WeChatTimeline, kit::ShareTarget::WeChatChat }));
    EXPECT_EQ(share.appKey(), "") << "no credentials unless the settings give them";
    // The first target's redirect_uri is the fixture's serverUrl(), and QQZone is set to "both".
    EXPECT_EQ(share.settings(kit::ShareTarget::Weibo)["redirect_uri"].text(), serverUrl());
    EXPECT_EQ(share.settings(kit::ShareTarget::QQZone)["auth_type"].text(), "both");
}

// kit reads no setting of its own: what the deployment says about sound, the URL opener and the
// resources folder reaches kit through the application at launch.
TEST_F(StartUpTest, LaunchHandsTheKitSettingsToKit)
{
    // The settings are changed before launch, because launch is the step that hands them on to
    // kit.
    auto settings = tamsola::Settings::current();
    settings.urlOpener = "/opt/bin/opener";
    settings.resources = TAMSOLA_SOURCE_DIR "/resources";
    settings.nullAudio = true;
    tamsola::Settings::setCurrent(settings);
    launch();
    auto handoff = std::dynamic_pointer_cast<kit::DesktopShareHandoff>(kit::ShareClient::shared().handoff());
    ASSERT_TRUE(handoff);
    // The opener is kept as an argument list with the configured path as its only element.
    EXPECT_EQ(handoff->opener(), std::vector<std::string> { "/opt/bin/opener" });
    EXPECT_EQ(kit::Image::resourcesDirectory(), TAMSOLA_SOURCE_DIR "/resources");
    EXPECT_EQ(kit::AudioDevice::createDefault()->name(), "null");
    // The handoff and the resources folder are process-wide, so they are put back here to let
    // later tests start from the defaults.
    kit::ShareClient::shared().setHandoff(nullptr);
    kit::Image::setResourcesDirectory({});
}

// Parameterised by kit::Size, so the geometry test runs once for each phone size.
class SignInScreenAtEverySize : public StartUpTest, public testing::WithParamInterface<kit::Size> { };

TEST_P(SignInScreenAtEverySize, SignInScreenGeometryOnEveryPhoneSize)
{
    const kit::Size size = GetParam();
    launch(size);
    // W and H are the screen size, while Wv and Hv are the login view's bounds. The logo and the
    // button are laid out against the view; the fields and the separators are laid out against the
    // screen.
    const double W = size.width, H = size.height;
    auto login = controller<LoginViewController>(0);
    ASSERT_TRUE(login);
    const double Wv = login->view()->bounds().width(), Hv = login->view()->bounds().height();
    EXPECT_EQ(login->bottomSV->frame(), Rect(0, 0, W, H)) << W << "x" << H;
    EXPECT_EQ(login->bottomSV->backgroundColor(), AddColor::colorFromHexCode("#f2f2f2"));
    EXPECT_EQ(login->bgImageView->frame(), Rect(0, 0, W, H));
    EXPECT_EQ(login->bgImageView->image(), kit::Image::named("bg_bg"));
    // At 375 by 667 the username frame works out to (50, 250, 275.7, 50): 375/7.5, 667/2.668,
    // 375/1.36 and 667/13.34. The password field sits lower, at 667/2.08 = 320.7.
    EXPECT_EQ(login->username->frame(), Rect(W / 7.5, H / 2.668, W / 1.36, H / 13.34));
    EXPECT_EQ(login->username->placeholder(), "账号");
    EXPECT_EQ(login->username->textColor(), kit::Color::white());
    EXPECT_EQ(login->password->frame(), Rect(W / 7.5, H / 2.08, W / 1.36, H / 13.34));
    EXPECT_TRUE(login->password->isSecureTextEntry());
    EXPECT_EQ(login->password->placeholder(), "密码");
    // The logo is a subview of the background image view, so its frame is relative to that view.
    EXPECT_EQ(login->LogoImageView->frame(), Rect(Wv / 2.72, Hv / 9.528, Wv / 3.75, Hv / 6.67));
    EXPECT_EQ(login->LogoImageView->superview(), login->bgImageView.get());
    // The button has a fixed height of 50. With a 667-point-high view its y is 667/1.78 + 10,
    // about 384.7.
    EXPECT_EQ(login->telnetButton->frame(), Rect(Wv / 7.5, Hv / 1.78 + 10, Wv / 1.36, 50));
    EXPECT_EQ(login->telnetButton->currentTitle(), "登录");
    EXPECT_EQ(login->telnetButton->titleColor(), kit::Color::white());
    // Separator lines are recognised only by a height of 1. Exactly two of bottomSV's subviews
    // must match, and both must start at W/7.5.
    int lines = 0;
    for (auto& view : login->bottomSV->subviews()) {
        if (view->frame().height() == 1) {
            EXPECT_EQ(view->backgroundColor(), AddColor::colorFromHexCode("#639a61"));
            EXPECT_EQ(view->frame().x(), W / 7.5);
            ++lines;
        }
    }
    EXPECT_EQ(lines, 2);
    EXPECT_EQ(app().blockView->frame(), Rect(0, 0, W, 20));
}

// One instance for each entry of kit::Screen::phoneSizes; screenSizeName gives each instance its
// test name.
INSTANTIATE_TEST_SUITE_P(PhoneSizes, SignInScreenAtEverySize, testing::ValuesIn(kit::Screen::phoneSizes), tamsola::test::screenSizeName);

TEST_F(StartUpTest, StatusStripTapPostsScrollToTop)
{
    launch();
    int posts = 0;
    // The observer stays registered for as long as the token lives, which is the whole test.
    auto token = kit::NotificationCenter::defaultCenter().observe(tamsola::notification::tableViewToTop, [&posts](const kit::Notification&) { ++posts; });
    // Taps at y 10 and y 5 fall inside the 20-point strip and each posts once. The tap at y 200
    // falls below the strip and posts nothing.
    driver().tapAt({ 100, 10 });
    EXPECT_EQ(posts, 1);
    driver().tapAt({ 300, 5 });
    EXPECT_EQ(posts, 2);
    driver().tapAt({ 100, 200 });
    EXPECT_EQ(posts, 2);
}

TEST_F(StartUpTest, NetworkFlagAndOfflineOverlay)
{
    // Pairs a screen size with the extra amount added to the overlay's y offset: 60 on the 320 by
    // 480 screen and 40 on the others.
    struct Case {
        kit::Size screen;
        double extra;
    };
    bool first = true;
    for (auto c : { Case { { 375, 667 }, 40 }, Case { { 320, 480 }, 60 }, Case { { 414, 736 }, 40 } }) {
        // The status is set before each launch, so the first report after launch says the network
        // is reachable.
        reachability->setStatus(NetworkStatus::ReachableViaWiFi);
        if (first)
            launch(c.screen);
        else
            relaunch(c.screen);
        first = false;
        EXPECT_EQ(networkFlag(), kit::Value("1"));
        EXPECT_TRUE(overlays().empty());

        reachability->setStatus(NetworkStatus::ReachableViaWWAN);
        // advance(0) lets the report queued by setStatus run without moving time on.
        advance(0);
        EXPECT_EQ(networkFlag(), kit::Value("1"));
        EXPECT_TRUE(overlays().empty());

        reachability->setStatus(NetworkStatus::NotReachable);
        advance(0);
        EXPECT_EQ(networkFlag(), kit::Value("0"));
        auto first = overlays();
        ASSERT_EQ(first.size(), 1u);
        EXPECT_EQ(first[0]->mode(), kit::ProgressHUD::Mode::Text);
        EXPECT_EQ(first[0]->labelText(), "与网络断开连接");
        EXPECT_EQ(first[0]->boxCornerRadius(), 10);
        EXPECT_EQ(first[0]->margin(), 8);
        EXPECT_EQ(first[0]->xOffset(), 0);
        // At 375 by 667 this is 667/3.335 + 40 = 240. At 320 by 480 it is about 143.9 + 60. The
        // divisor is taken as kit::f32 so that the expected value is rounded the same way as the
        // offset itself.
        EXPECT_EQ(first[0]->yOffset(), c.screen.height / kit::f32(3.335) + c.extra);
        EXPECT_TRUE(driver().expect("与网络断开连接"));

        // One second into the first overlay's two-second life, a second outage report brings a
        // second overlay. Each then goes two seconds after its own report.
        advance(1.0);
        reachability->setStatus(NetworkStatus::ReachableViaWiFi);
        advance(0);
        reachability->setStatus(NetworkStatus::NotReachable);
        advance(0);
        EXPECT_EQ(overlays().size(), 2u) << "each report has its own overlay";
        advance(1.0);
        EXPECT_EQ(overlays().size(), 1u) << "the first goes 2 seconds after its report";
        advance(1.0);
        EXPECT_TRUE(overlays().empty());

        // The flag is written through to the preferences file at once.
        kit::UserDefaults reread(kit::UserDefaults::standardDomain(), kit::Paths::preferences());
        EXPECT_EQ(reread.objectForKey("network"), kit::Value("0"));
        // After relaunch the flag still reads "0" until the first reachability report replaces it.
        relaunch();
        EXPECT_EQ(networkFlag(), kit::Value("0")) << "the last run's flag stands until the first report";
        reachability->setStatus(NetworkStatus::ReachableViaWiFi);
        advance(0);
        EXPECT_EQ(networkFlag(), kit::Value("1"));
    }
}

TEST_F(StartUpTest, LaunchedOfflineShowsTheOverlayForTwoSeconds)
{
    // The status is set before launch, so the first report after the one-second pause is an
    // outage.
    reachability->setStatus(NetworkStatus::NotReachable);
    double launchedAt = clock->now();
    launch();
    EXPECT_EQ(networkFlag(), kit::Value("0"));
    ASSERT_EQ(overlays().size(), 1u);
    // The report comes right after the 1-second launch pause; settling may have let the
    // overlay's fade-in run meanwhile.
    double shownFor = clock->now() - (launchedAt + 1.0);
    ASSERT_LT(shownFor, 1.9);
    // Advances to 1.9 seconds after the report; for example, if shownFor is 0.3 this advances 1.6.
    // The overlay must still be up then and gone 0.1 seconds later.
    advance(1.9 - shownFor);
    EXPECT_EQ(overlays().size(), 1u);
    advance(0.1);
    EXPECT_TRUE(overlays().empty());
}

TEST_F(StartUpTest, AccountsTableIsCreatedOnceAndKeepsItsRows)
{
    launch();
    {
        // The inner scope closes this connection before relaunch opens the database again.
        kit::Database database(tamsola::RememberedAccounts::databasePath());
        ASSERT_TRUE(database.isOpen());
        // The insert succeeds only if the first launch created the user table with two columns.
        ASSERT_TRUE(database.execute("insert into user values (?, ?)", { kit::Value("s1001"), kit::Value("") }));
    }
    // The count of 1 after relaunch shows that a second launch neither drops the table nor clears
    // its rows.
    relaunch();
    kit::Database database(tamsola::RememberedAccounts::databasePath());
    auto statement = database.prepare("select count(*) as n from user");
    ASSERT_EQ(statement.step(), kit::Statement::Step::Row);
    EXPECT_EQ(statement.integer("n"), 1);
}

// An account file whose UTF-16 key or text holds U+0000 (the property-list library aborts on
// it when asked for the text) counts as absent: the application starts on the sign-in screen.
TEST_F(StartUpTest, AccountFileWithANulInATextCountsAsAbsent)
{
    bool first = true;
    for (const char* sample : { "nul-in-key.bplist", "nul-in-text.bplist" }) {
        SCOPED_TRACE(sample);
        // Each sample comes from the fuzz corpus and is written over the account file before that
        // round's launch.
        auto bytes = kit::Files::read(std::string(TAMSOLA_SOURCE_DIR) + "/fuzz/corpus/plist_fuzz/" + sample);
        ASSERT_TRUE(bytes);
        ASSERT_TRUE(kit::Files::writeAtomically(tamsola::AccountFile::path(), *bytes));
        if (first)
            launch();
        else
            relaunch();
        first = false;
        // A single controller means the app stayed on the sign-in screen, and the empty username
        // means nothing was filled in from the file.
        ASSERT_EQ(navigation()->viewControllers().size(), 1u) << "no automatic sign-in";
        EXPECT_EQ(controller<LoginViewController>(0)->username->text(), "");
    }
}
