#pragma once

#include <memory>
#include <string>

#include "kit/render/Forward.h"
#include "kit/ui/Forward.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace kit {

// Paints a view tree with Cairo at a scale (2 for the phone's screen): backgrounds, rounded
// corners, borders, shadows, clipping, alpha (composited per view) and each view's own draw(),
// using what is on screen during animations. Views outside a clipping ancestor are skipped.
class ViewRenderer {
public:
    // Lays the window out, then paints it onto `surface` (an ARGB32 image of the window's size
    // times the scale), starting from black.
    static void renderWindow(Window&, cairo_surface_t* surface, double scale = 2);
    static void renderView(View&, cairo_t*);
    // A new image of the window at the scale.
    static std::shared_ptr<Image> snapshot(Window&, double scale = 2);
    static bool writePng(Window&, const std::string& path, double scale = 2);
};

}
