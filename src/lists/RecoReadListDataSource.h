#pragma once

#include <string>

#include "kit/ui/TableViewCell.h"
#include "lists/ReadingListDataSource.h"

namespace tamsola {

// The rows of a list of readings shown as recommended-reading cards (RecoReadTableViewCell): the
// recommended tab's table, recoTableView, and the search results. Each row is given its entry's
// record, article, student and reading role.
class RecoReadListDataSource final : public ReadingListDataSource {
public:
    // How a row is made when none is there to recycle: by the class the table registered for
    // the identifier, or here, in `style`.
    enum class NewRows {
        Registered,
        Made,
    };

    RecoReadListDataSource(std::shared_ptr<ReadingEntryLists> entries, std::string reuseIdentifier, NewRows, kit::TableViewCellStyle style = kit::TableViewCellStyle::Default);

    std::shared_ptr<kit::TableViewCell> cellForRowAtIndexPath(kit::TableView&, kit::IndexPath) override;

private:
    std::string m_reuseIdentifier;
    NewRows m_newRows;
    kit::TableViewCellStyle m_style;
};

}
