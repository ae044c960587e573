#pragma once

#include <memory>
#include <optional>

#include "kit/core/Forward.h"
#include "kit/core/Timer.h"
#include "kit/ui/Forward.h"
#include "kit/ui/IndexPath.h"
#include "kit/ui/View.h"
#include "kit/ui/ViewAnimation.h"

namespace kit {

// What a scroll view tells its delegate. scrollViewDidScroll runs on every change of the
// content offset, whether a drag, an animation or a programmatic set made it.
class ScrollViewDelegate {
public:
    virtual ~ScrollViewDelegate() = default;
    virtual void scrollViewDidScroll(ScrollView&) { }
    virtual void scrollViewWillBeginDragging(ScrollView&) { }
    virtual void scrollViewDidEndDragging(ScrollView&, bool /*willDecelerate*/) { }
    virtual void scrollViewDidEndDecelerating(ScrollView&) { }
    virtual void scrollViewDidEndScrollingAnimation(ScrollView&) { }
};

// A view whose content (its subviews) is larger than itself and is moved by dragging. The
// content offset is the bounds origin. A drag starts once the finger has moved 10 points along
// an axis the view can scroll; until then the touch belongs to the view under the finger, so a
// tap reaches cells and buttons (a touch on content still moving after a drag only stops it).
// Movement after a drag (deceleration, paging, bouncing back) and animated offset changes run
// on the main run loop's clock. With paging the view always comes
// to rest on a multiple of its size. The delegate is held weakly; pull-to-refresh views that
// are attached are owned.
class ScrollView : public View {
public:
    explicit ScrollView(const Rect& frame = {});
    ~ScrollView() override;

    Size contentSize() const { return m_contentSize; }
    void setContentSize(Size);
    Point contentOffset() const { return bounds().origin; }
    void setContentOffset(Point, Animated = Animated::No);
    EdgeInsets contentInset() const { return m_contentInset; }
    void setContentInset(EdgeInsets);
    // The inset a container adds for bars laid over the content (a translucent navigation bar,
    // where the screen leaves automaticallyAdjustsScrollViewInsets on); a view resting at the
    // top stays at the new top.
    EdgeInsets automaticInset() const { return m_automaticInset; }
    void applyAutomaticInsets(const EdgeInsets&) override;
    // Everything that insets the content: contentInset, automaticInset and a refreshing header
    // or footer.
    EdgeInsets adjustedContentInset() const;

    bool isPagingEnabled() const { return m_pagingEnabled; }
    void setPagingEnabled(bool enabled) { m_pagingEnabled = enabled; }
    bool bounces() const { return m_bounces; }
    void setBounces(bool bounces) { m_bounces = bounces; }
    bool alwaysBounceVertical() const { return m_alwaysBounceVertical; }
    void setAlwaysBounceVertical(bool v) { m_alwaysBounceVertical = v; }
    bool alwaysBounceHorizontal() const { return m_alwaysBounceHorizontal; }
    void setAlwaysBounceHorizontal(bool v) { m_alwaysBounceHorizontal = v; }
    bool isScrollEnabled() const { return m_scrollEnabled; }
    void setScrollEnabled(bool);
    bool scrollsToTop() const { return m_scrollsToTop; }
    void setScrollsToTop(bool v) { m_scrollsToTop = v; }
    bool showsHorizontalScrollIndicator() const { return m_showsHorizontalScrollIndicator; }
    void setShowsHorizontalScrollIndicator(bool v) { m_showsHorizontalScrollIndicator = v; }
    bool showsVerticalScrollIndicator() const { return m_showsVerticalScrollIndicator; }
    void setShowsVerticalScrollIndicator(bool v) { m_showsVerticalScrollIndicator = v; }

    std::shared_ptr<ScrollViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<ScrollViewDelegate> delegate) { m_delegate = std::move(delegate); }

    bool isDragging() const { return m_dragging; }
    bool isDecelerating() const { return m_decelerating; }
    bool isAnimatingOffset() const { return m_animation != nullptr; }

    // Offsets the content can rest at (the insets included).
    Point minimumContentOffset() const;
    Point maximumContentOffset() const;
    bool canScrollHorizontally() const;
    bool canScrollVertically() const;

    // Where paging comes to rest along one axis: the page nearest the offset, or the next one
    // in the direction of a fling, never more than one page from where the drag began.
    static double pagingRestOffset(double offset, double velocity, double pageLength, double dragStartOffset, double minOffset, double maxOffset);

    // The drag itself, in window points; the pan recogniser calls these, and so may tests.
    void beginDrag(Point);
    void dragTo(Point, double timestamp);
    void endDrag(Point velocity);

    // Pull-to-refresh views. Attaching one adds it to the view and makes the view bounce
    // vertically; null detaches.
    std::shared_ptr<RefreshView> refreshHeader() const { return m_refreshHeader; }
    void setRefreshHeader(std::shared_ptr<RefreshView>);
    std::shared_ptr<RefreshView> refreshFooter() const { return m_refreshFooter; }
    void setRefreshFooter(std::shared_ptr<RefreshView>);
    // Takes up the insets that a refreshing header (top) or footer (bottom) holds open.
    void updateRefreshInset();

    void layoutSubviews() override;
    // A touch that lands on an element (a row, an item) is the list's: it highlights the
    // element and a lift on the same element taps it. Other touches go on to the next responder.
    void touchesBegan(const Touch&) override;
    void touchesMoved(const Touch&) override;
    void touchesEnded(const Touch&) override;
    void touchesCancelled(const Touch&) override;

protected:
    // Lists say which element lies under a touch, and what highlighting and tapping one does.
    virtual std::optional<IndexPath> elementAtTouch(const Touch&) { return std::nullopt; }
    virtual void highlightElement(std::optional<IndexPath>) { }
    virtual void tapElement(IndexPath) { }

    // Every change of the content offset comes here first, then to the delegate.
    virtual void contentOffsetDidChange() { }
    // A new size of the view or of its content brings a resting offset back into range.
    void frameSizeDidChange() override;

private:
    struct OffsetAnimation;
    void applyOffset(Point);
    void keepOffsetInRange();
    void notifyDidScroll();
    void startAnimation(Point target, double duration, bool fromDrag);
    void stopAnimation();
    void tick();
    void startDeceleration(Point velocity);
    Point clampedOffset(Point) const;
    Point rubberBanded(Point) const;
    void finishDeceleration();

    Size m_contentSize;
    EdgeInsets m_contentInset;
    EdgeInsets m_automaticInset;
    EdgeInsets m_refreshInset;
    bool m_pagingEnabled { false };
    bool m_bounces { true };
    bool m_alwaysBounceVertical { false };
    bool m_alwaysBounceHorizontal { false };
    bool m_scrollEnabled { true };
    bool m_scrollsToTop { true };
    bool m_showsHorizontalScrollIndicator { true };
    bool m_showsVerticalScrollIndicator { true };
    std::weak_ptr<ScrollViewDelegate> m_delegate;

    bool m_dragging { false };
    bool m_decelerating { false };
    Point m_dragStartOffset;
    Point m_dragStartTouch;
    std::unique_ptr<OffsetAnimation> m_animation;
    Point m_velocity;
    double m_lastTick { 0 };
    TimerHandle m_timer;
    std::optional<ViewAnimation::Activity> m_moving;
    std::shared_ptr<GestureRecognizer> m_pan;
    std::shared_ptr<RefreshView> m_refreshHeader;
    std::shared_ptr<RefreshView> m_refreshFooter;
    std::optional<IndexPath> m_touchElement;
    bool m_touchForwarded { false };
};

}
