/*
 * Shows one picker picture filling its tile and, while the tile is selected, lays a
 * half-transparent black layer and a check mark over it. The constructor builds the three views
 * hidden, setSelected shows or hides the top two, and layoutSubviews sizes them all to the tile.
 */
#include "studio/ChoosePicCollectionViewCell.h"

#include "kit/ui/ImageView.h"
#include "kit/ui/WebImage.h"
#include "models/Slider.h"
#include "support/Settings.h"

namespace tamsola {

ChoosePicCollectionViewCell::ChoosePicCollectionViewCell(const kit::Rect& frame)
    : kit::CollectionViewCell(frame)
    , picImageView(kit::make<kit::ImageView>())
    , blockView(kit::make<kit::View>())
    , logo(kit::make<kit::ImageView>())
{
    picImageView->setContentMode(kit::ContentMode::ScaleAspectFill);
    picImageView->setClipsToBounds(true);
    blockView->setBackgroundColor(kit::Color { 0, 0, 0, 0.5 });
    logo->setImageNamed("iconfont-duihaodaidi");
    logo->setAlpha(1);
    blockView->setHidden(true);
    logo->setHidden(true);
    // Added in this order so the dimming layer draws over the picture and the check mark over
    // both.
    contentView()->addSubview(picImageView);
    contentView()->addSubview(blockView);
    contentView()->addSubview(logo);
}

void ChoosePicCollectionViewCell::setPic(std::shared_ptr<Slider> record)
{
    pic = std::move(record);
    // A null record loads an empty address.
    kit::setImageWithURL(picImageView, pic ? Settings::serverAddress(kit::format("%@", pic->img_url)) : std::string());
}

void ChoosePicCollectionViewCell::setSelected(bool selected)
{
    kit::CollectionViewCell::setSelected(selected);
    blockView->setHidden(!selected);
    logo->setHidden(!selected);
}

void ChoosePicCollectionViewCell::layoutSubviews()
{
    kit::CollectionViewCell::layoutSubviews();
    double w = bounds().width();
    double h = bounds().height();
    picImageView->setFrame({ 0, 0, w, h });
    blockView->setFrame({ 0, 0, w, h });
    logo->setFrame({ 0, 0, w / 3, h / 3 });
    // The centre is set after the frame, so it moves the third-size mark to the middle: a 107 x
    // 107 tile gets a 35.7-point mark centred at (53.5, 53.5).
    logo->setCenter({ w / 2, h / 2 });
}

}
