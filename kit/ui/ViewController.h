#pragma once

#include <memory>
#include <string>

#include "kit/ui/Animated.h"
#include "kit/ui/Forward.h"
#include "kit/ui/Make.h"
#include "kit/ui/NavigationItem.h"

namespace kit {

// A screen: owns its view (built lazily by loadView, then viewDidLoad once) and hears when it
// is about to appear or disappear. Containers (the window, a navigation controller) drive the
// appearance callbacks; the controller is also the next responder of its view. Controllers are
// created only by make<T>() (see Make.h).
class ViewController : public std::enable_shared_from_this<ViewController> {
public:
    ViewController() = default;
    virtual ~ViewController();
    ViewController(const ViewController&) = delete;
    ViewController& operator=(const ViewController&) = delete;

    virtual void didCreate() { }

    template<typename T = ViewController>
    std::weak_ptr<T> weakSelf()
    {
        return std::static_pointer_cast<T>(shared_from_this());
    }
    template<typename T = ViewController>
    std::shared_ptr<T> self()
    {
        return std::static_pointer_cast<T>(shared_from_this());
    }

    std::shared_ptr<View> view();
    bool isViewLoaded() const { return m_view != nullptr; }
    void setView(std::shared_ptr<View>);

    const std::string& title() const { return m_navigationItem.title(); }
    void setTitle(std::string title) { m_navigationItem.setTitle(std::move(title)); }
    NavigationItem& navigationItem() { return m_navigationItem; }
    NavigationController* navigationController() const;
    ViewController* parentViewController() const { return m_parent; }
    bool automaticallyAdjustsScrollViewInsets() const { return m_automaticallyAdjustsScrollViewInsets; }
    void setAutomaticallyAdjustsScrollViewInsets(bool adjusts) { m_automaticallyAdjustsScrollViewInsets = adjusts; }
    bool isAppearing() const { return m_appeared; }

    virtual void touchesBegan(const Touch&);
    virtual void touchesMoved(const Touch&);
    virtual void touchesEnded(const Touch&);
    virtual void touchesCancelled(const Touch&);

    // Called by containers around a change of what is on screen.
    void beginAppearanceTransition(bool appearing, Animated);
    void endAppearanceTransition();
    void setParentViewController(ViewController* parent) { m_parent = parent; }

protected:
    virtual void loadView();
    virtual void viewDidLoad() { }
    virtual void viewWillAppear(Animated) { }
    virtual void viewDidAppear(Animated) { }
    virtual void viewWillDisappear(Animated) { }
    virtual void viewDidDisappear(Animated) { }

private:
    virtual void onlyKitMakeCreatesThis() = 0;

    std::shared_ptr<View> m_view;
    NavigationItem m_navigationItem;
    ViewController* m_parent { nullptr };
    bool m_automaticallyAdjustsScrollViewInsets { true };
    bool m_appeared { false };
    enum class Transition {
        None,
        Appearing,
        Disappearing,
    };
    Transition m_transition { Transition::None };
    Animated m_transitionAnimated { Animated::No };
};

}
