/*
 * Scrolls by moving the bounds origin, which is the content offset, within a range set by the
 * content size and three summed insets: the caller's, the automatic one and the one held by a
 * refreshing header or footer. A pan recognizer turns touches into beginDrag, dragTo and endDrag.
 * endDrag then settles in one of two ways: an eased animation to a clamped or paged offset, or a
 * decaying velocity. Both are driven by one repeating run-loop timer that calls tick. Every offset
 * change goes through applyOffset, which tells the refresh views and then the delegate. A touch on
 * an element is highlighted and tapped here; other touches pass to View.
 */
#include "kit/ui/ScrollView.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "kit/core/RunLoop.h"
#include "kit/ui/GestureRecognizer.h"
#include "kit/ui/RefreshView.h"
#include "kit/ui/Touch.h"

namespace kit {

namespace {

// A touch becomes a drag only after moving more than this many points from where it began.
constexpr double dragThreshold = 10;
// Timer period shared by eased animations and deceleration, about sixty ticks a second.
constexpr double frameInterval = 1.0 / 60;
constexpr double settleDuration = 0.3;
constexpr double scrollAnimationDuration = 0.3;
// Fraction of velocity kept per millisecond while decelerating.
constexpr double decelerationRate = 0.998;
// Speed in points per second below which deceleration stops and a release inside the range throws
// nothing.
constexpr double minimumVelocity = 10;
// A fling faster than this (points per second) turns the page in its direction.
constexpr double pagingFlingVelocity = 300;
// A finger that rests this long before lifting throws nothing.
constexpr double velocityExpiry = 0.1;

double easeOut(double t) { return 1 - std::pow(1 - t, 3); }
// Cubic ease-in-out for animated setContentOffset: slow at both ends, with 0.5 at t 0.5.
double easeInOut(double t) { return t < 0.5 ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3) / 2; }

// Turns touches into drags of its scroll view. It claims a touch only when the finger moves
// along an axis the view can scroll, so a scroll view inside another one leaves the other
// axis to its ancestor, and a touch that does not move stays with the view under it. The window
// keeps it for the rest of a touch, which its scroll view may not outlive: it reaches the view
// only through view(), which the view clears when it dies.
class ScrollPanRecognizer final : public GestureRecognizer {
public:
    // Claims nothing while no scroll view is attached or scrolling is turned off.
    bool shouldReceiveTouch(const View*) const override
    {
        auto* scrollView = this->scrollView();
        return scrollView && scrollView->isScrollEnabled();
    }

    void touchesBegan(const Touch& touch) override
    {
        GestureRecognizer::touchesBegan(touch);
        // Start point, last point, time and velocity are reset for each touch, so one touch's rate
        // never carries into the next.
        m_start = m_last = touch.locationInWindow();
        m_lastTime = touch.timestamp();
        m_velocity = {};
        auto* scrollView = this->scrollView();
        // A finger on moving content catches it: the touch is a drag from the start.
        if (scrollView && scrollView->isDecelerating()) {
            // Beginning the drag stops the deceleration, so the content halts under the finger
            // without waiting for the threshold.
            scrollView->beginDrag(m_start);
            setState(State::Began);
        }
    }

