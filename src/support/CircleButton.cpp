/*
 * Lays out a full-size background and an inset label, and fires the action on touch-down.
 */
#include "support/CircleButton.h"

namespace tamsola {

CircleButton::CircleButton(const kit::Rect& frame)
    : kit::View(frame)
    , bgImageView(kit::make<kit::ImageView>(kit::Rect(0, 0, frame.width(), frame.height())))
    , myLabel(kit::make<kit::Label>(kit::Rect(5, 5, frame.width() - 10, frame.height() - 10)))
{
    bgImageView->setCornerRadius(frame.height() / 2);
    addSubview(bgImageView);
    addSubview(myLabel);
}

void CircleButton::touchesBegan(const kit::Touch&)
{
    performAction(this);
}

}
