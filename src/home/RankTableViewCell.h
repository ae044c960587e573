#pragma once

#include <memory>
#include <string>

#include "kit/core/Color.h"
#include "kit/ui/TableViewCell.h"

namespace kit {
class Image;
class ImageView;
class Label;
}

namespace tamsola {

class Login;
class StarRatingView;

// One row of the ranking, from the interface file "RankTableViewCell", which holds three layouts
// of the row: for 320-, 375- and 414-point wide screens, in that order. The row shows the
// article's title, the reader's district and school, class and name, the teacher's stars and
// the praise count; the ranking colours its first rows and numbers the others (the list's data
// source does that by row). Its inputs are records of one reading entry and fill their views
// when set.
class RankTableViewCell : public kit::TableViewCell {
public:
    static constexpr const char* interfaceFileName = "RankTableViewCell";
    static constexpr const char* reuseIdentifier = "rank";
    static constexpr double rowHeight = 64;

    // Registers the interface file (once; later calls do nothing).
    static void registerInterfaceFile();
    // The layout of the interface file for the main screen: object 0 for a 320-point wide
    // screen and any size but the other two, 1 for 375 x 667, 2 for 414 x 736.
    static size_t layoutIndexForScreen(kit::Size screen);

    using kit::TableViewCell::TableViewCell;

    // Adds the stars, the number badge and the bottom line the layout lacks, and keeps the look
    // of the fresh row.
    void awakeFromNib() override;

    // praiseNumberLabel and the stars.
    void setRec(std::shared_ptr<Login>);
    // schoolLabel ("%@%@" of district and school) and classLabel ("%@ %@" of class and name).
    void setStudent(std::shared_ptr<Login>);
    // titleLabel.
    void setArticle(std::shared_ptr<Login>);

    // Medal, background, praise icon, text colours and number badge back to the fresh row's.
    void restoreFreshLook();

    std::shared_ptr<Login> rec;
    std::shared_ptr<Login> student;
    std::shared_ptr<Login> article;

    std::shared_ptr<kit::ImageView> headerImageView;
    std::shared_ptr<kit::Label> titleLabel;
    std::shared_ptr<kit::Label> schoolLabel;
    std::shared_ptr<kit::Label> classLabel;
    std::shared_ptr<kit::ImageView> priseImageView;
    std::shared_ptr<kit::Label> priseNumberLabel;
    std::shared_ptr<StarRatingView> starView;
    std::shared_ptr<kit::Label> rankNumberLabel;
    std::shared_ptr<kit::View> lineView;

private:
    struct Look {
        std::shared_ptr<kit::Image> medal;
        kit::Color background;
        std::shared_ptr<kit::Image> praiseIcon;
        kit::Color titleColor;
        kit::Color schoolColor;
        kit::Color classColor;
        kit::Color praiseColor;
        std::string rankText;
        kit::Color rankColor;
        kit::TextAlignment rankAlignment { kit::TextAlignment::Left };
        kit::Color rankBackground;
        double rankCornerRadius { 0 };
        bool rankClips { false };
    };
    Look m_freshLook;
};

}