    void touchesMoved(const Touch& touch) override
    {
        GestureRecognizer::touchesMoved(touch);
        Point p = touch.locationInWindow();
        double dt = touch.timestamp() - m_lastTime;
        // The velocity is the last move's displacement over its time; for example, 30 points in
        // 0.05 s gives 600 points per second. A move with no elapsed time gives no rate, so the
        // velocity is dropped.
        if (dt > 0)
            m_velocity = { (p.x - m_last.x) / dt, (p.y - m_last.y) / dt };
        else if (p != m_last)
            m_velocity = {};
        m_last = p;
        m_lastTime = touch.timestamp();

        auto* scrollView = this->scrollView();
        if (!scrollView)
            return;
        if (state() == State::Possible) {
            double dx = std::abs(p.x - m_start.x);
            double dy = std::abs(p.y - m_start.y);
            // Within 10 points of the start the touch stays undecided, so a tap still reaches the
            // view under it.
            if (std::hypot(dx, dy) <= dragThreshold)
                return;
            // The larger axis decides; for example, dx 12 and dy 5 is horizontal. A vertical-only
            // view fails here and leaves the touch to an ancestor.
            bool horizontal = dx > dy;
            if (horizontal ? !scrollView->canScrollHorizontally() : !scrollView->canScrollVertically()) {
                setState(State::Failed);
                return;
            }
            // The drag starts from the touch-down point and dragTo catches up at once, so the
            // content follows the whole movement, including the first 10 points.
            scrollView->beginDrag(m_start);
            scrollView->dragTo(p, touch.timestamp());
            setState(State::Began);
            return;
        }
        if (state() == State::Began || state() == State::Changed) {
            scrollView->dragTo(p, touch.timestamp());
            setState(State::Changed);
        }
    }

    void touchesEnded(const Touch& touch) override
    {
        GestureRecognizer::touchesEnded(touch);
        if (state() == State::Began || state() == State::Changed) {
            // A finger that rested more than 0.1 s since its last move throws with zero velocity.
            Point velocity = touch.timestamp() - m_lastTime > velocityExpiry ? Point {} : m_velocity;
            setState(State::Ended);
            // The actions may have taken the scroll view away.
            if (auto* scrollView = this->scrollView())
                scrollView->endDrag(velocity);
        } else {
            setState(State::Failed);
        }
    }

    void touchesCancelled(const Touch& touch) override
    {
        // The state is captured before the base handler runs, since the check must reflect the
        // drag as it was.
        bool dragging = state() == State::Began || state() == State::Changed;
        GestureRecognizer::touchesCancelled(touch);
        if (auto* scrollView = this->scrollView(); scrollView && dragging)
            scrollView->endDrag({});
    }

private:
    // view() is read on every use, so no pointer to the scroll view is kept here.
    ScrollView* scrollView() const { return dynamic_cast<ScrollView*>(view()); }

    Point m_start;
    Point m_last;
    double m_lastTime { 0 };
    Point m_velocity;
};

}

// One offset tween: its endpoints, a start time on the main run loop and a duration in seconds.
// fromDrag selects ease-out and makes the finish count as the end of deceleration.
struct ScrollView::OffsetAnimation {
    Point from;
    Point to;
    double start { 0 };
    double duration { 0 };
    bool fromDrag { false };
};

ScrollView::ScrollView(const Rect& frame)
    : View(frame)
{
    // Clipping hides subviews and content outside the visible part of the bounds.
    setClipsToBounds(true);
    m_pan = std::make_shared<ScrollPanRecognizer>();
    addGestureRecognizer(m_pan);
}

ScrollView::~ScrollView()
{
    // The timer's closure captures this raw pointer, so the timer must be invalidated here.
    if (m_timer)
        m_timer->invalidate();
}

void ScrollView::setContentSize(Size size)
{
    if (size == m_contentSize)
        return;
    m_contentSize = size;
    // Refresh views move first, because the footer's place depends on the content height; the
    // offset is then pulled into the new range.
    for (auto* refresh : { m_refreshHeader.get(), m_refreshFooter.get() }) {
        if (refresh)
            refresh->scrollViewContentSizeDidChange(*this);
    }
    keepOffsetInRange();
    setNeedsLayout();
}

void ScrollView::frameSizeDidChange()
{
    keepOffsetInRange();
}

void ScrollView::keepOffsetInRange()
{
    // A finger or a running movement owns the offset; both come to rest within the range.
    if (m_dragging || m_decelerating || m_animation)
        return;
    Point offset = contentOffset();
    Point clamped = clampedOffset(offset);
    if (clamped != offset)
        applyOffset(clamped);
}

