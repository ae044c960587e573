/*
 * Keeps a list of event-mask and callback pairs, dispatches the matching ones, and turns a touch
 * sequence into control events. touchesBegan starts tracking only when enabled, and moves, ends
 * and cancels do nothing unless tracking, so a touch begun while disabled yields no later events.
 * Highlight follows whether the touch is near, and the end reports inside or outside.
 */
#include "kit/ui/Control.h"

#include "kit/ui/Touch.h"

namespace kit {

// How far outside the bounds, on every side, a touch still counts as near.
static constexpr double trackingSlop = 70;

void Control::addTarget(ControlEvent events, Action action)
{
    // An empty callback is dropped; the callable is held by shared_ptr so a copied list keeps it
    // alive during dispatch.
    if (action)
        m_targets.push_back({ events, std::make_shared<Action>(std::move(action)) });
}

void Control::removeAllTargets()
{
    m_targets.clear();
}

bool Control::hasTargets(ControlEvent events) const
{
    for (auto& target : m_targets) {
        if (target.events & events)
            return true;
    }
    return false;
}

void Control::sendActionsForControlEvents(ControlEvent events)
{
    // The lock keeps the control alive if an action drops its last owner, and the list is copied
    // so actions can add or remove targets without disturbing this loop.
    auto keep = weak_from_this().lock();
    auto targets = m_targets;
    for (auto& target : targets) {
        if (target.events & events)
            (*target.action)(*this);
    }
}

void Control::setEnabled(bool enabled)
{
    m_enabled = enabled;
    setNeedsDisplay();
}

void Control::setSelected(bool selected)
{
    m_selected = selected;
    setNeedsDisplay();
}

void Control::setHighlighted(bool highlighted)
{
    m_highlighted = highlighted;
    setNeedsDisplay();
}

ControlState Control::state() const
{
    // Flags combine as bits: highlighted and selected give 5.
    unsigned s = 0;
    if (m_highlighted)
        s |= unsigned(ControlState::Highlighted);
    if (!m_enabled)
        s |= unsigned(ControlState::Disabled);
    if (m_selected)
        s |= unsigned(ControlState::Selected);
    return ControlState(s);
}

View* Control::hitTest(Point point)
{
    // A disabled control takes no touches, and neither do its subviews.
    if (!m_enabled)
        return nullptr;
    return View::hitTest(point);
}

bool Control::touchIsNear(const Touch& touch) const
{
    Point p = touch.locationInView(this);
    return bounds().insetBy(-trackingSlop, -trackingSlop).contains(p);
}

void Control::touchesBegan(const Touch&)
{
    if (!m_enabled)
        return;
    m_tracking = true;
    setHighlighted(true);
    sendActionsForControlEvents(ControlEvent::TouchDown);
}

void Control::touchesMoved(const Touch& touch)
{
    if (!m_tracking)
        return;
    bool near = touchIsNear(touch);
    // Highlight changes only when the near answer flips, so redisplay is not requested on every
    // move.
    if (near != m_highlighted)
        setHighlighted(near);
}

void Control::touchesEnded(const Touch& touch)
{
    if (!m_tracking)
        return;
    // Tracking and highlight are cleared before the actions run, so a handler sees the control at
    // rest.
    m_tracking = false;
    setHighlighted(false);
    sendActionsForControlEvents(touchIsNear(touch) ? ControlEvent::TouchUpInside : ControlEvent::TouchUpOutside);
}

void Control::touchesCancelled(const Touch&)
{
    if (!m_tracking)
        return;
    m_tracking = false;
    setHighlighted(false);
    sendActionsForControlEvents(ControlEvent::TouchCancel);
}

}
