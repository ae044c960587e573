/*
 * Drives the sign-in screen end to end through AppFixture. Each test types into the fields, taps
 * the button and lets the loop settle, then inspects the navigation stack, alerts, the server's
 * received requests, the account property-list file, the remembered-accounts database and the
 * secure store. A successful sign-in posts user_id and password as a form, stores the account
 * without its password, keeps the password in the secure store and pushes the home screen.
 * Refused, malformed, failed and timed-out sign-ins show one alert and store nothing. ReplyServer
 * is a local endpoint whose reply body each case sets, and the parameterized suites repeat the
 * keyboard and layout checks at each phone size.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <httplib.h>
#include <mutex>
#include <thread>

#include "home/MainViewController.h"
#include "kit/store/Database.h"
#include "kit/store/Files.h"
#include "kit/store/Paths.h"
#include "kit/store/PropertyList.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/Button.h"
#include "kit/ui/Control.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Screen.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/TableView.h"
#include "kit/ui/TextField.h"
#include "models/Login.h"
#include "signin/AccountFile.h"
#include "signin/ChooseUsernameView.h"
#include "signin/LoginViewController.h"
#include "signin/RememberedAccounts.h"
#include "support/AppFixture.h"
#include "support/PhoneSizes.h"

using kit::Value;
using standin::Fault;
using tamsola::LoginViewController;
using tamsola::MainViewController;

namespace {

// A sign-in endpoint that answers whatever body the test sets, for reply shapes the stand-in
// server never gives.
class ReplyServer {
public:
    ReplyServer()
    {
        // The handler runs on the server thread while setBody runs on the test thread, so the body
        // is read under the same mutex it is written under.
        m_server.Post("/api/login.json", [this](const httplib::Request&, httplib::Response& res) {
            std::lock_guard lock(m_mutex);
            res.set_content(m_body, "application/json");
        });
        // Limits each connection to a single request, so each sign-in opens a fresh connection.
        m_server.set_keep_alive_max_count(1);
        // Binding to a free port before the thread starts means url() is valid as soon as the
        // constructor returns.
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
    }
    ~ReplyServer()
    {
        // stop makes listen_after_bind return; the server must stop before the join, or the join
        // would wait forever.
        m_server.stop();
        m_thread.join();
    }
    void setBody(std::string body)
    {
        std::lock_guard lock(m_mutex);
        m_body = std::move(body);
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(m_port); }

private:
    httplib::Server m_server;
    std::mutex m_mutex;
    std::string m_body;
    int m_port { 0 };
    std::thread m_thread;
};

}

class SignInTest : public AppFixture {
protected:
    // The login screen is the navigation's root controller at index 0, even while home is on top
    // of it. home() gives null unless the top controller is a MainViewController.
    std::shared_ptr<LoginViewController> screen() { return controller<LoginViewController>(0); }
    std::shared_ptr<MainViewController> home() { return std::dynamic_pointer_cast<MainViewController>(topController()); }

    // As a user would. While the keyboard is up a cover lies over the screen (under the
    // drop-down), so a first tap on an empty spot closes the keyboard and the drop-down.
    void closeKeyboard()
    {
        auto login = screen();
        // If a tap at this empty spot did not close the keyboard, the assertion stops the test
        // before later taps are swallowed by the cover.
        if (login->username->isFirstResponder() || login->password->isFirstResponder())
            driver().tapAt({ 10, 120 });
        ASSERT_FALSE(login->username->isFirstResponder() || login->password->isFirstResponder());
    }
    void enter(kit::TextField& field, const std::string& text)
    {
        closeKeyboard();
        // Clearing first makes the typed text replace any earlier value, such as a password filled
        // in at launch, instead of adding to it.
        field.setText("");
        driver().tapView(field);
        ASSERT_TRUE(field.isFirstResponder());
        type(text);
    }
    void tapSignIn()
    {
        closeKeyboard();
        driver().tapView(*screen()->telnetButton);
    }
    void signIn(const std::string& user, const std::string& password)
    {
        auto login = screen();
        enter(*login->username, user);
        enter(*login->password, password);
        tapSignIn();
        settle();
    }
    std::string alertMessage()
    {
        // An empty string means no alert is up, so callers compare against "". Every alert the
        // screen shows must have the fixed title and a single button.
        auto alert = kit::AlertView::visibleAlert();
        if (!alert)
            return {};
        EXPECT_EQ(alert->title(), "提示");
        EXPECT_EQ(alert->numberOfButtons(), 1);
        EXPECT_EQ(alert->buttonTitleAtIndex(0), "确定");
        return alert->message();
    }
    void dismissAlert()
    {
        // Dismissing without animation and then settling lets the next case start with no alert
        // and no transition left over.
        if (auto alert = kit::AlertView::visibleAlert())
            alert->dismissWithClickedButtonIndex(0, kit::Animated::No);
        settle();
    }
    std::vector<std::pair<std::string, Value>> tableRows()
    {
        std::vector<std::pair<std::string, Value>> rows;
        // Reads the remembered-accounts database directly. The password column is kept as a Value,
        // so an empty string and a null can be told apart.
        kit::Database database(tamsola::RememberedAccounts::databasePath());
        auto statement = database.prepare("select username, password from user");
        while (statement.step() == kit::Statement::Step::Row)
            rows.emplace_back(statement.text("username"), statement.column("password"));
        return rows;
    }
    void expectNoSecretsAnywhere(const std::vector<std::string>& secrets)
    {
        for (auto& secret : secrets) {
            for (auto& [path, bytes] : homeFiles())
                EXPECT_EQ(bytes.find(secret), std::string::npos) << secret << " in " << path;
            for (auto& line : logLines()) {
                EXPECT_EQ(line.find(secret), std::string::npos) << secret << " in log: " << line;
                // Also rejects any log line that carries a form-encoded password field, whatever
                // its value.
                EXPECT_EQ(line.find("password="), std::string::npos) << line;
            }
        }
    }
};

TEST_F(SignInTest, FirstSignInStoresTheAccountAndPushesHomeWithoutAnimation)
{
    launch();
    auto login = screen();
    ASSERT_TRUE(login);
    // Before any sign-in the title is 登录. While the request runs it is 正在登陆, and after the attempt
    // it is 登陆.
    EXPECT_EQ(login->telnetButton->currentTitle(), "登录");
    enter(*login->username, "s1001");
    enter(*login->password, "123456");
    tapSignIn();
    EXPECT_EQ(login->telnetButton->currentTitle(), "正在登陆");

    // The test waits on the stack size instead of settling, so it can check that the push happened
    // without a transition.
    ASSERT_TRUE(runUntil([this] { return navigation()->viewControllers().size() == 2; }));
    EXPECT_FALSE(navigation()->isInTransition()) << "the home screen is pushed without animation";
    settle();
    auto main = home();
    ASSERT_TRUE(main);
    // These values come from the server's reply for this account. The home screen holds the login
    // screen's uploadDic object itself, with student_id set from the id.
    EXPECT_EQ(main->login->idd, Value(4));
    EXPECT_EQ(main->login->name.text(), "王小明");
    EXPECT_EQ(main->login->is_teacher.text(), "false");
    EXPECT_EQ(main->uploadDic["student_id"], Value(4));
    EXPECT_TRUE(main->uploadDic.identical(login->uploadDic));
    EXPECT_EQ(login->telnetButton->currentTitle(), "登陆");
    EXPECT_TRUE(login->telnetButton->isEnabled());

    auto received = server().receivedRequests("/api/login.json");
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].method, "POST");
    EXPECT_EQ(received[0].contentType, "application/x-www-form-urlencoded");
    EXPECT_EQ(received[0].field("user_id"), "s1001");
    EXPECT_EQ(received[0].field("password"), "123456");

    // The account file holds exactly these four keys, in the order keys() returns them, and no
    // password.
    auto account = kit::PropertyList::readFile(tamsola::AccountFile::path());
    ASSERT_TRUE(account);
    EXPECT_EQ(account->keys(), (std::vector<std::string> { "id", "is_teacher", "name", "username" }));
    EXPECT_EQ((*account)["username"], Value("s1001"));
    EXPECT_EQ((*account)["id"], Value(4));
    EXPECT_EQ((*account)["name"], Value("王小明"));
    EXPECT_EQ((*account)["is_teacher"], Value("false"));
    EXPECT_EQ(secureStore->secret(tamsola::AccountFile::passwordService, "s1001"), "123456");

    auto rows = tableRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].first, "s1001");
    // The database row keeps an empty password string. The password is kept in the secure store
    // instead, under each store's own service name.
    EXPECT_EQ(rows[0].second, Value(""));
    EXPECT_EQ(secureStore->secret(tamsola::RememberedAccounts::passwordService, "s1001"), "123456");

    auto log = logLines();
    // Each of these log lines must appear: request sent, database opened, row inserted.
    for (const char* line : { "已经发送请求", "打开数据库成功", "插入数据成功" })
        EXPECT_NE(std::find(log.begin(), log.end(), line), log.end()) << line;
    expectNoSecretsAnywhere({ "123456" });
}

// Someone with only a pointer signs in through the on-screen keyboard, tapping its keys by their
// titles: letters, the digits page and back, delete; the server receives what was tapped.
class SignInWithTheKeyboardAtEverySize : public SignInTest, public testing::WithParamInterface<kit::Size> { };

TEST_P(SignInWithTheKeyboardAtEverySize, KeysTypeTheAccountAndThePassword)
{
    launch(GetParam());
    auto login = screen();
    const std::string size = tamsola::test::screenSizeName({ GetParam(), 0 });
    driver().tapView(*login->username);
    // Time is moved on before the keys are tapped, so the keyboard's appearance has finished.
    advance(1);
    // 123 switches to the digits page and ⌫ deletes the last character, so s, 1, 0, 0, 7, delete,
    // 1 gives s1001.
    for (const char* key : { "s", "123", "1", "0", "0", "7", "⌫", "1" })
        tap(key);
    EXPECT_EQ(login->username->text(), "s1001");
    writeScreenshot("keyboard-digits-" + size + ".png");
    tap("ABC");
    writeScreenshot("keyboard-letters-" + size + ".png");
    // 换行 is the return key; tapping it ends editing of the user-id field.
    tap("换行");
    advance(1);
    EXPECT_FALSE(login->username->isFirstResponder());

    driver().tapView(*login->password);
    advance(1);
    ASSERT_TRUE(login->password->isFirstResponder());
    for (const char* key : { "123", "1", "2", "3", "4", "5", "6" })
        tap(key);
    tapSignIn();
    settle();
    ASSERT_TRUE(home());
    auto received = server().receivedRequests("/api/login.json");
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].field("user_id"), "s1001");
    EXPECT_EQ(received[0].field("password"), "123456");
}

// One instance per phone size, named by screenSizeName so that a failure names its size.
INSTANTIATE_TEST_SUITE_P(PhoneSizes, SignInWithTheKeyboardAtEverySize, testing::ValuesIn(kit::Screen::phoneSizes), tamsola::test::screenSizeName);

TEST_F(SignInTest, RefusedAndFailedSignInsShowTheirAlertAndStoreNothing)
{
    // requests is 0 when no request may reach the server and 1 when at least one must. alert is
    // the expected message; an empty one marks a case that is skipped.
    struct Case {
        const char* name;
        std::string user, password;
        std::optional<Fault::Kind> fault;
        bool serverDown;
        const char* alert;
        int requests;
    };
    const Case cases[] = {
        { "empty user id", "", "123456", std::nullopt, false, "用户名和密码不能为空", 0 },
        { "empty password", "s1001", "", std::nullopt, false, "用户名和密码不能为空", 0 },
        { "both empty", "", "", std::nullopt, false, "用户名和密码不能为空", 0 },
        { "wrong password", "s1001", "654321", std::nullopt, false, "用户名或密码错误", 1 },
        { "unknown user", "nobody", "123456", std::nullopt, false, "用户名或密码错误", 1 },
        { "text in reply", "s1001", "123456", Fault::Kind::SignInText, false, "用户名或密码错误", 1 },
        { "html page", "s1001", "123456", Fault::Kind::HtmlBody, false, "用户名或密码错误", 1 },
        { "status 500", "s1001", "123456", Fault::Kind::ServerError, false, "用户名或密码错误", 1 },
        { "array reply", "s1001", "123456", Fault::Kind::ObjectForArray, false, "", 1 },
        { "dropped connection", "s1001", "123456", Fault::Kind::DropConnection, false, "登陆失败", 1 },
        { "server down", "s1001", "123456", std::nullopt, true, "登陆失败", 0 },
    };
    launch();
    for (auto& c : cases) {
        if (!c.alert[0])
            continue; // an object where a list is expected is the sign-in's normal shape
        // Faults and received requests are reset for each case, because one launched application
        // and one server serve every case.
        server().clearFaults();
        server().clearReceivedRequests();
        if (c.fault)
            server().setFault("/api/login.json", { *c.fault });
        // A dead server URL makes the connection fail, which gives the same failure alert as a
        // dropped connection.
        useServerUrl(c.serverDown ? deadServerUrl() : serverUrl());

        signIn(c.user, c.password);
        EXPECT_EQ(alertMessage(), c.alert) << c.name;
        // After any failure the button shows the post-attempt title 登陆, not the one shown at
        // launch.
        EXPECT_EQ(screen()->telnetButton->currentTitle(), "登陆") << c.name;
        EXPECT_EQ(navigation()->viewControllers().size(), 1u) << c.name;
        // libcurl may send a request again on a fresh connection when the first one dies.
        EXPECT_EQ(server().receivedRequests("/api/login.json").empty(), c.requests == 0) << c.name;
        EXPECT_FALSE(kit::Files::exists(tamsola::AccountFile::path())) << c.name;
        EXPECT_TRUE(tableRows().empty()) << c.name;
        dismissAlert();
    }
    // Neither the wrong password nor the right one may be written anywhere after the failed
    // attempts.
    expectNoSecretsAnywhere({ "654321", "123456" });
}

// The driver's `wait` moves the application's clock on past a request that the server holds,
// so the 15-second time-out fires on that clock; the reply the server sends later is dropped.
TEST_F(SignInTest, SignInTimesOutOnTheClockWhileTheServerHoldsTheReply)
{
    launch();
    Fault hold { Fault::Kind::Delay };
    // Holding the reply for 600 seconds keeps it far past the 15-second limit.
    hold.delaySeconds = 600;
    server().setFault("/api/login.json", hold);
    auto login = screen();
    enter(*login->username, "s1001");
    enter(*login->password, "123456");
    closeKeyboard();
    std::string error;
    // The tap goes through a driver script line, the same path the waits below use.
    ASSERT_TRUE(driver().runLine("tap \"登录\"", error)) << error;
    // The clock is moved only once the request is at the server, so the time-out counts from a
    // request that was sent.
    ASSERT_TRUE(runUntil([] { return !server().receivedRequests("/api/login.json").empty(); }));

    // At 14.9 seconds nothing has fired and the button still shows the in-progress title. The next
    // 0.2 seconds cross 15.
    ASSERT_TRUE(driver().runLine("wait 14.9", error)) << error;
    EXPECT_EQ(alertMessage(), "");
    EXPECT_EQ(login->telnetButton->currentTitle(), "正在登陆");
    ASSERT_TRUE(driver().runLine("wait 0.2", error)) << error;
    EXPECT_EQ(alertMessage(), "登陆失败");
    EXPECT_EQ(login->telnetButton->currentTitle(), "登陆");
    dismissAlert();

    // Clearing the fault lets the held request finish with status 200. Its late reply must then be
    // ignored: no alert, no push and nothing stored.
    server().clearFaults();
    ASSERT_TRUE(runUntil([] { return server().receivedRequests("/api/login.json")[0].status == 200; }));
    driver().wait(1);
    EXPECT_EQ(alertMessage(), "");
    EXPECT_EQ(navigation()->viewControllers().size(), 1u);
    EXPECT_FALSE(kit::Files::exists(tamsola::AccountFile::path()));
    EXPECT_TRUE(tableRows().empty());
}

TEST_F(SignInTest, ReplyObjectsMustCarryIdNameAndRole)
{
    ReplyServer replies;
    useServerUrl(replies.url());
    launch();
    struct Case {
        const char* body;
        bool accepted;
    };
    // Only an object with id, name and is_teacher all present and non-null is accepted. Arrays,
    // strings, an empty body, and any object with a text key are refused, even when text is null
    // and the other three keys are there.
    const Case cases[] = {
        { R"({"text": ""})", false },
        { R"({"text": null, "id": 1, "name": "x", "is_teacher": "true"})", false },
        { R"({"name": "x", "is_teacher": "true"})", false },
        { R"({"id": 1, "is_teacher": "true"})", false },
        { R"({"id": 1, "name": "x"})", false },
        { R"({"id": null, "name": "x", "is_teacher": "true"})", false },
        { R"([{"id": 1, "name": "x", "is_teacher": "true"}])", false },
        { R"("text")", false },
        { "", false },
        { R"({"id": 1, "name": "x", "is_teacher": "admin", "school": "一小"})", true },
    };
    // The accepted case comes last, because it pushes home and the cases after it would otherwise
    // start from there.
    for (auto& c : cases) {
        replies.setBody(c.body);
        signIn("u1", "p1");
        EXPECT_EQ(alertMessage(), c.accepted ? "" : "用户名或密码错误") << c.body;
        EXPECT_EQ(navigation()->viewControllers().size(), c.accepted ? 2u : 1u) << c.body;
        EXPECT_EQ(kit::Files::exists(tamsola::AccountFile::path()), c.accepted) << c.body;
        EXPECT_EQ(tableRows().size(), c.accepted ? 1u : 0u) << c.body;
        dismissAlert();
    }
    auto main = home();
    ASSERT_TRUE(main);
    // is_teacher is kept as sent, even as admin, and school reaches the home screen's record as
    // well.
    EXPECT_EQ(main->login->is_teacher.text(), "admin");
    EXPECT_EQ(main->login->school.text(), "一小");
}

TEST_F(SignInTest, SecondTapWhileSigningInDoesNothing)
{
    launch();
    auto login = screen();
    // Setting the text directly and sending the control event bypasses the keyboard, so both taps
    // happen before any reply is handled.
    login->username->setText("s1001");
    login->password->setText("123456");
    login->telnetButton->sendActionsForControlEvents(kit::ControlEvent::TouchUpInside);
    ASSERT_TRUE(login->isSigningIn());
    // A second tap while isSigningIn is true must not send a second request or change the title.
    login->telnetButton->sendActionsForControlEvents(kit::ControlEvent::TouchUpInside);
    EXPECT_EQ(login->telnetButton->currentTitle(), "正在登陆");
    settle();
    EXPECT_EQ(server().receivedRequests("/api/login.json").size(), 1u);
    EXPECT_EQ(navigation()->viewControllers().size(), 2u);
    EXPECT_EQ(kit::AlertView::visibleAlert(), nullptr);
    EXPECT_FALSE(login->isSigningIn());
}

TEST_F(SignInTest, AccountFileSignsInAtStartWithoutAskingTheServer)
{
    launch();
    signIn("t2001", "123456");
    ASSERT_TRUE(home());

    // On relaunch the account file signs in at start. Home is pushed with the stored id, name and
    // role, and no new request reaches the server.
    relaunch();
    ASSERT_EQ(navigation()->viewControllers().size(), 2u);
    auto main = home();
    ASSERT_TRUE(main);
    EXPECT_EQ(main->login->idd, Value(1));
    EXPECT_EQ(main->login->name.text(), "李老师");
    EXPECT_EQ(main->login->is_teacher.text(), "true");
    // Only the stored keys come back; title was never in the account file, so it stays nil.
    EXPECT_TRUE(main->login->title.isNil());
    EXPECT_EQ(main->uploadDic["student_id"], Value(1));
    EXPECT_TRUE(server().receivedRequests("/api/login.json").size() == 1u) << "only the first launch signed in";
    EXPECT_EQ(tableRows().size(), 1u);

    auto login = screen();
    EXPECT_EQ(login->username->text(), "t2001");
    EXPECT_EQ(login->password->text(), "123456");
    // The login screen underneath is filled from the account file and the secure store, and its
    // button shows the launch title.
    EXPECT_EQ(login->telnetButton->currentTitle(), "登录");

    // Without the kept password the screen still comes up, with the password field empty.
    secureStore->removeSecret(tamsola::AccountFile::passwordService, "t2001");
    relaunch();
    EXPECT_EQ(navigation()->viewControllers().size(), 2u);
    EXPECT_EQ(screen()->username->text(), "t2001");
    EXPECT_EQ(screen()->password->text(), "");
}

TEST_F(SignInTest, DropDownListsRememberedAccountsAndFillsBothFields)
{
    ReplyServer replies;
    replies.setBody(R"({"id": 3, "name": "x", "is_teacher": "false"})");
    useServerUrl(replies.url());
    launch();
    auto login = screen();

    driver().tapView(*login->username);
    EXPECT_TRUE(login->username->isFirstResponder());
    // usernameArr is empty in a fresh home, so tapping the field shows no drop-down.
    EXPECT_TRUE(login->usernameArr.empty());
    EXPECT_TRUE(!login->chooseUsernameView || !login->chooseUsernameView->superview()) << "no drop-down without accounts";
    // coverClick does what a tap on the cover does: it closes the keyboard before the sign-ins
    // below.
    login->coverClick();
    settle();

    // Three accounts; the first one signs in again later with another password, and its row
    // keeps the first one.
    for (auto [user, password] : { std::pair { "s1", "first&=" }, std::pair { "s2", "two" }, std::pair { "s3", "three" }, std::pair { "s1", "changed" } }) {
        signIn(user, password);
        ASSERT_TRUE(home()) << user;
        // Popping back to the login screen without animation makes each sign-in start from the
        // same screen.
        navigation()->popToRootViewController(kit::Animated::No);
        settle();
    }
    // The account file's password service follows the latest sign-in, while the remembered row
    // keeps the first password, as picking s1 below shows.
    EXPECT_EQ(secureStore->secret(tamsola::AccountFile::passwordService, "s1"), "changed");

    login->username->setText("");
    login->password->setText("");
    driver().tapView(*login->username);
    ASSERT_TRUE(login->chooseUsernameView);
    auto dropDown = login->chooseUsernameView;
    ASSERT_EQ(dropDown->superview(), login->bottomSV.get());
    auto field = login->username->frame();
    // The drop-down sits right under the user-id field in the scroll view's coordinates, 240 wide
    // and 120 tall.
    EXPECT_EQ(dropDown->frame(), kit::Rect(field.x(), field.maxY(), 240, 120));
    EXPECT_EQ(dropDown->shadowOffset(), (kit::Size { 0, 2 }));
    EXPECT_DOUBLE_EQ(dropDown->shadowOpacity(), 0.8);
    EXPECT_EQ(dropDown->tableView->separatorStyle(), kit::TableViewCellSeparatorStyle::None);
    // There are three rows, not four, because the second sign-in as s1 adds no row.
    ASSERT_EQ(dropDown->tableView->numberOfRowsInSection(0), 3);
    for (const char* user : { "s1", "s2", "s3" })
        EXPECT_TRUE(driver().findView(user)) << user;
    auto& subviews = login->bottomSV->subviews();
    // Gives the index of a view among bottomSV's subviews by subtracting the begin iterator from
    // the found one.
    auto index = [&](const kit::View* v) { return std::find_if(subviews.begin(), subviews.end(), [v](auto& s) { return s.get() == v; }) - subviews.begin(); };
    EXPECT_EQ(index(login->cover.get()) + 1, index(dropDown.get())) << "the cover lies just below the drop-down";

    // Picking a row fills both fields, ends editing, removes the drop-down and hides the cover,
    // all without signing in.
    tap("s1");
    EXPECT_EQ(login->username->text(), "s1");
    // The password filled in is the first one stored for s1, form delimiters included.
    EXPECT_EQ(login->password->text(), "first&=");
    EXPECT_FALSE(login->username->isFirstResponder());
    EXPECT_EQ(dropDown->superview(), nullptr);
    EXPECT_TRUE(login->cover->isHidden());
    settle();
    EXPECT_EQ(navigation()->viewControllers().size(), 1u) << "picking an account does not sign in";
}

TEST_F(SignInTest, PasswordWithFormDelimitersRoundTripsAndStaysOutOfFilesAndLogs)
{
    // The password holds &, =, a space, + and %, and the form encoding must escape each of them.
    const std::string secret = "a&b=c +d%";
    launch();
    signIn("s1006", secret);
    ASSERT_TRUE(home()) << alertMessage();
    auto received = server().receivedRequests("/api/login.json");
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].field("password"), secret);
    EXPECT_EQ(received[0].field("user_id"), "s1006");
    // Exactly two fields arrive, so no delimiter split the password into extra fields.
    EXPECT_EQ(received[0].fields.size(), 2u);

    relaunch();
    EXPECT_EQ(screen()->password->text(), secret);
    // Neither the raw password nor the start of its form-encoded form may appear in files or logs.
    expectNoSecretsAnywhere({ secret, "a%26b%3Dc" });
}

// The form at every screen size: where it rests, and that it comes back after the user dragged
// it up while the keyboard was up.
class SignInLayoutTest : public SignInTest, public ::testing::WithParamInterface<kit::Size> { };

INSTANTIATE_TEST_SUITE_P(Sizes, SignInLayoutTest, ::testing::ValuesIn(kit::Screen::phoneSizes),
    [](const auto& info) { return std::to_string(int(info.param.width)) + "x" + std::to_string(int(info.param.height)); });

TEST_P(SignInLayoutTest, FormRestsAtTheTopAndComesBackAfterADragWithTheKeyboardUp)
{
    const double W = GetParam().width;
    const double H = GetParam().height;
    launch(GetParam());
    auto login = screen();
    // At rest the scroll view is unscrolled with no automatic inset, and the field and the logo
    // sit at fixed fractions of the screen. At 375x667, for example, the user-id field's origin is
    // 375/7.5 = 50 by 667/2.668 = 250.
    auto expectAtRest = [&](const char* when) {
        EXPECT_EQ(login->bottomSV->contentOffset(), (kit::Point { 0, 0 })) << when;
        EXPECT_EQ(login->bottomSV->automaticInset(), kit::EdgeInsets {}) << when;
        EXPECT_EQ(login->username->convertToWindow({ 0, 0 }), (kit::Point { W / 7.5, H / 2.668 })) << when;
        EXPECT_EQ(login->LogoImageView->convertToWindow({ 0, 0 }), (kit::Point { W / 2.72, H / 9.528 })) << when;
    };
    expectAtRest("at launch");

    driver().tapView(*login->username);
    ASSERT_TRUE(login->username->isFirstResponder());
    settle();
    // While the keyboard is up, the content is 200 points taller than the screen, so the form can
    // scroll. The content size goes back to zero once the keyboard closes.
    EXPECT_EQ(login->bottomSV->contentSize(), (kit::Size { 0, H + 200 }));
    // An upward swipe of 150 points from the screen's centre.
    driver().swipe({ W / 2, H / 2 }, { W / 2, H / 2 - 150 }, 10, 1.0);
    settle();
    EXPECT_GT(login->bottomSV->contentOffset().y, 100) << "the form can be dragged up while the keyboard is up";

    closeKeyboard();
    settle();
    EXPECT_EQ(login->bottomSV->contentSize(), (kit::Size { 0, 0 }));
    expectAtRest("after the drag, keyboard closed");
    EXPECT_TRUE(driver().findView("账号")) << "the user-id field is on screen again";
}

// Two installations of the application (two home folders) on one secure store: each keeps the
// passwords it stored, so each account row keeps its first password.
TEST_F(SignInTest, TwoInstallationsKeepTheirOwnPasswords)
{
    ReplyServer replies;
    replies.setBody(R"({"id": 3, "name": "x", "is_teacher": "false"})");
    useServerUrl(replies.url());
    launch();
    signIn("s1", "first");
    ASSERT_TRUE(home());

    // A fresh temporary home folder gives an installation with no account file and no database,
    // while the secure store stays shared.
    TemporaryFolder other("tamsola-home-");
    kit::Paths::setHome(other.path());
    relaunch();
    ASSERT_FALSE(home()) << "the other installation has no account file";
    signIn("s1", "second");
    ASSERT_TRUE(home());

    // Back on the first home, the account file signs in, and the password shown is the one this
    // installation stored, not the other's.
    kit::Paths::setHome(AppFixture::home());
    relaunch();
    ASSERT_TRUE(home()) << "signed in from the account file";
    EXPECT_EQ(screen()->password->text(), "first");
    navigation()->popToRootViewController(kit::Animated::No);
    settle();
    screen()->password->setText("");
    driver().tapView(*screen()->username);
    // Picking s1 from the drop-down fills in this installation's first password as well.
    tap("s1");
    EXPECT_EQ(screen()->password->text(), "first");
}
