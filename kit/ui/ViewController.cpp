/*
 * Builds a controller's view lazily, keeps the view's back-link to its controller, finds the
 * enclosing navigation controller, passes touches on, and runs the two-step appearance protocol. A
 * container calls beginAppearanceTransition, which records the direction and fires the matching
 * will-callback, and later endAppearanceTransition, which fires the did-callback and updates
 * m_appeared. Calling end without a begin fires nothing.
 */
#include "kit/ui/ViewController.h"

#include "kit/ui/NavigationController.h"
#include "kit/ui/Screen.h"
#include "kit/ui/View.h"

namespace kit {

ViewController::~ViewController()
{
    // The back-link is cleared only while the view still points here, since another controller may
    // have taken the view with setView.
    if (m_view && m_view->m_viewController == this)
        m_view->m_viewController = nullptr;
}

std::shared_ptr<View> ViewController::view()
{
    if (!m_view) {
        loadView();
        // If an overriding loadView sets no view, a plain screen-sized view is installed, so
        // viewDidLoad always finds one; it runs once, as later calls find m_view set.
        if (!m_view)
            setView(make<View>(Screen::main().bounds()));
        viewDidLoad();
    }
    return m_view;
}

void ViewController::setView(std::shared_ptr<View> view)
{
    if (m_view && m_view->m_viewController == this)
        m_view->m_viewController = nullptr;
    m_view = std::move(view);
    if (m_view)
        m_view->m_viewController = this;
}

void ViewController::loadView()
{
    auto view = make<View>(Screen::main().bounds());
    view->setBackgroundColor(Color::clear());
    setView(view);
}

NavigationController* ViewController::navigationController() const
{
    // Starts at the parent, so the controller itself never counts; the nearest
    // NavigationController ancestor wins.
    for (ViewController* c = m_parent; c; c = c->m_parent) {
        if (auto* nav = dynamic_cast<NavigationController*>(c))
            return nav;
    }
    return nullptr;
}

void ViewController::touchesBegan(const Touch& touch)
{
    // Touches go on to the superview of this controller's view; with no view or no superview they
    // are dropped.
    if (m_view && m_view->superview())
        m_view->superview()->touchesBegan(touch);
}

void ViewController::touchesMoved(const Touch& touch)
{
    if (m_view && m_view->superview())
        m_view->superview()->touchesMoved(touch);
}

void ViewController::touchesEnded(const Touch& touch)
{
    if (m_view && m_view->superview())
        m_view->superview()->touchesEnded(touch);
}

void ViewController::touchesCancelled(const Touch& touch)
{
    if (m_view && m_view->superview())
        m_view->superview()->touchesCancelled(touch);
}

void ViewController::beginAppearanceTransition(bool appearing, Animated animated)
{
    // Holds a strong reference so the controller outlives callbacks that remove it from its
    // container; the lock yields null when no shared_ptr owns it.
    auto keep = weak_from_this().lock();
    if (appearing) {
        view();
        m_transition = Transition::Appearing;
        m_transitionAnimated = animated;
        viewWillAppear(animated);
    } else {
        m_transition = Transition::Disappearing;
        m_transitionAnimated = animated;
        viewWillDisappear(animated);
    }
}

void ViewController::endAppearanceTransition()
{
    auto keep = weak_from_this().lock();
    Transition transition = m_transition;
    // Cleared before the callbacks run, so a new begin issued from inside viewDidAppear is not
    // overwritten afterwards.
    m_transition = Transition::None;
    if (transition == Transition::Appearing) {
        m_appeared = true;
        viewDidAppear(m_transitionAnimated);
    } else if (transition == Transition::Disappearing) {
        m_appeared = false;
        viewDidDisappear(m_transitionAnimated);
    }
}

}
