#pragma once

#include "kit/ui/IndexPath.h"
#include "kit/ui/ScrollView.h"

namespace kit {

class CollectionView;

// What a collection reports: item taps (selection and the deselection it causes) and scrolling.
class CollectionViewDelegate : public virtual ScrollViewDelegate {
public:
    virtual void didSelectItemAtIndexPath(CollectionView&, IndexPath) { }
    virtual void didDeselectItemAtIndexPath(CollectionView&, IndexPath) { }
};

}
