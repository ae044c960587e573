#pragma once

#include <memory>
#include <string>

#include "kit/ui/TableViewCell.h"

namespace kit {
class ImageView;
class Label;
}

namespace tamsola {

class Login;
class StarRatingView;

// One row of the readings overlay: the article's round picture beside a white card with the
// article's title, the reader's district and school, class and name, the teacher's stars (or
// the "未评分" mark while the reading is not rated), the reading mode and the upload time. The
// list sets the inputs (rec, article, student, reading, rateIsZero) before the row is laid out;
// every layout pass places the views for the screen size and fills them from the inputs.
class StudentReadTableViewCell : public kit::TableViewCell {
public:
    static constexpr const char* reuseIdentifier = "student";

    StudentReadTableViewCell(kit::TableViewCellStyle, std::string reuseIdentifier);

    void layoutSubviews() override;
    void addValue();

    std::shared_ptr<Login> rec;
    std::shared_ptr<Login> article;
    std::shared_ptr<Login> student;
    std::shared_ptr<Login> reading;
    bool rateIsZero { false };

    std::shared_ptr<kit::ImageView> bgImageView;
    std::shared_ptr<kit::ImageView> headerImage;
    std::shared_ptr<kit::Label> titleLabel;
    std::shared_ptr<kit::Label> nicknameLabel;
    std::shared_ptr<kit::Label> feelLabel;
    std::shared_ptr<kit::Label> weiLabel;
    std::shared_ptr<StarRatingView> starView;
    std::shared_ptr<kit::ImageView> logo;
    std::shared_ptr<kit::Label> modeLabel;
    std::shared_ptr<kit::Label> timeLabel;

private:
    void applyScreenCorrections();

    std::string m_headerImageUrl;
};

}
