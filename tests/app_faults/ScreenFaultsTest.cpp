#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "home/MainViewController.h"
#include "kit/media/AudioDevice.h"
#include "kit/media/AudioSession.h"
#include "kit/media/NullAudioDevice.h"
#include "kit/net/ImageLoader.h"
#include "kit/net/NetworkActivity.h"
#include "kit/store/Files.h"
#include "kit/store/Paths.h"
#include "kit/store/PropertyList.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/Button.h"
#include "kit/ui/CollectionView.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/ProgressHUD.h"
#include "kit/ui/TableView.h"
#include "kit/ui/TextView.h"
#include "models/Slider.h"
#include "signin/AccountFile.h"
#include "signin/LoginViewController.h"
#include "studio/ChooseModeViewController.h"
#include "studio/ChooseMusicViewController.h"
#include "studio/ChoosePicViewController.h"
#include "studio/ReadTableViewCell.h"
#include "studio/ReadViewController.h"
#include "studio/SoundReadViewController.h"
#include "support/AppFixture.h"
#include "support/ImageButtonView.h"
#include "support/KTDownLoad.h"

// Every screen that talks to the server, against every way a server or the network fails: the
// application neither crashes nor hangs, shows what its screen is meant to show for that failure,
// and never reports a failure as a success. A case is named screen/fault.

using standin::Fault;
using tamsola::ChooseModeViewController;
using tamsola::ChooseMusicViewController;
using tamsola::ChoosePicViewController;
using tamsola::MainViewController;
using tamsola::ReadViewController;
using tamsola::SoundReadViewController;

namespace {

enum class Screen { SignIn,
    StartUp,
    ArticlePage,
    MusicPicker,
    PicturePicker,
    ModePicker,
    Download,
    Upload,
    Comment };

enum class Failure {
    Refused, // nothing listens
    TimeOut, // the server holds the reply past the request's time-out
    Status500,
    HtmlWith200,
    ObjectForArray,
    WrongTypes,
    Nulls,
    TruncatedBody, // Content-Length larger than what is sent, then the connection closes
    DroppedConnection, // closed without a reply
};

const char* nameOf(Failure failure)
{
    switch (failure) {
    case Failure::Refused: return "Refused";
    case Failure::TimeOut: return "TimeOut";
    case Failure::Status500: return "Status500";
    case Failure::HtmlWith200: return "HtmlWith200";
    case Failure::ObjectForArray: return "ObjectForArray";
    case Failure::WrongTypes: return "WrongTypes";
    case Failure::Nulls: return "Nulls";
    case Failure::TruncatedBody: return "TruncatedBody";
    case Failure::DroppedConnection: return "DroppedConnection";
    }
    return "";
}

// The failures of the transport or of the status, which a cached GET answers with its kept reply.
bool isTransportFailure(Failure failure)
{
    return failure == Failure::Refused || failure == Failure::TimeOut || failure == Failure::Status500
        || failure == Failure::TruncatedBody || failure == Failure::DroppedConnection;
}

const std::vector<Failure> allFailures = { Failure::Refused, Failure::TimeOut, Failure::Status500, Failure::HtmlWith200,
    Failure::ObjectForArray, Failure::WrongTypes, Failure::Nulls, Failure::TruncatedBody, Failure::DroppedConnection };

// The music file is audio: the two faults that alter JSON leave it as it is, and the list that
// names it is the music picker's.
const std::vector<Failure> downloadFailures = { Failure::Refused, Failure::TimeOut, Failure::Status500,
    Failure::HtmlWith200, Failure::ObjectForArray, Failure::TruncatedBody, Failure::DroppedConnection };

const char* const chainPaths[] = { "/api/banners.json", "/api/grade.json", "/api/articles.json" };

}

