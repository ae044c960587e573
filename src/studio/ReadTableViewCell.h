#pragma once

#include <memory>
#include <string>

#include "kit/core/Value.h"
#include "kit/ui/TableViewCell.h"

namespace kit {
class ImageView;
class Label;
}

namespace tamsola {

class Slider;

// The title row of an article: a white card with the title, the article's name and its read
// count. isFinall switches to the white-on-dark form of the recording and detail screens. The
// setters only store; the row shows its values at the next layout pass.
class ReadTableViewCell : public kit::TableViewCell {
public:
    ReadTableViewCell(kit::TableViewCellStyle, const std::string& reuseIdentifier);

    void setRead(std::shared_ptr<Slider>);
    void setIsFinall(bool);

    void layoutSubviews() override;

    // The name label's frame in a row of w x h for a name of nameLength UTF-16 units: names of
    // 4 or 5 start 20 further left, longer ones 50 further left and 50 wider.
    static kit::Rect nicknameFrame(double w, double h, size_t nameLength);
    // A record's number or text as shown in a label: its "%@" text, empty when absent.
    static std::string textForm(const kit::Value&);

    std::shared_ptr<kit::ImageView> bgImageView;
    std::shared_ptr<kit::Label> titleLabel;
    std::shared_ptr<kit::Label> nickname;
    std::shared_ptr<kit::ImageView> logo;
    std::shared_ptr<kit::Label> number;
    std::shared_ptr<kit::View> lineView;
    std::shared_ptr<Slider> read;
    bool isFinall { false };
};

}
