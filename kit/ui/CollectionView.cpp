#include "kit/ui/CollectionView.h"

#include <algorithm>

#include "kit/ui/Touch.h"

namespace kit {

namespace {

// The newline keeps kind and identifier apart, so "ab"+"c" and "a"+"bc" give different keys.
std::string poolKey(const std::string& kind, const std::string& identifier) { return kind + "\n" + identifier; }

}

// A null layout is replaced by a default flow layout, and the layout gets a raw back pointer to
// this collection.
CollectionView::CollectionView(const Rect& frame, std::shared_ptr<CollectionViewFlowLayout> layout)
    : ScrollView(frame)
    , m_layout(layout ? std::move(layout) : std::make_shared<CollectionViewFlowLayout>())
{
    m_layout->setCollectionView(this);
}

// The pointer is cleared only if the layout still points here, so a layout handed to another
// collection keeps its new owner.
CollectionView::~CollectionView()
{
    if (m_layout->collectionView() == this)
        m_layout->setCollectionView(nullptr);
}

void CollectionView::setDataSource(std::weak_ptr<CollectionViewDataSource> dataSource)
{
    m_dataSource = std::move(dataSource);
    m_needsReload = true;
    setNeedsLayout();
}

// The same object is registered as the scroll delegate. Invalidating makes the next ensureLayout
// prepare the layout again.
void CollectionView::setDelegate(std::weak_ptr<CollectionViewDelegate> delegate)
{
    m_delegate = delegate;
    ScrollView::setDelegate(std::weak_ptr<ScrollViewDelegate>(delegate.lock()));
    m_layout->invalidateLayout();
}

void CollectionView::registerCellFactory(const std::string& reuseIdentifier, CellFactory factory)
{
    m_cellPool.registerFactory(reuseIdentifier, std::move(factory));
}

void CollectionView::registerSupplementaryFactory(const std::string& kind, const std::string& reuseIdentifier, SupplementaryFactory factory)
{
    m_supplementaryPool.registerFactory(poolKey(kind, reuseIdentifier), std::move(factory));
}

// A waiting view comes back as it was left, with its old frame; tile sets the frame afterwards. A
// new one is built with the layout's frame for the path, or an empty rect, and an unregistered
// identifier gives a plain CollectionViewCell.
std::shared_ptr<CollectionViewCell> CollectionView::dequeueReusableCellWithReuseIdentifier(const std::string& identifier, IndexPath path)
{
    if (auto cell = m_cellPool.takeWaiting(identifier))
        return cell;
    ensureLayout();
    auto attributes = m_layout->layoutAttributesForItemAtIndexPath(path);
    Rect frame = attributes ? attributes->frame : Rect {};
    auto cell = m_cellPool.build(identifier, frame);
    if (!cell)
        cell = make<CollectionViewCell>(frame);
    cell->m_reuseIdentifier = identifier;
    return cell;
}

std::shared_ptr<CollectionReusableView> CollectionView::dequeueReusableSupplementaryViewOfKind(const std::string& kind, const std::string& identifier, IndexPath path)
{
    std::string key = poolKey(kind, identifier);
    if (auto view = m_supplementaryPool.takeWaiting(key))
        return view;
    ensureLayout();
    auto attributes = m_layout->layoutAttributesForSupplementaryView(kind, path);
    Rect frame = attributes ? attributes->frame : Rect {};
    auto view = m_supplementaryPool.build(key, frame);
    if (!view)
        view = make<CollectionReusableView>(frame);
    view->m_reuseIdentifier = identifier;
    view->m_elementKind = kind;
    return view;
}

// Reloading is lazy: this only marks the work. The highlight is dropped because an index path may
// now point to a different item.
void CollectionView::reloadData()
{
    m_needsReload = true;
    m_layout->invalidateLayout();
    setHighlightedItem(std::nullopt);
    setNeedsLayout();
}

// Gate for everything that reads the layout. A pending reload first moves every visible view into
// the pools, so the data source's dequeue calls in the next tile can reuse them. Preparing the
// layout then drops selected paths that no longer exist; for example, {0,5} goes once section 0
// has 3 items. Finally the content size is updated.
void CollectionView::ensureLayout()
{
    if (m_needsReload) {
        m_needsReload = false;
        auto cells = std::move(m_visibleCells);
        m_visibleCells.clear();
        for (auto& [path, cell] : cells)
            enqueueCell(cell);
        auto views = std::move(m_visibleSupplementary);
        m_visibleSupplementary.clear();
        for (auto& [key, view] : views)
            enqueueSupplementary(view);
        m_layout->invalidateLayout();
    }
    if (!m_layout->isValid()) {
        m_layout->prepareLayout(*this);
        for (auto it = m_selected.begin(); it != m_selected.end();)
            it = itemExists(*it) ? std::next(it) : m_selected.erase(it);
        setContentSize(m_layout->collectionViewContentSize());
    }
}

bool CollectionView::itemExists(IndexPath path) const
{
    return path.row >= 0 && path.row < m_layout->numberOfItems(path.section);
}

long CollectionView::numberOfSections()
{
    ensureLayout();
    return m_layout->numberOfSections();
}

long CollectionView::numberOfItemsInSection(long section)
{
    ensureLayout();
    return m_layout->numberOfItems(section);
}

// Invalidating here makes the next ensureLayout prepare against the new size.
void CollectionView::frameSizeDidChange()
{
    ScrollView::frameSizeDidChange();
    m_layout->invalidateLayout();
}

void CollectionView::layoutSubviews()
{
    ScrollView::layoutSubviews();
    tile();
}

void CollectionView::enqueueCell(std::shared_ptr<CollectionViewCell> cell)
{
    cell->setHighlighted(false);
    std::string identifier = cell->reuseIdentifier();
    m_cellPool.putBack(identifier, std::move(cell));
}

void CollectionView::enqueueSupplementary(std::shared_ptr<CollectionReusableView> view)
{
    std::string key = poolKey(view->m_elementKind, view->reuseIdentifier());
    m_supplementaryPool.putBack(key, std::move(view));
}

// The strong reference keeps the collection alive through data-source callbacks that might release
// its last owner. The first two loops pool every view whose element left the bounds before any new
// view is asked for, so the data source can get those views back from the pools in the second
// pass.
void CollectionView::tile()
{
    auto keep = weak_from_this().lock();
    ensureLayout();
    auto elements = m_layout->layoutAttributesForElementsInRect(bounds());
    std::set<IndexPath> items;
    std::set<SupplementaryKey> supplementary;
    for (auto& attributes : elements) {
        if (attributes.category == CollectionElementCategory::Cell)
            items.insert(attributes.indexPath);
        else
            supplementary.insert({ attributes.kind, attributes.indexPath });
    }
    for (auto it = m_visibleCells.begin(); it != m_visibleCells.end();) {
        if (!items.count(it->first)) {
            enqueueCell(it->second);
            it = m_visibleCells.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = m_visibleSupplementary.begin(); it != m_visibleSupplementary.end();) {
        if (!supplementary.count(it->first)) {
            enqueueSupplementary(it->second);
            it = m_visibleSupplementary.erase(it);
        } else {
            ++it;
        }
    }

    auto ds = dataSource();
    for (auto& attributes : elements) {
        if (attributes.category == CollectionElementCategory::Cell) {
            auto it = m_visibleCells.find(attributes.indexPath);
            if (it == m_visibleCells.end()) {
                // Without a data source no new cells appear, but cells already shown are still
                // moved.
                if (!ds)
                    continue;
                auto cell = ds->cellForItemAtIndexPath(*this, attributes.indexPath);
                if (!cell)
                    cell = make<CollectionViewCell>(attributes.frame);
                // New cells take their selected and highlighted state from the stored paths, since
                // the cell may come from the pool with stale flags.
                cell->setSelected(m_selected.count(attributes.indexPath) > 0);
                cell->setHighlighted(m_highlighted == attributes.indexPath);
                // Index 0 puts cells beneath supplementary views, which addSubview places on top.
                insertSubview(cell, 0);
                it = m_visibleCells.emplace(attributes.indexPath, cell).first;
            } else if (it->second->frame() == attributes.frame) {
                continue;
            }
            it->second->setFrame(attributes.frame);
            it->second->applyLayoutAttributes(attributes);
        } else {
            SupplementaryKey key { attributes.kind, attributes.indexPath };
            auto it = m_visibleSupplementary.find(key);
            if (it == m_visibleSupplementary.end()) {
                // A null view leaves the element empty; it is asked for again on the next tile.
                auto view = ds ? ds->viewForSupplementaryElementOfKind(*this, attributes.kind, attributes.indexPath) : nullptr;
                if (!view)
                    continue;
                view->m_elementKind = attributes.kind;
                addSubview(view);
                it = m_visibleSupplementary.emplace(key, view).first;
            } else if (it->second->frame() == attributes.frame) {
                continue;
            }
            it->second->setFrame(attributes.frame);
            it->second->applyLayoutAttributes(attributes);
        }
    }
}

// layoutIfNeeded runs any pending reload or tile first, so the answer matches the current bounds.
std::shared_ptr<CollectionViewCell> CollectionView::cellForItemAtIndexPath(IndexPath path)
{
    layoutIfNeeded();
    auto it = m_visibleCells.find(path);
    return it == m_visibleCells.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<CollectionViewCell>> CollectionView::visibleCells()
{
    layoutIfNeeded();
    std::vector<std::shared_ptr<CollectionViewCell>> cells;
    for (auto& [path, cell] : m_visibleCells)
        cells.push_back(cell);
    return cells;
}

std::vector<IndexPath> CollectionView::indexPathsForVisibleItems()
{
    layoutIfNeeded();
    std::vector<IndexPath> paths;
    for (auto& [path, cell] : m_visibleCells)
        paths.push_back(path);
    return paths;
}

std::shared_ptr<CollectionReusableView> CollectionView::supplementaryViewForElementKind(const std::string& kind, IndexPath path)
{
    layoutIfNeeded();
    auto it = m_visibleSupplementary.find({ kind, path });
    return it == m_visibleSupplementary.end() ? nullptr : it->second;
}

std::optional<IndexPath> CollectionView::indexPathForItemAtPoint(Point point)
{
    ensureLayout();
    // Asks the layout with a tiny rect at the point and then checks containment. Only cells count,
    // and the first hit wins.
    for (auto& attributes : m_layout->layoutAttributesForElementsInRect({ point.x, point.y, 1e-6, 1e-6 })) {
        if (attributes.category == CollectionElementCategory::Cell && attributes.frame.contains(point))
            return attributes.indexPath;
    }
    return std::nullopt;
}

// Counts cells shown plus cells waiting in the pool.
size_t CollectionView::liveCellCount() const
{
    return m_visibleCells.size() + m_cellPool.waitingCount();
}

// A path that doesn't exist is treated as none, so in single-selection mode it clears every
// selection. The path being re-selected is not unmarked, so its cell never flips to unselected and
// back.
void CollectionView::selectItemAtIndexPath(std::optional<IndexPath> path, Animated animated, CollectionViewScrollPosition position)
{
    ensureLayout();
    if (path && !itemExists(*path))
        path.reset();
    if (!m_allowsMultipleSelection || !path) {
        for (auto& selected : m_selected) {
            if (selected == path)
                continue;
            if (auto it = m_visibleCells.find(selected); it != m_visibleCells.end())
                it->second->setSelected(false);
        }
        m_selected.clear();
    }
    if (!path)
        return;
    m_selected.insert(*path);
    if (auto it = m_visibleCells.find(*path); it != m_visibleCells.end())
        it->second->setSelected(true);
    if (position != CollectionViewScrollPosition::None)
        scrollToItemAtIndexPath(*path, position, animated);
}

// Does nothing for a path that is not selected. It doesn't run ensureLayout.
void CollectionView::deselectItemAtIndexPath(IndexPath path, Animated)
{
    if (!m_selected.erase(path))
        return;
    if (auto it = m_visibleCells.find(path); it != m_visibleCells.end())
        it->second->setSelected(false);
}

// Moves only one axis and then clamps it to the scrollable range. For Bottom, an item with maxY
// 500 in bounds 300 high gives y 200.
void CollectionView::scrollToItemAtIndexPath(IndexPath path, CollectionViewScrollPosition position, Animated animated)
{
    ensureLayout();
    auto attributes = m_layout->layoutAttributesForItemAtIndexPath(path);
    if (!attributes)
        return;
    Rect item = attributes->frame;
    Rect visible = bounds();
    Point offset = contentOffset();
    switch (position) {
    case CollectionViewScrollPosition::Top:
        offset.y = item.minY();
        break;
    case CollectionViewScrollPosition::CenteredVertically:
        offset.y = item.midY() - visible.height() / 2;
        break;
    case CollectionViewScrollPosition::Bottom:
        offset.y = item.maxY() - visible.height();
        break;
    case CollectionViewScrollPosition::Left:
        offset.x = item.minX();
        break;
    case CollectionViewScrollPosition::CenteredHorizontally:
        offset.x = item.midX() - visible.width() / 2;
        break;
    case CollectionViewScrollPosition::Right:
        offset.x = item.maxX() - visible.width();
        break;
    case CollectionViewScrollPosition::None:
        return;
    }
    Point minimum = minimumContentOffset();
    Point maximum = maximumContentOffset();
    setContentOffset({ std::clamp(offset.x, minimum.x, maximum.x), std::clamp(offset.y, minimum.y, maximum.y) }, animated);
}

// A null view returns false. Otherwise it checks each visible supplementary view.
bool CollectionView::isInSupplementaryView(const View* view) const
{
    for (auto& [key, supplementary] : m_visibleSupplementary) {
        if (view && view->isDescendantOf(supplementary.get()))
            return true;
    }
    return false;
}

// The old cell is unhighlighted before the new one is highlighted. Paths whose cell isn't shown
// are only stored.
void CollectionView::setHighlightedItem(std::optional<IndexPath> path)
{
    if (path == m_highlighted)
        return;
    if (m_highlighted) {
        if (auto it = m_visibleCells.find(*m_highlighted); it != m_visibleCells.end())
            it->second->setHighlighted(false);
    }
    m_highlighted = path;
    if (path) {
        if (auto it = m_visibleCells.find(*path); it != m_visibleCells.end())
            it->second->setHighlighted(true);
    }
}

// Touches on supplementary views, or any touch while selection is off, pick nothing.
std::optional<IndexPath> CollectionView::elementAtTouch(const Touch& touch)
{
    if (!m_allowsSelection || isInSupplementaryView(touch.view()))
        return std::nullopt;
    return indexPathForItemAtPoint(touch.locationInView(this));
}

// The other selected paths are collected before selectItemAtIndexPath clears them, so the delegate
// hears one didDeselect for each and then didSelect. Tapping the only selected item calls
// didSelect again without any didDeselect.
void CollectionView::tapElement(IndexPath path)
{
    std::vector<IndexPath> deselected;
    if (!m_allowsMultipleSelection) {
        for (auto& selected : m_selected) {
            if (selected != path)
                deselected.push_back(selected);
        }
    }
    selectItemAtIndexPath(path, Animated::No, CollectionViewScrollPosition::None);
    auto d = delegate();
    if (!d)
        return;
    for (auto& previous : deselected)
        d->didDeselectItemAtIndexPath(*this, previous);
    d->didSelectItemAtIndexPath(*this, path);
}

}
