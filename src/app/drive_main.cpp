/*
 * Runs the app under the test driver. The setup callback builds the settings, with `--server` and
 * `--home` as overrides, and stores them as current. It also makes the driver treat the app as
 * settled when no network work is busy, and sizes the screen from the settings unless the
 * arguments gave one. The launch callback reads those stored settings to set the home folder and
 * the reachability monitor before launching the delegate.
 */
#include <map>
#include <string>

#include "app/AppDelegate.h"
#include "kit/net/NetworkActivity.h"
#include "kit/net/SystemReachability.h"
#include "kit/store/Paths.h"
#include "kit/testing/Driver.h"
#include "support/Settings.h"

int main(int argc, char** argv)
{
    auto launch = [] {
        auto& settings = tamsola::Settings::current();
        if (!settings.home.empty())
            kit::Paths::setHome(settings.home);
        kit::Reachability::setShared(std::make_shared<kit::SystemReachability>(settings.serverBaseUrl));
        tamsola::AppDelegate::launch();
    };
    auto terminate = [] { tamsola::AppDelegate::terminate(); };
    int status = kit::runDriverMain(
        argc, argv, launch, [](kit::Driver& driver, const kit::DriverArguments& arguments) {
            // --server and --home win over the environment and the settings file.
            std::map<std::string, std::string> overrides;
            if (!arguments.server.empty())
                overrides["TAMSOLA_SERVER_URL"] = arguments.server;
            if (!arguments.home.empty())
                overrides["TAMSOLA_HOME"] = arguments.home;
            tamsola::Settings::setCurrent(tamsola::Settings::load(overrides));
            // The driver counts the app as settled only when the number of busy network operations
            // is zero.
            driver.setSettledPredicate([] { return kit::net::busy() == 0; });
            if (!arguments.screen)
                driver.setScreenSize(tamsola::Settings::current().screenSize);
        },
        terminate);
    // The shared monitor is dropped after the run, so it is released once the delegate has
    // terminated.
    kit::Reachability::setShared(nullptr);
    return status;
}