void ScrollView::setContentInset(EdgeInsets inset)
{
    m_contentInset = inset;
    setNeedsLayout();
}

void ScrollView::applyAutomaticInsets(const EdgeInsets& inset)
{
    if (inset == m_automaticInset)
        return;
    // Being at the top is judged with the old inset, so a list resting there stays there; for
    // example, a top inset going from 0 to 64 moves y from 0 to -64.
    bool atTop = contentOffset().y == minimumContentOffset().y;
    m_automaticInset = inset;
    if (atTop && !m_dragging)
        setContentOffset({ contentOffset().x, minimumContentOffset().y });
    setNeedsLayout();
}

void ScrollView::updateRefreshInset()
{
    // Only the header's top hold and the footer's bottom hold count; left and right stay 0.
    EdgeInsets inset;
    if (m_refreshHeader)
        inset.top = m_refreshHeader->heldInset().top;
    if (m_refreshFooter)
        inset.bottom = m_refreshFooter->heldInset().bottom;
    m_refreshInset = inset;
    setNeedsLayout();
}

EdgeInsets ScrollView::adjustedContentInset() const
{
    // The insets add up; for example, an automatic top of 64 plus a 54-point refreshing header
    // gives 118.
    return {
        m_contentInset.top + m_automaticInset.top + m_refreshInset.top,
        m_contentInset.left + m_automaticInset.left + m_refreshInset.left,
        m_contentInset.bottom + m_automaticInset.bottom + m_refreshInset.bottom,
        m_contentInset.right + m_automaticInset.right + m_refreshInset.right,
    };
}

void ScrollView::setScrollEnabled(bool enabled)
{
    m_scrollEnabled = enabled;
    // Turning scrolling off mid-drag ends the drag with no velocity, so stretched content settles
    // back.
    if (!enabled && m_dragging)
        endDrag({});
}

Point ScrollView::minimumContentOffset() const
{
    EdgeInsets inset = adjustedContentInset();
    // The smallest offset shows the whole top and left inset; for example, a top inset of 64 gives
    // y -64.
    return { -inset.left, -inset.top };
}

Point ScrollView::maximumContentOffset() const
{
    EdgeInsets inset = adjustedContentInset();
    Point minimum = minimumContentOffset();
    // The largest offset brings the content's end plus the bottom inset to the view's bottom, but
    // is never below the minimum. For example, content height 1000 in bounds 568 gives 432, and
    // content height 300 gives the minimum.
    return {
        std::max(minimum.x, m_contentSize.width + inset.right - bounds().width()),
        std::max(minimum.y, m_contentSize.height + inset.bottom - bounds().height()),
    };
}

bool ScrollView::canScrollHorizontally() const
{
    if (!m_scrollEnabled)
        return false;
    EdgeInsets inset = adjustedContentInset();
    // Forced bounce allows a drag even when content and insets fit; attaching a refresh view turns
    // on the vertical one.
    return m_alwaysBounceHorizontal || m_contentSize.width + inset.left + inset.right > bounds().width();
}

bool ScrollView::canScrollVertically() const
{
    if (!m_scrollEnabled)
        return false;
    EdgeInsets inset = adjustedContentInset();
    return m_alwaysBounceVertical || m_contentSize.height + inset.top + inset.bottom > bounds().height();
}

double ScrollView::pagingRestOffset(double offset, double velocity, double pageLength, double dragStartOffset, double minOffset, double maxOffset)
{
    // Without a positive page length there is nothing to snap to, so the offset is only clamped.
    if (pageLength <= 0)
        return std::clamp(offset, minOffset, std::max(minOffset, maxOffset));
    double startPage = std::round(dragStartOffset / pageLength);
    double page;
    // With page length 320 and offset 100, a fling faster than 300 points per second goes to
    // floor(0.31)+1 = page 1, at offset 320. A slower release rounds to page 0.
    if (velocity > pagingFlingVelocity)
        page = std::floor(offset / pageLength) + 1;
    else if (velocity < -pagingFlingVelocity)
        page = std::ceil(offset / pageLength) - 1;
    else
        page = std::round(offset / pageLength);
    // The result is first kept within one page of the drag's starting page, then within the pages
    // that lie inside the offset range.
    page = std::clamp(page, startPage - 1, startPage + 1);
    double firstPage = std::ceil(minOffset / pageLength);
    double lastPage = std::floor(std::max(minOffset, maxOffset) / pageLength);
    page = std::clamp(page, firstPage, std::max(firstPage, lastPage));
    return page * pageLength;
}

