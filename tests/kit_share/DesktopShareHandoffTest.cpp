/*
 * Runs DesktopShareHandoff with a generated shell script as the opener; the script writes each
 * argument it receives on its own line to an "args" file in a temporary folder, which arguments()
 * reads back. The fixture resets the main RunLoop, adopts the test thread and registers one target
 * whose share address fills {url} and {text}. ShareClient reports states through the recorder
 * callback, and waitForReports spins the loop until enough reports arrive. The cases cover how the
 * address reaches the opener, which exit statuses and start failures count as success or failure,
 * and which opener is the default.
 */
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "kit/core/RunLoop.h"
#include "kit/share/DesktopShareHandoff.h"
#include "kit/share/ShareClient.h"
#include "support/TemporaryFolder.h"

using namespace kit;

namespace {

// The desktop hand-off runs a real opener: a script that writes its arguments one per line.
class DesktopShareHandoffTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Resetting and then adopting this thread lets runUntil deliver posted reports here.
        RunLoop::main().reset();
        RunLoop::main().adoptCurrentThread();
        client.registerApp("0123456789ab", { ShareTarget::Weibo }, [](ShareTarget) {
            return Value::dictionary({ { "share_url", "http://127.0.0.1:9/share?url={url}&title={text}" } });
        });
    }
    void TearDown() override
    {
        // client is the shared instance, so resetting it keeps this test's registration and
        // handoff out of the next test.
        client.reset();
        RunLoop::main().reset();
    }
    ShareClient::StateHandler recorder()
    {
        return [this](ShareState state, std::optional<ShareTarget>, const std::string& error) {
            states.push_back(state);
            lastError = error;
        };
    }
    std::string opener(int exitStatus)
    {
        auto path = folder + "/opener-" + std::to_string(exitStatus);
        // exitStatus lets the same script produce success or failure, and each status gets its own
        // file.
        std::ofstream(path) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << folder << "/args'\nexit " << exitStatus << "\n";
        // Without the execute bit the opener could not be started, and every case would look like
        // a start failure.
        chmod(path.c_str(), 0755);
        return path;
    }
    std::vector<std::string> arguments() const
    {
        std::ifstream in(folder + "/args");
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    bool waitForReports(size_t count)
    {
        // The 20-second limit turns a missing report into a failed assertion instead of a hang.
        return RunLoop::main().runUntil([&] { return states.size() >= count; }, 20.0);
    }

    ShareClient& client { ShareClient::shared() };
    ShareParameters parameters { "小明 $(id)\nhttp://127.0.0.1:8080/welcome/share?result_id=57", "app",
        "http://127.0.0.1:8080/welcome/share?result_id=57", "春晓", ShareContentType::Auto };
    std::vector<ShareState> states;
    std::string lastError;
    TemporaryFolder scratch { "kit-share-" };
    std::string folder { scratch.path() };
};

TEST_F(DesktopShareHandoffTest, OpenerGetsTheAddressAsOneArgumentWithoutAShell)
{
    // The address holds command substitution, backticks, a semicolon and both quote kinds. If a
    // shell parsed it, the touch commands would create the marker files checked below.
    std::string address = "http://127.0.0.1:9/x?a=1&b=$(touch " + folder + "/owned);touch " + folder + "/owned2 `id` 'q' \"d\"";
    std::string error = DesktopShareHandoff::run({ opener(0), "--new-window", address });
    EXPECT_EQ(error, "");
    // The address arrives whole as one argument after the opener's own flag, with no splitting on
    // spaces.
    EXPECT_EQ(arguments(), (std::vector<std::string> { "--new-window", address }));
    EXPECT_FALSE(std::filesystem::exists(folder + "/owned"));
    EXPECT_FALSE(std::filesystem::exists(folder + "/owned2"));
}

TEST_F(DesktopShareHandoffTest, SuccessOnlyWhenTheOpenerRanAndExitedZero)
{
    struct Case {
        const char* name;
        std::vector<std::string> opener;
        std::vector<ShareState> states;
        const char* errorPart;
    };
    const Case cases[] = {
        { "opener exits 0", { opener(0) }, { ShareState::Begin, ShareState::Success }, "" },
        { "opener exits 3", { opener(3) }, { ShareState::Begin, ShareState::Fail }, "exited with status 3" },
        { "opener missing", { folder + "/no-such-opener" }, { ShareState::Begin, ShareState::Fail }, "could not be started" },
        { "no opener on PATH", { "tamsola-no-such-url-opener" }, { ShareState::Begin, ShareState::Fail }, "could not be started" },
    };
    for (auto& c : cases) {
        // The states and the args file are cleared for each case, so nothing left from an earlier
        // case can satisfy this one.
        states.clear();
        std::filesystem::remove(folder + "/args");
        client.setHandoff(std::make_shared<DesktopShareHandoff>(c.opener));
        client.share(ShareTarget::Weibo, parameters, recorder());
        // Each share reports Begin and then one outcome, so two reports end the wait.
        ASSERT_TRUE(waitForReports(2)) << c.name;
        EXPECT_EQ(states, c.states) << c.name;
        // The empty errorPart of the success case is found in any string, including an empty one.
        EXPECT_NE(lastError.find(c.errorPart), std::string::npos) << c.name << ": " << lastError;
        if (c.states.back() == ShareState::Success) {
            // On success the opener got exactly one argument: the address shareAddress builds from
            // the same parameters.
            EXPECT_EQ(arguments(), std::vector<std::string> { *client.shareAddress(ShareTarget::Weibo, parameters) }) << c.name;
        }
    }
}

TEST(DesktopShareHandoffDefaults, OpenerIsXdgOpenUnlessTheApplicationGivesOne)
{
    // The variable is set only to show that it changes nothing. The default opener stays xdg-open,
    // and only an opener passed in replaces it, kept as a single element despite its space.
    setenv("TAMSOLA_URL_OPENER", "/opt/bin/my opener", 1);
    EXPECT_EQ(DesktopShareHandoff().opener(), std::vector<std::string> { "xdg-open" });
    EXPECT_EQ(DesktopShareHandoff({ "/opt/bin/my opener" }).opener(), std::vector<std::string> { "/opt/bin/my opener" });
    unsetenv("TAMSOLA_URL_OPENER");
}

}
