/*
 * Tests the side menu that sits over the home screen: its geometry and slide timing at each phone
 * size, the captions and name it takes from notifications, the order of what it posts after an
 * item tap, and what logout removes from disk. The fixture works out the expected panel frames
 * from the main screen's size. It reaches the menu's views through the app delegate. Tests act as
 * a user would, with the driver's taps and clock advances. recordPosts notes each notification
 * together with the panel's on-screen frame and the dimming state at that moment, so a test can
 * check whether the menu closed before or after it posted.
 */
#include "HomeTest.h"

#include "app/AppDelegate.h"
#include "app/CeButtonCollectionViewCell.h"
#include "home/MainViewController.h"
#include "kit/core/NotificationCenter.h"
#include "kit/core/RunLoop.h"
#include "kit/render/Image.h"
#include "kit/store/Database.h"
#include "kit/store/FileWriteQueue.h"
#include "kit/store/Files.h"
#include "kit/store/UserDefaults.h"
#include "kit/ui/Button.h"
#include "kit/ui/CollectionView.h"
#include "kit/ui/CollectionViewFlowLayout.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/Screen.h"
#include "kit/ui/TextField.h"
#include "models/Username.h"
#include "signin/AccountFile.h"
#include "signin/LoginViewController.h"
#include "signin/RememberedAccounts.h"
#include "support/AddColor.h"
#include "support/Notifications.h"
#include "support/PhoneSizes.h"
#include "support/TouchView.h"

using kit::f32;
using kit::Rect;
using tamsola::AddColor;
namespace notification = tamsola::notification;

class SideMenuTest : public HomeTest {
protected:
    // The menu's views are members of the app delegate rather than of the home controller, so this
    // simply hands back app().
    tamsola::AppDelegate& menu() { return app(); }
    double W() const { return kit::Screen::main().size().width; }
    double H() const { return kit::Screen::main().size().height; }
    // The panel is four fifths of the screen wide and starts below a 20-point strip. When closed
    // it lies its full width to the left of the screen: at 320x568 this is (-256, 20, 256, 548).
    Rect closedPanel() const { return { -4 * W() / 5, 20, 4 * W() / 5, H() - 20 }; }
    Rect openPanel() const { return { 0, 20, 4 * W() / 5, H() - 20 }; }

    // As a user: the menu button on the home screen's bar, then the slide.
    void openMenu()
    {
        // Taps the menu button on the home bar. The geometry test shows the opening slide lasts
        // 0.3 seconds, so this advance lets it finish.
        driver().tapView(*home->ceButton);
        driver().advance(0.3);
    }
    std::shared_ptr<tamsola::CeButtonCollectionViewCell> item(long index)
    {
        // Returns null when the cell is not loaded or is not a CeButtonCollectionViewCell, because
        // of the dynamic_pointer_cast.
        return std::dynamic_pointer_cast<tamsola::CeButtonCollectionViewCell>(menu().ceCollectionView->cellForItemAtIndexPath({ 0, index }));
    }
    std::vector<std::string> captions()
    {
        std::vector<std::string> texts;
        // The menu has exactly two items. A missing cell reads as "?" so the comparison fails with
        // a readable value rather than dereferencing null.
        for (long i = 0; i < 2; ++i)
            texts.push_back(item(i) ? item(i)->ceLabel->text() : "?");
        return texts;
    }
    // Records the names of the notifications the menu posts, with the panel's frame and the
    // dimming layer's state at the time of each post.
    struct Post {
        std::string name;
        Rect panel;
        bool dimmed;
    };
    // Watches five notification names. presentationFrame is where the panel is drawn
    // mid-animation, not its target frame. The lambda holds posts by reference, so the vector has
    // to outlive every post that reaches it, and each caller keeps the returned tokens for the
    // length of its test.
    std::vector<kit::ObserverToken> recordPosts(std::vector<Post>& posts)
    {
        std::vector<kit::ObserverToken> tokens;
        for (const char* name : { notification::hideMyReadings, notification::changeTitleToTabs, notification::requestMyReadings, notification::changeTitleToReadings, notification::backToSignIn }) {
            tokens.push_back(kit::NotificationCenter::defaultCenter().observe(name, [this, &posts](const kit::Notification& note) {
                posts.push_back({ note.name, menu().ceBaseView->presentationFrame(), !menu().ceBlackView->isHidden() });
            }));
        }
        return tokens;
    }
};