void ScrollView::setContentOffset(Point offset, Animated animated)
{
    // An animated call to the current offset skips the animation, but the immediate path below
    // still stops any running movement.
    if (animated == Animated::Yes && offset != contentOffset()) {
        m_decelerating = false;
        startAnimation(offset, scrollAnimationDuration, false);
        return;
    }
    stopAnimation();
    m_decelerating = false;
    applyOffset(offset);
}

void ScrollView::applyOffset(Point offset)
{
    Rect b = bounds();
    // Changing the bounds origin shifts where the content appears without moving any subview's
    // frame.
    setBounds({ offset, b.size });
    contentOffsetDidChange();
    notifyDidScroll();
}

void ScrollView::notifyDidScroll()
{
    // Refresh views see each change before the delegate, so their state is already current when
    // the delegate reads it.
    for (auto* refresh : { m_refreshHeader.get(), m_refreshFooter.get() }) {
        if (refresh)
            refresh->scrollViewDidScroll(*this);
    }
    if (auto d = delegate())
        d->scrollViewDidScroll(*this);
}

Point ScrollView::clampedOffset(Point p) const
{
    Point minimum = minimumContentOffset();
    Point maximum = maximumContentOffset();
    return { std::clamp(p.x, minimum.x, maximum.x), std::clamp(p.y, minimum.y, maximum.y) };
}

Point ScrollView::rubberBanded(Point p) const
{
    Point c = clampedOffset(p);
    if (!m_bounces)
        return c;
    // Outside the range a drag moves half as far; for example, a target y of -100 with minimum 0
    // becomes -50.
    return { c.x + (p.x - c.x) / 2, c.y + (p.y - c.y) / 2 };
}

void ScrollView::beginDrag(Point touch)
{
    // The finger takes over from any animation or deceleration.
    stopAnimation();
    m_decelerating = false;
    m_dragging = true;
    m_dragStartTouch = touch;
    if (auto d = delegate())
        d->scrollViewWillBeginDragging(*this);
    // The delegate may have moved the content (a looping banner recentres itself).
    m_dragStartOffset = contentOffset();
}

void ScrollView::dragTo(Point touch, double)
{
    if (!m_dragging)
        return;
    // The target is the starting offset minus the finger's travel on each scrollable axis; a
    // finger 40 points lower than at the start gives y 40 less.
    Point target = m_dragStartOffset;
    if (canScrollHorizontally())
        target.x -= touch.x - m_dragStartTouch.x;
    if (canScrollVertically())
        target.y -= touch.y - m_dragStartTouch.y;
    Point next = rubberBanded(target);
    if (next != contentOffset())
        applyOffset(next);
}

