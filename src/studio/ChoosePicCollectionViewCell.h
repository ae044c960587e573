#pragma once

#include <memory>

#include "kit/ui/CollectionViewCell.h"

namespace kit {
class ImageView;
class View;
}

namespace tamsola {

class Slider;

// One tile of the picture picker: the picture filling the tile, and while the tile is the
// grid's selected item a dark layer with a check mark on it.
class ChoosePicCollectionViewCell : public kit::CollectionViewCell {
public:
    static constexpr const char* reuseIdentifier = "reuse";

    explicit ChoosePicCollectionViewCell(const kit::Rect& frame);

    // Loads the record's picture (base URL followed by img_url) through the image loader.
    void setPic(std::shared_ptr<Slider>);
    void setIndexPath_row(long row) { indexPath_row = row; }
    void setSelected(bool) override;
    void layoutSubviews() override;

    std::shared_ptr<Slider> pic;
    long indexPath_row { 0 };
    std::shared_ptr<kit::ImageView> picImageView;
    std::shared_ptr<kit::View> blockView;
    std::shared_ptr<kit::ImageView> logo;
};

}
