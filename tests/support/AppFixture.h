#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kit/core/Clock.h"
#include "kit/net/TestReachability.h"
#include "kit/store/MemorySecureStore.h"
#include "server/ReadingServer.h"

// A test of the application as a user meets it: the stand-in server on 127.0.0.1 (one per test
// binary, its faults and received requests cleared before each test), a fresh temporary home
// folder, the manual clock, the in-memory secure store, test reachability (online), and the log
// captured. Network work runs for real; settle() waits for it.
class AppFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    static standin::ReadingServer& server();
    static std::string serverUrl();
    // An address on 127.0.0.1 where nothing listens.
    static std::string deadServerUrl();
    // Points the application at another server base URL.
    void useServerUrl(const std::string&);

    // Runs the main loop until no network work is in flight (false after realTimeout seconds).
    bool settle(double realTimeout = 20);
    // Runs the main loop until pred holds (false after realTimeout seconds).
    bool runUntil(const std::function<bool()>& pred, double realTimeout = 20);
    // Moves the manual clock on, firing timers and running posted work.
    void advance(double seconds);

    const std::string& home() const { return m_home; }
    std::vector<std::string> logLines() const;
    // Every regular file under the home folder, with its bytes.
    std::vector<std::pair<std::string, std::string>> homeFiles() const;

    std::shared_ptr<kit::ManualClock> clock;
    std::shared_ptr<kit::MemorySecureStore> secureStore;
    std::shared_ptr<kit::TestReachability> reachability;

private:
    std::string m_home;
    std::shared_ptr<std::vector<std::string>> m_log { std::make_shared<std::vector<std::string>>() };
};
