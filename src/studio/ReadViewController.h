#pragma once

#include <memory>

#include "kit/core/Value.h"
#include "kit/ui/TableView.h"
#include "kit/ui/ViewController.h"
#include "support/Screen.h"

namespace kit {
class ImageView;
}

namespace tamsola {

class ArticleRowsDataSource;
class CircleButton;
class Login;
class Slider;

// The article page "文章阅读": the header picture, the title row and the whole text of one
// article, and for a student the round start button of the reading flow. It starts a fresh
// finallDic on every appearance and hands both flow dictionaries on by reference.
class ReadViewController : public kit::ViewController {
public:
    void setRead(std::shared_ptr<Slider>);
    void setUploadDic(kit::Value);
    void setAlogin(std::shared_ptr<Login>);

    void pushChooseMusicPage(kit::View* sender);

    // What the text row adds to its text's height: 50 for a text over 500 UTF-16 units on a
    // 320-wide screen.
    static double longTextExtraHeight(const std::string& content, Screen);

    std::shared_ptr<Slider> read;
    kit::Value uploadDic;
    std::shared_ptr<Login> alogin;
    kit::Value finallDic;
    std::shared_ptr<kit::TableView> tableView;
    // The title and text rows of tableView.
    std::shared_ptr<ArticleRowsDataSource> articleRows;
    std::shared_ptr<kit::ImageView> headerImageView;
    std::shared_ptr<CircleButton> cir;

protected:
    void viewDidLoad() override;
    void viewWillAppear(kit::Animated) override;

private:
    void openMusicPicker();
};

}
