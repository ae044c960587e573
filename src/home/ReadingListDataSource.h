#pragma once

#include <memory>

#include "kit/ui/TableView.h"

namespace tamsola {

class MainViewController;
class ReadingEntryLists;

// The three reading lists of the home screen, by the suffix of their lists: the recommended tab
// (none), the readings overlay (1) and the ranking (2).
enum class ReadingList {
    Recommended,
    Readings,
    Ranking,
};

// What the table of one reading list of the home screen asks: one section with a row per entry
// of the list's entries, and a row tap, which the home screen turns into the reading's detail
// page. Each list's own subclass makes its rows (and says whatever else its table asks). The home
// screen owns it and shares the entries with it; the table holds it weakly, and it holds the
// home screen weakly.
class ReadingListDataSource : public kit::TableViewDataSource,
                              public kit::TableViewDelegate {
public:
    ReadingListDataSource(ReadingList, std::shared_ptr<const ReadingEntryLists>, std::weak_ptr<MainViewController> home);

    ReadingList list() const { return m_list; }
    const ReadingEntryLists& entries() const { return *m_entries; }

    long numberOfRowsInSection(kit::TableView&, long section) override;
    void didSelectRowAtIndexPath(kit::TableView&, kit::IndexPath) override;

protected:
    std::shared_ptr<MainViewController> home() const { return m_home.lock(); }

private:
    ReadingList m_list;
    std::shared_ptr<const ReadingEntryLists> m_entries;
    std::weak_ptr<MainViewController> m_home;
};

}
