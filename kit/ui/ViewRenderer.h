#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "kit/core/Geometry.h"
#include "kit/render/Forward.h"
#include "kit/ui/Forward.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace kit {

// Paints a view tree with Cairo at a scale (2 for the phone's screen): backgrounds, rounded
// corners, borders, shadows, clipping, alpha (composited per view) and each view's own draw(),
// using what is on screen during animations. Views outside a clipping ancestor are skipped.
// Under a view with a backdrop blur area, what lies behind it is painted blurred first; a damage
// repaint keeps that blurred picture until something under the area changes.
class ViewRenderer {
public:
    struct PixelRect {
        int x { 0 };
        int y { 0 };
        int width { 0 };
        int height { 0 };
    };

    // Lays the window out, then paints it onto `surface` (an ARGB32 image of the window's size
    // times the scale), starting from black.
    static void renderWindow(Window&, cairo_surface_t* surface, double scale = 2);
    // Lays the window out, then paints onto `surface` (which holds the window as the previous
    // call left it) only what changed since: the areas of views that asked to be displayed, moved,
    // appeared or went away, and of what changed under a change of opacity, visibility or
    // stacking order. Pixels outside them keep their values, and those inside come out as a whole
    // repaint would paint them. `full` (the first frame, a new surface) paints everything. The
    // window keeps the bookkeeping, so one window is repainted onto one surface at one scale.
    // Returns the painted rectangles in device pixels (none when nothing changed).
    static std::vector<PixelRect> renderDamage(Window&, cairo_surface_t* surface, double scale = 2, bool full = false);
    // A new image of the window at the scale.
    static std::shared_ptr<Image> snapshot(Window&, double scale = 2);
    static bool writePng(Window&, const std::string& path, double scale = 2);

private:
    class PixelRegion;
    struct Pass;
    static void collectDamage(View&, Point offset, const Rect& clip, bool shown, bool forced, PixelRegion& damage, double scale,
        std::vector<std::pair<View*, Rect>>& blurring);
    // What lies under the view's backdrop area (window points, whole device pixels): the
    // window painted up to the view, blurred.
    static std::shared_ptr<Image> renderBackdrop(View&, const Rect& area, double scale);
    static void paintBackdrop(View&, cairo_t*, const Rect& inWindow, const Rect& clip, const Pass&);
    static void paint(View&, Painter&, cairo_t*, Point offset, const Rect& clip, const Pass&, bool backgroundPainted = false);
    static void collectOccluders(View&, Point offset, const Rect& clip, bool opaqueAbove, int& order, Pass&);
    static void prepare(Window&, Point origin, const Rect& clip, Pass&);
    static void fillBackground(Window&, cairo_t*, const Rect& area, const Pass&);
    static void fillUnoccluded(View&, cairo_t*, const Rect& area, const Pass&, const std::function<void()>& fill);
};

}
