/*
 * Places a centred icon and a caption beneath it, and fires the action on touch-down.
 */
#include "support/ImageButtonView.h"

namespace tamsola {

ImageButtonView::ImageButtonView(const kit::Rect& frame, Action action)
    : kit::View(frame)
    , myImageView(kit::make<kit::ImageView>(kit::Rect((frame.width() - 32) / 2, 10, 32, 32)))
    , myLabel(kit::make<kit::Label>(kit::Rect(0, 40, frame.width(), 20)))
{
    myLabel->setFont(kit::Font::systemFont(12));
    myLabel->setTextAlignment(kit::TextAlignment::Center);
    myLabel->setTextColor(kit::Color::white());
    addSubview(myImageView);
    addSubview(myLabel);
    // The action may be null by default and can be set later.
    setAction(std::move(action));
}

void ImageButtonView::touchesBegan(const kit::Touch&)
{
    performAction(this);
}

}
