#pragma once

#include <memory>
#include <string>

#include "kit/core/Geometry.h"
#include "kit/render/Font.h"
#include "kit/ui/TableViewCell.h"
#include "support/Screen.h"

namespace kit {
class ImageView;
class Label;
}

namespace tamsola {

class Slider;

// The text row of an article: the whole text on a white card. isFinall switches to the
// white-on-dark form. The setters only store; the row shows its values at the next layout pass.
class ReadContentTableViewCell : public kit::TableViewCell {
public:
    static constexpr double fontSize = 18;
    // The label keeps the default label font; the row is measured in fontSize.
    static constexpr double labelFontSize = 17;
    static constexpr size_t longestCentredText = 199;

    ReadContentTableViewCell(kit::TableViewCellStyle, const std::string& reuseIdentifier);

    void setRead(std::shared_ptr<Slider>);
    void setIsFinall(bool);

    void layoutSubviews() override;

    // How far the text is moved up on a screen for a text of `length` UTF-16 units (long texts
    // on the two larger phones sit higher in their row).
    static double liftForLength(size_t length, Screen);
    // The text label's frame in a row of the given size: (20, -lift, w - 34, the text's height
    // at 18 points within w - 14), kept inside the row so that all the lines it shows lie in it,
    // and tall enough for all of the text where the row has room.
    static kit::Rect labelFrame(const std::string& content, const kit::Font& labelFont, kit::Size row, double lift);

    std::shared_ptr<kit::Label> contentLabel;
    std::shared_ptr<kit::ImageView> bgImageView;
    std::shared_ptr<Slider> read;
    bool isFinall { false };
};

}
