#pragma once

#include <functional>
#include <string>

#include "kit/core/Geometry.h"

namespace kit {

struct ShellOptions {
    Size screen { 320, 568 };
    double scale { 2 };
    std::string title { "Tamsola" };
    // Quit after this many seconds (0: run until the window is closed). Headless runs use it.
    double runFor { 0 };
    // When set, a PNG of the window is written here before quitting.
    std::string screenshotPath;
};

// Hosts the application in one SDL2 window at the phone size, drawn at the scale: the pointer
// becomes touches, keys and text input go to the first responder, the run loop runs timers and
// posted work, and the window is repainted when something changed (and while anything
// animates). With no display it runs on SDL's dummy video driver. `launchApp` builds the
// application's key window. Returns the process exit code.
int runShell(std::function<void()> launchApp, ShellOptions = {});

// Reads --screen WxH, --run-for SECONDS and --screenshot PATH from the command line.
ShellOptions shellOptionsFromArguments(int argc, char** argv);

}
