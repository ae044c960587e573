/*
 * Holds the root of a view tree and routes input into it. One process-wide pointer names the key
 * window; the root view controller's view sits at subview index 0, and overlays are kept sorted by
 * level and moved to the end of the subview list whenever a subview is added. A touch takes this
 * path: a layout pass, a hit test on Began, then the enabled recognizers of the hit view and its
 * ancestors, and last the hit view itself unless a winning recognizer cancels it. Keys go to the
 * first responder unless a modal overlay is attached, and areas of removed subtrees pile up in
 * m_damage until the renderer takes them.
 */
#include "kit/ui/Window.h"

#include <algorithm>

#include "kit/ui/GestureRecognizer.h"
#include "kit/ui/Screen.h"
#include "kit/ui/ViewController.h"

namespace kit {

// Shared by every window; the destructor clears it so it never names a destroyed window.
static Window* s_keyWindow = nullptr;

Window::Window()
    : Window(Screen::main().bounds())
{
}

Window::Window(const Rect& frame)
    : View(frame)
    , m_keyboard(std::make_unique<Keyboard>(*this))
{
    m_window = this;
}

Window::~Window()
{
    if (s_keyWindow == this)
        s_keyWindow = nullptr;
    // The keyboard was built with a reference to this window, so it is destroyed in the body,
    // while the window is still whole, rather than during member destruction.
    m_keyboard.reset();
}

Window* Window::keyWindow()
{
    return s_keyWindow;
}

void Window::makeKeyWindow()
{
    s_keyWindow = this;
}

void Window::makeKeyAndVisible()
{
    // The window becomes key on every call, but showing it and running the root controller's
    // appearance callbacks happen only on the first call.
    makeKeyWindow();
    if (m_visible)
        return;
    m_visible = true;
    setHidden(false);
    if (m_rootViewController) {
        m_rootViewController->beginAppearanceTransition(true, Animated::No);
        m_rootViewController->view()->layoutIfNeeded();
        m_rootViewController->endAppearanceTransition();
    }
    markNeedsDisplay();
}

void Window::setRootViewController(std::shared_ptr<ViewController> controller)
{
    if (controller == m_rootViewController)
        return;
    // The old controller is moved out first, so m_rootViewController is already empty while its
    // disappearance callbacks run. Appearance callbacks are sent only while the window is visible,
    // and a view that was never loaded is left alone.
    auto old = std::move(m_rootViewController);
    if (old) {
        if (m_visible)
            old->beginAppearanceTransition(false, Animated::No);
        if (old->isViewLoaded())
            old->view()->removeFromSuperview();
        if (m_visible)
            old->endAppearanceTransition();
    }
    m_rootViewController = std::move(controller);
    if (!m_rootViewController)
        return;
    auto view = m_rootViewController->view();
    view->setFrame(bounds());
    if (m_visible)
        m_rootViewController->beginAppearanceTransition(true, Animated::No);
    // Index 0 puts the root view under every other subview, overlays included.
    insertSubview(view, 0);
    if (m_visible) {
        // As the platform does: load, viewDidLoad, viewWillAppear, layout, viewDidAppear.
        view->layoutIfNeeded();
        m_rootViewController->endAppearanceTransition();
    }
}

void Window::addOverlay(std::shared_ptr<View> view, Level level)
{
    if (!view)
        return;
    // This drops entries whose view is gone and any earlier entry for the same view, so adding a
    // view again changes its level instead of listing it twice.
    std::erase_if(m_overlays, [&](const Overlay& o) { return o.view.expired() || o.view.lock() == view; });
    m_overlays.push_back({ view, level });
    // A stable sort keeps insertion order within a level. For example, Sheet A, Alert B and Sheet
    // C sort to A, C, B, and raiseOverlays moves them to the back in that order, so B ends up on
    // top and C sits above A.
    std::stable_sort(m_overlays.begin(), m_overlays.end(), [](const Overlay& a, const Overlay& b) { return a.level < b.level; });
    // A new subview reaches raiseOverlays through didAddSubview; a view that is already a subview
    // is raised directly.
    if (view->superview() != this)
        addSubview(view);
    else
        raiseOverlays();
}

bool Window::hasModalOverlay() const
{
    // An overlay counts as modal only while its view is alive and still a subview of this window.
    return std::any_of(m_overlays.begin(), m_overlays.end(), [this](const Overlay& overlay) {
        auto view = overlay.view.lock();
        return overlay.level >= Level::Sheet && view && view->superview() == this;
    });
}

void Window::didAddSubview(View*)
{
    raiseOverlays();
}

void Window::raiseOverlays()
{
    // Guards against reentering the reorder while it runs.
    if (m_raising)
        return;
    m_raising = true;
    std::erase_if(m_overlays, [](const Overlay& o) { return o.view.expired(); });
    for (auto& overlay : m_overlays) {
        auto view = overlay.view.lock();
        // Each overlay is pushed to the back in level order, so the last one moved ends on top. A
        // view that is already last is skipped.
        if (view && view->superview() == this && m_subviews.back() != view) {
            auto it = std::find(m_subviews.begin(), m_subviews.end(), view);
            m_subviews.erase(it);
            m_subviews.push_back(view);
        }
    }
    m_raising = false;
    markNeedsDisplay();
}

bool Window::makeFirstResponder(View* view)
{
    auto current = m_firstResponder.lock();
    // The same responder again succeeds without touching the keyboard; a view in another window is
    // refused.
    if (current.get() == view)
        return true;
    if (view && view->window() != this)
        return false;
    m_firstResponder = view ? view->weak_from_this() : std::weak_ptr<View>();
    // The keyboard shows for a text input and hides only when focus leaves a text input for a view
    // that is not one or for none.
    if (view && view->isTextInput())
        m_keyboard->show();
    else if (current && current->isTextInput())
        m_keyboard->hide();
    markNeedsDisplay();
    return true;
}

void Window::willRemoveSubtree(View* root)
{
    auto responder = m_firstResponder.lock();
    if (responder && responder->isDescendantOf(root))
        responder->resignFirstResponder();
}

void Window::damageSubtree(View& root)
{
    // The union of the rectangles the subtree was last painted in is queued as damage. Each view's
    // painted record is then cleared, so nothing in the subtree counts as painted any more.
    m_damage.push_back(root.m_painted.frame.unite(root.m_painted.ink).unite(root.m_painted.subtree));
    auto forget = [](auto& self, View& view) -> void {
        view.m_painted = {};
        for (auto& subview : view.subviews())
            self(self, *subview);
    };
    forget(forget, root);
    markNeedsDisplay();
}

void Window::sendTouch(TouchPhase phase, Point point, double timestamp)
{
    // A strong reference keeps the window alive while callbacks run; the layout pass brings frames
    // up to date before hit testing.
    auto keep = weak_from_this().lock();
    layoutPass();
    if (phase == TouchPhase::Began) {
        // Only one finger is followed; a second Began during a touch is ignored.
        if (m_touch)
            return;
        View* hit = hitTest(point);
        // The touch is recorded even when nothing is hit, so its later phases are accepted and
        // only end the touch.
        m_touch = std::make_unique<Touch>(this, point, timestamp);
        m_touchCancelledInView = false;
        m_touchRecognizers.clear();
        if (!hit)
            return;
        auto hitRef = hit->shared_from_this();
        m_touch->setView(hitRef);
        // Recognizers are gathered from the hit view outward, and this order decides which one
        // checkRecognizers picks as the winner.
        for (View* v = hit; v; v = v->superview()) {
            for (auto& recognizer : v->gestureRecognizers()) {
                if (recognizer->isEnabled() && recognizer->shouldReceiveTouch(hit)) {
                    recognizer->reset();
                    m_touchRecognizers.push_back(recognizer);
                }
            }
        }
        // The list is copied, and m_touch is checked after each callback, because any callback can
        // end the touch and clear these members.
        auto recognizers = m_touchRecognizers;
        for (auto& recognizer : recognizers) {
            if (!watchesTouch(*recognizer))
                continue;
            recognizer->touchesBegan(*m_touch);
            if (!m_touch)
                return;
        }
        // Recognizers are settled before the view hears Began, so a recognizer that wins on Began
        // keeps the view from getting the touch at all.
        checkRecognizers();
        if (!m_touchCancelledInView && m_touch)
            hitRef->touchesBegan(*m_touch);
        return;
    }
    if (!m_touch)
        return;
    m_touch->moveTo(point, timestamp, phase);
    auto view = m_touch->viewRef();
    auto recognizers = m_touchRecognizers;
    for (auto& recognizer : recognizers) {
        if (!watchesTouch(*recognizer))
            continue;
        switch (phase) {
        case TouchPhase::Moved:
            recognizer->touchesMoved(*m_touch);
            break;
        case TouchPhase::Ended:
            recognizer->touchesEnded(*m_touch);
            break;
        default:
            recognizer->touchesCancelled(*m_touch);
            break;
        }
        if (!m_touch)
            return;
    }
    checkRecognizers();
    if (!m_touch)
        return;
    if (view && !m_touchCancelledInView) {
        switch (phase) {
        case TouchPhase::Moved:
            view->touchesMoved(*m_touch);
            break;
        case TouchPhase::Ended:
            view->touchesEnded(*m_touch);
            break;
        default:
            view->touchesCancelled(*m_touch);
            break;
        }
    }
    // The touch and its recognizers are reset only after both the recognizers and the view have
    // heard the final phase.
    if (phase == TouchPhase::Ended || phase == TouchPhase::Cancelled)
        finishTouch();
}

bool Window::watchesTouch(GestureRecognizer& recognizer)
{
    using State = GestureRecognizer::State;
    if (recognizer.state() == State::Failed || recognizer.state() == State::Cancelled)
        return false;
    View* view = recognizer.view();
    if (!view)
        return false;
    // A view taken out of the window mid-touch hears that its touch is over.
    if (view->window() != this) {
        recognizer.touchesCancelled(*m_touch);
        return false;
    }
    return true;
}

void Window::checkRecognizers()
{
    if (!m_touch)
        return;
    std::shared_ptr<GestureRecognizer> winner;
    // The first recognizer in gathering order that has recognized wins. Every other recognizer
    // still in Possible state is cancelled.
    for (auto& recognizer : m_touchRecognizers) {
        if (recognizer->view() && recognizer->hasRecognized()) {
            winner = recognizer;
            break;
        }
    }
    if (!winner)
        return;
    auto recognizers = m_touchRecognizers;
    for (auto& recognizer : recognizers) {
        if (recognizer != winner && recognizer->state() == GestureRecognizer::State::Possible && watchesTouch(*recognizer))
            recognizer->touchesCancelled(*m_touch);
        if (!m_touch)
            return;
    }
    if (winner->cancelsTouchesInView() && !m_touchCancelledInView)
        cancelTouchInView();
}

void Window::cancelTouchInView()
{
    m_touchCancelledInView = true;
    if (!m_touch)
        return;
    if (auto view = m_touch->viewRef()) {
        TouchPhase phase = m_touch->phase();
        // The view sees the Cancelled phase; afterwards the real phase is restored (if the touch
        // still exists) so recognizers keep following it.
        m_touch->setPhase(TouchPhase::Cancelled);
        view->touchesCancelled(*m_touch);
        if (m_touch)
            m_touch->setPhase(phase);
    }
}

void Window::finishTouch()
{
    m_touch.reset();
    // Every recognizer is reset, including the winner and any that failed.
    for (auto& recognizer : m_touchRecognizers)
        recognizer->reset();
    m_touchRecognizers.clear();
    m_touchCancelledInView = false;
}

void Window::sendText(const std::string& text)
{
    // Keys are dropped while a sheet or alert is up, even when a responder exists.
    if (hasModalOverlay())
        return;
    if (auto responder = m_firstResponder.lock())
        responder->insertText(text);
}

void Window::sendBackspace()
{
    if (hasModalOverlay())
        return;
    if (auto responder = m_firstResponder.lock())
        responder->deleteBackward();
}

void Window::sendReturn()
{
    if (hasModalOverlay())
        return;
    if (auto responder = m_firstResponder.lock())
        responder->returnKey();
}

static bool treeNeedsLayout(const View& view)
{
    if (view.needsLayout())
        return true;
    for (auto& subview : view.subviews()) {
        if (treeNeedsLayout(*subview))
            return true;
    }
    return false;
}

void Window::layoutPass()
{
    auto keep = weak_from_this().lock();
    // One layoutIfNeeded can mark more views. Passes repeat until none are marked, at most 10
    // times, so a layout that keeps marking itself cannot loop forever.
    for (int i = 0; i < 10 && treeNeedsLayout(*this); ++i)
        layoutIfNeeded();
}

}
