/*
 * Implements the view tree. Subviews are held by shared_ptr in back-to-front order, and insertAt,
 * removeSubviewAt and notifyMovedToWindow keep the raw superview and window pointers in step with
 * them. Setters store a value and mark the view or its whole subtree for repaint, also marking the
 * window when attached. Frame and alpha changes made inside a ViewAnimation context become an
 * Animation, which presentationFrame and presentationAlpha ease between on the main run loop
 * clock. Hit-testing tries subviews front to back; point conversion adds frame origins less bounds
 * origins up to the root.
 */
#include "kit/ui/View.h"

#include <algorithm>
#include <cmath>

#include "kit/core/RunLoop.h"
#include "kit/render/Painter.h"
#include "kit/ui/GestureRecognizer.h"
#include "kit/ui/ViewAnimation.h"
#include "kit/ui/ViewController.h"
#include "kit/ui/Window.h"

namespace kit {

View::View(const Rect& frame)
    : m_frame(frame)
{
}

View::~View()
{
    // Subviews that other owners keep alive must not point at this view or its window after it is
    // gone.
    for (auto& subview : m_subviews) {
        subview->m_superview = nullptr;
        subview->m_window = nullptr;
    }
    for (auto& recognizer : m_gestureRecognizers)
        recognizer->setView(nullptr);
}

void View::recordAnimation(const Rect& oldFrame, double oldAlpha)
{
    auto* context = ViewAnimation::current();
    if (!context)
        return;
    auto animation = std::make_shared<Animation>();
    animation->start = context->startTime();
    animation->duration = context->duration();
    bool frameChanged = m_frame != oldFrame;
    bool alphaChanged = m_alpha != oldAlpha;
    // A still-running animation's flags and start values are carried over, so a frame change made
    // during an alpha fade keeps fading. The combined animation uses the new context's start and
    // duration.
    if (m_animation && !animationDidFinish(RunLoop::main().now())) {
        animation->frame = m_animation->frame;
        animation->fromFrame = m_animation->fromFrame;
        animation->alpha = m_animation->alpha;
        animation->fromAlpha = m_animation->fromAlpha;
    }
    // New changes replace the carried start value with the value just before this change.
    if (frameChanged) {
        animation->frame = true;
        animation->fromFrame = oldFrame;
    }
    if (alphaChanged) {
        animation->alpha = true;
        animation->fromAlpha = oldAlpha;
    }
    m_animation = animation;
    context->noteAnimated();
}

bool View::animationDidFinish(double now) const
{
    return !m_animation || now >= m_animation->start + m_animation->duration;
}

bool View::hasRunningAnimation() const
{
    return !animationDidFinish(RunLoop::main().now());
}

// Quadratic ease in and out. t = 0.25 gives 0.125, t = 0.5 gives 0.5 and t = 0.75 gives 0.875.
static double easeInOut(double t)
{
    return t < 0.5 ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2) / 2;
}

Rect View::presentationFrame() const
{
    if (!m_animation || !m_animation->frame)
        return m_frame;
    double now = RunLoop::main().now();
    if (animationDidFinish(now))
        return m_frame;
    // Example: start 10, duration 2, now 11 gives t = 0.5 and the midpoint. Before a delayed start
    // the clamp gives 0, so the start value shows. A zero duration jumps to the end value.
    double t = m_animation->duration > 0 ? std::clamp((now - m_animation->start) / m_animation->duration, 0.0, 1.0) : 1;
    t = easeInOut(t);
    const Rect& a = m_animation->fromFrame;
    auto mix = [t](double from, double to) { return from + (to - from) * t; };
    return { mix(a.x(), m_frame.x()), mix(a.y(), m_frame.y()), mix(a.width(), m_frame.width()), mix(a.height(), m_frame.height()) };
}

double View::presentationAlpha() const
{
    if (!m_animation || !m_animation->alpha)
        return m_alpha;
    double now = RunLoop::main().now();
    if (animationDidFinish(now))
        return m_alpha;
    double t = m_animation->duration > 0 ? std::clamp((now - m_animation->start) / m_animation->duration, 0.0, 1.0) : 1;
    t = easeInOut(t);
    return m_animation->fromAlpha + (m_alpha - m_animation->fromAlpha) * t;
}

