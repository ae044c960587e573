#pragma once

#include <memory>
#include <string>

#include "kit/ui/Forward.h"
#include "kit/ui/IndexPath.h"

namespace kit {

// What a collection shows: sections, items per section, the cell of each visible item and the
// supplementary views (section headers) in sight.
class CollectionViewDataSource {
public:
    virtual ~CollectionViewDataSource() = default;
    virtual long numberOfSectionsInCollectionView(CollectionView&) { return 1; }
    virtual long numberOfItemsInSection(CollectionView&, long section) = 0;
    virtual std::shared_ptr<CollectionViewCell> cellForItemAtIndexPath(CollectionView&, IndexPath) = 0;
    virtual std::shared_ptr<CollectionReusableView> viewForSupplementaryElementOfKind(CollectionView&, const std::string& /*kind*/, IndexPath)
    {
        return nullptr;
    }
};

}
