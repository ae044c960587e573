/*
 * Starts the interactive shell. It loads the settings, makes them current, applies the home folder
 * and installs a reachability monitor for the server. Then it runs the shell with the delegate's
 * launch and terminate, and drops the monitor when the shell returns.
 */
#include <cstring>

#include "app/AppDelegate.h"
#include "kit/core/Log.h"
#include "kit/net/SystemReachability.h"
#include "kit/shell/Shell.h"
#include "kit/store/Paths.h"
#include "support/Settings.h"

namespace {

// Matches whole arguments exactly and skips the program name, so a form like `--screen=...` does
// not count.
bool hasArgument(int argc, char** argv, const char* name)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], name) == 0)
            return true;
    }
    return false;
}

}

int main(int argc, char** argv)
{
    auto settings = tamsola::Settings::load();
    tamsola::Settings::setCurrent(settings);
    if (!settings.home.empty())
        kit::Paths::setHome(settings.home);
    // A missing server URL is only logged; the launch still goes ahead.
    if (settings.serverBaseUrl.empty())
        kit::log("no server base URL: set TAMSOLA_SERVER_URL or put it in %@/settings.conf", kit::Paths::home());

    // The monitor knows the server, so that a server on this machine counts as reachable.
    kit::Reachability::setShared(std::make_shared<kit::SystemReachability>(settings.serverBaseUrl));

    auto options = kit::shellOptionsFromArguments(argc, argv);
    // The settings' screen size applies only when the command line does not name a screen, so the
    // argument wins.
    if (!hasArgument(argc, argv, "--screen"))
        options.screen = settings.screenSize;
    int status = kit::runShell([] { tamsola::AppDelegate::launch(); }, options, [] { tamsola::AppDelegate::terminate(); });
    kit::Reachability::setShared(nullptr);
    return status;
}