void View::setFrame(const Rect& frame)
{
    // Equal frames return early, so nothing is recorded or marked.
    if (frame == m_frame)
        return;
    Rect old = m_frame;
    m_frame = frame;
    recordAnimation(old, m_alpha);
    // Only a size change relays out this view and its superview and counts as a new look. A pure
    // move just marks for display.
    if (old.size != frame.size) {
        setNeedsLayout();
        if (m_superview)
            m_superview->setNeedsLayout();
        frameSizeDidChange();
        lookChanged();
    }
    m_painted.needsDisplay = true;
    if (m_window)
        m_window->markNeedsDisplay();
}

void View::setBounds(const Rect& bounds)
{
    bool originChanged = bounds.origin != m_boundsOrigin;
    m_boundsOrigin = bounds.origin;
    // A size change goes through setFrame with the center fixed. Center (50, 50) with a new size
    // of 40×20 gives the frame (30, 40, 40, 20).
    if (bounds.size != m_frame.size) {
        Point c = center();
        setFrame({ c.x - bounds.size.width / 2, c.y - bounds.size.height / 2, bounds.size.width, bounds.size.height });
    }
    if (originChanged) {
        setNeedsLayout();
        setNeedsDisplay();
        boundsOriginDidChange();
    }
}

void View::setCenter(Point c)
{
    setFrame({ c.x - m_frame.width() / 2, c.y - m_frame.height() / 2, m_frame.width(), m_frame.height() });
}

void View::setBackgroundColor(const Color& color)
{
    if (color == m_backgroundColor)
        return;
    m_backgroundColor = color;
    setNeedsDisplay();
}

void View::setAlpha(double alpha)
{
    // Clamped first, so 1.5 is stored as 1 and a later setAlpha(2) is a no-op.
    alpha = std::clamp(alpha, 0.0, 1.0);
    if (alpha == m_alpha)
        return;
    double old = m_alpha;
    m_alpha = alpha;
    recordAnimation(m_frame, old);
    // Alpha applies to every descendant, so the whole subtree repaints.
    setSubtreeNeedsDisplay();
}

void View::setHidden(bool hidden)
{
    if (hidden == m_hidden)
        return;
    m_hidden = hidden;
    setSubtreeNeedsDisplay();
}

void View::setClipsToBounds(bool clips)
{
    if (clips == m_clipsToBounds)
        return;
    m_clipsToBounds = clips;
    setSubtreeNeedsDisplay();
}

void View::setCornerRadius(double radius)
{
    if (radius == m_cornerRadius)
        return;
    m_cornerRadius = radius;
    // While clipping, the corners also clip subviews, so the subtree repaints.
    if (m_clipsToBounds)
        setSubtreeNeedsDisplay();
    else
        setNeedsDisplay();
}

void View::setBorderWidth(double width)
{
    m_borderWidth = width;
    setNeedsDisplay();
}

void View::setBorderColor(const Color& color)
{
    m_borderColor = color;
    setNeedsDisplay();
}

void View::setShadowColor(const Color& color)
{
    m_shadowColor = color;
    setNeedsDisplay();
}

void View::setShadowOpacity(double opacity)
{
    m_shadowOpacity = std::clamp(opacity, 0.0, 1.0);
    setNeedsDisplay();
}

void View::setShadowOffset(Size offset)
{
    m_shadowOffset = offset;
    setNeedsDisplay();
}

void View::setShadowRadius(double radius)
{
    m_shadowRadius = radius;
    setNeedsDisplay();
}

void View::setContentMode(ContentMode mode)
{
    m_contentMode = mode;
    setNeedsDisplay();
}

Color View::tintColor() const
{
    // The nearest view in the chain, itself included, that set its own tint wins; systemBlue is
    // used when none did.
    for (const View* v = this; v; v = v->m_superview) {
        if (v->m_hasTintColor)
            return v->m_tintColor;
    }
    return Color::systemBlue();
}

static void notifyTintChanged(View& view)
{
    view.tintDidChange();
    for (auto& subview : view.subviews()) {
        // The walk stops at views with their own tint, since theirs is unchanged, and so does
        // everything under them.
        if (!subview->hasOwnTintColor())
            notifyTintChanged(*subview);
    }
}

void View::tintDidChange()
{
    tintColorDidChange();
    setNeedsDisplay();
}

void View::setTintColor(const Color& color)
{
    m_hasTintColor = true;
    m_tintColor = color;
    notifyTintChanged(*this);
}

Window* View::window() const
{
    return m_window;
}

size_t View::indexOf(const View* view) const
{
    for (size_t i = 0; i < m_subviews.size(); ++i) {
        if (m_subviews[i].get() == view)
            return i;
    }
    // Not found is reported as size(); callers compare against it.
    return m_subviews.size();
}

