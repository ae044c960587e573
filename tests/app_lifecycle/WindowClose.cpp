/*
 * Opens a connection of its own to the display and looks among the root window's direct children
 * for one whose fetched name equals the title. It sends the first match a WM_PROTOCOLS client
 * message that carries the WM_DELETE_WINDOW atom. The result says whether that send succeeded.
 */
#include "WindowClose.h"

#include <X11/Xlib.h>

namespace lifecycle {

bool closeWindow(const std::string& display, const char* title)
{
    Display* x = XOpenDisplay(display.c_str());
    if (!x)
        return false;
    Window root = DefaultRootWindow(x);
    Window rootReturn, parent;
    Window* children = nullptr;
    unsigned count = 0;
    bool sent = false;
    if (XQueryTree(x, root, &rootReturn, &parent, &children, &count)) {
        // The loop stops after the first successful send, so later windows with the same title are
        // not asked.
        for (unsigned i = 0; i < count && !sent; ++i) {
            char* name = nullptr;
            if (XFetchName(x, children[i], &name) && name && std::string(name) == title) {
                XEvent event {};
                event.xclient.type = ClientMessage;
                event.xclient.window = children[i];
                event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
                event.xclient.format = 32;
                event.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
                event.xclient.data.l[1] = CurrentTime;
                sent = XSendEvent(x, children[i], False, NoEventMask, &event) != 0;
            }
            if (name)
                XFree(name);
        }
        if (children)
            XFree(children);
    }
    // XSync pushes the sent event to the server before the connection is closed.
    XSync(x, False);
    XCloseDisplay(x);
    return sent;
}

}
