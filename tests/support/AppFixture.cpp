/*
 * Test fixture that runs the application against a shared reading server for each test. The server
 * is created on the first `server()` call, shared by every test in the process, and stopped when
 * static objects are destroyed. Because it is shared, `SetUp` clears its faults and recorded
 * requests. `SetUp` then gives the test a temporary home folder, in-memory secure storage, a Wi-Fi
 * reachability stub, settings that point at the server, and a log sink. `launch` and `relaunch`
 * drive the app through a `kit::Driver` and then `settle`. `TearDown` checks every API request
 * against the endpoint table and then undoes each piece of global state.
 */
#include "support/AppFixture.h"

#include <arpa/inet.h>
#include <filesystem>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "api/Endpoints.h"
#include "app/AppDelegate.h"
#include "kit/core/Log.h"
#include "kit/core/NotificationCenter.h"
#include "kit/core/RunLoop.h"
#include "kit/net/NetworkActivity.h"
#include "kit/store/FileWriteQueue.h"
#include "kit/store/Paths.h"
#include "kit/store/UserDefaults.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Window.h"
#include "signin/AccountFile.h"
#include "support/Settings.h"

namespace fs = std::filesystem;

namespace {

// Guards the log lines, which the sink may append from a thread other than the one reading
// `logLines`.
std::mutex s_logMutex;

struct ServerHolder {
    ServerHolder()
    {
        server.setLogging(false);
        server.start(dataDir.path());
    }
    ~ServerHolder() { server.stop(); }
    TemporaryFolder dataDir { "tamsola-server-" };
    standin::ReadingServer server;
};

}

standin::ReadingServer& AppFixture::server()
{
    // A function-local static, so the server starts on first use and stops only at program exit.
    static ServerHolder holder;
    return holder.server;
}

std::string AppFixture::serverUrl()
{
    return server().baseUrl();
}

std::string AppFixture::deadServerUrl()
{
    // Binding to port 0 lets the system pick a free loopback port. Closing the socket leaves no
    // listener, so connections to this URL are refused. The lambda runs only once, so every call
    // returns the same URL.
    static std::string url = [] {
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        close(fd);
        return "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port));
    }();
    return url;
}

void AppFixture::SetUp()
{
    // Text is measured with the repository's fonts, whatever the machine has.
    setenv("FONTCONFIG_FILE", TAMSOLA_SOURCE_DIR "/resources/fonts.conf", 0);
    server().clearFaults();
    server().clearReceivedRequests();

    m_homeFolder.emplace("tamsola-home-");
    m_home = m_homeFolder->path();
    kit::Paths::setHome(m_home);

    makeDriver();

    secureStore = std::make_shared<kit::MemorySecureStore>();
    kit::SecureStore::setShared(secureStore);
    reachability = std::make_shared<kit::TestReachability>(kit::NetworkStatus::ReachableViaWiFi);
    kit::Reachability::setShared(reachability);

    tamsola::Settings settings;
    settings.serverBaseUrl = serverUrl();
    settings.home = m_home;
    settings.nullAudio = true;
    tamsola::Settings::setCurrent(settings);

    // The sink captures the log vector's shared pointer, so it stays valid as long as the sink
    // holds it.
    kit::Log::setSink([log = m_log](const std::string& line) {
        std::lock_guard lock(s_logMutex);
        log->push_back(line);
    });
}

void AppFixture::makeDriver()
{
    // The old driver is destroyed before the new one is built, so the two never exist together.
    m_driver.reset();
    m_driver = std::make_unique<kit::Driver>([this] { m_app = tamsola::AppDelegate::launch(); }, [] { tamsola::AppDelegate::terminate(); });
    // The driver counts as settled only when no network request is in flight.
    m_driver->setSettledPredicate([] { return kit::net::busy() == 0; });
    m_driver->setScreenSize(m_screen);
    clock = m_driver->clock();
}

void AppFixture::launch(kit::Size screen)
{
    m_screen = screen;
    m_driver->setScreenSize(screen);
    m_driver->launch();
    settle();
}

void AppFixture::writeSampleAccount(const std::string& isTeacher)
{
    // Only "true" selects the teacher account; any other text, including "", writes the student.
    // With an empty text the `is_teacher` key is left out entirely.
    bool teacher = isTeacher == "true";
    auto account = kit::Value::dictionary();
    account.set("username", teacher ? "t2001" : "s1001");
    account.set("id", teacher ? 1 : 4);
    account.set("name", teacher ? "李老师" : "王小明");
    if (!isTeacher.empty())
        account.set("is_teacher", isTeacher);
    ASSERT_TRUE(tamsola::AccountFile::write(account, "123456"));
}

