/*
 * Places the header just above the content's origin, measures how far the content is pulled down
 * past where it rests, and scrolls to the minimum offset to reveal it once refreshing starts. When
 * a refresh ends it records the time: in memory when the date key is empty, otherwise in the user
 * defaults. It draws the state text, the last-refresh line and the arrow or spinner.
 */
#include "kit/ui/RefreshHeader.h"

#include "kit/core/DateFormat.h"
#include "kit/core/Value.h"
#include "kit/render/Painter.h"
#include "kit/store/UserDefaults.h"
#include "kit/ui/ScrollView.h"

namespace kit {

RefreshHeader::RefreshHeader(std::string dateKey)
    : RefreshView("下拉可以刷新了", "松开马上刷新了", "正在刷新")
    , m_dateKey(std::move(dateKey))
{
    // The negative y puts the header above the content; its width stays 0 until
    // scrollViewContentSizeDidChange copies the scroll view's width.
    setFrame({ 0, -defaultHeight, 0, defaultHeight });
}

std::shared_ptr<RefreshHeader> RefreshHeader::attach(ScrollView& scrollView, Action action, std::string dateKey)
{
    auto header = make<RefreshHeader>(std::move(dateKey));
    header->setRefreshingAction(std::move(action));
    scrollView.setRefreshHeader(header);
    return header;
}

std::optional<double> RefreshHeader::lastRefreshTime() const
{
    // With no key, only this header's own in-memory time counts; with a key, only the stored
    // number does, so every header under that key shows it.
    if (m_dateKey.empty())
        return m_lastRefreshTime;
    Value stored = UserDefaults::standard().objectForKey(m_dateKey);
    if (!stored.isNumber())
        return std::nullopt;
    return stored.doubleValue();
}

std::string RefreshHeader::lastRefreshText() const
{
    auto time = lastRefreshTime();
    if (!time)
        return "最后更新：无记录";
    // The time counts as today when both dates give the same day string; then only hour and minute
    // are shown, otherwise month and day as well.
    bool today = formatDate(*time, "yyyy-MM-dd") == formatDate(wallTime(), "yyyy-MM-dd");
    return "最后更新：" + (today ? "今天 " + formatDate(*time, "HH:mm") : formatDate(*time, "MM-dd HH:mm"));
}

void RefreshHeader::refreshDidEnd()
{
    double now = wallTime();
    m_lastRefreshTime = now;
    if (m_dateKey.empty())
        return;
    UserDefaults::standard().setObject(Value(now), m_dateKey);
    UserDefaults::standard().synchronize();
}

void RefreshHeader::scrollViewContentSizeDidChange(ScrollView& scrollView)
{
    double height = frame().height();
    setFrame({ 0, -height, scrollView.bounds().width(), height });
}

double RefreshHeader::pullDistance(const ScrollView& scrollView) const
{
    // Subtracting the held inset measures from where the content rests without the refresh's own
    // inset; for example, top inset 64, nothing held and offset -120 give a distance of 56.
    double restingTop = scrollView.adjustedContentInset().top - heldInset().top;
    return -(scrollView.contentOffset().y + restingTop);
}

std::optional<Point> RefreshHeader::revealOffset(const ScrollView& scrollView) const
{
    return Point { scrollView.contentOffset().x, scrollView.minimumContentOffset().y };
}

void RefreshHeader::draw(Painter& painter)
{
    Rect b = bounds();
    double h = b.height();
    painter.drawText(stateText(), { 0, h / 2 - 20, b.width(), 20 }, Font::boldSystemFont(14), Color::rgb255(90, 90, 90), TextAlignment::Center, 1);
    painter.drawText(lastRefreshText(), { 0, h / 2 + 2, b.width(), 18 }, Font::systemFont(12), Color::rgb255(120, 120, 120), TextAlignment::Center, 1);
    drawIndicator(painter, { b.width() / 2 - 100, h / 2 }, state() == RefreshState::Pulling);
}

}
