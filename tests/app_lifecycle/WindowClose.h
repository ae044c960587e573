#pragma once

#include <string>

namespace lifecycle {

// Asks the top-level window named `title` on the X display `display` to close, as a window
// manager does when its close button is pressed (WM_DELETE_WINDOW). False while there is no such
// window.
bool closeWindow(const std::string& display, const char* title);

}
