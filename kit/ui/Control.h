#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "kit/ui/View.h"

namespace kit {

enum class ControlEvent : unsigned {
    TouchDown = 1 << 0,
    TouchUpInside = 1 << 6,
    TouchUpOutside = 1 << 7,
    TouchCancel = 1 << 8,
    ValueChanged = 1 << 12,
    EditingDidBegin = 1 << 16,
    EditingChanged = 1 << 17,
    EditingDidEnd = 1 << 18,
    EditingDidEndOnExit = 1 << 19,
};
constexpr ControlEvent operator|(ControlEvent a, ControlEvent b)
{
    return ControlEvent(unsigned(a) | unsigned(b));
}
constexpr bool operator&(ControlEvent a, ControlEvent b)
{
    return (unsigned(a) & unsigned(b)) != 0;
}

enum class ControlState : unsigned {
    Normal = 0,
    Highlighted = 1,
    Disabled = 2,
    Selected = 4,
};

// A view that reports touches as events to targets. Targets are callbacks; they do not keep
// the receiver alive: the member-function form holds a weak_ptr and does nothing once the
// target is gone. Tracking follows the platform: touch-down on the first touch, touch-up-inside
// when the finger lifts within the control's bounds grown by 70 points.
class Control : public View {
public:
    using Action = std::function<void(Control& sender)>;

    using View::View;

    void addTarget(ControlEvent, Action);
    template<typename T, typename Sender = Control>
    void addTarget(std::weak_ptr<T> target, void (T::*method)(Sender&), ControlEvent events)
    {
        addTarget(events, [target, method](Control& sender) {
            if (auto t = target.lock())
                ((*t).*method)(static_cast<Sender&>(sender));
        });
    }
    template<typename T>
    void addTarget(std::weak_ptr<T> target, void (T::*method)(), ControlEvent events)
    {
        addTarget(events, [target, method](Control&) {
            if (auto t = target.lock())
                ((*t).*method)();
        });
    }
    void removeAllTargets();
    bool hasTargets(ControlEvent) const;
    void sendActionsForControlEvents(ControlEvent);

    bool isEnabled() const { return m_enabled; }
    virtual void setEnabled(bool);
    bool isSelected() const { return m_selected; }
    virtual void setSelected(bool);
    bool isHighlighted() const { return m_highlighted; }
    virtual void setHighlighted(bool);
    ControlState state() const;
    bool isTracking() const { return m_tracking; }

    View* hitTest(Point) override;
    void touchesBegan(const Touch&) override;
    void touchesMoved(const Touch&) override;
    void touchesEnded(const Touch&) override;
    void touchesCancelled(const Touch&) override;

protected:
    bool touchIsNear(const Touch&) const;

private:
    struct Target {
        ControlEvent events;
        std::shared_ptr<Action> action;
    };
    std::vector<Target> m_targets;
    bool m_enabled { true };
    bool m_selected { false };
    bool m_highlighted { false };
    bool m_tracking { false };
};

}