// Runs once for each phone size from kit::Screen::phoneSizes.
class SideMenuAtEverySize : public SideMenuTest, public testing::WithParamInterface<kit::Size> { };

TEST_P(SideMenuAtEverySize, MenuGeometryAndSlidesOnTheClockAtEveryScreenSize)
{
    const kit::Size size = GetParam();
    showHomeAndSettle(size);
    auto& m = menu();
    // bw and bh are the panel's width and height. At 375x667 they are 300 and 647.
    const double w = size.width, h = size.height, bw = 4 * w / 5, bh = h - 20;

    // The dimming view covers the whole screen below the 20-point strip. It is black at 0.6 alpha
    // and stays hidden while the menu is closed.
    EXPECT_EQ(m.ceBlackView->frame(), (Rect { 0, 20, w, h - 20 }));
    EXPECT_EQ(m.ceBlackView->backgroundColor(), kit::Color::black());
    EXPECT_EQ(m.ceBlackView->alpha(), 0.6);
    EXPECT_TRUE(m.ceBlackView->isHidden());
    EXPECT_EQ(m.ceBaseView->frame(), closedPanel());
    EXPECT_EQ(m.ceBlackView->superview(), m.window.get());
    EXPECT_EQ(m.ceBaseView->superview(), m.window.get());
    // The header takes the top two fifths of the panel. The 80-point image is centred in it, and
    // the name label starts 100 points below the image's top. At 375x667 the header is 258.8 high
    // and the image sits at (110, 89.4).
    EXPECT_EQ(m.ceHeaderView->frame(), (Rect { 0, 0, bw, 2 * bh / 5 }));
    EXPECT_EQ(m.ceHeaderView->backgroundColor(), AddColor::navGreen());
    EXPECT_EQ(m.ceHeaderImage->frame(), (Rect { (bw - 80) / 2, (2 * bh / 5 - 80) / 2, 80, 80 }));
    EXPECT_EQ(m.ceHeaderImage->image(), kit::Image::named("bg_default"));
    EXPECT_EQ(m.ceNameLabel->frame(), (Rect { (bw - 100) / 2, (2 * bh / 5 - 80) / 2 + 100, 100, 20 }));
    EXPECT_EQ(m.ceCollectionView->frame(), (Rect { 0, 2 * bh / 5, bw, 3 * bh / 5 }));
    auto& layout = *m.ceCollectionView->collectionViewLayout();
    // The item size expects divisors rounded to f32, while the side inset and the spacing divide
    // by a full-precision 18.75. At 375 points wide an item is about 70.1 points wide.
    EXPECT_EQ(layout.itemSize(), (kit::Size { w / f32(5.35), h / f32(9.52) }));
    EXPECT_EQ(layout.sectionInset(), (kit::EdgeInsets { h / f32(33.35), w / 18.75, 20, h / f32(33.35) }));
    EXPECT_EQ(layout.minimumInteritemSpacing(), w / 18.75);
    EXPECT_EQ(m.backLoginButton->frame(), (Rect { 0, bh - 40, bw, 40 }));
    EXPECT_EQ(m.backLoginButton->title(), "退出登录");
    EXPECT_EQ(m.backLoginButton->titleColor(), AddColor::colorFromHexCode("#F09B7A"));
    EXPECT_EQ(m.ceLogoArr, (std::vector<std::string> { "icon_reading", "icon_recommendation" }));

    // Before the home screen ever sent the captions the items show only their icons.
    ASSERT_TRUE(item(0) && item(1));
    EXPECT_EQ(captions(), (std::vector<std::string> { "", "" }));
    EXPECT_EQ(item(1)->ceImageView->image(), kit::Image::named("icon_recommendation"));

    // The tap shows the dimming and moves the model frame to its open position at once. Only the
    // presentation frame slides, over 0.3 seconds, so it is part way across after 0.15.
    driver().tapView(*home->ceButton);
    EXPECT_FALSE(m.ceBlackView->isHidden()) << "the dimming shows at once";
    EXPECT_EQ(m.ceBaseView->frame(), openPanel());
    driver().advance(0.15);
    EXPECT_GT(m.ceBaseView->presentationFrame().x(), -bw);
    EXPECT_LT(m.ceBaseView->presentationFrame().x(), 0);
    driver().advance(0.15);
    EXPECT_EQ(m.ceBaseView->presentationFrame(), openPanel());
    // After opening, the dimming view and the panel are the window's two frontmost subviews, with
    // the panel on top, so together they cover the home screen.
    auto& front = m.window->subviews();
    ASSERT_GE(front.size(), 2u);
    EXPECT_EQ(front[front.size() - 2], m.ceBlackView);
    EXPECT_EQ(front.back(), m.ceBaseView);

    double itemWidth = w / f32(5.35), itemHeight = h / f32(9.52);
    auto first = item(0);
    EXPECT_EQ(first->frame().size, (kit::Size { itemWidth, itemHeight }));
    EXPECT_EQ(first->frame().y(), h / f32(33.35));
    // The icon is a centred 48-point square. The label starts 10 points below the item's bottom
    // fifth, so it reaches past the item: at 375x667 the item is about 70.1 high and the label
    // ends near 80.1.
    EXPECT_EQ(first->ceImageView->frame(), (Rect { (itemWidth - 48) / 2, 0, 48, 48 }));
    EXPECT_EQ(first->ceLabel->frame(), (Rect { 0, 4 * itemHeight / 5 + 10, itemWidth, itemHeight / 5 }));
    EXPECT_EQ(first->ceLabel->font(), kit::Font::systemFont(14));
    EXPECT_EQ(first->ceLabel->textAlignment(), kit::TextAlignment::Center);
    EXPECT_EQ(first->ceImageView->contentMode(), kit::ContentMode::ScaleAspectFit);
    EXPECT_EQ(item(1)->frame().y(), first->frame().y()) << "both items in one row";
    // These captions and this name are the ones the home screen sends for the sample student
    // account.
    EXPECT_EQ(captions(), (std::vector<std::string> { "Tamsola", "我的朗读" }));
    EXPECT_EQ(m.ceNameLabel->text(), "王小明");
    writeScreenshot("menu-" + std::to_string(int(w)) + "x" + std::to_string(int(h)) + ".png");

    // A tap on the dimmed strip beside the panel closes the menu in 0.2 seconds.
    driver().tapAt({ w - 10, h / 2 });
    EXPECT_TRUE(m.ceBlackView->isHidden());
    EXPECT_EQ(m.ceBaseView->frame(), closedPanel());
    driver().advance(0.1);
    EXPECT_GT(m.ceBaseView->presentationFrame().x(), -bw);
    EXPECT_LT(m.ceBaseView->presentationFrame().x(), 0);
    driver().advance(0.1);
    EXPECT_EQ(m.ceBaseView->presentationFrame(), closedPanel());
}

