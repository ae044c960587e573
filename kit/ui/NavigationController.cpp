/*
 * Keeps a stack of view controllers and shows the top one's view in a container under the bar.
 * Every push, pop or replacement edits m_stack first and then calls transition(). transition()
 * refreshes the bar, starts the appearance callbacks, inserts the arriving view and stores its
 * closing steps in m_pendingFinish. Those steps run at once when there is no animation, or when a
 * 0.3-second run loop timer fires after the slide. A new transition finishes any pending one
 * first. layoutContent() runs on each layout pass of the root view and places the bar, the
 * container and the top view with its automatic insets.
 */
#include "kit/ui/NavigationController.h"

#include <algorithm>

#include "kit/core/RunLoop.h"
#include "kit/ui/NavigationBar.h"
#include "kit/ui/Screen.h"
#include "kit/ui/View.h"

namespace kit {

namespace {

// The navigation controller's own view: keeps the content and the bar laid out.
class NavigationView : public View {
public:
    using View::View;
    // Set by loadView to layoutContent; until then layout passes do nothing.
    std::function<void()> onLayout;
    void layoutSubviews() override
    {
        if (onLayout)
            onLayout();
    }
};

}

// The bar exists before the view loads, so navigationBar() can be styled early; loadView and
// layoutContent resize it to the view's width.
NavigationController::NavigationController(std::shared_ptr<ViewController> root)
    : m_bar(make<NavigationBar>(Rect { 0, NavigationBar::statusHeight, Screen::main().bounds().width(), NavigationBar::height }))
{
    // A null root leaves the stack empty, and topViewController then returns null.
    if (root) {
        root->setParentViewController(this);
        m_stack.push_back(std::move(root));
    }
}

NavigationController::~NavigationController()
{
    // Clears the parent link of every controller still on the stack.
    for (auto& controller : m_stack)
        controller->setParentViewController(nullptr);
}

void NavigationController::loadView()
{
    auto view = make<NavigationView>(Screen::main().bounds());
    view->setBackgroundColor(Color::white());
    // Each layout pass of this view re-runs layoutContent.
    view->onLayout = [this] { layoutContent(); };
    setView(view);
    // The container is added before the bar, so the bar lies above the content in subview order.
    m_container = make<View>(view->bounds());
    view->addSubview(m_container);
    m_bar->setFrame({ 0, NavigationBar::statusHeight, view->bounds().width(), NavigationBar::height });
    view->addSubview(m_bar);
    if (!m_stack.empty())
        m_stack.front()->view();
    // Only the top controller's view enters the container; views below it are inserted by
    // transition() when they come back on top.
    if (auto top = topViewController())
        m_container->addSubview(top->view());
    updateBar();
}

std::shared_ptr<ViewController> NavigationController::topViewController() const
{
    return m_stack.empty() ? nullptr : m_stack.back();
}

void NavigationController::layoutContent()
{
    // Checking isViewLoaded first keeps view() from being asked for a view that does not exist
    // yet.
    auto root = isViewLoaded() ? view() : nullptr;
    if (!root)
        return;
    Rect b = root->bounds();
    m_bar->setFrame({ 0, NavigationBar::statusHeight, b.width(), NavigationBar::height });
    m_bar->setHidden(m_barHidden);
    // An opaque, visible bar gives top = 20 + 44 = 64, so the container starts below it. A
    // translucent or hidden bar gives 0, and the content runs under it.
    double top = (!m_barHidden && !m_bar->isTranslucent()) ? NavigationBar::statusHeight + NavigationBar::height : 0;
    m_container->setFrame({ 0, top, b.width(), b.height() - top });
    // Skipped while the transition timer is active, so the sliding frames set in transition() are
    // not overwritten mid-animation.
    if (auto controller = topViewController(); controller && !isInTransition()) {
        auto content = controller->view();
        content->setFrame(m_container->bounds());
        // The screen's flag as it stands now, after its viewWillAppear: a screen that turns the
        // insets off there never gets them.
        EdgeInsets insets;
        if (controller->automaticallyAdjustsScrollViewInsets())
            insets.top = m_barHidden ? NavigationBar::statusHeight : (top > 0 ? 0 : NavigationBar::statusHeight + NavigationBar::height);
        content->applyAutomaticInsets(insets);
        // The same insets also go to the content view's first subview.
        if (!content->subviews().empty())
            content->subviews().front()->applyAutomaticInsets(insets);
    }
}

void NavigationController::updateBar()
{
    if (!m_bar)
        return;
    auto top = topViewController();
    std::string backTitle;
    const std::string* back = nullptr;
    // With a stack [A, B, C], the back button takes B's title; with one controller `back` stays
    // null and the bar shows no back button.
    if (m_stack.size() >= 2) {
        backTitle = m_stack[m_stack.size() - 2]->title();
        back = &backTitle;
    }
    // Only the top item keeps a change handler, so edits to its title or bar items re-run
    // updateBar.
    for (auto& controller : m_stack)
        controller->navigationItem().setChangeHandler(nullptr);
    if (top) {
        top->navigationItem().setChangeHandler([this] { updateBar(); });
    }
    // The back action holds a weak pointer; once the controller is gone, tapping back does
    // nothing.
    std::weak_ptr<NavigationController> weak = weakSelf<NavigationController>();
    m_bar->showItem(top ? &top->navigationItem() : nullptr, back, [weak] {
        if (auto nav = weak.lock())
            nav->popViewController(Animated::Yes);
    });
}

void NavigationController::setNavigationBarHidden(bool hidden, Animated)
{
    // An unchanged value skips the layout pass; otherwise layoutContent applies the change on the
    // next pass, and the Animated argument is not used.
    if (hidden == m_barHidden)
        return;
    m_barHidden = hidden;
    if (isViewLoaded())
        view()->setNeedsLayout();
}

void NavigationController::setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers, Animated animated)
{
    // Every new controller gets this parent. `leaving` keeps only the old controllers that are
    // absent from the new stack: old [A, B] and new [A, C] leave [B], whose parent is cleared when
    // the transition finishes.
    auto from = topViewController();
    auto leaving = m_stack;
    for (auto& controller : controllers)
        controller->setParentViewController(this);
    m_stack = std::move(controllers);
    std::erase_if(leaving, [&](auto& c) { return std::find(m_stack.begin(), m_stack.end(), c) != m_stack.end(); });
    transition(from, topViewController(), true, animated, std::move(leaving));
}

