#pragma once

#include "home/ReadingListDataSource.h"

namespace tamsola {

// The rows of the recommended tab's table, recoTableView: one "reco" row per recommended
// reading. The tab itself (loading, paging, filters, the table) lives in
// MainViewControllerRecommended.cpp.
class RecommendedListDataSource final : public ReadingListDataSource {
public:
    RecommendedListDataSource(std::shared_ptr<const ReadingEntryLists> entries, std::weak_ptr<MainViewController> home)
        : ReadingListDataSource(ReadingList::Recommended, std::move(entries), std::move(home))
    {
    }

    // A RecoReadTableViewCell under "reco" (the table registers the class), given the row's
    // entry record, article, student and reading role.
    std::shared_ptr<kit::TableViewCell> cellForRowAtIndexPath(kit::TableView&, kit::IndexPath) override;
};

}
