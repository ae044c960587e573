/*
 * Default row and header heights read back the table's own rowHeight and sectionHeaderHeight.
 */
#include "kit/ui/TableViewDelegate.h"

#include "kit/ui/TableView.h"

namespace kit {

double TableViewDelegate::heightForRowAtIndexPath(TableView& tableView, IndexPath)
{
    return tableView.rowHeight();
}

double TableViewDelegate::heightForHeaderInSection(TableView& tableView, long)
{
    return tableView.sectionHeaderHeight();
}

}
