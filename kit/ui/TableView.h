#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/ui/IndexPath.h"
#include "kit/ui/ReusePool.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/TableViewCell.h"
#include "kit/ui/TableViewDataSource.h"
#include "kit/ui/TableViewDelegate.h"
#include "kit/ui/TableViewLayout.h"

namespace kit {

enum class TableViewStyle {
    Plain,
};
enum class TableViewCellSeparatorStyle {
    None,
    SingleLine,
};
enum class TableViewScrollPosition {
    None,
    Top,
    Middle,
    Bottom,
};

// A vertical list of rows in sections (plain style: section headers stay at the top while their
// rows scroll under them). Only rows in sight have cells; a row that scrolls away gives its
// cell back to the reuse queue of its identifier, where dequeue finds it. Row positions are
// prefix sums, so scrolling costs the same for ten rows or ten thousand. The data source and
// delegate are held weakly; the table header view scrolls with the rows.
class TableView : public ScrollView {
public:
    using CellFactory = std::function<std::shared_ptr<TableViewCell>(const std::string& reuseIdentifier)>;
    static constexpr double defaultRowHeight = 44;

    explicit TableView(const Rect& frame = {}, TableViewStyle = TableViewStyle::Plain);

    std::shared_ptr<TableViewDataSource> dataSource() const { return m_dataSource.lock(); }
    void setDataSource(std::weak_ptr<TableViewDataSource>);
    std::shared_ptr<TableViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<TableViewDelegate>);

    double rowHeight() const { return m_rowHeight; }
    void setRowHeight(double);
    double sectionHeaderHeight() const { return m_sectionHeaderHeight; }
    void setSectionHeaderHeight(double);
    TableViewCellSeparatorStyle separatorStyle() const { return m_separatorStyle; }
    void setSeparatorStyle(TableViewCellSeparatorStyle);
    Color separatorColor() const { return m_separatorColor; }
    void setSeparatorColor(const Color&);
    EdgeInsets separatorInset() const { return m_separatorInset; }
    void setSeparatorInset(EdgeInsets);
    bool allowsSelection() const { return m_allowsSelection; }
    void setAllowsSelection(bool allows) { m_allowsSelection = allows; }

    std::shared_ptr<View> tableHeaderView() const { return m_tableHeaderView; }
    void setTableHeaderView(std::shared_ptr<View>);

    // Cells by reuse identifier. T is built as T(TableViewCellStyle::Default, identifier).
    template<typename T>
    void registerClass(const std::string& reuseIdentifier)
    {
        registerCellFactory(reuseIdentifier, [](const std::string& identifier) -> std::shared_ptr<TableViewCell> {
            return make<T>(TableViewCellStyle::Default, identifier);
        });
    }
    void registerCellFactory(const std::string& reuseIdentifier, CellFactory);
    // A recycled cell, else a new one of the registered class, else nothing.
    std::shared_ptr<TableViewCell> dequeueReusableCellWithIdentifier(const std::string&);
    // A recycled cell or a new one (a plain cell when nothing is registered).
    std::shared_ptr<TableViewCell> dequeueReusableCellWithIdentifier(const std::string&, IndexPath);

    // Asks the data source again; clears the selection.
    void reloadData();
    long numberOfSections();
    long numberOfRowsInSection(long section);

    Rect rectForRowAtIndexPath(IndexPath);
    Rect rectForHeaderInSection(long section);
    std::optional<IndexPath> indexPathForRowAtPoint(Point);
    // The cell of a row in sight (none for rows off screen).
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(IndexPath);
    std::vector<std::shared_ptr<TableViewCell>> visibleCells();
    std::vector<IndexPath> indexPathsForVisibleRows();
    std::shared_ptr<View> headerViewForSection(long section);
    // Cells alive: on screen plus waiting for reuse.
    size_t liveCellCount() const;

    std::optional<IndexPath> indexPathForSelectedRow() const { return m_selectedRow; }
    void selectRowAtIndexPath(std::optional<IndexPath>, Animated, TableViewScrollPosition);
    void deselectRowAtIndexPath(IndexPath, Animated);
    void scrollToRowAtIndexPath(IndexPath, TableViewScrollPosition, Animated);

    void layoutSubviews() override;

protected:
    void frameSizeDidChange() override;
    std::optional<IndexPath> elementAtTouch(const Touch&) override;
    void highlightElement(std::optional<IndexPath> path) override { setHighlightedRow(path); }
    void tapElement(IndexPath) override;

private:
    void ensureLayout();
    void rebuildLayout();
    void tile();
    void enqueue(std::shared_ptr<TableViewCell>);
    void configureCell(TableViewCell&, IndexPath, const Rect&);
    void placeHeaders(double top, double bottom);
    double rowHeightFor(IndexPath);
    double headerHeightFor(long section);
    void setHighlightedRow(std::optional<IndexPath>);

    std::weak_ptr<TableViewDataSource> m_dataSource;
    std::weak_ptr<TableViewDelegate> m_delegate;
    double m_rowHeight { defaultRowHeight };
    double m_sectionHeaderHeight { 0 };
    TableViewCellSeparatorStyle m_separatorStyle { TableViewCellSeparatorStyle::SingleLine };
    Color m_separatorColor { Color::rgb255(200, 199, 204) };
    EdgeInsets m_separatorInset { 0, 15, 0, 0 };
    bool m_allowsSelection { true };
    std::shared_ptr<View> m_tableHeaderView;

    TableViewLayout m_layout;
    bool m_needsReload { true };
    bool m_layoutWidthChanged { false };
    ReusePool<TableViewCell, const std::string&> m_reusePool;
    std::map<long, std::shared_ptr<TableViewCell>> m_visibleCells;
    std::map<long, std::shared_ptr<View>> m_headerViews;
    std::optional<IndexPath> m_selectedRow;
    std::optional<IndexPath> m_highlightedRow;
};

}
