#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "kit/ui/CollectionReusableView.h"
#include "kit/ui/CollectionViewCell.h"
#include "kit/ui/CollectionViewDataSource.h"
#include "kit/ui/CollectionViewDelegate.h"
#include "kit/ui/CollectionViewFlowLayout.h"
#include "kit/ui/ReusePool.h"
#include "kit/ui/ScrollView.h"

namespace kit {

enum class CollectionViewScrollPosition {
    None,
    Top,
    CenteredVertically,
    Bottom,
    Left,
    CenteredHorizontally,
    Right,
};

// Items in sections, placed by a flow layout. Only elements in sight have views; an item that
// scrolls away gives its cell back to the reuse queue of its identifier. Registered classes are
// built with the frame the layout gives them (T(frame)). A tap selects the item (one at a time
// unless multiple selection is on) and drives the cell's setSelected. The data source and
// delegate are held weakly; the layout is shared with whoever made it.
class CollectionView : public ScrollView {
public:
    using CellFactory = std::function<std::shared_ptr<CollectionViewCell>(const Rect&)>;
    using SupplementaryFactory = std::function<std::shared_ptr<CollectionReusableView>(const Rect&)>;

    CollectionView(const Rect& frame, std::shared_ptr<CollectionViewFlowLayout>);
    ~CollectionView() override;

    const std::shared_ptr<CollectionViewFlowLayout>& collectionViewLayout() const { return m_layout; }
    std::shared_ptr<CollectionViewDataSource> dataSource() const { return m_dataSource.lock(); }
    void setDataSource(std::weak_ptr<CollectionViewDataSource>);
    std::shared_ptr<CollectionViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<CollectionViewDelegate>);

    template<typename T>
    void registerClass(const std::string& reuseIdentifier)
    {
        registerCellFactory(reuseIdentifier, [](const Rect& frame) -> std::shared_ptr<CollectionViewCell> { return make<T>(frame); });
    }
    template<typename T>
    void registerClassForSupplementaryView(const std::string& kind, const std::string& reuseIdentifier)
    {
        registerSupplementaryFactory(kind, reuseIdentifier, [](const Rect& frame) -> std::shared_ptr<CollectionReusableView> { return make<T>(frame); });
    }
    void registerCellFactory(const std::string& reuseIdentifier, CellFactory);
    void registerSupplementaryFactory(const std::string& kind, const std::string& reuseIdentifier, SupplementaryFactory);
    // A recycled view or a new one of the registered class (a plain one when none is).
    std::shared_ptr<CollectionViewCell> dequeueReusableCellWithReuseIdentifier(const std::string&, IndexPath);
    std::shared_ptr<CollectionReusableView> dequeueReusableSupplementaryViewOfKind(const std::string& kind, const std::string& reuseIdentifier, IndexPath);

    // Asks the data source again (selection is kept only for items that still exist).
    void reloadData();
    long numberOfSections();
    long numberOfItemsInSection(long section);

    std::shared_ptr<CollectionViewCell> cellForItemAtIndexPath(IndexPath);
    std::vector<std::shared_ptr<CollectionViewCell>> visibleCells();
    std::vector<IndexPath> indexPathsForVisibleItems();
    std::shared_ptr<CollectionReusableView> supplementaryViewForElementKind(const std::string& kind, IndexPath);
    std::optional<IndexPath> indexPathForItemAtPoint(Point);
    // Cells alive: on screen plus waiting for reuse.
    size_t liveCellCount() const;

    bool allowsSelection() const { return m_allowsSelection; }
    void setAllowsSelection(bool allows) { m_allowsSelection = allows; }
    bool allowsMultipleSelection() const { return m_allowsMultipleSelection; }
    void setAllowsMultipleSelection(bool allows) { m_allowsMultipleSelection = allows; }
    std::vector<IndexPath> indexPathsForSelectedItems() const { return { m_selected.begin(), m_selected.end() }; }
    void selectItemAtIndexPath(std::optional<IndexPath>, Animated, CollectionViewScrollPosition);
    void deselectItemAtIndexPath(IndexPath, Animated);
    void scrollToItemAtIndexPath(IndexPath, CollectionViewScrollPosition, Animated);

    void layoutSubviews() override;

protected:
    void frameSizeDidChange() override;
    std::optional<IndexPath> elementAtTouch(const Touch&) override;
    void highlightElement(std::optional<IndexPath> path) override { setHighlightedItem(path); }
    void tapElement(IndexPath) override;

private:
    using SupplementaryKey = std::pair<std::string, IndexPath>;
    void ensureLayout();
    void tile();
    void enqueueCell(std::shared_ptr<CollectionViewCell>);
    void enqueueSupplementary(std::shared_ptr<CollectionReusableView>);
    void setHighlightedItem(std::optional<IndexPath>);
    bool isInSupplementaryView(const View*) const;
    bool itemExists(IndexPath) const;

    std::shared_ptr<CollectionViewFlowLayout> m_layout;
    std::weak_ptr<CollectionViewDataSource> m_dataSource;
    std::weak_ptr<CollectionViewDelegate> m_delegate;
    bool m_allowsSelection { true };
    bool m_allowsMultipleSelection { false };
    bool m_needsReload { true };

    ReusePool<CollectionViewCell, const Rect&> m_cellPool;
    // Keyed by kind and reuse identifier.
    ReusePool<CollectionReusableView, const Rect&> m_supplementaryPool;
    std::map<IndexPath, std::shared_ptr<CollectionViewCell>> m_visibleCells;
    std::map<SupplementaryKey, std::shared_ptr<CollectionReusableView>> m_visibleSupplementary;
    std::set<IndexPath> m_selected;
    std::optional<IndexPath> m_highlighted;
};

}
