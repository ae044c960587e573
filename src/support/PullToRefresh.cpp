/*
 * Builds the pull-to-refresh controls of a list: each add function attaches the kit header or
 * footer to the scroll view, sets its three texts and returns it.
 */
#include "support/PullToRefresh.h"

#include "kit/ui/RefreshFooter.h"
#include "kit/ui/RefreshHeader.h"

namespace tamsola {

const PullToRefresh::Texts& PullToRefresh::standardHeaderTexts()
{
    // A function-local static is built once on first call, so the reference it returns, also used
    // as a default argument, stays valid for the program's life.
    static const Texts texts { "下拉可以刷新了", "松开马上刷新了", "正在加载" };
    return texts;
}

const PullToRefresh::Texts& PullToRefresh::standardFooterTexts()
{
    static const Texts texts { "上拉可以加载更多数据了", "松开马上加载更多数据了", "正在加载" };
    return texts;
}

std::shared_ptr<kit::RefreshHeader> PullToRefresh::addHeader(kit::ScrollView& list, std::function<void()> pulledDown, const Texts& texts)
{
    // Every header gets the same dateKey, so all of them share one last-refresh time.
    auto header = kit::RefreshHeader::attach(list, std::move(pulledDown), dateKey);
    header->setPullText(texts.pull);
    header->setReleaseText(texts.release);
    header->setRefreshingText(texts.refreshing);
    return header;
}

std::shared_ptr<kit::RefreshFooter> PullToRefresh::addFooter(kit::ScrollView& list, std::function<void()> pulledUp, const Texts& texts)
{
    auto footer = kit::RefreshFooter::attach(list, std::move(pulledUp));
    footer->setPullText(texts.pull);
    footer->setReleaseText(texts.release);
    footer->setRefreshingText(texts.refreshing);
    return footer;
}

}
