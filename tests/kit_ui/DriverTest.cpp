/*
 * Drives a small sign-in app through the script driver and checks each command, the failure
 * reports, and when settling counts as done. App launches a navigation controller around a SignIn
 * screen whose button either shows an alert or starts a background request that counts itself in
 * requestsInFlight. The fixture's settled predicate waits on that count, so settle and wait also
 * cover work off the main thread. Further tests call the driver directly for taps under overlays,
 * image taps by reading order, scroll, navigation and keyboard motion, line splitting, and the
 * command-line entry point.
 */
#include "UiTestSupport.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "kit/render/Image.h"
#include "kit/testing/Driver.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/Button.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/PanGestureRecognizer.h"
#include "kit/ui/ProgressHUD.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/TextField.h"
#include "kit/ui/ViewAnimation.h"
#include "support/TemporaryFolder.h"

namespace kit::test {

namespace {

// Counts replies not yet handled on the main run loop; it is raised before the thread starts and
// lowered inside the posted reply, so it is not zero while a reply is pending.
std::atomic<int> requestsInFlight { 0 };

// A sign-in screen in miniature: an empty field gives an alert; otherwise a "request" runs on
// another thread for a little real time and its reply opens a welcome screen.
class SignIn : public ViewController {
public:
    std::shared_ptr<TextField> field;
    std::shared_ptr<Label> swipes;

protected:
    void viewDidLoad() override
    {
        view()->setBackgroundColor(Color::white());
        auto hello = make<Label>(Rect { 20, 80, 280, 30 });
        hello->setText("Hello");
        view()->addSubview(hello);
        field = make<TextField>(Rect { 20, 130, 280, 40 });
        field->setPlaceholder("账号");
        view()->addSubview(field);
        auto button = make<Button>(Rect { 20, 190, 280, 44 }, ButtonType::System);
        button->setTitle("登录");
        button->addTarget(weakSelf<SignIn>(), &SignIn::signIn, ControlEvent::TouchUpInside);
        view()->addSubview(button);
        swipes = make<Label>(Rect { 20, 300, 280, 30 });
        swipes->setUserInteractionEnabled(true);
        swipes->setText("swipe me");
        // The recognizer's callback holds only a weak reference, so it does not keep alive the
        // label it is attached to.
        std::weak_ptr<Label> weakLabel = swipes;
        swipes->addGestureRecognizer(std::make_shared<PanGestureRecognizer>([weakLabel](GestureRecognizer& g) {
            // Acts only when the pan ends; the x translation in window space is truncated to an
            // int, so a 100-point drag reads "swiped 100".
            if (auto label = weakLabel.lock(); label && g.state() == GestureRecognizer::State::Ended)
                label->setText("swiped " + std::to_string(int(static_cast<PanGestureRecognizer&>(g).translationInView(nullptr).x)));
        }));
        view()->addSubview(swipes);
    }

    void signIn(Control&)
    {
        // An empty field gives the alert and sends no request; the script's first tap relies on
        // this.
        if (field->text().empty()) {
            make<AlertView>("提示", "用户名和密码不能为空", std::weak_ptr<AlertViewDelegate>(), "确定")->show();
            return;
        }
        auto hud = ProgressHUD::showHUDAddedTo(*view(), Animated::Yes);
        hud->setLabelText("请稍候");
        std::string name = field->text();
        // The reply may arrive after the screen is gone; the weak pointer lets it skip the push
        // then, while the HUD is held strongly so it is hidden either way.
        std::weak_ptr<SignIn> weak = weakSelf<SignIn>();
        ++requestsInFlight;
        std::thread([weak, name, hud] {
            // Real time, not test-clock time, so the driver's wait or settle has to cover it.
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            RunLoop::main().post([weak, name, hud] {
                --requestsInFlight;
                hud->hide(Animated::Yes);
                auto self = weak.lock();
                if (!self)
                    return;
                auto welcome = make<ViewController>();
                welcome->view()->setBackgroundColor(Color::rgb255(242, 242, 242));
                auto label = make<Label>(Rect { 20, 100, 280, 30 });
                label->setText("欢迎 " + name);
                welcome->view()->addSubview(label);
                self->navigationController()->pushViewController(welcome, Animated::Yes);
            });
        }).detach();
    }
};

// Builds the window and navigation stack, kept outside the driver so tests can reach the
// navigation controller and its views directly.
struct App {
    std::shared_ptr<Window> window;
    std::shared_ptr<NavigationController> nav;
    void launch()
    {
        window = make<Window>();
        window->setBackgroundColor(Color::white());
        nav = make<NavigationController>(make<SignIn>());
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
    }
};

}

class DriverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The counter is global, so each test starts it at zero.
        requestsInFlight = 0;
        driver = std::make_unique<Driver>([this] { app.launch(); });
        // Settling waits for background requests as well as for movement on screen.
        driver->setSettledPredicate([] { return requestsInFlight == 0; });
    }
    void TearDown() override
    {
        // Settles before teardown so any pending reply runs while the driver and app still exist.
        driver->settle();
        driver.reset();
        app = {};
    }
    // Runs a script from memory and hands back the driver's report text, which holds the failure
    // messages.
    bool run(const std::string& script, std::string* errors = nullptr)
    {
        std::istringstream in(script);
        std::ostringstream out;
        bool ok = driver->runScript(in, out);
        if (errors)
            *errors = out.str();
        return ok;
    }
    App app;
    std::unique_ptr<Driver> driver;
    TemporaryFolder folder { "kit-ui-driver-" };
};

