/*
 * Optional per-section and per-item hooks the flow layout uses when the collection view's delegate
 * is of this type. Each default returns the matching layout property, so an override changes only
 * the values it returns.
 */
#pragma once

#include "kit/core/Geometry.h"
#include "kit/ui/CollectionViewDelegate.h"
#include "kit/ui/CollectionViewFlowLayout.h"

namespace kit {

// Per-section and per-item sizes for a flow layout; each default is the layout's own property.
class CollectionViewDelegateFlowLayout : public CollectionViewDelegate {
public:
    // Called for every item of every section on each prepareLayout, so its cost grows with the
    // item count.
    virtual Size sizeForItemAtIndexPath(CollectionView&, CollectionViewFlowLayout& layout, IndexPath) { return layout.itemSize(); }
    virtual EdgeInsets insetForSectionAtIndex(CollectionView&, CollectionViewFlowLayout& layout, long) { return layout.sectionInset(); }
    virtual double minimumInteritemSpacingForSectionAtIndex(CollectionView&, CollectionViewFlowLayout& layout, long) { return layout.minimumInteritemSpacing(); }
    virtual double minimumLineSpacingForSectionAtIndex(CollectionView&, CollectionViewFlowLayout& layout, long) { return layout.minimumLineSpacing(); }
    virtual Size referenceSizeForHeaderInSection(CollectionView&, CollectionViewFlowLayout& layout, long) { return layout.headerReferenceSize(); }
};

}
