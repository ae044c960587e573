#pragma once

#include <memory>

#include "kit/ui/CollectionViewCell.h"

namespace kit {
class ImageView;
class Label;
}

namespace tamsola {

class Slider;

// One article tile of the articles grid: a book-shaped background (set by the grid), the cover,
// the title, the author, a reader icon and the read count.
class ReadBookCollectionViewCell : public kit::CollectionViewCell {
public:
    static constexpr const char* reuseIdentifier = "coll";

    explicit ReadBookCollectionViewCell(const kit::Rect& frame);

    void setArt(std::shared_ptr<Slider>);
    void layoutSubviews() override;

    std::shared_ptr<kit::ImageView> bgImageView;
    std::shared_ptr<kit::ImageView> cover;
    std::shared_ptr<kit::Label> nameLabel;
    std::shared_ptr<kit::Label> nickname;
    std::shared_ptr<kit::ImageView> logo;
    std::shared_ptr<kit::Label> number;
    std::shared_ptr<kit::View> lineView;
    std::shared_ptr<Slider> art;
};

}
