#pragma once

#include <memory>

#include "kit/ui/TableViewCell.h"

namespace kit {
class ImageView;
class Label;
}

namespace tamsola {

class Slider;

// One row of the music picker: a radio dot (filled while the row is the list's selected row)
// and the music's name.
class ChooseMusicTableViewCell : public kit::TableViewCell {
public:
    static constexpr const char* reuseIdentifier = "chooseMusic";
    static constexpr const char* hollowDot = "iconfont-yuankongxin";
    static constexpr const char* filledDot = "iconfont-yuanshixin";

    ChooseMusicTableViewCell(kit::TableViewCellStyle, std::string reuseIdentifier);

    void setMusic(std::shared_ptr<Slider>);
    void setIndexPath_row(long row) { indexPath_row = row; }
    void setSelected(bool selected, kit::Animated = kit::Animated::No) override;
    void layoutSubviews() override;

    std::shared_ptr<Slider> music;
    long indexPath_row { 0 };
    std::shared_ptr<kit::ImageView> spotImageView;
    std::shared_ptr<kit::Label> musicLabel;
};

}
