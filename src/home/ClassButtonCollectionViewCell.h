#pragma once

#include <memory>

#include "kit/ui/CollectionViewCell.h"

namespace kit {
class Label;
}

namespace tamsola {

class Slider;

// One grade tab of the articles header's strip: the grade's name over an underline that turns
// green, with the name, while the tab is selected.
class ClassButtonCollectionViewCell : public kit::CollectionViewCell {
public:
    static constexpr const char* reuseIdentifier = "classButton";
    static constexpr double fontSize = 13;

    explicit ClassButtonCollectionViewCell(const kit::Rect& frame);

    void setClassTitle(std::shared_ptr<Slider>);
    void setSelected(bool) override;
    void layoutSubviews() override;

    std::shared_ptr<kit::Label> classLabel;
    std::shared_ptr<kit::View> chooseView;
    std::shared_ptr<Slider> classTitle;

private:
    void updateLook();
};

}
