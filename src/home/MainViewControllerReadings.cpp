#include "home/MainViewController.h"

#include "home/ReadingsListDataSource.h"

// The readings overlay: the signed-in student's own readings, or a teacher's students' readings,
// laid over the tabs by the side menu, in entryLists1 (rule set M), paged and pulled. Its view
// ceSTView holds the table STTableView, which takes its rows from ReadingsListDataSource; the
// shell counts the rows and opens a tapped reading. The overlay is not built yet: each method
// below is its place.

namespace tamsola {

// First page: replaces the rows (side menu, pull-down, praise, rating).
void MainViewController::mineDataHandel() { }

// Next page: appends to the rows (pull-up).
void MainViewController::mineDataHandelRefresh() { }

// The side menu's first item: hides the overlay.
void MainViewController::hideSTRead(const kit::Notification&) { }

// The side menu's second item: the waiting overlay and the first page.
void MainViewController::handelMineData(const kit::Notification&) { }

// Builds ceSTView and STTableView at the first reply, with m_STRows as the table's data source
// and delegate; shows and reloads them afterwards.
void MainViewController::createSTRead() { }

// Pull-to-refresh of STTableView.
void MainViewController::setupRefresh() { }
void MainViewController::headerRereshing() { }
void MainViewController::footerRereshing() { }

}