INSTANTIATE_TEST_SUITE_P(PhoneSizes, SideMenuAtEverySize, testing::ValuesIn(kit::Screen::phoneSizes), tamsola::test::screenSizeName);

TEST_F(SideMenuTest, CaptionsFollowTheRoleAndTheNameEachTimeTheMenuOpens)
{
    // Role "true" signs in as a teacher, so the second caption differs from the student's.
    showHomeAndSettle({ 375, 667 }, "true");
    openMenu();
    EXPECT_EQ(captions(), (std::vector<std::string> { "Tamsola", "学生朗读" }));
    EXPECT_EQ(menu().ceNameLabel->text(), "李老师");
    writeScreenshot("menu-teacher-375x667.png");

    struct Case {
        kit::Value role;
        const char* caption;
    };
    auto& center = kit::NotificationCenter::defaultCenter();
    // Only the exact string "true" gives the teacher caption; "TRUE", "admin" and a nil value all
    // give the student caption. Each post rewrites the captions at once, without reopening the
    // menu.
    for (auto& c : { Case { kit::Value("false"), "我的朗读" }, Case { kit::Value("true"), "学生朗读" }, Case { kit::Value("admin"), "我的朗读" },
             Case { kit::Value(), "我的朗读" }, Case { kit::Value("TRUE"), "我的朗读" } }) {
        SCOPED_TRACE(c.role.description());
        center.post(notification::changeSideMenuTexts, c.role);
        EXPECT_EQ(captions(), (std::vector<std::string> { "Tamsola", c.caption }));
    }
    // The name label changes as soon as the name notification arrives.
    center.post(notification::changeSideMenuName, kit::Value("钱多多"));
    EXPECT_EQ(menu().ceNameLabel->text(), "钱多多");
}

