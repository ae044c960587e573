#include "kit/ui/RefreshFooter.h"

#include <algorithm>

#include "kit/render/Painter.h"
#include "kit/ui/ScrollView.h"

namespace kit {

RefreshFooter::RefreshFooter()
    : RefreshView("上拉可以加载更多数据了", "松开马上加载更多数据了", "正在加载")
{
    setFrame({ 0, 0, 0, defaultFooterHeight });
}

std::shared_ptr<RefreshFooter> RefreshFooter::attach(ScrollView& scrollView, Action action)
{
    auto footer = make<RefreshFooter>();
    footer->setRefreshingAction(std::move(action));
    scrollView.setRefreshFooter(footer);
    return footer;
}

void RefreshFooter::scrollViewContentSizeDidChange(ScrollView& scrollView)
{
    // Under the last row; when the rows do not fill the view, just below its visible part, so
    // that an empty or short list shows no footer until it is pulled up.
    EdgeInsets inset = scrollView.adjustedContentInset();
    double headerHeld = scrollView.refreshHeader() ? scrollView.refreshHeader()->heldInset().top : 0;
    double visibleHeight = scrollView.bounds().height() - (inset.top - headerHeld) - (inset.bottom - heldInset().bottom);
    setFrame({ 0, std::max(scrollView.contentSize().height, visibleHeight), scrollView.bounds().width(), frame().height() });
}

EdgeInsets RefreshFooter::refreshingInset() const
{
    // Room for the gap between a short list's end and the footer too, so that it comes into sight.
    double gap = 0;
    if (auto* list = scrollView())
        gap = std::max(0.0, frame().y() - list->contentSize().height);
    return { 0, 0, frame().height() + gap, 0 };
}

double RefreshFooter::pullDistance(const ScrollView& scrollView) const
{
    EdgeInsets inset = scrollView.adjustedContentInset();
    double bottom = inset.bottom - heldInset().bottom;
    double endOffset = std::max(scrollView.contentSize().height + bottom - scrollView.bounds().height(), -inset.top);
    return scrollView.contentOffset().y - endOffset;
}

std::optional<Point> RefreshFooter::revealOffset(const ScrollView& scrollView) const
{
    return Point { scrollView.contentOffset().x, scrollView.maximumContentOffset().y };
}

void RefreshFooter::draw(Painter& painter)
{
    Rect b = bounds();
    double h = b.height();
    painter.drawText(stateText(), { 0, h / 2 - 10, b.width(), 20 }, Font::boldSystemFont(14), Color::rgb255(90, 90, 90), TextAlignment::Center, 1);
    drawIndicator(painter, { b.width() / 2 - 110, h / 2 }, state() != RefreshState::Pulling);
}

}
