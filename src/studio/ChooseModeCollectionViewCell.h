#pragma once

#include <cstdint>
#include <memory>

#include "kit/core/ObserverToken.h"
#include "kit/core/Value.h"
#include "kit/ui/CollectionViewCell.h"

namespace kit {
class ImageView;
class Label;
}

namespace tamsola {

class Slider;

// One reading-mode tile: the role's picture over its name. Every tile listens to notification::modeChosen
// for its whole life; the tile whose item index the notification names turns purple.
class ChooseModeCollectionViewCell : public kit::CollectionViewCell {
public:
    explicit ChooseModeCollectionViewCell(const kit::Rect& frame);

    void applyLayoutAttributes(const kit::CollectionViewLayoutAttributes&) override;
    void setMode(std::shared_ptr<Slider>);
    void setIndexPath_item(int64_t item) { indexPath_item = item; }
    void changeTextColor(const kit::Value& object);

    std::shared_ptr<kit::ImageView> bgImageView;
    std::shared_ptr<kit::Label> titleLabel;
    std::shared_ptr<Slider> mode;
    int64_t indexPath_item { 0 };

private:
    kit::ObserverToken m_colorObserver;
};

}
