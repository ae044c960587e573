#include "home/MainViewController.h"

#include "api/ReadingLists.h"
#include "home/RankTableViewCell.h"
#include "home/RankingListDataSource.h"
#include "kit/core/Log.h"
#include "kit/ui/ProgressHUD.h"
#include "kit/ui/RefreshFooter.h"
#include "kit/ui/RefreshHeader.h"
#include "support/PullToRefresh.h"

// The ranking, page 3 of the pager: the ranked readings in entryLists2 (rule set M), loaded at
// the first arrival on the page, paged and pulled, narrowed by the ranking filter. Its table
// rankTableView takes its rows from m_rankRows, which reloads it when the entries change.

namespace tamsola {

namespace {

void setSeparatorsByRows(kit::TableView* table, const ReadingEntryLists& lists)
{
    if (table)
        table->setSeparatorStyle(lists.empty() ? kit::TableViewCellSeparatorStyle::None : kit::TableViewCellSeparatorStyle::SingleLine);
}

}

// The ranking's paging: every next page moves the page on, whether or not it had entries, and
// shows no end-of-list text. The filter is logged before each page. The waiting overlay goes
// with every reply, and also where no reply will come: the role has no ranking, or the request
// failed with nothing kept.
void MainViewController::createRankLoader()
{
    std::weak_ptr<MainViewController> weak = weakSelf<MainViewController>();
    ReadingListLoader::Policy policy;
    policy.fetch = [weak](ReadingListLoader::Load load, int64_t pageNumber, ReadingListLoader::Reply reply, ReadingListLoader::NoReply failed) {
        auto screen = weak.lock();
        if (!screen)
            return false;
        const Login* user = screen->login.get();
        if (load == ReadingListLoader::Load::FilteredReload)
            return api::rankFiltered(user, screen->IDDict, std::move(reply), std::move(failed));
        kit::log("%@", screen->IDDict);
        return api::rank(user, screen->IDDict.isNil() ? nullptr : &screen->IDDict, pageNumber, std::move(reply), std::move(failed));
    };
    policy.advance = [] { return PageAdvance::Always; };
    auto closeOverlay = [weak](ReadingListLoader::Load) {
        auto screen = weak.lock();
        if (screen && screen->hud)
            screen->hud->hide(kit::Animated::No);
    };
    policy.loaded = [weak, closeOverlay](const ReadingListLoader::Loaded& loaded) {
        auto screen = weak.lock();
        if (!screen)
            return;
        if (loaded.applied)
            setSeparatorsByRows(screen->rankTableView.get(), *screen->entryLists2);
        closeOverlay(loaded.load);
        if (loaded.load != ReadingListLoader::Load::FilteredReload)
            screen->createRank();
    };
    policy.unanswered = closeOverlay;
    m_rankLoader = std::make_unique<ReadingListLoader>(weak, entryLists2, page2, std::move(policy));
}

// First page: replaces the rows (first arrival on the page, pull-down, praise).
void MainViewController::getRankData()
{
    m_rankLoader->firstPage();
}

// Next page: appends to the rows (pull-up).
void MainViewController::getRankDataRefresh()
{
    m_rankLoader->nextPage();
}

// The ranking filter was confirmed (its filter in the user information): the filtered first
// page, asked for without the reply cache.
void MainViewController::rankTableViewReloadData(const kit::Notification& note)
{
    mb();
    IDDict = note.userInfo.copy();
    m_rankLoader->filteredReload();
}

// Builds rankTableView inside beaBaseView at the first reply, with m_rankRows as its data source
// and delegate.
void MainViewController::createRank()
{
    if (rankTableView)
        return;
    rankTableView = kit::make<kit::TableView>(beaBaseView->bounds(), kit::TableViewStyle::Plain);
    ReadingListDataSource::attach(m_rankRows, rankTableView);
    rankTableView->setRowHeight(RankTableViewCell::rowHeight);
    rankTableView->setSeparatorStyle(kit::TableViewCellSeparatorStyle::None);
    rankTableView->setSeparatorInset({});
    beaBaseView->addSubview(rankTableView);
    setupRefresh2();
}

// Pull-to-refresh of rankTableView: both end at once; the rows change when the reply arrives.
void MainViewController::setupRefresh2()
{
    auto footerTexts = PullToRefresh::standardFooterTexts();
    footerTexts.refreshing = "正在加载数据";
    PullToRefresh::attach(*rankTableView, weakSelf<MainViewController>(), &MainViewController::headerRereshing2, &MainViewController::footerRereshing2,
        PullToRefresh::standardHeaderTexts(), footerTexts);
}

void MainViewController::headerRereshing2()
{
    getRankData();
    rankTableView->refreshHeader()->endRefreshing();
}

void MainViewController::footerRereshing2()
{
    getRankDataRefresh();
    rankTableView->refreshFooter()->endRefreshing();
}

}
