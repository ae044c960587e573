#pragma once

#include "kit/ui/View.h"

namespace tamsola {

// A change to a frame: the origin moves by (dx, dy) and the size grows by (dw, dh).
struct FrameDelta {
    double dx { 0 };
    double dy { 0 };
    double dw { 0 };
    double dh { 0 };

    bool operator==(const FrameDelta&) const = default;
};

// Reads or replaces one part of a view's frame. A change sets the whole frame in one
// assignment, so the view sees a single frame change.
class ChangeFrame {
public:
    static void changeFrameX(kit::View&, double x);
    static void changeFrameY(kit::View&, double y);
    static void changeWidth(kit::View&, double width);
    static void changeHeight(kit::View&, double height);
    // Moves and grows the frame by the delta; a zero delta leaves the view untouched.
    static void changeFrameBy(kit::View&, const FrameDelta&);

    static double frameX(const kit::View& view) { return view.frame().origin.x; }
    static double frameY(const kit::View& view) { return view.frame().origin.y; }
    static double width(const kit::View& view) { return view.frame().size.width; }
    static double height(const kit::View& view) { return view.frame().size.height; }
};

}
