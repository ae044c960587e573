/*
 * Declares the phases a touch passes through and the Touch record itself. The window pointer is
 * raw, while the view the touch belongs to is held weakly, so view() and viewRef() return null
 * once that view is gone. The start location is fixed at construction, and moveTo updates current,
 * previous, time and phase together. Every touch reports a tap count of 1.
 */
#pragma once

#include <memory>

#include "kit/core/Geometry.h"
#include "kit/ui/Forward.h"

namespace kit {

enum class TouchPhase {
    Began,
    Moved,
    Ended,
    Cancelled,
};

// One finger on the window. Locations are kept in window coordinates and converted on request.
class Touch {
public:
    Touch(Window* window, Point location, double timestamp);

    Point locationInView(const View* view) const;
    Point previousLocationInView(const View* view) const;
    Point locationInWindow() const { return m_location; }
    Point startLocationInWindow() const { return m_start; }
    View* view() const { return m_view.lock().get(); }
    std::shared_ptr<View> viewRef() const { return m_view.lock(); }
    Window* window() const { return m_window; }
    TouchPhase phase() const { return m_phase; }
    double timestamp() const { return m_timestamp; }
    // Always 1: taps are not counted across touches.
    int tapCount() const { return 1; }

    void setView(const std::shared_ptr<View>& view) { m_view = view; }
    void moveTo(Point location, double timestamp, TouchPhase phase);
    void setPhase(TouchPhase phase) { m_phase = phase; }

private:
    Window* m_window { nullptr };
    // Weak, so a touch never keeps a removed view alive; viewRef() gives an owning reference for
    // callers that need one.
    std::weak_ptr<View> m_view;
    Point m_location;
    Point m_previous;
    Point m_start;
    double m_timestamp { 0 };
    TouchPhase m_phase { TouchPhase::Began };
};

}
