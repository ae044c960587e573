#include "home/MainViewController.h"

#include "home/RecommendedListDataSource.h"

// The recommended tab, page 2 of the pager: the readings the server recommends to the signed-in
// user, in entryLists (rule set R), paged and pulled, narrowed by the recommendation filter. Its
// table recoTableView takes its rows from RecommendedListDataSource; the shell counts the rows
// and opens a tapped reading. The tab is not built yet: each method below is its place.

namespace tamsola {

// First page: replaces the rows (start-up, pull-down, praise).
void MainViewController::getRecoData() { }

// Next page: appends to the rows (pull-up).
void MainViewController::getRecoData1() { }

// The recommendation filter was confirmed (its filter in the user information).
void MainViewController::recommendTableViewReloadData(const kit::Notification&) { }

// Builds recoTableView on the pager's second page at start-up, with m_recoRows as its data
// source and delegate; reloads it afterwards.
void MainViewController::createRecRead() { }

// Pull-to-refresh of recoTableView.
void MainViewController::setupRefresh1() { }
void MainViewController::headerRereshing1() { }
void MainViewController::footerRereshing1() { }

}