TEST_F(SideMenuTest, ItemTapsCloseTheMenuAtOnceAndThenPostInOrder)
{
    showHomeAndSettle({ 320, 568 });
    std::vector<Post> posts;
    auto tokens = recordPosts(posts);

    openMenu();
    // Each item tap should post two notifications in a fixed order.
    driver().tapView(*item(1));
    ASSERT_EQ(posts.size(), 2u);
    EXPECT_EQ(posts[0].name, notification::requestMyReadings);
    EXPECT_EQ(posts[1].name, notification::changeTitleToReadings);
    for (auto& post : posts) {
        // When each post arrives, the panel's presentation frame is already at the closed position
        // and the dimming is gone: the menu closed without a slide, before it posted.
        EXPECT_EQ(post.panel, closedPanel()) << post.name << ": closed without a slide before the post";
        EXPECT_FALSE(post.dimmed) << post.name;
    }
    // The tap leaves no item selected, so the same item can be tapped again.
    EXPECT_TRUE(menu().ceCollectionView->indexPathsForSelectedItems().empty());

    // The menu settles and reopens, and the assertion confirms the second tap lands on an open
    // panel.
    settle();
    posts.clear();
    openMenu();
    ASSERT_EQ(menu().ceBaseView->frame(), openPanel());
    driver().tapView(*item(0));
    ASSERT_EQ(posts.size(), 2u);
    EXPECT_EQ(posts[0].name, notification::hideMyReadings);
    EXPECT_EQ(posts[1].name, notification::changeTitleToTabs);
    EXPECT_EQ(posts[0].panel, closedPanel());
    EXPECT_FALSE(posts[0].dimmed);
    EXPECT_TRUE(menu().ceCollectionView->indexPathsForSelectedItems().empty());
}

TEST_F(SideMenuTest, LogoutForgetsTheAccountButKeepsTheRememberedOnes)
{
    showHomeAndSettle();
    // Remembered accounts are kept apart from the account file. The two defaults keys are written
    // through the write queue, so the test waits until the file is on disk before logging out.
    ASSERT_TRUE(tamsola::RememberedAccounts::insert("s1001", "123456"));
    auto& defaults = kit::UserDefaults::standard();
    defaults.setObject(kit::Value("1"), "network");
    defaults.setObject(kit::Value("x"), "other");
    ASSERT_TRUE(defaults.synchronize());
    kit::FileWriteQueue::shared().waitUntilWritten();
    ASSERT_TRUE(kit::Files::exists(defaults.filePath()));
    ASSERT_EQ(tamsola::AccountFile::password("s1001"), "123456");

    std::vector<Post> posts;
    auto tokens = recordPosts(posts);
    openMenu();
    ASSERT_TRUE(driver().tap("退出登录"));

    // Logout posts only backToSignIn, and it does so after the panel has closed.
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].name, notification::backToSignIn);
    EXPECT_EQ(posts[0].panel, closedPanel());
    EXPECT_FALSE(posts[0].dimmed);
    EXPECT_FALSE(kit::Files::exists(tamsola::AccountFile::path()));
    // The defaults file already reads as absent before the write queue has run. Once the queue
    // finishes, the file is gone from disk.
    EXPECT_EQ(kit::Files::read(defaults.filePath()), std::nullopt) << "gone for a reader at once";
    kit::FileWriteQueue::shared().waitUntilWritten();
    EXPECT_FALSE(kit::Files::exists(defaults.filePath()));
    // Every defaults key is cleared, not only "network".
    EXPECT_TRUE(defaults.objectForKey("network").isNil());
    EXPECT_TRUE(defaults.objectForKey("other").isNil());
    // Once the account file is gone, a password lookup gives an empty string.
    EXPECT_EQ(tamsola::AccountFile::password("s1001"), "") << "the account file's password goes with it";
    auto remembered = tamsola::RememberedAccounts::all();
    ASSERT_EQ(remembered.size(), 1u);
    EXPECT_EQ(remembered[0]->userName, "s1001");
    EXPECT_EQ(remembered[0]->password, "123456") << "a remembered account keeps its password";

    // After one second the navigation stack holds only the sign-in screen, and its fields keep
    // what they showed before.
    driver().wait(1);
    ASSERT_EQ(navigation()->viewControllers().size(), 1u);
    auto signIn = controller<tamsola::LoginViewController>(0);
    ASSERT_NE(signIn, nullptr);
    EXPECT_EQ(signIn->username->text(), "s1001") << "the fields keep what they held";
    // Once the test drops its own reference and the driver settles, the home controller must be
    // freed: nothing else may still hold it.
    std::weak_ptr<tamsola::MainViewController> gone = home;
    home.reset();
    driver().settle();
    EXPECT_TRUE(gone.expired());

    // Logging out again with no account file left is no error; the captions and the name stay
    // until the next user opens the menu.
    kit::NotificationCenter::defaultCenter().post(notification::showSideMenu);
    driver().advance(0.3);
    EXPECT_EQ(captions(), (std::vector<std::string> { "Tamsola", "我的朗读" }));
    EXPECT_EQ(menu().ceNameLabel->text(), "王小明");
    // A second logout with no account file left still closes the panel.
    ASSERT_TRUE(driver().tap("退出登录"));
    EXPECT_EQ(menu().ceBaseView->frame(), closedPanel());

    // There is no account file at the next launch, so the app starts at sign-in.
    relaunch();
    EXPECT_EQ(navigation()->viewControllers().size(), 1u) << "the next launch asks for an account";
}

