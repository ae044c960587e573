/*
 * Runs the state machine shared by header and footer. Each scroll during a drag switches between
 * Idle and Pulling by comparing the subclass's pull distance with this view's height. Releasing
 * the drag while Pulling begins refreshing. Beginning and ending refreshing then widen or shrink
 * the scroll view's inset and move its offset. Subclasses supply the distance, the inset held
 * while refreshing and the offset that reveals them.
 */
#include "kit/ui/RefreshView.h"

#include <algorithm>
#include <cmath>

#include "kit/render/Painter.h"
#include "kit/ui/ScrollView.h"

namespace kit {

RefreshView::RefreshView(std::string pull, std::string release, std::string refreshing)
    : m_pullText(std::move(pull))
    , m_releaseText(std::move(release))
    , m_refreshingText(std::move(refreshing))
{
}

void RefreshView::setPullText(std::string text)
{
    m_pullText = std::move(text);
    setNeedsDisplay();
}

void RefreshView::setReleaseText(std::string text)
{
    m_releaseText = std::move(text);
    setNeedsDisplay();
}

void RefreshView::setRefreshingText(std::string text)
{
    m_refreshingText = std::move(text);
    setNeedsDisplay();
}

const std::string& RefreshView::stateText() const
{
    switch (m_state) {
    case RefreshState::Pulling:
        return m_releaseText;
    case RefreshState::Refreshing:
        return m_refreshingText;
    case RefreshState::Idle:
        break;
    }
    return m_pullText;
}

ScrollView* RefreshView::scrollView() const
{
    return dynamic_cast<ScrollView*>(superview());
}

void RefreshView::setState(RefreshState state)
{
    if (state == m_state)
        return;
    m_state = state;
    setNeedsDisplay();
}

void RefreshView::scrollViewDidScroll(ScrollView& scrollView)
{
    // The state is frozen while refreshing, and only a finger can pull, so bouncing back after
    // release never changes it; for example, a 54-point view turns Pulling at 55 points.
    if (m_state == RefreshState::Refreshing || !scrollView.isDragging())
        return;
    setState(pullDistance(scrollView) > frame().height() ? RefreshState::Pulling : RefreshState::Idle);
}

void RefreshView::scrollViewDidEndDragging(ScrollView&)
{
    if (m_state == RefreshState::Pulling)
        beginRefreshing();
}

void RefreshView::beginRefreshing()
{
    if (m_state == RefreshState::Refreshing)
        return;
    // A strong reference lasts for the rest of the call, in case the action or the scroll view's
    // callbacks drop the scroll view's ownership of this view.
    auto keep = weak_from_this().lock();
    setState(RefreshState::Refreshing);
    if (auto* sv = scrollView()) {
        // The state must already be Refreshing, because heldInset, which updateRefreshInset reads,
        // is nonzero only then.
        sv->updateRefreshInset();
        // A finger still on the content is not fought; otherwise the offset animates to the reveal
        // point.
        if (auto offset = revealOffset(*sv); offset && !sv->isDragging())
            sv->setContentOffset(*offset, Animated::Yes);
    }
    if (auto action = m_action)
        action();
}

void RefreshView::endRefreshing()
{
    if (m_state != RefreshState::Refreshing)
        return;
    auto keep = weak_from_this().lock();
    setState(RefreshState::Idle);
    // The hook runs once the state is Idle, and after it the scroll view's held inset drops to
    // nothing.
    refreshDidEnd();
    if (auto* sv = scrollView()) {
        sv->updateRefreshInset();
        if (!sv->isDragging()) {
            Point offset = sv->contentOffset();
            Point minimum = sv->minimumContentOffset();
            Point maximum = sv->maximumContentOffset();
            // Without the held inset, the offset can fall outside the narrower range; for example,
            // y -118 with a new minimum of -64 animates to -64.
            Point rest { std::clamp(offset.x, minimum.x, maximum.x), std::clamp(offset.y, minimum.y, maximum.y) };
            if (rest != offset)
                sv->setContentOffset(rest, Animated::Yes);
        }
    }
}

void RefreshView::drawIndicator(Painter& painter, Point c, bool arrowUp) const
{
    const Color gray = Color::rgb255(150, 150, 150);
    if (isRefreshing()) {
        painter.strokeArc(c, 9, 0, 1.5 * M_PI, gray, 2);
        return;
    }
    // The sign d flips the arrow. With arrowUp the shaft runs from 10 below the centre to 8 above
    // it, and the head's tip sits 11 above the centre.
    double d = arrowUp ? -1 : 1;
    painter.drawLine({ c.x, c.y - 10 * d }, { c.x, c.y + 8 * d }, gray, 2);
    painter.fillPolygon({ { c.x - 6, c.y + 3 * d }, { c.x + 6, c.y + 3 * d }, { c.x, c.y + 11 * d } }, gray);
}

}
