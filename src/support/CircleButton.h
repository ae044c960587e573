#pragma once

#include <memory>

#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "support/TapTarget.h"

namespace tamsola {

// A tappable background rounded to half its height, with a label inside. Fires its action with
// itself as the argument the moment a finger touches down. Callers set the background colour,
// the label and, if they like, another corner radius.
class CircleButton : public kit::View, public TapTarget {
public:
    explicit CircleButton(const kit::Rect& frame);

    void touchesBegan(const kit::Touch&) override;

    std::shared_ptr<kit::ImageView> bgImageView;
    std::shared_ptr<kit::Label> myLabel;
};

}
