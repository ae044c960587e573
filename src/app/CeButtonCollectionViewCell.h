#pragma once

#include <memory>

#include "kit/ui/CollectionViewCell.h"

namespace kit {
class ImageView;
class Label;
}

namespace tamsola {

// One item of the side menu: an icon over a caption, placed from the item's size each time the
// menu's collection lays it out. The menu gives it its picture and caption.
class CeButtonCollectionViewCell : public kit::CollectionViewCell {
public:
    static constexpr const char* reuseIdentifier = "ceButton";

    explicit CeButtonCollectionViewCell(const kit::Rect& frame);

    void applyLayoutAttributes(const kit::CollectionViewLayoutAttributes&) override;

    std::shared_ptr<kit::ImageView> ceImageView;
    std::shared_ptr<kit::Label> ceLabel;
};

}
