#pragma once

#include <functional>
#include <memory>

namespace kit {
class View;
}

namespace tamsola {

// The target and action of a tap control. The action takes the argument its control states
// (the control itself, or null). The target is not kept alive: once it is gone, taps do nothing.
class TapTarget {
public:
    using Action = std::function<void(kit::View* sender)>;

    void setAction(Action action) { m_action = std::move(action); }
    template<typename T>
    void setTarget(std::weak_ptr<T> target, void (T::*method)(kit::View*))
    {
        m_action = [target, method](kit::View* sender) {
            if (auto t = target.lock())
                ((*t).*method)(sender);
        };
    }
    bool hasAction() const { return static_cast<bool>(m_action); }

protected:
    void performAction(kit::View* sender) const
    {
        if (auto action = m_action)
            action(sender);
    }

private:
    Action m_action;
};

}