void ScrollView::endDrag(Point velocity)
{
    if (!m_dragging)
        return;
    m_dragging = false;
    // Keeps this view alive through refresh actions and delegate calls that may release it.
    auto keep = weak_from_this().lock();
    // Refresh views hear of the release before the target is computed. A refresh that begins here
    // has already widened the inset that the range depends on.
    for (auto* refresh : { m_refreshHeader.get(), m_refreshFooter.get() }) {
        if (refresh)
            refresh->scrollViewDidEndDragging(*this);
    }
    // Moving content pushes the opposite way to the finger.
    velocity = { canScrollHorizontally() ? -velocity.x : 0, canScrollVertically() ? -velocity.y : 0 };
    Point offset = contentOffset();
    Point rest = clampedOffset(offset);
    bool willMove = false;
    if (m_pagingEnabled) {
        Point minimum = minimumContentOffset();
        Point maximum = maximumContentOffset();
        rest = {
            canScrollHorizontally() ? pagingRestOffset(offset.x, velocity.x, bounds().width(), m_dragStartOffset.x, minimum.x, maximum.x) : rest.x,
            canScrollVertically() ? pagingRestOffset(offset.y, velocity.y, bounds().height(), m_dragStartOffset.y, minimum.y, maximum.y) : rest.y,
        };
        willMove = rest != offset;
    } else {
        // Without paging, the content moves when it is outside the range or thrown faster than 10
        // points per second.
        willMove = rest != offset || std::hypot(velocity.x, velocity.y) > minimumVelocity;
    }
    if (auto d = delegate())
        d->scrollViewDidEndDragging(*this, willMove);
    if (!willMove)
        return;
    // Both the settle animation and deceleration count as decelerating; keepOffsetInRange and the
    // recognizer's catch check both read this.
    m_decelerating = true;
    // An overshoot or a page snap settles by animation; otherwise the velocity decays in place.
    if (m_pagingEnabled || rest != offset)
        startAnimation(rest, settleDuration, true);
    else
        startDeceleration(velocity);
}

void ScrollView::startAnimation(Point target, double duration, bool fromDrag)
{
    // The animation starts from the current offset at the run loop's time; the velocity is cleared
    // so that tick takes the animation path.
    m_animation = std::make_unique<OffsetAnimation>(OffsetAnimation { contentOffset(), target, RunLoop::main().now(), duration, fromDrag });
    m_velocity = {};
    m_moving.emplace();
    // Only one timer runs; a valid existing one is reused.
    if (!m_timer || !m_timer->isValid())
        m_timer = RunLoop::main().scheduleRepeating(frameInterval, [this](Timer&) { tick(); });
    m_lastTick = RunLoop::main().now();
}

void ScrollView::startDeceleration(Point velocity)
{
    m_animation.reset();
    m_velocity = velocity;
    m_lastTick = RunLoop::main().now();
    m_moving.emplace();
    if (!m_timer || !m_timer->isValid())
        m_timer = RunLoop::main().scheduleRepeating(frameInterval, [this](Timer&) { tick(); });
}

void ScrollView::stopAnimation()
{
    m_animation.reset();
    m_velocity = {};
    m_moving.reset();
    if (m_timer) {
        m_timer->invalidate();
        m_timer.reset();
    }
}

void ScrollView::tick()
{
    auto keep = weak_from_this().lock();
    double now = RunLoop::main().now();
    if (m_animation) {
        const OffsetAnimation& a = *m_animation;
        // Progress is elapsed time over duration; a zero duration finishes on the first tick.
        double t = a.duration > 0 ? (now - a.start) / a.duration : 1;
        if (t >= 1) {
            bool fromDrag = a.fromDrag;
            Point to = a.to;
            // The end values are copied because stopAnimation destroys the animation that holds
            // them.
            stopAnimation();
            applyOffset(to);
            // A settle after a drag ends as deceleration; a programmatic animation reports its own
            // end instead.
            if (fromDrag) {
                finishDeceleration();
            } else if (auto d = delegate()) {
                d->scrollViewDidEndScrollingAnimation(*this);
            }
            return;
        }
        // For example, halfway through a drag settle from 0 to 100, ease-out places the offset at
        // 87.5.
        double e = a.fromDrag ? easeOut(t) : easeInOut(t);
        applyOffset({ a.from.x + (a.to.x - a.from.x) * e, a.from.y + (a.to.y - a.from.y) * e });
        return;
    }

    double dt = now - m_lastTick;
    m_lastTick = now;
    // A tick with no elapsed time moves nothing.
    if (dt <= 0)
        return;
    Point offset = contentOffset();
    Point next { offset.x + m_velocity.x * dt, offset.y + m_velocity.y * dt };
    Point clamped = clampedOffset(next);
    // An axis that reaches an edge loses its velocity, so deceleration stops at the edge without
    // bouncing.
    if (clamped.x != next.x)
        m_velocity.x = 0;
    if (clamped.y != next.y)
        m_velocity.y = 0;
    // At 0.998 per millisecond a 1/60 s frame keeps about 0.967 of the speed; 1000 points per
    // second falls below 10 after about 2.3 s.
    double decay = std::pow(decelerationRate, dt * 1000);
    m_velocity = { m_velocity.x * decay, m_velocity.y * decay };
    if (clamped != offset)
        applyOffset(clamped);
    if (std::hypot(m_velocity.x, m_velocity.y) < minimumVelocity) {
        stopAnimation();
        finishDeceleration();
    }
}