void NavigationController::pushViewController(std::shared_ptr<ViewController> controller, Animated animated)
{
    // Null controllers and ones already on the stack are ignored, so each controller appears at
    // most once.
    if (!controller || std::find(m_stack.begin(), m_stack.end(), controller) != m_stack.end())
        return;
    auto from = topViewController();
    controller->setParentViewController(this);
    m_stack.push_back(controller);
    transition(from, controller, true, animated, {});
}

std::shared_ptr<ViewController> NavigationController::popViewController(Animated animated)
{
    // The root is never popped; with zero or one controller this returns null.
    if (m_stack.size() < 2)
        return nullptr;
    // The popped list runs bottom to top, so its last element is the controller that was on top.
    auto popped = popToIndex(m_stack.size() - 2, animated);
    return popped.empty() ? nullptr : popped.back();
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToRootViewController(Animated animated)
{
    return popToIndex(0, animated);
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToViewController(const ViewController* controller, Animated animated)
{
    for (size_t i = 0; i < m_stack.size(); ++i) {
        if (m_stack[i].get() == controller)
            return popToIndex(i, animated);
    }
    return {};
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToIndex(size_t index, Animated animated)
{
    // An index at or past the top pops nothing: with 3 controllers, index 2 gives 3 >= 3 and an
    // empty result.
    if (index + 1 >= m_stack.size())
        return {};
    auto from = topViewController();
    std::vector<std::shared_ptr<ViewController>> popped(m_stack.begin() + static_cast<ptrdiff_t>(index + 1), m_stack.end());
    m_stack.resize(index + 1);
    transition(from, topViewController(), false, animated, popped);
    return popped;
}

void NavigationController::transition(std::shared_ptr<ViewController> from, std::shared_ptr<ViewController> to, bool forward, Animated animated,
    std::vector<std::shared_ptr<ViewController>> leaving)
{
    // An earlier animated transition is completed first, so its views are removed and its
    // callbacks ended before new ones begin.
    if (m_pendingFinish)
        finishTransition();
    updateBar();
    // Without a view, or when the top did not change, only the leaving controllers' parent links
    // are cleared; no appearance callbacks run.
    if (!isViewLoaded() || from == to) {
        for (auto& controller : leaving)
            controller->setParentViewController(nullptr);
        return;
    }
    // Off screen, the change never animates and no appearance callbacks are sent.
    bool onScreen = isAppearing() || (view()->window() != nullptr);
    if (!onScreen)
        animated = Animated::No;
    if (from && onScreen)
        from->beginAppearanceTransition(false, animated);
    std::shared_ptr<View> toView = to ? to->view() : nullptr;
    if (to && onScreen)
        to->beginAppearanceTransition(true, animated);
    layoutContent();
    if (toView) {
        toView->setFrame(m_container->bounds());
        // On a push the arriving view goes on top. On a pop it is inserted at index 0, below the
        // departing view that slides away over it.
        if (forward || !from)
            m_container->addSubview(toView);
        else
            m_container->insertSubview(toView, 0);
    }
    layoutContent();
    // The arriving screen is laid out after its viewWillAppear and before its viewDidAppear.
    if (toView && onScreen)
        toView->layoutIfNeeded();
    // The departing view is captured only if already loaded, so none is created just to be
    // removed.
    auto fromView = from && from->isViewLoaded() ? from->view() : nullptr;
    m_pendingFinish = [this, from, to, fromView, onScreen, leaving] {
        m_pendingFinish = nullptr;
        m_transitionTimer.stop();
        // The departing view is removed only if it is still in the container and has not become
        // the top again.
        if (fromView && fromView->superview() == m_container.get() && from != topViewController())
            fromView->removeFromSuperview();
        // Undoes the slide offset so the view has a plain frame if it is shown again.
        if (fromView)
            fromView->setFrame(m_container->bounds());
        if (from && onScreen)
            from->endAppearanceTransition();
        if (to && onScreen)
            to->endAppearanceTransition();
        for (auto& controller : leaving)
            controller->setParentViewController(nullptr);
        layoutContent();
    };
    // Sliding needs both views; otherwise the closing steps run immediately.
    if (animated == Animated::Yes && fromView && toView) {
        double width = m_container->bounds().width();
        Rect rest = m_container->bounds();
        if (forward) {
            // Example with width 320: the arriving view slides from x = 320 to 0, while the
            // departing one moves to x ≈ -106.7, a third of the width.
            toView->setFrame(rest.offsetBy(width, 0));
            View::animate(transitionDuration, [&] {
                toView->setFrame(rest);
                fromView->setFrame(rest.offsetBy(-width / 3, 0));
            });
        } else {
            toView->setFrame(rest.offsetBy(-width / 3, 0));
            View::animate(transitionDuration, [&] {
                toView->setFrame(rest);
                fromView->setFrame(rest.offsetBy(width, 0));
            });
        }
        std::weak_ptr<NavigationController> weak = weakSelf<NavigationController>();
        m_transitionActivity.emplace();
        // While this timer is active, isInTransition() is true and layoutContent leaves the top
        // view's frame alone.
        m_transitionTimer = RunLoop::main().schedule(transitionDuration, [weak] {
            if (auto nav = weak.lock(); nav && nav->m_pendingFinish)
                nav->finishTransition();
        });
    } else {
        finishTransition();
    }
}

void NavigationController::finishTransition()
{
    m_transitionTimer.stop();
    m_transitionActivity.reset();
    // The closure is moved out first, so m_pendingFinish is empty while it runs; with nothing
    // pending, only the timer and activity are reset.
    if (auto finish = std::move(m_pendingFinish))
        finish();
}

void NavigationController::viewWillAppear(Animated animated)
{
    // This controller's own appearance is forwarded only to the top screen, the one whose view is
    // shown.
    if (auto top = topViewController())
        top->beginAppearanceTransition(true, animated);
}

void NavigationController::viewDidAppear(Animated)
{
    if (auto top = topViewController())
        top->endAppearanceTransition();
}

void NavigationController::viewWillDisappear(Animated animated)
{
    if (auto top = topViewController())
        top->beginAppearanceTransition(false, animated);
}

void NavigationController::viewDidDisappear(Animated)
{
    if (auto top = topViewController())
        top->endAppearanceTransition();
}

}