std::string AppFixture::visibleAlertText()
{
    auto alert = kit::AlertView::visibleAlert();
    if (!alert)
        return "";
    // Joins title, message and button titles with `|`, for example "Title|Message|OK"; returns ""
    // when no alert is visible.
    std::string text = alert->title() + "|" + alert->message();
    for (long i = 0; i < alert->numberOfButtons(); ++i)
        text += "|" + alert->buttonTitleAtIndex(i);
    return text;
}

void AppFixture::writeScreenshot(const std::string& name)
{
    // Screenshots are written only when `TAMSOLA_SCREENSHOTS` names a folder; otherwise the call
    // does nothing.
    if (const char* folder = std::getenv("TAMSOLA_SCREENSHOTS")) {
        fs::create_directories(folder);
        m_driver->screenshot(std::string(folder) + "/" + name);
    }
}

void AppFixture::relaunch()
{
    relaunch(m_screen);
}

void AppFixture::relaunch(kit::Size screen)
{
    m_screen = screen;
    relaunchWithoutSettling();
    settle();
}

void AppFixture::relaunchWithoutSettling()
{
    // Pending work finishes before the app is dropped. Removing all observers keeps the old app's
    // observers from reacting to the new app's notifications.
    settle();
    m_app.reset();
    kit::NotificationCenter::defaultCenter().removeAllObservers();
    makeDriver();
    m_driver->launch();
}

kit::NavigationController* AppFixture::navigation() const
{
    if (!m_app || !m_app->window)
        return nullptr;
    return dynamic_cast<kit::NavigationController*>(m_app->window->rootViewController().get());
}

std::shared_ptr<kit::ViewController> AppFixture::topController() const
{
    auto* nav = navigation();
    return nav ? nav->topViewController() : nullptr;
}

std::shared_ptr<kit::ViewController> AppFixture::controllerAt(size_t index) const
{
    auto* nav = navigation();
    if (!nav || index >= nav->viewControllers().size())
        return nullptr;
    return nav->viewControllers()[index];
}

void AppFixture::tap(const std::string& text)
{
    std::string error;
    EXPECT_TRUE(m_driver->tap(text, &error)) << error << "\n"
                                             << m_driver->screenDescription();
}

void AppFixture::type(const std::string& text)
{
    std::string error;
    EXPECT_TRUE(m_driver->type(text, &error)) << error;
}

void AppFixture::TearDown()
{
    // Waits up to 5 s of real time for network and file writes to finish, so that every request is
    // recorded before the check below.
    settle(5);
    // Whatever the application asked of the reading server's API went to an endpoint of the
    // table the stand-in server is checked against.
    for (const auto& request : server().receivedRequests()) {
        if (request.path.starts_with("/api/")) {
            EXPECT_NE(tamsola::api::endpointFor(request.method, request.path), nullptr) << request.method << " " << request.target;
        }
    }
    // Writes are flushed before requests are cancelled and the app is destroyed. The home folder
    // is removed last because the writes go into it.
    kit::FileWriteQueue::shared().waitUntilWritten();
    kit::net::cancelAll();
    m_app.reset();
    m_driver.reset();
    kit::Log::setSink({});
    kit::NotificationCenter::defaultCenter().removeAllObservers();
    kit::Paths::resetHome();
    m_homeFolder.reset();
}

void AppFixture::useServerUrl(const std::string& url)
{
    auto settings = tamsola::Settings::current();
    settings.serverBaseUrl = url;
    tamsola::Settings::setCurrent(settings);
}

bool AppFixture::settle(double realTimeout)
{
    // Returns whether the network and the write queue went idle within `realTimeout`. The driver
    // settles after that either way, but only if an app is running.
    bool settled = runUntil([] { return kit::net::busy() == 0 && kit::FileWriteQueue::shared().isIdle(); }, realTimeout);
    if (m_driver && m_driver->isLaunched())
        m_driver->settle();
    return settled;
}

bool AppFixture::runUntil(const std::function<bool()>& pred, double realTimeout)
{
    return kit::RunLoop::main().runUntil(pred, realTimeout);
}

void AppFixture::advance(double seconds)
{
    // Time moves through the driver when there is one, otherwise through the main run loop
    // directly.
    if (m_driver)
        m_driver->advance(seconds);
    else
        kit::RunLoop::main().advance(seconds);
}

std::vector<std::string> AppFixture::logLines() const
{
    std::lock_guard lock(s_logMutex);
    return *m_log;
}

std::vector<std::pair<std::string, std::string>> AppFixture::homeFiles() const
{
    std::vector<std::pair<std::string, std::string>> files;
    for (auto& entry : fs::recursive_directory_iterator(m_home)) {
        if (!entry.is_regular_file())
            continue;
        // A file that cannot be opened is still listed, with empty contents.
        std::FILE* file = std::fopen(entry.path().c_str(), "rb");
        std::string bytes;
        if (file) {
            char buffer[65536];
            size_t n;
            while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
                bytes.append(buffer, n);
            std::fclose(file);
        }
        files.emplace_back(entry.path().string(), std::move(bytes));
    }
    return files;
}
