#pragma once

#include <memory>

#include "kit/ui/ImageView.h"
#include "support/TapTarget.h"

namespace tamsola {

// A tappable square icon: a 32x32 image view centred in the frame it was made with. Fires its
// action with no argument the moment a finger touches down; lifting or moving does nothing.
class TouchView : public kit::View, public TapTarget {
public:
    explicit TouchView(const kit::Rect& frame);

    void touchesBegan(const kit::Touch&) override;

    std::shared_ptr<kit::ImageView> myImageView;
};

}