class ScreenFaultsTest : public AppFixture, public ::testing::WithParamInterface<std::tuple<Screen, Failure>> {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        kit::AudioDevice::setShared(std::make_shared<kit::NullAudioDevice>());
        kit::AudioSession::sharedInstance().reset();
        // A server of this test's own over the sample data, so that it can go away for good.
        m_server = std::make_unique<standin::ReadingServer>();
        m_server->setLogging(false);
        m_port = m_server->start(server().dataDir());
        useServerUrl(m_server->baseUrl());
    }

    void TearDown() override
    {
        kit::AlertView::removeAll();
        AppFixture::TearDown();
        m_server->stop();
        kit::AudioDevice::setShared(nullptr);
    }

    Failure failure() const { return std::get<1>(GetParam()); }

    // Makes the server fail as the case says for requests to `paths`.
    void inject(const std::vector<std::string>& paths)
    {
        m_paths = paths;
        if (failure() == Failure::Refused) {
            m_server->stop();
            return;
        }
        Fault fault;
        switch (failure()) {
        case Failure::TimeOut:
            fault.kind = Fault::Kind::Delay;
            fault.delaySeconds = 600;
            break;
        case Failure::Status500: fault.kind = Fault::Kind::ServerError; break;
        case Failure::HtmlWith200: fault.kind = Fault::Kind::HtmlBody; break;
        case Failure::ObjectForArray: fault.kind = Fault::Kind::ObjectForArray; break;
        case Failure::WrongTypes: fault.kind = Fault::Kind::WrongTypes; break;
        case Failure::Nulls: fault.kind = Fault::Kind::Nulls; break;
        case Failure::TruncatedBody: fault.kind = Fault::Kind::TruncatedBody; break;
        case Failure::DroppedConnection: fault.kind = Fault::Kind::DropConnection; break;
        case Failure::Refused: break;
        }
        for (auto& path : paths)
            m_server->setFault(path, fault);
    }

    // The server answers normally again, on the same address.
    void serverBack()
    {
        if (failure() == Failure::Refused)
            m_server->start(server().dataDir(), m_port);
        else
            m_server->clearFaults();
    }

    size_t requestsTo(const std::vector<std::string>& paths) const
    {
        size_t count = 0;
        for (auto& path : paths)
            count += m_server->receivedRequests(path).size();
        return count;
    }

    // After `act` has sent a request to one of the faulty paths: for a time-out, the clock is
    // moved past it (see passTimeOut). Then everything settles.
    void provoke(const std::function<void()>& act, double seconds, const std::function<void()>& stillWaiting = {})
    {
        size_t before = requestsTo(m_paths);
        double startedAt = clock->now();
        act();
        if (failure() == Failure::TimeOut)
            passTimeOut(before, startedAt, seconds, stillWaiting);
        EXPECT_TRUE(settle());
    }

    // A request went out at `startedAt` on the clock: waits until the server holds it, checks
    // that it is still running and that `stillWaiting` holds just before `seconds` have passed,
    // then moves the clock past its time-out.
    void passTimeOut(size_t requestsBefore, double startedAt, double seconds, const std::function<void()>& stillWaiting = {})
    {
        ASSERT_TRUE(runUntil([&] { return requestsTo(m_paths) > requestsBefore; })) << "no request reached the server";
        advance(startedAt + seconds - 0.1 - clock->now());
        EXPECT_GT(kit::net::inFlight(), 0u) << "the request ended before its time-out";
        if (stillWaiting)
            stillWaiting();
        advance(0.2);
    }

    // Runs `expectOutcome`; after a time-out, lets the server answer the held requests late and
    // runs it again: the late replies must change nothing. Nothing may be left in flight.
    void expectOutcome(const std::function<void()>& check)
    {
        check();
        if (failure() == Failure::TimeOut) {
            m_server->clearFaults();
            ASSERT_TRUE(runUntil([&] {
                for (auto& path : m_paths) {
                    for (auto& request : m_server->receivedRequests(path)) {
                        if (request.status == 0)
                            return false;
                    }
                }
                return true;
            })) << "the held requests were not answered";
            EXPECT_TRUE(settle());
            advance(1);
            SCOPED_TRACE("after the late replies");
            check();
        }
        EXPECT_TRUE(settle()) << "network work hangs";
        EXPECT_EQ(kit::net::inFlight(), 0u);
    }

    void script(std::initializer_list<std::string> lines)
    {
        for (auto& line : lines) {
            std::string error;
            ASSERT_TRUE(driver().runLine(line, error)) << line << ": " << error << "\n"
                                                       << driver().screenDescription();
        }
    }

    std::string alertText() const { return visibleAlertText(); }
    void dismissAlert()
    {
        if (auto alert = kit::AlertView::visibleAlert())
            alert->dismissWithClickedButtonIndex(0, kit::Animated::No);
        driver().settle();
    }

    std::shared_ptr<MainViewController> home() const { return controller<MainViewController>(1); }
    template<typename T>
    std::shared_ptr<T> top() const { return std::dynamic_pointer_cast<T>(topController()); }

    void launchSignedIn()
    {
        writeSampleAccount("false");
        launch();
        ASSERT_NE(home(), nullptr);
    }

    void removeKeptReplies()
    {
        for (auto& entry : std::filesystem::directory_iterator(kit::Paths::documents())) {
            if (entry.path().extension() == ".aa")
                std::filesystem::remove(entry.path());
        }
    }

    // The reading flow as a student walks it, one step at a time: what comes before the tap
    // that sends the step's request, and that tap.
    struct Step {
        std::vector<std::string> prepare;
        std::string tap;
    };
    static inline const Step articleStep { {}, "tap \"静夜思\"" };
    static inline const Step musicStep { {}, "tap \"开始\\n朗读\"" };
    static inline const Step picturesStep { { "tap \"春江花月\"", "settle" }, "tap \"下一步\"" };
    static inline const Step modesStep { { "tap-at 70 170", "settle" }, "tap \"下一步\"" };
    void walk(const Step& step)
    {
        for (auto& line : step.prepare)
            script({ line });
        script({ step.tap, "wait 1", "settle" });
    }
    void walkToModes()
    {
        launchSignedIn();
        for (auto* step : { &articleStep, &musicStep, &picturesStep, &modesStep })
            walk(*step);
    }
    // From the mode picker to the review panel of one take.
    std::shared_ptr<SoundReadViewController> recordATake()
    {
        walkToModes();
        script({ "tap \"独自朗读\"", "tap \"开始阅读\"", "settle", "wait 1", "settle" });
        script({ "tap \"同意\"", "wait 1" });
        script({ "tap-at 187 637", "wait 3", "tap-at 187 637", "wait 1" });
        return top<SoundReadViewController>();
    }
    void goBack()
    {
        navigation()->popViewController(kit::Animated::No);
        driver().settle();
    }

    void signIn();
    void startUp();
    void articlePage();
    void picker(Screen screen);
    void download();
    void upload();
    void comment();

    std::unique_ptr<standin::ReadingServer> m_server;
    int m_port { 0 };
    std::vector<std::string> m_paths;
};

