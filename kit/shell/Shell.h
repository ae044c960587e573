#pragma once

#include <functional>
#include <string>

#include "kit/core/Geometry.h"

namespace kit {

struct ShellOptions {
    Size screen { 320, 568 };
    // Pixels per point; 0 picks the largest scale at which the window fits the display.
    double scale { 0 };
    std::string title { "Tamsola" };
    // Quit after this many seconds (0: run until the window is closed). Headless runs use it.
    double runFor { 0 };
    // When set, a PNG of the window is written here before quitting.
    std::string screenshotPath;
};

// Hosts the application in one SDL2 window at the phone size, drawn at the scale: the pointer
// becomes touches, keys and text input go to the first responder, the run loop runs timers and
// posted work, and the window repaints what changed (at most once a frame while anything
// animates). Between events the shell sleeps until the next timer or until work is posted from
// another thread. With no display it runs on SDL's dummy video driver. `launchApp` builds the
// application's key window; the window system starts while the application's launch pause
// (Clock::sleep on the main run loop) runs. The run ends when the window is closed, on SIGINT,
// SIGTERM or SIGHUP, when the run time is over, or on RunLoop::quit(); then `endApp` ends the
// application while the run loop, the window system and the audio device are still there.
// Returns the process exit code.
int runShell(std::function<void()> launchApp, ShellOptions = {}, std::function<void()> endApp = nullptr);

// Reads --screen WxH, --scale S, --run-for SECONDS and --screenshot PATH from the command line.
ShellOptions shellOptionsFromArguments(int argc, char** argv);

// The largest scale, from 2 down to 1 in steps of 1/20, at which a screen of `screen` points fits
// in `usable` pixels (a display's usable area less the window frame); 1 when even that does not.
double windowScaleToFit(Size screen, Size usable);

}
