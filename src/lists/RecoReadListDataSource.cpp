/*
 * Makes the recommended-reading card for each row. It takes a cell from the table by the stored
 * reuse identifier, or builds one in the stored style, then fills it from the shared entries at
 * the row's index.
 */
#include "lists/RecoReadListDataSource.h"

#include "lists/RecoReadTableViewCell.h"

namespace tamsola {

RecoReadListDataSource::RecoReadListDataSource(std::shared_ptr<ReadingEntryLists> entries, std::string reuseIdentifier, NewRows newRows, kit::TableViewCellStyle style)
    : ReadingListDataSource(std::move(entries))
    , m_reuseIdentifier(std::move(reuseIdentifier))
    , m_newRows(newRows)
    , m_style(style)
{
}

std::shared_ptr<kit::TableViewCell> RecoReadListDataSource::cellForRowAtIndexPath(kit::TableView& table, kit::IndexPath indexPath)
{
    std::shared_ptr<RecoReadTableViewCell> cell;
    if (m_newRows == NewRows::Registered) {
        // Registered rows rely on the table returning a RecoReadTableViewCell for the identifier;
        // the static cast does not check it.
        cell = std::static_pointer_cast<RecoReadTableViewCell>(table.dequeueReusableCellWithIdentifier(m_reuseIdentifier, indexPath));
    } else {
        // Without registration the dequeue may return nothing or a cell of another class; both
        // cases fall back to a new cell.
        cell = std::dynamic_pointer_cast<RecoReadTableViewCell>(table.dequeueReusableCellWithIdentifier(m_reuseIdentifier));
        if (!cell)
            cell = kit::make<RecoReadTableViewCell>(m_style, m_reuseIdentifier);
    }
    // For a row past the end of the entries, showRow leaves a recycled cell's earlier inputs in
    // place.
    cell->showRow(entries(), static_cast<size_t>(indexPath.row));
    return cell;
}

}
