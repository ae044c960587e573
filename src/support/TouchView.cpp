/*
 * Centres a 32-point icon in the view and fires the TapTarget action on touch-down, with null as
 * the sender.
 */
#include "support/TouchView.h"

namespace tamsola {

TouchView::TouchView(const kit::Rect& frame)
    : kit::View(frame)
    , myImageView(kit::make<kit::ImageView>(kit::Rect((frame.width() - 32) / 2, (frame.height() - 32) / 2, 32, 32)))
{
    myImageView->setContentMode(kit::ContentMode::ScaleAspectFit);
    addSubview(myImageView);
}

void TouchView::touchesBegan(const kit::Touch&)
{
    performAction(nullptr);
}

}
