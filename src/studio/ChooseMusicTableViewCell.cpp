/*
 * Lays out a music row: a 10-point dot image at the left with the music name beside it. setMusic
 * only stores the record and asks for layout; the name is written in layoutSubviews. setSelected
 * swaps the dot image after the base class has updated the selection.
 */
#include "studio/ChooseMusicTableViewCell.h"

#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "models/Slider.h"

namespace tamsola {

ChooseMusicTableViewCell::ChooseMusicTableViewCell(kit::TableViewCellStyle style, std::string identifier)
    : kit::TableViewCell(style, std::move(identifier))
    , spotImageView(kit::make<kit::ImageView>())
    , musicLabel(kit::make<kit::Label>())
{
    spotImageView->setImageNamed(hollowDot);
    contentView()->addSubview(spotImageView);
    contentView()->addSubview(musicLabel);
}

void ChooseMusicTableViewCell::setMusic(std::shared_ptr<Slider> record)
{
    music = std::move(record);
    // The label is filled at the next layout pass, not here.
    setNeedsLayout();
}

void ChooseMusicTableViewCell::setSelected(bool selected, kit::Animated animated)
{
    kit::TableViewCell::setSelected(selected, animated);
    // The base class updates selection first; the dot then follows the new state.
    spotImageView->setImageNamed(selected ? filledDot : hollowDot);
}

void ChooseMusicTableViewCell::layoutSubviews()
{
    kit::TableViewCell::layoutSubviews();
    double w = contentView()->bounds().width();
    spotImageView->setFrame({ 20, 25, 10, 10 });
    musicLabel->setFrame({ 40, 20, w - 40, 20 });
    // A null record or a nil name leaves the label empty.
    musicLabel->setText(music && !music->name.isNil() ? kit::format("%@", music->name) : std::string());
}

}
