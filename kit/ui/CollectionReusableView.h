#pragma once

#include <string>

#include "kit/ui/CollectionViewLayoutAttributes.h"
#include "kit/ui/View.h"

namespace kit {

// A view a collection places from its layout and recycles by reuse identifier: the base of
// cells and of section headers. The collection owns it while shown or kept for reuse.
class CollectionReusableView : public View {
public:
    explicit CollectionReusableView(const Rect& frame = {});

    const std::string& reuseIdentifier() const { return m_reuseIdentifier; }
    // Called when the collection hands the view out again from its reuse queue.
    virtual void prepareForReuse() { }
    // Called each time the collection places the view, after its frame is set.
    virtual void applyLayoutAttributes(const CollectionViewLayoutAttributes&) { }

private:
    friend class CollectionView;
    std::string m_reuseIdentifier;
    std::string m_elementKind;
};

}