void ScrollView::finishDeceleration()
{
    m_decelerating = false;
    if (auto d = delegate())
        d->scrollViewDidEndDecelerating(*this);
}

void ScrollView::setRefreshHeader(std::shared_ptr<RefreshView> header)
{
    // The previous header leaves the hierarchy before the new one takes its place.
    if (m_refreshHeader)
        m_refreshHeader->removeFromSuperview();
    m_refreshHeader = std::move(header);
    if (m_refreshHeader) {
        // A refresh view forces vertical bounce, so even a short list can be pulled.
        m_alwaysBounceVertical = true;
        // Index 0 puts the refresh view behind every other subview.
        insertSubview(m_refreshHeader, 0);
        // Placing the view at once gives it its position and width before the first layout.
        m_refreshHeader->scrollViewContentSizeDidChange(*this);
    }
}

void ScrollView::setRefreshFooter(std::shared_ptr<RefreshView> footer)
{
    if (m_refreshFooter)
        m_refreshFooter->removeFromSuperview();
    m_refreshFooter = std::move(footer);
    if (m_refreshFooter) {
        m_alwaysBounceVertical = true;
        insertSubview(m_refreshFooter, 0);
        m_refreshFooter->scrollViewContentSizeDidChange(*this);
    }
}

void ScrollView::layoutSubviews()
{
    // Each layout places the refresh views again, following changes to the bounds width and the
    // insets.
    for (auto* refresh : { m_refreshHeader.get(), m_refreshFooter.get() }) {
        if (refresh)
            refresh->scrollViewContentSizeDidChange(*this);
    }
}

void ScrollView::touchesBegan(const Touch& touch)
{
    // A touch on an element stays here to be highlighted and possibly tapped; any other touch goes
    // to View.
    m_touchElement = elementAtTouch(touch);
    m_touchForwarded = !m_touchElement;
    if (m_touchForwarded)
        View::touchesBegan(touch);
    else
        highlightElement(m_touchElement);
}

void ScrollView::touchesMoved(const Touch& touch)
{
    if (m_touchForwarded) {
        View::touchesMoved(touch);
    } else if (m_touchElement && elementAtTouch(touch) != m_touchElement) {
        // Leaving the element cancels the tap for good; moving back onto it does not restore it.
        m_touchElement.reset();
        highlightElement(std::nullopt);
    }
}

void ScrollView::touchesEnded(const Touch& touch)
{
    if (m_touchForwarded) {
        View::touchesEnded(touch);
        return;
    }
    auto element = std::exchange(m_touchElement, std::nullopt);
    highlightElement(std::nullopt);
    if (element && elementAtTouch(touch) == element) {
        // The tap may remove this view, so it is kept alive until the handler returns.
        auto keep = weak_from_this().lock();
        tapElement(*element);
    }
}

void ScrollView::touchesCancelled(const Touch& touch)
{
    if (m_touchForwarded) {
        View::touchesCancelled(touch);
        return;
    }
    m_touchElement.reset();
    highlightElement(std::nullopt);
}

}