void View::addSubview(std::shared_ptr<View> view)
{
    insertAt(std::move(view), m_subviews.size());
}

void View::insertSubview(std::shared_ptr<View> view, size_t index)
{
    insertAt(std::move(view), index);
}

void View::insertSubviewBelow(std::shared_ptr<View> view, const View* sibling)
{
    size_t index = indexOf(sibling);
    if (index == m_subviews.size())
        index = m_subviews.size();
    // A view already here below the target shifts the target left once it is erased. In [A, B, C],
    // moving A below C gives index 2−1 = 1, then [B, A, C].
    if (view && view->m_superview == this && indexOf(view.get()) < index)
        --index;
    insertAt(std::move(view), index);
}

void View::insertSubviewAbove(std::shared_ptr<View> view, const View* sibling)
{
    size_t index = indexOf(sibling);
    // An unknown sibling puts the view on top; otherwise it goes just after the sibling.
    index = index == m_subviews.size() ? m_subviews.size() : index + 1;
    if (view && view->m_superview == this && indexOf(view.get()) < index)
        --index;
    insertAt(std::move(view), index);
}

void View::insertAt(std::shared_ptr<View> view, size_t index)
{
    // Rejects null, the view itself and any ancestor, since inserting an ancestor would make a
    // cycle.
    if (!view || view.get() == this || isDescendantOf(view.get()))
        return;
    // An existing child is only restacked: it gets no superview or window notices.
    if (view->m_superview == this) {
        size_t current = indexOf(view.get());
        m_subviews.erase(m_subviews.begin() + static_cast<ptrdiff_t>(current));
        index = std::min(index, m_subviews.size());
        m_subviews.insert(m_subviews.begin() + static_cast<ptrdiff_t>(index), view);
        view->setSubtreeNeedsDisplay();
        return;
    }
    // Removed from its old superview first, so that one gets its removal notices.
    if (view->m_superview)
        view->removeFromSuperview();
    view->willMoveToSuperview(this);
    index = std::min(index, m_subviews.size());
    m_subviews.insert(m_subviews.begin() + static_cast<ptrdiff_t>(index), view);
    // Set before notifyMovedToWindow, which reads the new window from the superview.
    view->m_superview = this;
    Window* oldWindow = view->m_window;
    view->notifyMovedToWindow(oldWindow);
    didAddSubview(view.get());
    view->didMoveToSuperview();
    if (!view->m_hasTintColor)
        notifyTintChanged(*view);
    setNeedsLayout();
    view->setNeedsLayout();
    view->setSubtreeNeedsDisplay();
}

void View::bringSubviewToFront(const View* view)
{
    size_t index = indexOf(view);
    if (index >= m_subviews.size())
        return;
    // Keeps ownership across the erase.
    auto keep = m_subviews[index];
    m_subviews.erase(m_subviews.begin() + static_cast<ptrdiff_t>(index));
    m_subviews.push_back(keep);
    didAddSubview(keep.get());
    keep->setSubtreeNeedsDisplay();
}

void View::sendSubviewToBack(const View* view)
{
    size_t index = indexOf(view);
    if (index >= m_subviews.size())
        return;
    auto keep = m_subviews[index];
    m_subviews.erase(m_subviews.begin() + static_cast<ptrdiff_t>(index));
    m_subviews.insert(m_subviews.begin(), keep);
    keep->setSubtreeNeedsDisplay();
}

void View::removeFromSuperview()
{
    View* superview = m_superview;
    if (!superview)
        return;
    size_t index = superview->indexOf(this);
    if (index < superview->m_subviews.size())
        superview->removeSubviewAt(index);
}

void View::removeSubviewAt(size_t index)
{
    // The copy keeps the view alive through the hooks. The window hears first, while the view is
    // still attached.
    auto view = m_subviews[index];
    if (m_window) {
        m_window->willRemoveSubtree(view.get());
        m_window->damageSubtree(*view);
    }
    willRemoveSubview(view.get());
    view->willMoveToSuperview(nullptr);
    // Looked up again because the hooks may have restacked the subviews.
    index = indexOf(view.get());
    if (index < m_subviews.size())
        m_subviews.erase(m_subviews.begin() + static_cast<ptrdiff_t>(index));
    view->m_superview = nullptr;
    Window* oldWindow = view->m_window;
    view->notifyMovedToWindow(oldWindow);
    view->didMoveToSuperview();
    setNeedsLayout();
}

