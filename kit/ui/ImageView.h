#pragma once

#include <memory>
#include <string>

#include "kit/render/Forward.h"
#include "kit/ui/View.h"

namespace kit {

// Shows an image in its bounds according to the content mode (scale to fill by default). Takes
// no touches unless enabled. URL images arrive through the image loader, which calls setImage.
class ImageView : public View {
public:
    ImageView();
    explicit ImageView(const Rect& frame);
    explicit ImageView(std::shared_ptr<Image> image);

    std::shared_ptr<Image> image() const { return m_image; }
    void setImage(std::shared_ptr<Image>);
    // The named image from resources (none when the name is unknown).
    void setImageNamed(const std::string& name);

    Size sizeThatFits(Size) const override;
    void draw(Painter&) override;

private:
    std::shared_ptr<Image> m_image;
};

}