void ScreenFaultsTest::signIn()
{
    launch();
    script({ "tap \"账号\"", "type \"s1001\"", "tap-at 10 120", "tap \"密码\"", "type \"123456\"", "tap-at 10 120" });
    auto login = controller<tamsola::LoginViewController>(0);
    inject({ "/api/login.json" });
    provoke([&] { script({ "tap \"登录\"" }); }, 15, [&] {
        EXPECT_EQ(alertText(), "");
        EXPECT_EQ(login->telnetButton->currentTitle(), "正在登陆"); });

    bool accepted = failure() == Failure::WrongTypes;
    bool transport = failure() == Failure::Refused || failure() == Failure::TimeOut
        || failure() == Failure::TruncatedBody || failure() == Failure::DroppedConnection;
    expectOutcome([&] {
        if (accepted) {
            // The record keeps the values as they came: a reply without "text" that has an
            // id, a name and a role signs in.
            EXPECT_EQ(alertText(), "");
            EXPECT_EQ(navigation()->viewControllers().size(), 2u);
            auto account = kit::PropertyList::readFile(tamsola::AccountFile::path());
            ASSERT_TRUE(account);
            EXPECT_EQ((*account)["id"], kit::Value("4"));
            return;
        }
        EXPECT_EQ(alertText(), transport ? "提示|登陆失败|确定" : "提示|用户名或密码错误|确定");
        EXPECT_EQ(login->telnetButton->currentTitle(), "登陆");
        EXPECT_EQ(navigation()->viewControllers().size(), 1u);
        EXPECT_FALSE(kit::Files::exists(tamsola::AccountFile::path()));
    });
    if (accepted)
        return;
    // Once the server is back, the same form signs in.
    dismissAlert();
    serverBack();
    script({ "tap \"登陆\"", "settle" });
    EXPECT_EQ(alertText(), "");
    EXPECT_EQ(navigation()->viewControllers().size(), 2u);
}

