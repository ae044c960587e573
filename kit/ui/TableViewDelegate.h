#pragma once

#include <memory>

#include "kit/ui/Forward.h"
#include "kit/ui/IndexPath.h"
#include "kit/ui/ScrollView.h"

namespace kit {

// How a table sizes its rows and section headers, and what it reports (row taps, rows about
// to show, scrolling). The defaults use the table's rowHeight and sectionHeaderHeight.
class TableViewDelegate : public virtual ScrollViewDelegate {
public:
    virtual double heightForRowAtIndexPath(TableView&, IndexPath);
    virtual double heightForHeaderInSection(TableView&, long section);
    virtual std::shared_ptr<View> viewForHeaderInSection(TableView&, long) { return nullptr; }
    virtual void willDisplayCell(TableView&, TableViewCell&, IndexPath) { }
    virtual void didSelectRowAtIndexPath(TableView&, IndexPath) { }
    virtual void didDeselectRowAtIndexPath(TableView&, IndexPath) { }
};

}