TEST_F(SideMenuTest, NoPasswordInClearAfterSignInLogoutAndSignInAgain)
{
    // The password mixes characters that percent-encoding and XML escaping change, so the scans
    // below can look for its raw, percent-encoded and entity-escaped forms.
    const std::string secret = "a&b=c +d%";
    launch();
    // Clears each field, taps it, types the text, then taps at (10, 120) to end editing before
    // moving on. Finally it taps the sign-in button and takes the new top controller as home.
    auto signIn = [&](const std::string& user, const std::string& password) {
        auto screen = controller<tamsola::LoginViewController>(0);
        for (auto [field, text] : { std::pair { screen->username.get(), user }, std::pair { screen->password.get(), password } }) {
            field->setText("");
            driver().tapView(*field);
            type(text);
            driver().tapAt({ 10, 120 });
        }
        driver().tapView(*screen->telnetButton);
        settle();
        home = std::dynamic_pointer_cast<tamsola::MainViewController>(topController());
        ASSERT_NE(home, nullptr);
    };
    signIn("s1006", secret);
    openMenu();
    ASSERT_TRUE(driver().tap("退出登录"));
    driver().wait(1);
    home.reset();
    signIn("s1006", secret);
    // Relaunches so that everything the app writes is on disk before the files are scanned.
    relaunch();

    // Signing in twice as the same user leaves one remembered entry. Both stores still return the
    // password, yet none of its three clear forms may appear in any file.
    auto remembered = tamsola::RememberedAccounts::all();
    ASSERT_EQ(remembered.size(), 1u);
    EXPECT_EQ(remembered[0]->password, secret);
    EXPECT_EQ(tamsola::AccountFile::password("s1006"), secret);
    for (auto& [path, bytes] : homeFiles()) {
        for (const std::string& clear : { secret, std::string("a%26b%3Dc"), std::string("a&amp;b=c") })
            EXPECT_EQ(bytes.find(clear), std::string::npos) << clear << " in " << path;
    }
    // Log lines must not hold the password in any form, nor even the word "password".
    for (auto& line : logLines()) {
        EXPECT_EQ(line.find(secret), std::string::npos) << line;
        EXPECT_EQ(line.find("a%26b%3Dc"), std::string::npos) << line;
        EXPECT_EQ(line.find("password"), std::string::npos) << line;
    }
}