void View::notifyMovedToWindow(Window* oldWindow)
{
    // The new window is the superview's window. A view with no superview counts as its own window
    // when it is a Window, and otherwise has none.
    Window* newWindow = m_superview ? m_superview->m_window : dynamic_cast<Window*>(this);
    if (newWindow == oldWindow && m_window == newWindow)
        return;
    m_window = newWindow;
    // Iterates a copy because didMoveToWindow hooks may change the subviews. Each subview compares
    // against its own current window.
    auto subviews = m_subviews;
    for (auto& subview : subviews)
        subview->notifyMovedToWindow(subview->m_window);
    if (newWindow != oldWindow) {
        didMoveToWindow();
        // Retries a becomeFirstResponder call made while detached. keep holds the view in case the
        // responder change releases it.
        if (newWindow && m_wantsFirstResponder) {
            auto keep = shared_from_this();
            becomeFirstResponder();
        }
    }
}

bool View::isDescendantOf(const View* ancestor) const
{
    for (const View* v = this; v; v = v->m_superview) {
        if (v == ancestor)
            return true;
    }
    return false;
}

View* View::viewWithTag(int tag)
{
    // Depth first from back to front. With the default tag 0, viewWithTag(0) returns this view.
    if (m_tag == tag)
        return this;
    for (auto& subview : m_subviews) {
        if (auto* found = subview->viewWithTag(tag))
            return found;
    }
    return nullptr;
}

void View::setNeedsLayout()
{
    m_needsLayout = true;
    if (m_window)
        m_window->markNeedsDisplay();
}

void View::layoutIfNeeded()
{
    auto keep = weak_from_this().lock();
    if (m_needsLayout) {
        // Cleared before layoutSubviews, so a setNeedsLayout made during layout survives to the
        // next pass.
        m_needsLayout = false;
        layoutSubviews();
    }
    auto subviews = m_subviews;
    for (auto& subview : subviews) {
        // Uses a copy, and skips subviews that layout moved elsewhere.
        if (subview->m_superview == this)
            subview->layoutIfNeeded();
    }
}

Size View::sizeThatFits(Size) const
{
    return m_frame.size;
}

void View::sizeToFit()
{
    Size size = sizeThatFits(m_frame.size);
    // Keeps the origin and takes whatever size sizeThatFits gives; the default leaves the frame as
    // it is.
    setFrame({ m_frame.origin, size });
}

void View::lookChanged()
{
    static uint64_t s_looks = 0;
    // A process-wide counter, so each call gives this view a version no other change has used.
    m_lookVersion = ++s_looks;
}

void View::setNeedsDisplay()
{
    lookChanged();
    m_painted.needsDisplay = true;
    if (m_window)
        m_window->markNeedsDisplay();
}

void View::setSubtreeNeedsDisplay()
{
    lookChanged();
    m_painted.needsDisplay = true;
    m_painted.subtreeNeedsDisplay = true;
    if (m_window)
        m_window->markNeedsDisplay();
}

View* View::hitTest(Point point)
{
    if (m_hidden || !m_userInteractionEnabled || m_alpha <= 0.01)
        return nullptr;
    if (!pointInside(point))
        return nullptr;
    for (auto it = m_subviews.rbegin(); it != m_subviews.rend(); ++it) {
        View* subview = it->get();
        // Converts into the subview's bounds coordinates. The point (30, 40), with the subview's
        // frame origin at (10, 10) and its bounds origin at (0, 5), becomes (20, 35).
        Point local { point.x - subview->m_frame.x() + subview->m_boundsOrigin.x, point.y - subview->m_frame.y() + subview->m_boundsOrigin.y };
        if (View* hit = subview->hitTest(local))
            return hit;
    }
    return this;
}

bool View::pointInside(Point point) const
{
    return bounds().contains(point);
}

Point View::convertToWindow(Point point) const
{
    // Adds each non-root ancestor's frame origin less its bounds origin. The root's frame is never
    // added; only its bounds origin is subtracted below.
    for (const View* v = this; v && v->m_superview; v = v->m_superview) {
        point.x += v->m_frame.x() - v->m_boundsOrigin.x;
        point.y += v->m_frame.y() - v->m_boundsOrigin.y;
    }
    if (const View* root = this) {
        while (root->m_superview)
            root = root->m_superview;
        point.x -= root->m_boundsOrigin.x;
        point.y -= root->m_boundsOrigin.y;
    }
    return point;
}

Point View::convertPoint(Point point, const View* to) const
{
    Point inRoot = convertToWindow(point);
    if (!to)
        return inRoot;
    Point origin = to->convertToWindow({ 0, 0 });
    return { inRoot.x - origin.x, inRoot.y - origin.y };
}

