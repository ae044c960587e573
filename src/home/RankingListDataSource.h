#pragma once

#include "lists/ReadingListDataSource.h"

namespace tamsola {

// The rows of the ranking's table, rankTableView: one "rank" row per ranked reading. The tab
// itself (loading, paging, filters, the table) lives in MainViewControllerRankings.cpp.
class RankingListDataSource final : public ReadingListDataSource {
public:
    using ReadingListDataSource::ReadingListDataSource;

    // A recycled "rank" row, or a new one from its interface file, given the row's entry record,
    // student and article, and styled by its place alone: the first three with a medal on their
    // own colour and white texts, the others with a numbered badge.
    std::shared_ptr<kit::TableViewCell> cellForRowAtIndexPath(kit::TableView&, kit::IndexPath) override;
    // Rows run their separators and margins from edge to edge.
    void willDisplayCell(kit::TableView&, kit::TableViewCell&, kit::IndexPath) override;
};

}
