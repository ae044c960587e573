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
class ReadingEntryLists;
class StarRatingView;

// One recommended reading as a card: the article's picture in a circle to the left, and on the
// card the title and author, the reader's district and school, class and name, the teacher's
// stars, the reading mode and the praise count. The recommended list and the search results
// show it under "reco". Its four inputs are the records of one reading entry; every layout
// pass places the views for the row's size and the screen's, then fills them from the inputs.
class RecoReadTableViewCell : public kit::TableViewCell {
public:
    static constexpr const char* reuseIdentifier = "reco";

    RecoReadTableViewCell(kit::TableViewCellStyle, std::string reuseIdentifier);

    // The entry record (rate, praise), its article (title, name, img_url), its student
    // (district, school, team_class, name) and its reading-role record (name).
    void setRec(std::shared_ptr<Login>);
    void setArticle(std::shared_ptr<Login>);
    void setStudent(std::shared_ptr<Login>);
    void setReading(std::shared_ptr<Login>);
    // A row of a reading list (recommended, search results): no selection look, the content
    // view in readBgColor, and the four inputs from entry `row` (none past the end).
    void showRow(const ReadingEntryLists&, size_t row);

    void layoutSubviews() override;

    std::shared_ptr<Login> rec;
    std::shared_ptr<Login> article;
    std::shared_ptr<Login> student;
    std::shared_ptr<Login> reading;

    std::shared_ptr<kit::ImageView> bgImageView;
    std::shared_ptr<kit::ImageView> headerImage;
    std::shared_ptr<kit::Label> titleLabel;
    std::shared_ptr<kit::Label> nicknameLabel;
    std::shared_ptr<kit::Label> modeLabel;
    std::shared_ptr<StarRatingView> starView;
    std::shared_ptr<kit::ImageView> logo1;
    std::shared_ptr<kit::Label> label1;
    std::shared_ptr<kit::ImageView> logo2;
    std::shared_ptr<kit::Label> label2;

private:
    void addValue();

    std::string m_pictureAddress;
};

}
