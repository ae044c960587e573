#pragma once

#include <functional>
#include <memory>
#include <string>

#include "kit/ui/Forward.h"

namespace kit {

// An item on the navigation bar: a custom view (usually a button), or a plain title with an action.
class BarButtonItem {
public:
    explicit BarButtonItem(std::shared_ptr<View> customView)
        : m_customView(std::move(customView))
    {
    }
    BarButtonItem(std::string title, std::function<void()> action)
        : m_title(std::move(title))
        , m_action(std::move(action))
    {
    }

    std::shared_ptr<View> customView() const { return m_customView; }
    const std::string& title() const { return m_title; }
    const std::function<void()>& action() const { return m_action; }

private:
    std::shared_ptr<View> m_customView;
    std::string m_title;
    std::function<void()> m_action;
};

}
