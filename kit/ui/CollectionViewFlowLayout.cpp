/*
 * Computes and answers the geometry of a flow layout. prepareLayout gathers each section's insets,
 * spacings, header size and item sizes, from the collection view's flow-layout delegate when it
 * has one and from the layout's own properties otherwise. computeLayout then turns them into flat
 * tables: item frames and paths in section order, each section's first flat index and count,
 * header frames and lines. The query methods read only those tables, so they show the last
 * computation until one runs again; setters only mark the tables stale.
 */
#include "kit/ui/CollectionViewFlowLayout.h"

#include <algorithm>

#include "kit/ui/CollectionView.h"
#include "kit/ui/CollectionViewDelegateFlowLayout.h"

namespace kit {

namespace {

// Two items of half the width must share a line even when the halves do not add up exactly.
constexpr double fitTolerance = 1e-9;

}

// Each setter stores the value and invalidates, even when it equals the old one; the tables keep
// the old geometry until the next computation.
void CollectionViewFlowLayout::setItemSize(Size size)
{
    m_itemSize = size;
    invalidateLayout();
}

void CollectionViewFlowLayout::setMinimumInteritemSpacing(double spacing)
{
    m_minimumInteritemSpacing = spacing;
    invalidateLayout();
}

void CollectionViewFlowLayout::setMinimumLineSpacing(double spacing)
{
    m_minimumLineSpacing = spacing;
    invalidateLayout();
}

void CollectionViewFlowLayout::setSectionInset(EdgeInsets inset)
{
    m_sectionInset = inset;
    invalidateLayout();
}

void CollectionViewFlowLayout::setHeaderReferenceSize(Size size)
{
    m_headerReferenceSize = size;
    invalidateLayout();
}

void CollectionViewFlowLayout::setScrollDirection(ScrollDirection direction)
{
    m_scrollDirection = direction;
    invalidateLayout();
}

void CollectionViewFlowLayout::invalidateLayout()
{
    // With no attached collection view only the flag changes and no layout pass is requested.
    m_valid = false;
    if (m_collectionView)
        m_collectionView->setNeedsLayout();
}

void CollectionViewFlowLayout::prepareLayout(CollectionView& collectionView)
{
    auto dataSource = collectionView.dataSource();
    // Null when there is no delegate or it is not a flow-layout delegate; each value below then
    // falls back to the layout's own property.
    auto flow = std::dynamic_pointer_cast<CollectionViewDelegateFlowLayout>(collectionView.delegate());
    std::vector<Section> sections;
    // No data source means no sections, and a negative count is treated as zero.
    long count = dataSource ? std::max(0L, dataSource->numberOfSectionsInCollectionView(collectionView)) : 0;
    for (long s = 0; s < count; ++s) {
        Section section;
        section.inset = flow ? flow->insetForSectionAtIndex(collectionView, *this, s) : m_sectionInset;
        section.minimumInteritemSpacing = flow ? flow->minimumInteritemSpacingForSectionAtIndex(collectionView, *this, s) : m_minimumInteritemSpacing;
        section.minimumLineSpacing = flow ? flow->minimumLineSpacingForSectionAtIndex(collectionView, *this, s) : m_minimumLineSpacing;
        section.headerSize = flow ? flow->referenceSizeForHeaderInSection(collectionView, *this, s) : m_headerReferenceSize;
        // The data source is non-null here, since without one count is zero and the loop never
        // runs; a negative item count clamps to zero.
        long items = std::max(0L, dataSource->numberOfItemsInSection(collectionView, s));
        section.itemSizes.reserve(static_cast<size_t>(items));
        for (long i = 0; i < items; ++i)
            section.itemSizes.push_back(flow ? flow->sizeForItemAtIndexPath(collectionView, *this, IndexPath::forItem(i, s)) : m_itemSize);
        sections.push_back(std::move(section));
    }
    computeLayout(collectionView.bounds().size, sections);
}

void CollectionViewFlowLayout::computeLayout(Size bounds, const std::vector<Section>& sections)
{
    // All tables are rebuilt from scratch, so with no sections the content size is zero along the
    // scroll axis and the full bounds across it.
    m_valid = true;
    m_itemFrames.clear();
    m_itemPaths.clear();
    m_sectionFirstItem.clear();
    m_sectionItemCount.clear();
    m_headerFrames.clear();
    m_lines.clear();

    bool vertical = isVertical();
    // along is the scrolling axis and cross the one lines run across: y and x for vertical
    // scrolling, x and y for horizontal; rectAt maps back to x and y.
    double crossBounds = vertical ? bounds.width : bounds.height;
    auto alongOf = [&](Size s) { return vertical ? s.height : s.width; };
    auto crossOf = [&](Size s) { return vertical ? s.width : s.height; };
    auto rectAt = [&](double along, double cross, Size s) {
        return vertical ? Rect(cross, along, s.width, s.height) : Rect(along, cross, s.width, s.height);
    };

    double position = 0;
    for (size_t s = 0; s < sections.size(); ++s) {
        const Section& section = sections[s];
        double headerAlong = alongOf(section.headerSize);
        // A header with no extent still gets a zero-size frame at the current position, so
        // m_headerFrames stays indexed by section; the queries skip empty frames.
        if (headerAlong > 0)
            m_headerFrames.push_back(vertical ? Rect(0, position, bounds.width, headerAlong) : Rect(position, 0, headerAlong, bounds.height));
        else
            m_headerFrames.push_back(Rect(vertical ? 0 : position, vertical ? position : 0, 0, 0));
        // A negative header extent does not move the position back.
        position += std::max(0.0, headerAlong);

        double alongInsetStart = vertical ? section.inset.top : section.inset.left;
        double alongInsetEnd = vertical ? section.inset.bottom : section.inset.right;
        double crossStart = vertical ? section.inset.left : section.inset.top;
        // Cross room between the section's side insets: width 320 with left and right insets of 10
        // leaves 300.
        double available = crossBounds - crossStart - (vertical ? section.inset.right : section.inset.bottom);

        position += alongInsetStart;
        // Flat index of this section's first item; flatItem adds the row to it.
        m_sectionFirstItem.push_back(static_cast<long>(m_itemFrames.size()));
        m_sectionItemCount.push_back(static_cast<long>(section.itemSizes.size()));

        size_t i = 0;
        bool firstLine = true;
        // Greedy line breaking: items join while the running sum plus spacing still fits. With
        // available 320, spacing 10 and items 100 wide, the sums run 100, 210, 320, then 430
        // breaks, so three items share the first line.
        while (i < section.itemSizes.size()) {
            // A line always takes its first item, even one wider than available, so the outer loop
            // always advances.
            size_t lineEnd = i + 1;
            double used = crossOf(section.itemSizes[i]);
            while (lineEnd < section.itemSizes.size()) {
                double next = used + section.minimumInteritemSpacing + crossOf(section.itemSizes[lineEnd]);
                if (next > available + fitTolerance)
                    break;
                used = next;
                ++lineEnd;
            }
            // Line spacing goes only between lines of one section, never before its first line.
            if (!firstLine)
                position += section.minimumLineSpacing;
            firstLine = false;

            double thickness = 0;
            double itemsCross = 0;
            for (size_t k = i; k < lineEnd; ++k) {
                thickness = std::max(thickness, alongOf(section.itemSizes[k]));
                itemsCross += crossOf(section.itemSizes[k]);
            }
            size_t count = lineEnd - i;
            // Leftover room is split evenly so the first item starts at the inset and the last
            // ends at the far inset: three items of 100 in 320 give gap 10 and x of 0, 110, 220. A
            // lone item is centred instead: 100 in 320 starts at 110.
            double gap = count > 1 ? (available - itemsCross) / double(count - 1) : 0;
            double cross = crossStart + (count == 1 ? std::max(0.0, (available - itemsCross) / 2) : 0);

            // start and end bound the line along the axis; firstItem and endItem are the half-open
            // range of flat indices it holds.
            Line line { position, position + thickness, static_cast<long>(m_itemFrames.size()), 0 };
            for (size_t k = i; k < lineEnd; ++k) {
                Size size = section.itemSizes[k];
                m_itemFrames.push_back(rectAt(position + (thickness - alongOf(size)) / 2, cross, size));
                m_itemPaths.push_back(IndexPath::forItem(static_cast<long>(k), static_cast<long>(s)));
                cross += crossOf(size) + gap;
            }
            line.endItem = static_cast<long>(m_itemFrames.size());
            m_lines.push_back(line);
            // In the example above the second line starts at 100 plus line spacing 10, that is
            // 110.
            position += thickness;
            i = lineEnd;
        }
        position += alongInsetEnd;
    }
    m_contentSize = vertical ? Size { bounds.width, position } : Size { position, bounds.height };
}

long CollectionViewFlowLayout::numberOfItems(long section) const
{
    if (section < 0 || section >= numberOfSections())
        return 0;
    return m_sectionItemCount[section];
}

// Maps a path to its index in the flat tables, or -1 when section or row is out of range; with
// sections of 3 and 2 items, section 1 row 1 gives 4.
long CollectionViewFlowLayout::flatItem(IndexPath path) const
{
    if (path.section < 0 || path.section >= static_cast<long>(m_sectionFirstItem.size()))
        return -1;
    if (path.row < 0 || path.row >= m_sectionItemCount[path.section])
        return -1;
    return m_sectionFirstItem[path.section] + path.row;
}

std::vector<CollectionViewLayoutAttributes> CollectionViewFlowLayout::layoutAttributesForElementsInRect(const Rect& rect) const
{
    std::vector<CollectionViewLayoutAttributes> result;
    bool vertical = isVertical();
    double from = vertical ? rect.minY() : rect.minX();
    double to = vertical ? rect.maxY() : rect.maxX();

    // Headers are scanned in full, one per section; zero-size ones are never returned.
    for (size_t s = 0; s < m_headerFrames.size(); ++s) {
        const Rect& frame = m_headerFrames[s];
        if (!frame.isEmpty() && frame.intersects(rect))
            result.push_back({ CollectionElementCategory::SupplementaryView, elementKindSectionHeader, IndexPath::forItem(0, static_cast<long>(s)), frame });
    }

    // Binary search for the first line ending past the rect's start; it relies on line ends rising
    // from one line to the next, as they do when spacings and insets are not negative. The scan
    // stops at the first line starting at or past the rect's end.
    auto first = std::partition_point(m_lines.begin(), m_lines.end(), [&](const Line& l) { return l.end <= from; });
    for (auto line = first; line != m_lines.end() && line->start < to; ++line) {
        for (long k = line->firstItem; k < line->endItem; ++k) {
            // Each item is still tested, since the rect may be narrow across the axis or an item
            // shorter than its line.
            if (m_itemFrames[k].intersects(rect))
                result.push_back({ CollectionElementCategory::Cell, {}, m_itemPaths[k], m_itemFrames[k] });
        }
    }
    return result;
}

std::optional<CollectionViewLayoutAttributes> CollectionViewFlowLayout::layoutAttributesForItemAtIndexPath(IndexPath path) const
{
    // A path outside the last computed layout yields nothing.
    long flat = flatItem(path);
    if (flat < 0)
        return std::nullopt;
    return CollectionViewLayoutAttributes { CollectionElementCategory::Cell, {}, path, m_itemFrames[flat] };
}

std::optional<CollectionViewLayoutAttributes> CollectionViewFlowLayout::layoutAttributesForSupplementaryView(const std::string& kind, IndexPath path) const
{
    // Only section headers are known; other kinds, out-of-range sections and headers with no
    // extent yield nothing.
    if (kind != elementKindSectionHeader || path.section < 0 || path.section >= static_cast<long>(m_headerFrames.size()))
        return std::nullopt;
    const Rect& frame = m_headerFrames[path.section];
    if (frame.isEmpty())
        return std::nullopt;
    return CollectionViewLayoutAttributes { CollectionElementCategory::SupplementaryView, kind, path, frame };
}

}
