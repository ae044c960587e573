/*
 * Builds one side-menu item. The constructor creates the icon and caption once, and
 * `applyLayoutAttributes` places them again from the item's size each time the collection lays the
 * item out.
 */
#include "app/CeButtonCollectionViewCell.h"

#include "kit/ui/CollectionViewLayoutAttributes.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"

namespace tamsola {

CeButtonCollectionViewCell::CeButtonCollectionViewCell(const kit::Rect& frame)
    : kit::CollectionViewCell(frame)
    , ceImageView(kit::make<kit::ImageView>())
    , ceLabel(kit::make<kit::Label>())
{
    ceImageView->setContentMode(kit::ContentMode::ScaleAspectFit);
    contentView()->addSubview(ceImageView);
    contentView()->addSubview(ceLabel);
}

void CeButtonCollectionViewCell::applyLayoutAttributes(const kit::CollectionViewLayoutAttributes& attributes)
{
    double w = attributes.frame.width();
    double h = attributes.frame.height();
    // The icon is a fixed 48×48 square, centred across the width at the top. For a 100×100 item it
    // sits at x 26.
    ceImageView->setFrame({ (w - 48) / 2, 0, 48, 48 });
    // The caption takes the bottom fifth of the height, shifted down by 10. For a 100×100 item it
    // spans y 90 to 110, so it ends 10 points below the item.
    ceLabel->setFrame({ 0, 4 * h / 5 + 10, w, h / 5 });
    ceLabel->setTextAlignment(kit::TextAlignment::Center);
    ceLabel->setFont(kit::Font::systemFont(14));
    ceLabel->setTextColor(kit::Color::gray());
}

}
