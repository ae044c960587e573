#pragma once

#include "lists/ReadingListDataSource.h"

namespace tamsola {

// The rows of the readings overlay's table, STTableView: one row per reading of the signed-in
// student, or of a teacher's students. The overlay itself (loading, paging, showing and hiding)
// lives in MainViewControllerReadings.cpp.
class ReadingsListDataSource final : public ReadingListDataSource {
public:
    using ReadingListDataSource::ReadingListDataSource;

    // A StudentReadTableViewCell under "student", given the row's entry record, article,
    // student and reading role, and whether the reading is still unrated.
    std::shared_ptr<kit::TableViewCell> cellForRowAtIndexPath(kit::TableView&, kit::IndexPath) override;
};

}