TEST_F(DriverTest, AScriptWithEveryCommandPasses)
{
    std::string shot = folder.file("shot.png");
    std::string errors;
    // Walks the whole flow: the empty-field alert, typing a name, a swipe from x 40 to 140
    // (translation 100), a tap at (160, 212), which is the centre of the 20,190,280,44 button,
    // then a wait for the reply's welcome screen.
    bool ok = run(R"(# sign in as a user would
launch
expect "Hello"
tap "登录"
expect-alert "用户名和密码不能为空"
expect "提示"
tap "确定"
expect-no "用户名和密码不能为空"
tap "账号"
type "张三\n"
swipe 40 315 140 315
expect "swiped 100"
tap-at 160 212
expect "请稍候"
wait 1
expect "欢迎 张三"
expect-no "Hello"
settle
screenshot ")"
            + shot + R"("
)",
        &errors);
    EXPECT_TRUE(ok) << errors;
    // Reads the screenshot back and decodes it, checking that a real image was written.
    auto image = Image::decode([&] {
        std::ifstream in(shot, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }());
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelWidth(), 640);
    EXPECT_EQ(image->pixelHeight(), 1136);
    uint32_t first = image->pixelAt(0, 200);
    bool varied = false;
    // Samples every seventh pixel in each direction and stops at the first that differs from the
    // one at (0, 200).
    for (int y = 0; y < image->pixelHeight() && !varied; y += 7) {
        for (int x = 0; x < image->pixelWidth() && !varied; x += 7)
            varied = image->pixelAt(x, y) != first;
    }
    EXPECT_TRUE(varied) << "the screenshot is not blank";
}

namespace {

// A failing script, the name of its test and the start of the report it gives.
struct FailureCase {
    const char* name;
    const char* script;
    const char* expected;
};

// Lets the test framework print a case as its script in failure messages.
void PrintTo(const FailureCase& c, std::ostream* out)
{
    *out << c.script;
}

const FailureCase failureCases[] = {
    { "NotLaunched", "tap \"登录\"\n", "line 1: tap \"登录\"\n  the application is not launched" },
    { "NoSuchText", "launch\n\ntap \"注册\"\n", "line 3: tap \"注册\"\n  no visible view shows \"注册\"" },
    { "NoAlert", "launch\nexpect-alert \"提示\"\n", "line 2: expect-alert \"提示\"\n  no alert is shown" },
    { "ExpectedTextMissing", "launch\nexpect \"欢迎\"\n", "line 2: expect \"欢迎\"\n  \"欢迎\" is not on screen" },
    { "UnexpectedText", "launch\nexpect-no \"Hello\"\n", "line 2: expect-no \"Hello\"\n  \"Hello\" is on screen" },
    { "NothingFocused", "launch\ntype \"abc\"\n", "line 2: type \"abc\"\n  nothing is focused" },
    { "UnknownCommand", "launch\nfly away\n", "line 2: fly away\n  unknown command: fly" },
    { "UnterminatedQuote", "launch\ntap \"open\n", "line 2: tap \"open\n  unterminated quote" },
    { "NotANumber", "launch\nwait soon\n", "line 2: wait soon\n  not a number: soon" },
    { "MissingArgument", "launch\ntap-at 1\n", "line 2: tap-at 1\n  tap-at takes 2 arguments" },
    { "NoSuchImage", "launch\ntap-image icon_start\n", "line 2: tap-image icon_start\n  no visible view shows image \"icon_start\" (number 1)" },
};

}

