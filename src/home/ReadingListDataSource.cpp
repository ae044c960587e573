/*
 * Forwards the parts that all reading lists share to the home screen. Row counts and row taps go
 * to MainViewController, tagged with this source's list kind, so one screen answers for all three
 * tables.
 */
#include "home/ReadingListDataSource.h"

#include "home/MainViewController.h"
#include "models/ReadingEntryLists.h"

namespace tamsola {

ReadingListDataSource::ReadingListDataSource(ReadingList list, std::shared_ptr<const ReadingEntryLists> entries, std::weak_ptr<MainViewController> home)
    : m_list(list)
    , m_entries(std::move(entries))
    , m_home(std::move(home))
{
}

long ReadingListDataSource::numberOfRowsInSection(kit::TableView&, long section)
{
    auto screen = home();
    // Once the home screen is gone the weak pointer no longer locks, and the table reports no
    // rows.
    return screen ? screen->numberOfRowsInSection(m_list, section) : 0;
}

void ReadingListDataSource::didSelectRowAtIndexPath(kit::TableView&, kit::IndexPath indexPath)
{
    if (auto screen = home())
        screen->didSelectRowAtIndexPath(m_list, indexPath);
}

}
