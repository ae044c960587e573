#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kit/core/Clock.h"
#include "kit/core/Geometry.h"
#include "kit/testing/Driver.h"
#include "kit/testing/MemorySecureStore.h"
#include "kit/testing/TestReachability.h"
#include "server/ReadingServer.h"
#include "support/TemporaryFolder.h"

namespace kit {
class NavigationController;
class ViewController;
}
namespace tamsola {
class AppDelegate;
}

// A test of the application as a user meets it: the stand-in server on 127.0.0.1 (one per test
// binary, its faults and received requests cleared before each test), a fresh temporary home
// folder, the manual clock, the in-memory secure store, test reachability (online), and the log
// captured. launch() starts the application in kit's in-process driver, which finds views by
// text, taps, types, lets time pass and writes screenshots. Network work runs for real;
// settle() waits for it.
class AppFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the application on a screen of the given size, as the entry point does.
    void launch(kit::Size screen = { 375, 667 });
    // Leaves the account file of a sample user, so that the next launch signs in at once: the
    // sample teacher t2001 (id 1, 李老师) when isTeacher is "true", else the sample student
    // s1001 (id 4, 王小明); an empty isTeacher leaves the role out of the file.
    static void writeSampleAccount(const std::string& isTeacher);
    // Quits and starts the application again on the same home folder and secure store, on the
    // same screen or another one.
    void relaunch();
    void relaunch(kit::Size screen);
    // The same, returning as soon as the application has launched: its first requests are on
    // their way and the clock has not moved since they went out.
    void relaunchWithoutSettling();
    kit::Driver& driver() { return *m_driver; }
    tamsola::AppDelegate& app() { return *m_app; }
    kit::NavigationController* navigation() const;
    std::shared_ptr<kit::ViewController> topController() const;
    template<typename T>
    std::shared_ptr<T> controller(size_t index) const
    {
        return std::dynamic_pointer_cast<T>(controllerAt(index));
    }

    // As a user: tap the view showing exactly text, type into the first responder. Both fail
    // the test when they cannot act.
    void tap(const std::string& text);
    void type(const std::string& text);

    static standin::ReadingServer& server();
    static std::string serverUrl();
    // An address on 127.0.0.1 where nothing listens.
    static std::string deadServerUrl();
    // Points the application at another server base URL.
    void useServerUrl(const std::string&);

    // Runs the main loop until no network work is in flight but requests that a server holds
    // (kit::net::busy(); false after realTimeout seconds); once launched, also lets posted work,
    // layout and animations finish.
    bool settle(double realTimeout = 20);
    // Runs the main loop until pred holds (false after realTimeout seconds).
    bool runUntil(const std::function<bool()>& pred, double realTimeout = 20);
    // Moves the manual clock on, firing timers and running posted work.
    void advance(double seconds);

    // The alert on screen as "title|message|button|...", "" when none.
    static std::string visibleAlertText();
    // Writes a screenshot of the window into $TAMSOLA_SCREENSHOTS when that is set.
    void writeScreenshot(const std::string& name);

    const std::string& home() const { return m_home; }
    std::vector<std::string> logLines() const;
    // Every regular file under the home folder, with its bytes.
    std::vector<std::pair<std::string, std::string>> homeFiles() const;

    std::shared_ptr<kit::ManualClock> clock;
    std::shared_ptr<kit::MemorySecureStore> secureStore;
    std::shared_ptr<kit::TestReachability> reachability;

private:
    std::shared_ptr<kit::ViewController> controllerAt(size_t index) const;
    void makeDriver();

    std::unique_ptr<kit::Driver> m_driver;
    std::shared_ptr<tamsola::AppDelegate> m_app;
    kit::Size m_screen { 375, 667 };
    std::optional<TemporaryFolder> m_homeFolder;
    std::string m_home;
    std::shared_ptr<std::vector<std::string>> m_log { std::make_shared<std::vector<std::string>>() };
};
