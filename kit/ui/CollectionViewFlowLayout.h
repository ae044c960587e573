#pragma once

#include <optional>
#include <string>
#include <vector>

#include "kit/core/Geometry.h"
#include "kit/ui/CollectionViewLayoutAttributes.h"
#include "kit/ui/Forward.h"

namespace kit {

enum class ScrollDirection {
    Vertical,
    Horizontal,
};

// Lays items out in lines: across the width (vertical scrolling) or down the height (horizontal
// scrolling), breaking to a new line when the next item no longer fits. Items in a line are
// spread across it (a lone item is centred) and centred along it. Each section starts with its
// header, then its insets frame its lines. The collection view owns the layout it is given;
// the layout reads sizes from the collection view's flow-layout delegate where it has one, and
// points back to the collection view (raw pointer, cleared when the view goes).
class CollectionViewFlowLayout {
public:
    static constexpr const char* elementKindSectionHeader = "SectionHeader";

    struct Section {
        EdgeInsets inset;
        double minimumInteritemSpacing { 10 };
        double minimumLineSpacing { 10 };
        Size headerSize;
        std::vector<Size> itemSizes;
    };

    Size itemSize() const { return m_itemSize; }
    void setItemSize(Size);
    double minimumInteritemSpacing() const { return m_minimumInteritemSpacing; }
    void setMinimumInteritemSpacing(double);
    double minimumLineSpacing() const { return m_minimumLineSpacing; }
    void setMinimumLineSpacing(double);
    EdgeInsets sectionInset() const { return m_sectionInset; }
    void setSectionInset(EdgeInsets);
    Size headerReferenceSize() const { return m_headerReferenceSize; }
    void setHeaderReferenceSize(Size);
    ScrollDirection scrollDirection() const { return m_scrollDirection; }
    void setScrollDirection(ScrollDirection);

    // Every change of a property invalidates the layout; the collection view lays out afresh.
    void invalidateLayout();
    bool isValid() const { return m_valid; }
    CollectionView* collectionView() const { return m_collectionView; }
    void setCollectionView(CollectionView* collectionView) { m_collectionView = collectionView; }

    // Asks the collection view's data source and delegate for the sections, then computes.
    void prepareLayout(CollectionView&);
    void computeLayout(Size boundsSize, const std::vector<Section>&);

    Size collectionViewContentSize() const { return m_contentSize; }
    long numberOfSections() const { return static_cast<long>(m_sectionItemCount.size()); }
    long numberOfItems(long section) const;
    std::vector<CollectionViewLayoutAttributes> layoutAttributesForElementsInRect(const Rect&) const;
    std::optional<CollectionViewLayoutAttributes> layoutAttributesForItemAtIndexPath(IndexPath) const;
    std::optional<CollectionViewLayoutAttributes> layoutAttributesForSupplementaryView(const std::string& kind, IndexPath) const;

private:
    struct Line {
        double start { 0 };
        double end { 0 };
        long firstItem { 0 };
        long endItem { 0 };
    };

    bool isVertical() const { return m_scrollDirection == ScrollDirection::Vertical; }
    long flatItem(IndexPath) const;

    Size m_itemSize { 50, 50 };
    double m_minimumInteritemSpacing { 10 };
    double m_minimumLineSpacing { 10 };
    EdgeInsets m_sectionInset;
    Size m_headerReferenceSize;
    ScrollDirection m_scrollDirection { ScrollDirection::Vertical };

    CollectionView* m_collectionView { nullptr };
    bool m_valid { false };
    Size m_contentSize;
    std::vector<Rect> m_itemFrames;
    std::vector<IndexPath> m_itemPaths;
    std::vector<long> m_sectionFirstItem;
    std::vector<long> m_sectionItemCount;
    std::vector<Rect> m_headerFrames;
    std::vector<Line> m_lines;
};

}
