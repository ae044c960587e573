#pragma once

#include <functional>
#include <memory>

#include "kit/ui/TableView.h"

namespace tamsola {

class ReadingEntryLists;
struct ReadingEntry;

// What the table of one reading list asks (the home screen's lists, the search results): one
// section with a row per entry of the list's entries, and a row tap, which hands the row's entry
// to the owner's select handler. Each kind of row has its own subclass, which makes the rows.
// The owner screen owns it and shares the entries with it; the table holds it weakly. Once
// attached to its table, it reloads the table whenever the entries change.
class ReadingListDataSource : public kit::TableViewDataSource,
                              public kit::TableViewDelegate {
public:
    using SelectHandler = std::function<void(const ReadingEntry&)>;

    explicit ReadingListDataSource(std::shared_ptr<ReadingEntryLists>);

    const ReadingEntryLists& entries() const { return *m_entries; }
    void setSelectHandler(SelectHandler handler) { m_select = std::move(handler); }

    // Whether the rows also answer the table's delegate calls (the row tap), or the owner does.
    enum class AsDelegate {
        Yes,
        No,
    };
    // Becomes the table's data source (and delegate), and reloads it when the entries change.
    static void attach(const std::shared_ptr<ReadingListDataSource>&, const std::shared_ptr<kit::TableView>&, AsDelegate = AsDelegate::Yes);

    long numberOfRowsInSection(kit::TableView&, long section) override;
    // A row past the end opens nothing.
    void didSelectRowAtIndexPath(kit::TableView&, kit::IndexPath) override;

private:
    std::shared_ptr<ReadingEntryLists> m_entries;
    SelectHandler m_select;
};

}
