/*
 * Makes the recommended tab's rows by handing the shared entries and the row index to a recycled
 * RecoReadTableViewCell, which fills itself.
 */
#include "home/RecommendedListDataSource.h"

#include "home/MainViewController.h"
#include "home/RecoReadTableViewCell.h"

namespace tamsola {

std::shared_ptr<kit::TableViewCell> RecommendedListDataSource::cellForRowAtIndexPath(kit::TableView& table, kit::IndexPath indexPath)
{
    // static_pointer_cast does no class check, so it relies on the table having registered
    // RecoReadTableViewCell under this identifier.
    auto cell = std::static_pointer_cast<RecoReadTableViewCell>(table.dequeueReusableCellWithIdentifier(RecoReadTableViewCell::reuseIdentifier, indexPath));
    cell->showRow(entries(), static_cast<size_t>(indexPath.row));
    return cell;
}

}
