// The application as the benchmarks meet it: the stand-in server with its sample content on
// 127.0.0.1, a fresh home folder, the in-memory secure store and, when asked, the sample
// student's account file in place so that the application signs in at once. Header only: every
// benchmark binary includes what it uses.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "kit/core/Value.h"
#include "kit/net/NetworkActivity.h"
#include "kit/net/Reachability.h"
#include "kit/store/Paths.h"
#include "kit/store/SecureStore.h"
#include "kit/testing/Driver.h"
#include "kit/testing/MemorySecureStore.h"
#include "kit/testing/TestReachability.h"
#include "server/ReadingServer.h"
#include "signin/AccountFile.h"
#include "support/Settings.h"

namespace bench {

inline const bool fontsPinned = [] {
    setenv("FONTCONFIG_FILE", TAMSOLA_SOURCE_DIR "/resources/fonts.conf", 0);
    return true;
}();

// Launches the application on a 375x667 screen and waits until what it asked for at launch
// has arrived, the launch pause included.
inline void launchAndSettle(kit::Driver& driver)
{
    driver.setSettledPredicate([] { return kit::net::inFlight() == 0; });
    driver.setScreenSize({ 375, 667 });
    driver.launch();
    driver.settle();
    driver.wait(1);
    driver.settle();
}

inline std::string temporaryFolder(const char* prefix)
{
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "XXXXXX")).string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a temporary folder");
    return pattern;
}

// One stand-in server for the whole benchmark binary, with the folder it keeps its data in (its
// uploads under uploads/).
struct ServerHolder {
    ServerHolder()
        : dataDir(temporaryFolder("tamsola-bench-server-"))
    {
        server.setLogging(false);
        server.start(dataDir);
    }
    ~ServerHolder()
    {
        server.stop();
        std::error_code error;
        std::filesystem::remove_all(dataDir, error);
    }
    std::string dataDir;
    standin::ReadingServer server;
};

inline ServerHolder& serverHolder()
{
    static ServerHolder holder;
    return holder;
}

inline standin::ReadingServer& server()
{
    return serverHolder().server;
}

enum class SignedIn {
    No,
    Yes,
};

// A fresh home folder and settings that point at the stand-in server; removed on destruction.
class AppHome {
public:
    explicit AppHome(SignedIn signedIn)
        : m_home(temporaryFolder("tamsola-bench-home-"))
    {
        (void)fontsPinned;
        kit::Paths::setHome(m_home);
        kit::SecureStore::setShared(std::make_shared<kit::MemorySecureStore>());
        kit::Reachability::setShared(std::make_shared<kit::TestReachability>(kit::NetworkStatus::ReachableViaWiFi));
        tamsola::Settings settings;
        settings.serverBaseUrl = server().baseUrl();
        settings.home = m_home;
        settings.nullAudio = true;
        tamsola::Settings::setCurrent(settings);
        if (signedIn == SignedIn::Yes) {
            auto account = kit::Value::dictionary();
            account.set("username", "s1001");
            account.set("id", 4);
            account.set("name", "王小明");
            account.set("is_teacher", "false");
            tamsola::AccountFile::write(account, "123456");
        }
    }
    ~AppHome()
    {
        kit::Paths::resetHome();
        std::error_code error;
        std::filesystem::remove_all(m_home, error);
    }
    const std::string& path() const { return m_home; }

private:
    std::string m_home;
};

}
