#pragma once

#include <memory>
#include <vector>

#include "kit/core/Value.h"

namespace kit {
class GestureRecognizer;
class NavigationController;
class ProgressHUD;
class View;
class Window;
}

namespace tamsola {

// The application delegate: lives for the whole process and owns the window and the status
// strip. Its launch sequence builds the window with the sign-in screen as navigation root,
// makes sure the accounts table exists, registers the sharing targets and starts watching the
// network (the "network" user default and the offline overlay).
class AppDelegate : public std::enable_shared_from_this<AppDelegate> {
public:
    static constexpr const char* bundleVersion = "1.0";

    // Creates the process's delegate (replacing an earlier one) and runs the launch sequence.
    // The settings (server, home folder) must be in place.
    static std::shared_ptr<AppDelegate> launch();
    static std::shared_ptr<AppDelegate> shared();

    bool didFinishLaunchingWithOptions(const kit::Value& launchOptions = {});

    void dataBase();
    void share();
    void createCe();
    void network();
    void scrollsToTopAction(kit::GestureRecognizer&);

    std::shared_ptr<kit::Window> window;
    std::shared_ptr<kit::View> blockView;

private:
    void networkStatusChanged(bool reachable);
};

}
