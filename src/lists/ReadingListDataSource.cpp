/*
 * Answers a reading list's row count and row taps from the shared entries. attach() makes one
 * instance a table's data source, and optionally its delegate, and installs the change handler on
 * the entries.
 */
#include "lists/ReadingListDataSource.h"

#include "models/ReadingEntryLists.h"

namespace tamsola {

ReadingListDataSource::ReadingListDataSource(std::shared_ptr<ReadingEntryLists> entries)
    : m_entries(std::move(entries))
{
}

void ReadingListDataSource::attach(const std::shared_ptr<ReadingListDataSource>& rows, const std::shared_ptr<kit::TableView>& table, AsDelegate asDelegate)
{
    table->setDataSource(rows);
    if (asDelegate == AsDelegate::Yes)
        table->setDelegate(rows);
    // The handler holds the table weakly, so it does not keep the table alive, and it reloads
    // nothing once the table is gone. setChangeHandler replaces any earlier handler, so only the
    // last attached table reloads.
    std::weak_ptr<kit::TableView> weakTable = table;
    rows->m_entries->setChangeHandler([weakTable] {
        if (auto shown = weakTable.lock())
            shown->reloadData();
    });
}

long ReadingListDataSource::numberOfRowsInSection(kit::TableView&, long)
{
    return static_cast<long>(m_entries->size());
}

void ReadingListDataSource::didSelectRowAtIndexPath(kit::TableView&, kit::IndexPath indexPath)
{
    // A negative row, a row at or past size(), or no select handler set yet all return without
    // calling anything.
    if (indexPath.row < 0 || static_cast<size_t>(indexPath.row) >= m_entries->size() || !m_select)
        return;
    m_select(m_entries->entry(static_cast<size_t>(indexPath.row)));
}

}
