#pragma once

#include <memory>

#include "kit/ui/Forward.h"
#include "kit/ui/IndexPath.h"

namespace kit {

// What a table shows: sections, rows per section, and the cell of each visible row.
class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;
    virtual long numberOfSectionsInTableView(TableView&) { return 1; }
    virtual long numberOfRowsInSection(TableView&, long section) = 0;
    virtual std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView&, IndexPath) = 0;
};

}