void ScreenFaultsTest::startUp()
{
    launchSignedIn();
    auto normal = home();
    size_t banners = normal->sliderArr.size(), grades = normal->classArr.size(), articles = normal->artArr.size();
    ASSERT_GT(banners, 0u);
    ASSERT_GT(articles, 0u);

    for (bool kept : { true, false }) {
        SCOPED_TRACE(kept ? "with kept replies" : "nothing kept");
        if (!kept) {
            if (!isTransportFailure(failure()))
                break; // every reply arrives, so no kept reply plays a part
            removeKeptReplies();
        }
        inject({ std::begin(chainPaths), std::end(chainPaths) });
        size_t before = requestsTo(m_paths);
        relaunchWithoutSettling();
        double startedAt = clock->now();
        auto screen = home();
        ASSERT_NE(screen, nullptr);
        auto overlayShown = [&] {
            auto hud = kit::ProgressHUD::hudForView(*screen->view());
            return hud && hud->isShowing();
        };
        if (failure() == Failure::TimeOut) {
            // Each step of the chain waits out its own time-out; the next one starts as it fires.
            for (size_t step = 0; step < (kept ? 3 : 1); ++step)
                passTimeOut(before + step, startedAt + 60 * double(step), 60, [&] { EXPECT_TRUE(overlayShown()); });
        }
        EXPECT_TRUE(settle());

        expectOutcome([&] {
            EXPECT_FALSE(overlayShown());
            EXPECT_EQ(alertText(), "");
            if (isTransportFailure(failure())) {
                // The kept replies stand in for the fresh ones; with none the chain stops.
                EXPECT_EQ(screen->sliderArr.size(), kept ? banners : 0u);
                EXPECT_EQ(screen->classArr.size(), kept ? grades : 0u);
                EXPECT_EQ(screen->artArr.size(), kept ? articles : 0u);
                EXPECT_EQ(screen->collectionView != nullptr, kept);
                return;
            }
            // Every reply arrives; the records are those that it holds.
            bool records = failure() == Failure::WrongTypes || failure() == Failure::Nulls;
            EXPECT_EQ(screen->sliderArr.size(), records ? banners : 0u);
            EXPECT_EQ(screen->classArr.size(), records ? grades : 0u);
            EXPECT_EQ(screen->artArr.size(), records ? articles : 0u);
            ASSERT_NE(screen->collectionView, nullptr);
            EXPECT_EQ(static_cast<size_t>(screen->collectionView->numberOfItemsInSection(0)), screen->artArr.size());
        });
    }
}

