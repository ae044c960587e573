/*
 * Runs a table as a scroll view that keeps a TableViewLayout of section and row positions, built
 * from the data source and delegate, and creates subviews only for the rows and section headers in
 * the visible band. Setters that change geometry set m_needsReload and request layout, and
 * ensureLayout rebuilds lazily. rebuildLayout also recycles every visible cell and drops every
 * header. tile runs from layoutSubviews: it enqueues cells that left the band and asks the data
 * source for cells that entered it, keyed by flat row index, and placeHeaders then pins section
 * headers. Selection and highlight are stored as index paths and copied onto any visible cell.
 */
#include "kit/ui/TableView.h"

#include <algorithm>

#include "kit/ui/Touch.h"

namespace kit {

TableView::TableView(const Rect& frame, TableViewStyle)
    : ScrollView(frame)
{
    setBackgroundColor(Color::white());
    setAlwaysBounceVertical(true);
}

void TableView::setDataSource(std::weak_ptr<TableViewDataSource> dataSource)
{
    m_dataSource = std::move(dataSource);
    m_needsReload = true;
    setNeedsLayout();
}

void TableView::setDelegate(std::weak_ptr<TableViewDelegate> delegate)
{
    m_delegate = delegate;
    // The same object also becomes the scroll delegate, by locking and wrapping it again; if it is
    // already gone, the scroll view gets an empty pointer.
    ScrollView::setDelegate(std::weak_ptr<ScrollViewDelegate>(delegate.lock()));
    m_needsReload = true;
    setNeedsLayout();
}

void TableView::setRowHeight(double height)
{
    m_rowHeight = height;
    m_needsReload = true;
    setNeedsLayout();
}

void TableView::setSectionHeaderHeight(double height)
{
    m_sectionHeaderHeight = height;
    m_needsReload = true;
    setNeedsLayout();
}

void TableView::setSeparatorStyle(TableViewCellSeparatorStyle style)
{
    m_separatorStyle = style;
    // Restyles the visible cells in place; cells shown later pick up the style in configureCell.
    for (auto& [flat, cell] : m_visibleCells)
        cell->setSeparator(style == TableViewCellSeparatorStyle::SingleLine, m_separatorColor, m_separatorInset);
}

void TableView::setSeparatorColor(const Color& color)
{
    m_separatorColor = color;
    setSeparatorStyle(m_separatorStyle);
}

void TableView::setSeparatorInset(EdgeInsets inset)
{
    m_separatorInset = inset;
    setSeparatorStyle(m_separatorStyle);
}

void TableView::setTableHeaderView(std::shared_ptr<View> header)
{
    if (m_tableHeaderView)
        m_tableHeaderView->removeFromSuperview();
    m_tableHeaderView = std::move(header);
    if (m_tableHeaderView) {
        Rect f = m_tableHeaderView->frame();
        // The header is stretched to the table width and keeps its own height, which rebuildLayout
        // passes to the layout as the space above the first section.
        m_tableHeaderView->setFrame({ 0, 0, bounds().width(), f.height() });
        insertSubview(m_tableHeaderView, 0);
    }
    m_needsReload = true;
    setNeedsLayout();
}

void TableView::registerCellFactory(const std::string& reuseIdentifier, CellFactory factory)
{
    m_reusePool.registerFactory(reuseIdentifier, std::move(factory));
}

std::shared_ptr<TableViewCell> TableView::dequeueReusableCellWithIdentifier(const std::string& identifier)
{
    // A waiting cell for the identifier is reused first; otherwise the registered factory is asked
    // to build one.
    if (auto cell = m_reusePool.takeWaiting(identifier))
        return cell;
    return m_reusePool.build(identifier, identifier);
}

std::shared_ptr<TableViewCell> TableView::dequeueReusableCellWithIdentifier(const std::string& identifier, IndexPath)
{
    // The overload that takes an index path falls back to a Default-style cell when neither the
    // pool nor a factory produced one.
    if (auto cell = dequeueReusableCellWithIdentifier(identifier))
        return cell;
    return make<TableViewCell>(TableViewCellStyle::Default, identifier);
}

void TableView::reloadData()
{
    // Selection and highlight are cleared because the old index paths may name different rows once
    // the data changes.
    if (m_selectedRow) {
        if (auto cell = cellForRowAtIndexPath(*m_selectedRow))
            cell->setSelected(false);
    }
    m_selectedRow.reset();
    setHighlightedRow(std::nullopt);
    m_needsReload = true;
    // Rebuilds right away, so counts and rects asked for straight after reloadData reflect the new
    // data; the layout pass then fills in the cells.
    rebuildLayout();
    setNeedsLayout();
}

double TableView::rowHeightFor(IndexPath path)
{
    // Whenever a delegate exists, its answer is used for every row, and m_rowHeight is ignored.
    if (auto d = delegate())
        return d->heightForRowAtIndexPath(*this, path);
    return m_rowHeight;
}

double TableView::headerHeightFor(long section)
{
    if (auto d = delegate())
        return d->heightForHeaderInSection(*this, section);
    return m_sectionHeaderHeight;
}

void TableView::ensureLayout()
{
    if (m_needsReload)
        rebuildLayout();
}

void TableView::rebuildLayout()
{
    // The lambdas capture ds and this by reference and are only valid for the build call. Without
    // a data source sections is 0, and negative counts become 0.
    m_needsReload = false;
    auto ds = dataSource();
    TableViewLayout::Source source;
    source.sections = ds ? std::max(0L, ds->numberOfSectionsInTableView(*this)) : 0;
    source.rowCount = [&](long section) { return ds->numberOfRowsInSection(*this, section); };
    source.rowHeight = [&](IndexPath path) { return rowHeightFor(path); };
    source.headerHeight = [&](long section) { return headerHeightFor(section); };
    m_layout.build(m_tableHeaderView ? m_tableHeaderView->frame().height() : 0, source);

    // The map is moved out before the loop, so each old cell goes to the pool (or is removed if it
    // has no reuse identifier) and tile starts from an empty set for the new layout.
    auto cells = std::move(m_visibleCells);
    m_visibleCells.clear();
    for (auto& [flat, cell] : cells)
        enqueue(cell);
    for (auto& [section, header] : m_headerViews)
        header->removeFromSuperview();
    m_headerViews.clear();
    setContentSize({ bounds().width(), m_layout.contentHeight() });
}

long TableView::numberOfSections()
{
    ensureLayout();
    return m_layout.numberOfSections();
}

long TableView::numberOfRowsInSection(long section)
{
    ensureLayout();
    return m_layout.numberOfRows(section);
}

Rect TableView::rectForRowAtIndexPath(IndexPath path)
{
    ensureLayout();
    auto span = m_layout.rowSpan(path);
    if (!span)
        return {};
    // An index path the layout does not know gives an empty rect; the span is a y and a height.
    return { 0, span->first, bounds().width(), span->second };
}

Rect TableView::rectForHeaderInSection(long section)
{
    ensureLayout();
    auto [y, height] = m_layout.headerSpan(section);
    return { 0, y, bounds().width(), height };
}

std::optional<IndexPath> TableView::indexPathForRowAtPoint(Point point)
{
    ensureLayout();
    // Points left or right of the table's width hit no row.
    if (point.x < 0 || point.x >= bounds().width())
        return std::nullopt;
    return m_layout.rowAt(point.y);
}

std::shared_ptr<TableViewCell> TableView::cellForRowAtIndexPath(IndexPath path)
{
    // Cell queries run a full layout pass rather than just ensureLayout, because visible cells
    // exist only after tile has run.
    layoutIfNeeded();
    auto it = m_visibleCells.find(m_layout.flatRow(path));
    return it == m_visibleCells.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<TableViewCell>> TableView::visibleCells()
{
    layoutIfNeeded();
    std::vector<std::shared_ptr<TableViewCell>> cells;
    for (auto& [flat, cell] : m_visibleCells)
        cells.push_back(cell);
    return cells;
}

std::vector<IndexPath> TableView::indexPathsForVisibleRows()
{
    layoutIfNeeded();
    std::vector<IndexPath> paths;
    for (auto& [flat, cell] : m_visibleCells)
        paths.push_back(m_layout.indexPathOfFlatRow(flat));
    return paths;
}

std::shared_ptr<View> TableView::headerViewForSection(long section)
{
    layoutIfNeeded();
    auto it = m_headerViews.find(section);
    return it == m_headerViews.end() ? nullptr : it->second;
}

size_t TableView::liveCellCount() const
{
    // Counts the cells on screen plus those waiting in the reuse pool.
    return m_visibleCells.size() + m_reusePool.waitingCount();
}

void TableView::enqueue(std::shared_ptr<TableViewCell> cell)
{
    // Clears the highlight so a recycled cell does not come back highlighted. Cells without a
    // reuse identifier are removed rather than pooled.
    cell->setHighlighted(false);
    std::string identifier = cell->reuseIdentifier();
    if (identifier.empty())
        cell->removeFromSuperview();
    else
        m_reusePool.putBack(identifier, std::move(cell));
}

void TableView::configureCell(TableViewCell& cell, IndexPath path, const Rect& frame)
{
    cell.setFrame(frame);
    cell.setSeparator(m_separatorStyle == TableViewCellSeparatorStyle::SingleLine, m_separatorColor, m_separatorInset);
    // Selection and highlight follow the table's stored paths, so a recycled cell shows the right
    // state for its new row.
    cell.setSelected(m_selectedRow == path);
    cell.setHighlighted(m_highlightedRow == path);
}

void TableView::layoutSubviews()
{
    ScrollView::layoutSubviews();
    tile();
}

void TableView::frameSizeDidChange()
{
    ScrollView::frameSizeDidChange();
    // A size change only marks the width as stale; tile then resizes the content, the header and
    // the visible cells without rebuilding the row layout.
    m_layoutWidthChanged = true;
    setNeedsLayout();
}

void TableView::tile()
{
    // Holds a strong reference to the table while data source and delegate callbacks run.
    auto keep = weak_from_this().lock();
    ensureLayout();
    double width = bounds().width();
    if (m_layoutWidthChanged) {
        m_layoutWidthChanged = false;
        setContentSize({ width, m_layout.contentHeight() });
        if (m_tableHeaderView)
            m_tableHeaderView->setFrame({ 0, 0, width, m_tableHeaderView->frame().height() });
        for (auto& [flat, cell] : m_visibleCells) {
            Rect f = cell->frame();
            cell->setFrame({ 0, f.y(), width, f.height() });
        }
    }

    double top = contentOffset().y;
    double bottom = top + bounds().height();
    auto [first, last] = m_layout.rowsInBand(top, bottom);
    for (auto it = m_visibleCells.begin(); it != m_visibleCells.end();) {
        // Cells leaving the band are recycled before new ones are requested, so the data source
        // can dequeue them for the rows entering in the same pass.
        if (it->first < first || it->first >= last) {
            enqueue(it->second);
            it = m_visibleCells.erase(it);
        } else {
            ++it;
        }
    }

    auto ds = dataSource();
    // Without a data source no cells are created, though cells that left the band are still
    // removed above.
    for (long flat = first; flat < last && ds; ++flat) {
        if (m_visibleCells.count(flat))
            continue;
        IndexPath path = m_layout.indexPathOfFlatRow(flat);
        auto cell = ds->cellForRowAtIndexPath(*this, path);
        // A null cell from the data source is replaced by a plain cell, so the row still fills its
        // slot.
        if (!cell)
            cell = make<TableViewCell>();
        auto span = m_layout.rowSpan(path);
        configureCell(*cell, path, { 0, span->first, width, span->second });
        insertSubview(cell, 0);
        m_visibleCells[flat] = cell;
        // willDisplayCell runs after the cell is framed, styled and added as a subview.
        if (auto d = delegate())
            d->willDisplayCell(*this, *cell, path);
    }
    placeHeaders(top, bottom);
}

void TableView::placeHeaders(double top, double bottom)
{
    auto [first, last] = m_layout.sectionsInBand(top, bottom);
    for (auto it = m_headerViews.begin(); it != m_headerViews.end();) {
        if (it->first < first || it->first >= last) {
            it->second->removeFromSuperview();
            it = m_headerViews.erase(it);
        } else {
            ++it;
        }
    }
    // Section headers stick below the top inset. Each one is clamped between its own y and its
    // section's bottom minus its height. Example: a header at y 200, 30 high, in a section ending
    // at 500, sits at 350 when pinnedTop is 350, at 470 when pinnedTop is 480, and at 200 when
    // pinnedTop is 100.
    double pinnedTop = top + adjustedContentInset().top;
    auto d = delegate();
    for (long section = first; section < last; ++section) {
        auto [y, height] = m_layout.headerSpan(section);
        // Zero-height headers, and sections whose delegate returns no view, get no header view.
        if (height <= 0)
            continue;
        auto it = m_headerViews.find(section);
        if (it == m_headerViews.end()) {
            auto header = d ? d->viewForHeaderInSection(*this, section) : nullptr;
            if (!header)
                continue;
            addSubview(header);
            it = m_headerViews.emplace(section, header).first;
        } else {
            // Existing headers are brought to the front, so cells inserted during this pass stay
            // beneath them.
            bringSubviewToFront(it->second.get());
        }
        double pinned = std::clamp(pinnedTop, y, std::max(y, m_layout.sectionBottom(section) - height));
        it->second->setFrame({ 0, pinned, bounds().width(), height });
    }
}

void TableView::setHighlightedRow(std::optional<IndexPath> path)
{
    if (path == m_highlightedRow)
        return;
    // -1 stands for no row, like the negative value flatRow gives for an unknown path.
    auto flatOf = [&](const std::optional<IndexPath>& p) { return p ? m_layout.flatRow(*p) : -1; };
    if (auto it = m_visibleCells.find(flatOf(m_highlightedRow)); it != m_visibleCells.end())
        it->second->setHighlighted(false);
    m_highlightedRow = path;
    if (auto it = m_visibleCells.find(flatOf(path)); it != m_visibleCells.end())
        it->second->setHighlighted(true);
}

void TableView::selectRowAtIndexPath(std::optional<IndexPath> path, Animated animated, TableViewScrollPosition position)
{
    ensureLayout();
    // A path outside the layout is treated as clearing the selection.
    if (path && m_layout.flatRow(*path) < 0)
        path.reset();
    if (m_selectedRow && m_selectedRow != path) {
        if (auto it = m_visibleCells.find(m_layout.flatRow(*m_selectedRow)); it != m_visibleCells.end())
            it->second->setSelected(false, animated);
    }
    m_selectedRow = path;
    if (!path)
        return;
    if (auto it = m_visibleCells.find(m_layout.flatRow(*path)); it != m_visibleCells.end())
        it->second->setSelected(true, animated);
    if (position != TableViewScrollPosition::None)
        scrollToRowAtIndexPath(*path, position, animated);
}

void TableView::deselectRowAtIndexPath(IndexPath path, Animated animated)
{
    if (m_selectedRow != path)
        return;
    m_selectedRow.reset();
    if (auto it = m_visibleCells.find(m_layout.flatRow(path)); it != m_visibleCells.end())
        it->second->setSelected(false, animated);
}

void TableView::scrollToRowAtIndexPath(IndexPath path, TableViewScrollPosition position, Animated animated)
{
    // Example: bounds 480 high, top inset 64, row spanning 1000–1044, offset 0. visibleHeight is
    // 416, so Top gives 936, Middle 750 and Bottom 564. None gives 564 because the row ends below
    // 480, and leaves the offset unchanged for a row already in view.
    Rect row = rectForRowAtIndexPath(path);
    EdgeInsets inset = adjustedContentInset();
    double visibleTop = contentOffset().y + inset.top;
    double visibleHeight = bounds().height() - inset.top - inset.bottom;
    double y = contentOffset().y;
    switch (position) {
    case TableViewScrollPosition::Top:
        y = row.minY() - inset.top;
        break;
    case TableViewScrollPosition::Middle:
        y = row.midY() - inset.top - visibleHeight / 2;
        break;
    case TableViewScrollPosition::Bottom:
        y = row.maxY() - inset.top - visibleHeight;
        break;
    case TableViewScrollPosition::None:
        if (row.minY() < visibleTop)
            y = row.minY() - inset.top;
        else if (row.maxY() > visibleTop + visibleHeight)
            y = row.maxY() - inset.top - visibleHeight;
        break;
    }
    // Clamping keeps rows near either end from scrolling the content past its resting range.
    y = std::clamp(y, minimumContentOffset().y, maximumContentOffset().y);
    setContentOffset({ contentOffset().x, y }, animated);
}

std::optional<IndexPath> TableView::elementAtTouch(const Touch& touch)
{
    // With selection off no element is found, so touches go on to the next responder.
    if (!m_allowsSelection)
        return std::nullopt;
    View* hit = touch.view();
    // A touch inside a section header view does not pick the row beneath it.
    for (auto& [section, header] : m_headerViews) {
        if (hit && hit->isDescendantOf(header.get()))
            return std::nullopt;
    }
    return indexPathForRowAtPoint(touch.locationInView(this));
}

void TableView::tapElement(IndexPath path)
{
    // The previous selection is captured first. The delegate hears of a deselection only when a
    // different row was selected, and it hears didSelect even when the same row is tapped again.
    auto previous = m_selectedRow;
    selectRowAtIndexPath(path, Animated::No, TableViewScrollPosition::None);
    auto d = delegate();
    if (!d)
        return;
    if (previous && previous != path)
        d->didDeselectRowAtIndexPath(*this, *previous);
    d->didSelectRowAtIndexPath(*this, path);
}

}
