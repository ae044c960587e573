#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "kit/store/Files.h"
#include "kit/store/Paths.h"
#include "kit/store/PropertyList.h"
#include "signin/AccountFile.h"
#include "support/AppFixture.h"
#include "support/TemporaryFolder.h"

#include "WindowClose.h"
#include "bench/XServer.h"

// The application quits, as a process, while the server holds one transfer of each kind: at the
// end of a driver script, on SIGTERM (to the driver and to the application itself), when its run
// time is over and when its window is closed. Every way ends the application in order: exit
// status 0, no sanitizer report, queued writes on disk, no temporary file of a write left, and a
// take's WAV sizes right.

namespace fs = std::filesystem;

namespace {

enum class Quit {
    ScriptEnd, // the driver's script ends
    DriverSignal, // SIGTERM to the driver while it idles
    AppSignal, // SIGTERM to the application
    AppRunEnd, // the application's run time is over
    WindowClose, // the application's window is closed, under a virtual X server
};

const char* quitName(Quit quit)
{
    switch (quit) {
    case Quit::ScriptEnd: return "ScriptEnd";
    case Quit::DriverSignal: return "DriverSigterm";
    case Quit::AppSignal: return "AppSigterm";
    case Quit::AppRunEnd: return "AppRunEnd";
    case Quit::WindowClose: return "WindowClose";
    }
    return "?";
}

const std::string signIn = R"(launch
tap "账号"
type "s1001"
tap-at 10 120
tap "密码"
type "123456"
tap-at 10 120
tap "登录"
settle
wait 1
expect "热门文章"
)";

const std::string toMusic = signIn + R"(tap "静夜思"
wait 1
tap "开始\n朗读"
wait 1
settle
)";

const std::string toRecording = toMusic + R"(tap "春江花月"
settle
tap "下一步"
wait 1
settle
tap-at 70 170
settle
tap "下一步"
wait 1
settle
tap "独自朗读"
tap "开始阅读"
settle
wait 1
settle
tap "同意"
wait 1
)";

struct Case {
    const char* name;
    // The path the server holds ("" for none), by prefix with a trailing "*".
    const char* held;
    // The steps that start the held transfer (driver only; the application starts them itself).
    std::string script;
    std::vector<Quit> quits;
    // A take is on disk at the end.
    bool take { false };
};

std::string caseName(const testing::TestParamInfo<std::pair<Case, Quit>>& info)
{
    return std::string(info.param.first.name) + "_" + quitName(info.param.second);
}

void PrintTo(const std::pair<Case, Quit>& param, std::ostream* out)
{
    *out << param.first.name << " held at \"" << param.first.held << "\", " << quitName(param.second);
}

std::vector<std::pair<Case, Quit>> allCases()
{
    const Case cases[] = {
        { "JsonGet", "/api/articles.json", signIn, { Quit::ScriptEnd, Quit::DriverSignal, Quit::AppSignal, Quit::AppRunEnd, Quit::WindowClose } },
        { "Picture", "/uploads/covers/*", signIn, { Quit::ScriptEnd, Quit::DriverSignal, Quit::AppSignal, Quit::AppRunEnd, Quit::WindowClose } },
        { "MusicPreview", "/uploads/music/*", toMusic + "tap \"春江花月\"\nwait 1\n", { Quit::ScriptEnd, Quit::DriverSignal } },
        { "StreamedReading", "/uploads/readings/*",
            signIn + "tap \"推荐朗读\"\nsettle\ntap \"悯农--李绅\"\nsettle\nwait 1\ntap-image icon_start\nwait 1\n",
            { Quit::ScriptEnd, Quit::DriverSignal } },
        { "MusicDownload", "/uploads/music/*",
            toMusic + "tap \"春江花月\"\nsettle\ntap \"下一步\"\nwait 1\nsettle\ntap-at 70 170\nsettle\ntap \"下一步\"\nwait 1\nsettle\n"
                      "tap \"独自朗读\"\ntap \"开始阅读\"\nwait 1\nexpect \"正在下载背景音乐,请稍候...\"\n",
            { Quit::ScriptEnd, Quit::DriverSignal } },
        { "Upload", "/api/results.json",
            toRecording + "tap-image icon_microphone_2\nwait 3\ntap-image iconfont-tingzhi-2\nwait 1\ntap \"上传\"\ntap \"上传\"\nwait 1\n"
                          "expect \"作品可能较大,请耐心等待\"\n",
            { Quit::ScriptEnd, Quit::DriverSignal }, true },
        { "Recording", "", toRecording + "tap-image icon_microphone_2\nwait 3\nexpect-no \"开始录音\"\n", { Quit::ScriptEnd, Quit::DriverSignal }, true },
    };
    std::vector<std::pair<Case, Quit>> all;
    for (auto& c : cases) {
        for (auto quit : c.quits)
            all.push_back({ c, quit });
    }
    return all;
}