Point View::convertPointFrom(Point point, const View* from) const
{
    // A null source means the point is already in window coordinates, as Touch passes it.
    Point inRoot = from ? from->convertToWindow(point) : point;
    Point origin = convertToWindow({ 0, 0 });
    return { inRoot.x - origin.x, inRoot.y - origin.y };
}

Rect View::convertRect(const Rect& rect, const View* to) const
{
    // Only the origin is converted; the size is kept unchanged.
    return { convertPoint(rect.origin, to), rect.size };
}

void View::touchesBegan(const Touch& touch)
{
    // A view's controller gets the touch before the superview does.
    if (m_viewController)
        m_viewController->touchesBegan(touch);
    else if (m_superview)
        m_superview->touchesBegan(touch);
}

void View::touchesMoved(const Touch& touch)
{
    if (m_viewController)
        m_viewController->touchesMoved(touch);
    else if (m_superview)
        m_superview->touchesMoved(touch);
}

void View::touchesEnded(const Touch& touch)
{
    if (m_viewController)
        m_viewController->touchesEnded(touch);
    else if (m_superview)
        m_superview->touchesEnded(touch);
}

void View::touchesCancelled(const Touch& touch)
{
    if (m_viewController)
        m_viewController->touchesCancelled(touch);
    else if (m_superview)
        m_superview->touchesCancelled(touch);
}

void View::addGestureRecognizer(std::shared_ptr<GestureRecognizer> recognizer)
{
    if (!recognizer)
        return;
    // A recognizer moving from another view is removed there first.
    if (auto* old = recognizer->view(); old && old != this)
        old->removeGestureRecognizer(recognizer.get());
    recognizer->setView(this);
    m_gestureRecognizers.push_back(std::move(recognizer));
}

void View::removeGestureRecognizer(const GestureRecognizer* recognizer)
{
    auto it = std::find_if(m_gestureRecognizers.begin(), m_gestureRecognizers.end(), [&](auto& r) { return r.get() == recognizer; });
    if (it == m_gestureRecognizers.end())
        return;
    (*it)->setView(nullptr);
    m_gestureRecognizers.erase(it);
}

bool View::becomeFirstResponder()
{
    if (!canBecomeFirstResponder())
        return false;
    // Without a window the request is remembered and retried when the view reaches one.
    if (!m_window) {
        m_wantsFirstResponder = true;
        return false;
    }
    m_wantsFirstResponder = false;
    return m_window->makeFirstResponder(this);
}

bool View::resignFirstResponder()
{
    m_wantsFirstResponder = false;
    if (m_window && m_window->firstResponder() == this)
        m_window->makeFirstResponder(nullptr);
    return true;
}

bool View::isFirstResponder() const
{
    return m_window && m_window->firstResponder() == this;
}

bool View::endEditing(bool)
{
    // The argument is ignored. The result is true when no first responder is left in this subtree
    // or none was there.
    if (!m_window)
        return true;
    View* responder = m_window->firstResponder();
    if (responder && responder->isDescendantOf(this))
        return responder->resignFirstResponder();
    return true;
}

bool View::isVisibleOnScreen() const
{
    const View* v = this;
    for (; v; v = v->m_superview) {
        // Any hidden or near-transparent view in the chain, the view itself included, hides it.
        if (v->m_hidden || v->m_alpha <= 0.01)
            return false;
        if (!v->m_superview)
            break;
    }
    // The loop stops at the root, which must be a Window.
    return v && dynamic_cast<const Window*>(v) != nullptr;
}

Rect View::visibleRectInWindow() const
{
    Window* w = window();
    if (!w || !isVisibleOnScreen())
        return {};
    Rect rect { convertToWindow(bounds().origin), bounds().size };
    rect = rect.intersection(w->bounds());
    // Clipping ancestors below the window narrow the rect further; empty results are normalised to
    // an empty Rect.
    for (const View* v = m_superview; v && v != w; v = v->m_superview) {
        if (v->m_clipsToBounds)
            rect = rect.intersection({ v->convertToWindow(v->bounds().origin), v->bounds().size });
    }
    return rect.isEmpty() ? Rect {} : rect;
}

void View::animate(double duration, const std::function<void()>& changes, std::function<void(bool)> completion)
{
    animate(duration, 0, changes, std::move(completion));
}

void View::animate(double duration, double delay, const std::function<void()>& changes, std::function<void(bool)> completion)
{
    ViewAnimation::run(duration, delay, changes, std::move(completion));
}

}
