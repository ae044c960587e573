#include <cstring>

#include "app/AppDelegate.h"
#include "app/Settings.h"
#include "kit/net/NetworkActivity.h"
#include "kit/net/SystemReachability.h"
#include "kit/shell/Driver.h"
#include "kit/store/Paths.h"

int main(int argc, char** argv)
{
    bool screenGiven = false;
    for (int i = 1; i < argc; ++i)
        screenGiven = screenGiven || std::strcmp(argv[i], "--screen") == 0;

    auto launch = [] {
        // The driver has put --server and --home into the environment by now.
        auto settings = tamsola::Settings::load();
        tamsola::Settings::setCurrent(settings);
        if (!settings.home.empty())
            kit::Paths::setHome(settings.home);
        kit::Reachability::setShared(std::make_shared<kit::SystemReachability>(settings.serverBaseUrl));
        tamsola::AppDelegate::launch();
    };
    return kit::runDriverMain(argc, argv, launch, [screenGiven](kit::Driver& driver) {
        driver.setSettledPredicate([] { return kit::net::inFlight() == 0; });
        if (!screenGiven)
            driver.setScreenSize(tamsola::Settings::load().screenSize);
    });
}
