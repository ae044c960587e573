#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "kit/core/Color.h"
#include "kit/core/Timer.h"
#include "kit/ui/Forward.h"
#include "kit/ui/ViewAnimation.h"
#include "kit/ui/ViewController.h"

namespace kit {

// A stack of screens with a bar on top. It owns the pushed controllers; the top one's view
// fills the navigation controller's view (under the bar). Pushes and pops run the appearance
// callbacks of the screens leaving and arriving; animated ones slide over 0.3 seconds of the
// run loop clock. The bar shows the top screen's title (or title view), its right bar item and
// a back button when there is a screen below.
class NavigationController : public ViewController {
public:
    explicit NavigationController(std::shared_ptr<ViewController> root = nullptr);
    ~NavigationController() override;

    static constexpr double transitionDuration = 0.3;

    const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return m_stack; }
    void setViewControllers(std::vector<std::shared_ptr<ViewController>>, Animated = Animated::No);
    std::shared_ptr<ViewController> topViewController() const;
    std::shared_ptr<ViewController> visibleViewController() const { return topViewController(); }

    void pushViewController(std::shared_ptr<ViewController>, Animated);
    std::shared_ptr<ViewController> popViewController(Animated);
    std::vector<std::shared_ptr<ViewController>> popToRootViewController(Animated);
    // Pops until `controller` is on top (nothing when it is not on the stack).
    std::vector<std::shared_ptr<ViewController>> popToViewController(const ViewController* controller, Animated);
    std::vector<std::shared_ptr<ViewController>> popToIndex(size_t index, Animated);

    std::shared_ptr<NavigationBar> navigationBar() const { return m_bar; }
    bool isNavigationBarHidden() const { return m_barHidden; }
    void setNavigationBarHidden(bool hidden, Animated = Animated::No);
    bool isInTransition() const { return m_transitionTimer.isActive(); }

protected:
    void loadView() override;
    void viewWillAppear(Animated) override;
    void viewDidAppear(Animated) override;
    void viewWillDisappear(Animated) override;
    void viewDidDisappear(Animated) override;

private:
    void transition(std::shared_ptr<ViewController> from, std::shared_ptr<ViewController> to, bool forward, Animated,
        std::vector<std::shared_ptr<ViewController>> leaving);
    void finishTransition();
    void layoutContent();
    void updateBar();

    std::vector<std::shared_ptr<ViewController>> m_stack;
    std::shared_ptr<NavigationBar> m_bar;
    std::shared_ptr<View> m_container;
    bool m_barHidden { false };
    TimerHandle m_transitionTimer;
    std::optional<ViewAnimation::Activity> m_transitionActivity;
    std::function<void()> m_pendingFinish;
};

}