void ScreenFaultsTest::articlePage()
{
    if (failure() == Failure::WrongTypes || failure() == Failure::Nulls) {
        // The page shows an article of the list as it came.
        inject({ "/api/articles.json" });
        launchSignedIn();
        auto screen = home();
        ASSERT_FALSE(screen->artArr.empty());
        auto tile = screen->collectionView->cellForItemAtIndexPath({ 0, 0 });
        ASSERT_NE(tile, nullptr);
        driver().tapView(*tile);
        script({ "wait 1", "settle" });
        expectOutcome([&] {
            auto page = top<ReadViewController>();
            ASSERT_NE(page, nullptr);
            EXPECT_EQ(page->tableView->numberOfRowsInSection(0), 2);
            auto title = std::dynamic_pointer_cast<tamsola::ReadTableViewCell>(page->tableView->cellForRowAtIndexPath({ 0, 0 }));
            ASSERT_NE(title, nullptr);
            EXPECT_EQ(title->titleLabel->text(), "");
            EXPECT_EQ(page->headerImageView->image(), nullptr);
            EXPECT_NE(page->cir, nullptr);
            EXPECT_EQ(page->uploadDic["article_id"], failure() == Failure::Nulls ? kit::Value() : screen->artArr[0]->idd);
            EXPECT_EQ(alertText(), "");
        });
        return;
    }

    launchSignedIn();
    auto screen = home();
    ASSERT_FALSE(screen->artArr.empty());
    auto article = screen->artArr[0];
    std::string picture = article->img_url.text();
    ASSERT_FALSE(picture.empty());
    auto tile = screen->collectionView->cellForItemAtIndexPath({ 0, 0 });
    ASSERT_NE(tile, nullptr);
    // The tile showed the same picture: let the page fetch it afresh.
    kit::ImageLoader::shared().clearMemory();
    std::filesystem::remove_all(kit::ImageLoader::shared().cacheFolder());
    inject({ picture });
    provoke([&] { driver().tapView(*tile); }, 15);
    script({ "wait 1", "settle" });
    expectOutcome([&] {
        auto page = top<ReadViewController>();
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->headerImageView->image(), nullptr);
        EXPECT_EQ(page->tableView->numberOfRowsInSection(0), 2);
        auto title = std::dynamic_pointer_cast<tamsola::ReadTableViewCell>(page->tableView->cellForRowAtIndexPath({ 0, 0 }));
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->titleLabel->text(), article->title.text());
        EXPECT_NE(page->cir, nullptr);
        EXPECT_EQ(alertText(), "");
    });
}

void ScreenFaultsTest::picker(Screen screen)
{
    launchSignedIn();
    walk(articleStep);
    std::string path;
    const Step* step = nullptr;
    std::function<size_t()> items;
    std::string refusal;
    std::string next;
    switch (screen) {
    case Screen::MusicPicker:
        path = "/api/musics.json";
        step = &musicStep;
        items = [this] { return top<ChooseMusicViewController>() ? top<ChooseMusicViewController>()->musicArr.size() : 0; };
        refusal = "提示|请选择一个背景音乐|好";
        next = "下一步";
        break;
    case Screen::PicturePicker:
        walk(musicStep);
        path = "/api/photo.json";
        step = &picturesStep;
        items = [this] { return top<ChoosePicViewController>() ? top<ChoosePicViewController>()->picArr.size() : 0; };
        refusal = "提示|请选择一个背景图片|好";
        next = "下一步";
        break;
    default:
        walk(musicStep);
        walk(picturesStep);
        path = "/api/reading_roles.json";
        step = &modesStep;
        items = [this] { return top<ChooseModeViewController>() ? top<ChooseModeViewController>()->modeArr.size() : 0; };
        refusal = "提示|请选择一个阅读模式|好";
        next = "开始阅读";
        break;
    }
    walk(*step);
    size_t normal = items();
    ASSERT_GT(normal, 0u);
    auto firstVisit = topController();
    goBack();

    for (bool kept : { true, false }) {
        SCOPED_TRACE(kept ? "with a kept reply" : "nothing kept");
        if (!kept) {
            if (!isTransportFailure(failure()))
                break; // the reply arrives, so no kept reply plays a part
            goBack();
            removeKeptReplies();
        }
        inject({ path });
        for (auto& line : step->prepare)
            script({ line });
        provoke([&] { script({ step->tap }); }, 60);
        script({ "wait 1", "settle" });
        expectOutcome([&] {
            ASSERT_NE(topController(), nullptr);
            EXPECT_NE(topController(), firstVisit) << "the picker was not opened again";
            EXPECT_EQ(alertText(), "");
            size_t expected = 0;
            if (isTransportFailure(failure()))
                expected = kept ? normal : 0;
            // A text id is an id, but the upload needs a number for the music.
            if (failure() == Failure::WrongTypes && screen != Screen::MusicPicker)
                expected = normal;
            EXPECT_EQ(items(), expected);
        });
        if (items() == 0) {
            // Nothing to choose: the next step refuses, it does not go on.
            auto before = topController();
            script({ "tap \"" + next + "\"" });
            EXPECT_EQ(alertText(), refusal);
            dismissAlert();
            EXPECT_EQ(topController(), before);
        }
    }
}

