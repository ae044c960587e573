/*
 * Each setter rebuilds the frame from the view's current values with one part replaced, then
 * assigns it once.
 */
#include "support/ChangeFrame.h"

namespace tamsola {

void ChangeFrame::changeFrameX(kit::View& view, double x)
{
    view.setFrame({ x, frameY(view), width(view), height(view) });
}

void ChangeFrame::changeFrameY(kit::View& view, double y)
{
    view.setFrame({ frameX(view), y, width(view), height(view) });
}

void ChangeFrame::changeWidth(kit::View& view, double width)
{
    view.setFrame({ frameX(view), frameY(view), width, height(view) });
}

void ChangeFrame::changeHeight(kit::View& view, double height)
{
    view.setFrame({ frameX(view), frameY(view), width(view), height });
}

void ChangeFrame::changeFrameBy(kit::View& view, const FrameDelta& delta)
{
    // A zero delta returns without calling setFrame at all.
    if (delta == FrameDelta {})
        return;
    auto frame = view.frame();
    // For example, (10, 20, 100, 50) moved by (5, 0, -10, 0) becomes (15, 20, 90, 50).
    view.setFrame({ frame.x() + delta.dx, frame.y() + delta.dy, frame.width() + delta.dw, frame.height() + delta.dh });
}

}
