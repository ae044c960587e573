#pragma once

#include <memory>

#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "support/TapTarget.h"

namespace tamsola {

// A tappable icon with a one-line caption under it. Fires its action with itself as the
// argument the moment a finger touches down. Callers set the icon's image and the caption.
class ImageButtonView : public kit::View, public TapTarget {
public:
    ImageButtonView(const kit::Rect& frame, Action action = nullptr);

    void touchesBegan(const kit::Touch&) override;

    std::shared_ptr<kit::ImageView> myImageView;
    std::shared_ptr<kit::Label> myLabel;
};

}