void ScreenFaultsTest::download()
{
    walkToModes();
    auto modes = top<ChooseModeViewController>();
    ASSERT_NE(modes, nullptr);
    std::string address = modes->finallDic["file_url"].description();
    std::string name = modes->finallDic["musicName"].description();
    ASSERT_TRUE(address.starts_with(m_server->baseUrl()));
    std::string musicFile = tamsola::KTDownLoad::filePath("Music", name, "mp3");
    ASSERT_FALSE(kit::Files::exists(musicFile));

    inject({ address.substr(m_server->baseUrl().size()) });
    script({ "tap \"独自朗读\"" });
    provoke([&] { script({ "tap \"开始阅读\"" }); }, 60, [&] { EXPECT_TRUE(driver().expect("正在下载背景音乐,请稍候...")); });
    script({ "wait 1", "settle" });
    expectOutcome([&] {
        // No signal: the overlay stays until the user goes back, and no music is kept.
        EXPECT_EQ(topController(), modes);
        EXPECT_TRUE(driver().expect("正在下载背景音乐,请稍候..."));
        EXPECT_FALSE(kit::Files::exists(musicFile));
        EXPECT_EQ(alertText(), "");
    });
    // The way out is the back button; the next visit downloads the music.
    serverBack();
    script({ "tap \"‹ 返回\"", "wait 1", "settle" });
    ASSERT_NE(top<ChoosePicViewController>(), nullptr);
    walk(modesStep);
    script({ "tap \"独自朗读\"", "tap \"开始阅读\"", "settle", "wait 1", "settle" });
    EXPECT_NE(top<SoundReadViewController>(), nullptr);
    EXPECT_TRUE(kit::Files::exists(musicFile));
}

void ScreenFaultsTest::upload()
{
    auto recording = recordATake();
    ASSERT_NE(recording, nullptr);
    script({ "tap \"上传\"" });
    ASSERT_EQ(alertText(), "提示|是否确认上传作品|上传|取消");

    inject({ "/api/results.json" });
    provoke([&] { script({ "tap \"上传\"" }); }, 60, [&] {
        EXPECT_TRUE(driver().expect("作品可能较大,请耐心等待"));
        EXPECT_TRUE(recording->isupload); });
    // A JSON object is the server's yes: with the id as a text of its digits, or without an id
    // (none, or null), the upload succeeded and the comment can follow.
    bool accepted = failure() == Failure::WrongTypes || failure() == Failure::ObjectForArray || failure() == Failure::Nulls;
    expectOutcome([&] {
        EXPECT_EQ(topController(), recording);
        EXPECT_FALSE(driver().expect("作品可能较大,请耐心等待"));
        if (accepted) {
            EXPECT_EQ(alertText(), "提示|上传成功,请发布你的朗读感言吧|确定");
            EXPECT_EQ(recording->read_aloud_id.isText(), failure() == Failure::WrongTypes);
            EXPECT_EQ(recording->read_aloud_id.isNil(), failure() != Failure::WrongTypes);
            return;
        }
        // A failed upload says nothing and leaves the review panel as it was, to try again.
        EXPECT_EQ(alertText(), "");
        EXPECT_FALSE(recording->isupload);
        EXPECT_TRUE(recording->uploadButton->isUserInteractionEnabled());
        EXPECT_TRUE(driver().expect("重录"));
    });
    if (accepted)
        return;
    // The same take goes up once the server is back.
    serverBack();
    script({ "tap \"上传\"", "tap \"上传\"", "settle", "wait 1" });
    EXPECT_EQ(alertText(), "提示|上传成功,请发布你的朗读感言吧|确定");
}

