#pragma once

#include "home/ReadingListDataSource.h"

namespace tamsola {

// The rows of the ranking's table, rankTableView: one "rank" row per ranked reading. The tab
// itself (loading, paging, filters, the table) lives in MainViewControllerRankings.cpp.
class RankingListDataSource final : public ReadingListDataSource {
public:
    RankingListDataSource(std::shared_ptr<const ReadingEntryLists> entries, std::weak_ptr<MainViewController> home)
        : ReadingListDataSource(ReadingList::Ranking, std::move(entries), std::move(home))
    {
    }

    // A "rank" row from its interface file, given the row's entries. Until the row exists the
    // table shows plain rows.
    std::shared_ptr<kit::TableViewCell> cellForRowAtIndexPath(kit::TableView&, kit::IndexPath) override;
};

}