class DriverFailureTest : public DriverTest, public testing::WithParamInterface<FailureCase> { };

TEST_P(DriverFailureTest, FailuresNameTheLineAndShowTheScreen)
{
    const FailureCase& c = GetParam();
    std::string errors;
    EXPECT_FALSE(run(c.script, &errors));
    // rfind from position 0 is a prefix check: it matches the expected report only at the very
    // start.
    EXPECT_EQ(errors.rfind(c.expected, 0), 0u) << errors;
    // Once launched, the report also lists the text on screen, which here must include the
    // greeting label.
    if (std::string(c.script).find("launch") != std::string::npos) {
        EXPECT_NE(errors.find("on screen:\n  \"Hello\""), std::string::npos) << errors;
    }
}

INSTANTIATE_TEST_SUITE_P(Scripts, DriverFailureTest, testing::ValuesIn(failureCases),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST_F(DriverTest, TapGoesToWhateverIsOnTop)
{
    ASSERT_TRUE(run("launch\n"));
    // An overlay on the sign-in screen, shown without animation so it covers the button at once.
    auto hud = ProgressHUD::showHUDAddedTo(*app.nav->topViewController()->view(), Animated::No);
    std::string error;
    // tap succeeds because the text is still visible, yet the touch lands on whatever is topmost,
    // so no alert appears.
    EXPECT_TRUE(driver->tap("登录", &error)) << "the button is still visible under the overlay";
    EXPECT_FALSE(AlertView::visibleAlert()) << "but the overlay took the touch";
    hud->hide(Animated::No);
    EXPECT_TRUE(driver->tap("登录", &error));
    EXPECT_TRUE(AlertView::visibleAlert());
}

TEST_F(DriverTest, TapImageTakesTheNthShownInReadingOrder)
{
    ASSERT_TRUE(run("launch\n"));
    auto& root = *app.nav->topViewController()->view();
    std::vector<int> tapped;
    // Added lower one first: the order is the reading order on screen, not the order of views.
    for (int i : { 2, 1, 3 }) {
        auto button = make<Button>(Rect { 20.0 + 40 * i, 400, 32, 32 });
        button->setBackgroundImage(Image::named("icon_start"));
        button->addTarget(ControlEvent::TouchUpInside, [&tapped, i](Control&) { tapped.push_back(i); });
        if (i == 3)
            button->setHidden(true);
        root.addSubview(button);
    }
    std::string error;
    EXPECT_TRUE(driver->tapImage("icon_start", 2, &error)) << error;
    EXPECT_TRUE(driver->tapImage("icon_start", 1, &error)) << error;
    EXPECT_FALSE(driver->tapImage("icon_start", 3, &error)) << "a hidden button is not on screen";
    EXPECT_EQ(tapped, (std::vector<int> { 2, 1 }));
}

TEST_F(DriverTest, SettleWaitsForEveryKindOfMovement)
{
    ASSERT_TRUE(run("launch\n"));
    auto screen = app.nav->topViewController()->view();
    auto pager = make<ScrollView>(Rect { 0, 340, 320, 200 });
    pager->setContentSize({ 960, 200 });
    screen->addSubview(pager);
    // Any of the three states means the scroll view is still moving.
    auto moving = [&] { return pager->isAnimatingOffset() || pager->isDecelerating() || pager->isDragging(); };

    pager->setContentOffset({ 640, 0 }, Animated::Yes);
    driver->settle();
    EXPECT_FALSE(moving()) << "an animated offset";
    EXPECT_EQ(pager->contentOffset(), (Point { 640, 0 }));

    // Four steps over 0.05 s make a quick swipe that leaves the view decelerating after the finger
    // lifts.
    driver->swipe({ 300, 440 }, { 100, 440 }, 4, 0.05);
    EXPECT_TRUE(moving());
    driver->settle();
    EXPECT_FALSE(moving()) << "a fling";
    double rest = pager->contentOffset().x;
    // Another second of clock time must not move it, which shows the settle waited for the fling
    // to end.
    driver->advance(1);
    EXPECT_EQ(pager->contentOffset().x, rest);

    pager->setPagingEnabled(true);
    pager->setContentOffset({ 0, 0 });
    // With paging on, a 100-point drag from offset 0 on 320-wide pages over 960 points of content
    // comes to rest on the next page, at 320.
    driver->swipe({ 300, 440 }, { 200, 440 }, 4, 0.05);
    driver->settle();
    EXPECT_FALSE(moving()) << "paging";
    EXPECT_EQ(pager->contentOffset(), (Point { 320, 0 }));

    app.nav->pushViewController(make<ViewController>(), Animated::Yes);
    driver->settle();
    EXPECT_FALSE(app.nav->isInTransition()) << "a push";
    app.nav->popViewController(Animated::Yes);
    driver->settle();
    EXPECT_FALSE(app.nav->isInTransition()) << "a pop";

    auto* sign = static_cast<SignIn*>(app.nav->topViewController().get());
    // Focusing the field raises the keyboard, and settle must wait for its slide-in.
    driver->tapView(*sign->field);
    driver->settle();
    auto& keyboard = driver->window()->keyboard();
    EXPECT_FALSE(ViewAnimation::anyRunning()) << "the keyboard";
    // The keyboard is the window's last subview, and once at rest its visible rect is its shown
    // frame.
    EXPECT_EQ(driver->visibleRect(*driver->window()->subviews().back()), keyboard.shownFrame());
}

TEST(DriverScriptTest, QuotedWordsTakeEscapes)
{
    std::vector<std::string> words;
    std::string error;
    // Inside quotes a backslash escapes a quote, a newline or a backslash; a # outside quotes
    // starts a comment that is dropped.
    ASSERT_TRUE(Driver::splitLine(R"(type "a \"b\"\nc\\d" # comment)", words, error));
    EXPECT_EQ(words, (std::vector<std::string> { "type", "a \"b\"\nc\\d" }));
    ASSERT_TRUE(Driver::splitLine("   # only a comment", words, error));
    EXPECT_TRUE(words.empty());
    // Numbers, negative ones too, stay plain words: the command plus four coordinates.
    ASSERT_TRUE(Driver::splitLine("swipe 1 2.5 3 -4", words, error));
    EXPECT_EQ(words.size(), 5u);
}

TEST(DriverMainTest, ReadsItsArgumentsAndReportsTheOutcome)
{
    TemporaryFolder folder("kit-ui-driver-main-");
    std::string script = folder.file("passing.script");
    std::ofstream(script) << "launch\nexpect \"Hello\"\n";
    std::string failing = folder.file("failing.script");
    std::ofstream(failing) << "launch\nexpect \"Goodbye\"\n";
    App app;
    auto launch = [&] { app.launch(); };

    std::string screen = "375x667";
    std::string home = folder.file("home");
    // The screen is given as width x height and becomes the main screen's size in points.
    std::vector<std::string> args { "tamsola-drive", "--screen", screen, "--server", "http://127.0.0.1:8123", "--home", home, script };
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    // The server and the home folder go to the application, not into the environment.
    unsetenv("TAMSOLA_SERVER_URL");
    unsetenv("TAMSOLA_HOME");
    DriverArguments given;
    // The configure hook receives the parsed arguments, which the test keeps for its checks.
    auto configure = [&](Driver&, const DriverArguments& arguments) { given = arguments; };
    // Exit status 0 for a script that passes.
    EXPECT_EQ(runDriverMain(static_cast<int>(argv.size()), argv.data(), launch, configure), 0);
    EXPECT_EQ(Screen::main().size(), (Size { 375, 667 }));
    EXPECT_EQ(given.screen, (Size { 375, 667 }));
    EXPECT_EQ(given.server, "http://127.0.0.1:8123");
    EXPECT_EQ(given.home, home);
    EXPECT_EQ(given.script, script);
    EXPECT_EQ(getenv("TAMSOLA_SERVER_URL"), nullptr);
    EXPECT_EQ(getenv("TAMSOLA_HOME"), nullptr);

    // The App is reset before each further run, since each run launches it again.
    app = {};
    argv.back() = failing.data();
    // Status 1 for a script that fails; the last argument is the script path.
    EXPECT_EQ(runDriverMain(static_cast<int>(argv.size()), argv.data(), launch), 1);
    app = {};
    std::vector<char*> bad { args[0].data(), args[1].data() };
    // Status 2 when the arguments are unusable: here --screen has no value and there is no script.
    EXPECT_EQ(runDriverMain(2, bad.data(), launch), 2);
}

}
