#include "home/MainViewController.h"

#include "home/RankingListDataSource.h"
#include "kit/ui/ProgressHUD.h"

// The ranking, page 3 of the pager: the ranked readings in entryLists2 (rule set M), loaded at
// the first arrival on the page, paged and pulled, narrowed by the ranking filter. Its table
// rankTableView takes its rows from RankingListDataSource; the shell counts the rows and opens a
// tapped reading. The tab is not built yet: each method below is its place.

namespace tamsola {

// First page: replaces the rows (first arrival on the page, pull-down, praise).
void MainViewController::getRankData()
{
    // Nothing answers yet; the overlay that the first arrival on the ranking page opened closes
    // as the ranking's reply would close it.
    if (hud)
        hud->hide(kit::Animated::No);
}

// Next page: appends to the rows (pull-up).
void MainViewController::getRankDataRefresh() { }

// The ranking filter was confirmed (its filter in the user information).
void MainViewController::rankTableViewReloadData(const kit::Notification&) { }

// Builds rankTableView inside beaBaseView at the first reply, with m_rankRows as its data source
// and delegate; reloads it afterwards.
void MainViewController::createRank() { }

// Pull-to-refresh of rankTableView.
void MainViewController::setupRefresh2() { }
void MainViewController::headerRereshing2() { }
void MainViewController::footerRereshing2() { }

}