uint32_t littleEndian32(const std::string& bytes, size_t at)
{
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i)
        value |= uint32_t(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    return value;
}

// A child process with its output in a file; killed if it outlives the test.
class Child {
public:
    Child(const std::vector<std::string>& args, const std::vector<std::pair<std::string, std::string>>& environment, const std::string& outputPath)
    {
        m_pid = fork();
        if (m_pid == 0) {
            int fd = ::open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (fd >= 0) {
                dup2(fd, 1);
                dup2(fd, 2);
            }
            for (auto& [name, value] : environment)
                setenv(name.c_str(), value.c_str(), 1);
            std::vector<char*> argv;
            for (auto& arg : args)
                argv.push_back(const_cast<char*>(arg.c_str()));
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
    }
    ~Child()
    {
        if (m_pid > 0 && !m_status) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }
    void signal(int number) { kill(m_pid, number); }
    bool running()
    {
        if (m_status)
            return false;
        int status = 0;
        if (waitpid(m_pid, &status, WNOHANG) == m_pid)
            m_status = status;
        return !m_status;
    }
    // The exit status; nullopt when it had to be killed after `bound` seconds (a hang).
    std::optional<int> wait(double bound)
    {
        auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(bound);
        while (running() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (running())
            return std::nullopt;
        return m_status;
    }

private:
    pid_t m_pid { -1 };
    std::optional<int> m_status;
};

std::string readText(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

bool waitFor(const std::function<bool()>& condition, Child& child, double bound = 120)
{
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(bound);
    while (!condition()) {
        if (!child.running() || std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

}

// The server is the fixture's; the application runs in processes of its own.
class ExitTest : public AppFixture, public testing::WithParamInterface<std::pair<Case, Quit>> {
protected:
    void TearDown() override
    {
        server().clearFaults();
        AppFixture::TearDown();
    }

    // The account file of the sample student: the application opens the home screen at start.
    void writeAccountFile(const std::string& home)
    {
        auto account = kit::Value::dictionary();
        account.set("username", "s1001");
        account.set("id", 4);
        account.set("name", "王小明");
        account.set("is_teacher", "false");
        kit::Paths::setHome(home);
        fs::create_directories(kit::Paths::library());
        bool written = kit::PropertyList::writeFile(account, tamsola::AccountFile::path());
        kit::Paths::resetHome();
        ASSERT_TRUE(written);
    }

    bool heldRequestArrived(const std::string& held)
    {
        auto path = held.back() == '*' ? held.substr(0, held.size() - 1) : held;
        for (auto& request : server().receivedRequests()) {
            if (request.path.rfind(path, 0) == 0 && request.status == 0)
                return true;
        }
        return false;
    }
};

TEST_P(ExitTest, EndsInOrderWithATransferHeld)
{
    const Case& c = GetParam().first;
    const Quit quit = GetParam().second;
    TemporaryFolder folder("tamsola-exit-");
    std::string home = folder.file("home");
    fs::create_directories(home);
    std::string output = folder.file("output.txt");
    std::string ready = folder.file("ready.png");

    if (*c.held) {
        standin::Fault fault { standin::Fault::Kind::Delay };
        fault.delaySeconds = 600;
        server().setFault(c.held, fault);
    }
    std::vector<std::pair<std::string, std::string>> environment {
        { "SDL_VIDEODRIVER", "dummy" },
        { "SDL_AUDIODRIVER", "dummy" },
        { "TAMSOLA_AUDIO", "null" },
        { "TAMSOLA_SERVER_URL", server().baseUrl() },
        { "TAMSOLA_HOME", home },
    };
    std::vector<std::string> args;
    bool driver = quit == Quit::ScriptEnd || quit == Quit::DriverSignal;
    if (driver) {
        std::string script = folder.file("exit.drive");
        std::ofstream(script) << c.script << (quit == Quit::DriverSignal ? "screenshot \"" + ready + "\"\nidle 600\n" : std::string());
        args = { TAMSOLA_DRIVE_PATH, "--server", server().baseUrl(), "--home", home, script };
    } else {
        writeAccountFile(home);
        args = { TAMSOLA_APP_PATH };
        if (quit == Quit::AppRunEnd)
            args.insert(args.end(), { "--run-for", "6" });
    }

    std::optional<bench::XServer> xServer;
    if (quit == Quit::WindowClose) {
        xServer.emplace("800x1400x24");
        if (!xServer->running())
            GTEST_SKIP() << "no Xvfb";
        environment.push_back({ "DISPLAY", xServer->display() });
        environment.push_back({ "SDL_VIDEODRIVER", "x11" });
        // No session bus: nothing may start one on the display's behalf.
        environment.push_back({ "DBUS_SESSION_BUS_ADDRESS", "disabled:" });
    }

    Child child(args, environment, output);
    if (quit == Quit::DriverSignal || quit == Quit::AppSignal) {
        bool reached = waitFor([&] { return (!*c.held || heldRequestArrived(c.held)) && (quit == Quit::AppSignal || fs::exists(ready)); }, child);
        ASSERT_TRUE(reached) << readText(output);
        child.signal(SIGTERM);
    }
    if (quit == Quit::WindowClose) {
        bool closed = waitFor([&] { return heldRequestArrived(c.held) && lifecycle::closeWindow(xServer->display(), "Tamsola"); }, child);
        ASSERT_TRUE(closed) << readText(output);
    }
    auto status = child.wait(180);
    std::string printed = readText(output);
    ASSERT_TRUE(status) << "did not end\n"
                        << printed;
    ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status) << "\n"
                                    << printed;
    EXPECT_EQ(WEXITSTATUS(*status), 0) << printed;
    for (const char* report : { "AddressSanitizer", "LeakSanitizer", "runtime error:", "UndefinedBehaviorSanitizer" })
        EXPECT_EQ(printed.find(report), std::string::npos) << printed;
    if (*c.held) {
        EXPECT_TRUE(heldRequestArrived(c.held)) << "the transfer was not in flight at the end";
    }
    server().clearFaults();

    // Queued writes landed: the replies kept for the home screen, and nothing half written.
    size_t keptReplies = 0;
    for (auto& entry : fs::recursive_directory_iterator(home)) {
        auto name = entry.path().filename().string();
        EXPECT_FALSE(kit::Files::isInterruptedWriteName(name)) << entry.path();
        if (entry.path().extension() == ".aa") {
            ++keptReplies;
            EXPECT_GT(fs::file_size(entry.path()), 0u) << entry.path();
        }
    }
    EXPECT_GT(keptReplies, 0u);

    if (c.take) {
        std::vector<fs::path> takes;
        for (auto& entry : fs::directory_iterator(home + "/Library/Caches/Rec"))
            takes.push_back(entry.path());
        ASSERT_EQ(takes.size(), 1u);
        auto bytes = readText(takes[0].string());
        ASSERT_GT(bytes.size(), 46u);
        EXPECT_EQ(bytes.substr(0, 4), "RIFF");
        EXPECT_EQ(littleEndian32(bytes, 4), bytes.size() - 8);
        EXPECT_EQ(bytes.substr(36, 4), "data");
        EXPECT_EQ(littleEndian32(bytes, 40), bytes.size() - 44);
    }
}

INSTANTIATE_TEST_SUITE_P(Transfers, ExitTest, testing::ValuesIn(allCases()), caseName);