void ScreenFaultsTest::comment()
{
    auto recording = recordATake();
    ASSERT_NE(recording, nullptr);
    script({ "tap \"上传\"", "tap \"上传\"", "settle", "wait 1" });
    ASSERT_EQ(alertText(), "提示|上传成功,请发布你的朗读感言吧|确定");
    script({ "tap \"确定\"", "wait 1", "type \"读得很开心\"" });

    inject({ "/api/article_rates.json" });
    provoke([&] { script({ "tap \"发布\"" }); }, 60, [&] { EXPECT_EQ(alertText(), ""); });
    bool accepted = failure() == Failure::ObjectForArray || failure() == Failure::WrongTypes || failure() == Failure::Nulls;
    expectOutcome([&] {
        if (accepted) {
            // The reply is not read: a JSON reply with a 2xx status is the server's yes.
            EXPECT_EQ(alertText(), "提示|提交成功|确定");
            EXPECT_EQ(recording->comTextView->superview(), nullptr);
            return;
        }
        EXPECT_EQ(alertText(), "提示|提交失败, 请检测网络|确定");
        EXPECT_EQ(topController(), recording);
        ASSERT_NE(recording->comTextView, nullptr);
        EXPECT_NE(recording->comTextView->superview(), nullptr);
        EXPECT_EQ(recording->comTextView->text(), "读得很开心");
    });
    if (!accepted) {
        // "发布" may be tapped again; once the server is back the comment goes in.
        dismissAlert();
        serverBack();
        script({ "tap \"发布\"", "settle" });
        EXPECT_EQ(alertText(), "提示|提交成功|确定");
    }
    script({ "tap \"确定\"", "wait 1" });
    EXPECT_EQ(topController(), home());
}

TEST_P(ScreenFaultsTest, Outcome)
{
    switch (std::get<0>(GetParam())) {
    case Screen::SignIn: signIn(); break;
    case Screen::StartUp: startUp(); break;
    case Screen::ArticlePage: articlePage(); break;
    case Screen::MusicPicker:
    case Screen::PicturePicker:
    case Screen::ModePicker: picker(std::get<0>(GetParam())); break;
    case Screen::Download: download(); break;
    case Screen::Upload: upload(); break;
    case Screen::Comment: comment(); break;
    }
}

namespace {

std::string faultCaseName(const ::testing::TestParamInfo<std::tuple<Screen, Failure>>& info)
{
    return nameOf(std::get<1>(info.param));
}

}

#define FAULT_TABLE_ROW(screen, failures) \
    INSTANTIATE_TEST_SUITE_P(screen, ScreenFaultsTest, ::testing::Combine(::testing::Values(Screen::screen), ::testing::ValuesIn(failures)), faultCaseName)

FAULT_TABLE_ROW(SignIn, allFailures);
FAULT_TABLE_ROW(StartUp, allFailures);
FAULT_TABLE_ROW(ArticlePage, allFailures);
FAULT_TABLE_ROW(MusicPicker, allFailures);
FAULT_TABLE_ROW(PicturePicker, allFailures);
FAULT_TABLE_ROW(ModePicker, allFailures);
FAULT_TABLE_ROW(Download, downloadFailures);
FAULT_TABLE_ROW(Upload, allFailures);
FAULT_TABLE_ROW(Comment, allFailures);
