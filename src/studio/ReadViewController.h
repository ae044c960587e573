#pragma once

#include <memory>

#include "kit/core/Value.h"
#include "kit/ui/TableView.h"
#include "kit/ui/ViewController.h"

namespace kit {
class ImageView;
}

namespace tamsola {

class CircleButton;
class Login;
class Slider;

// The article page "文章阅读": the header picture, the title row and the whole text of one
// article, and for a student the round start button of the reading flow. It starts a fresh
// finallDic on every appearance and hands both flow dictionaries on by reference.
class ReadViewController : public kit::ViewController,
                           public kit::TableViewDataSource,
                           public kit::TableViewDelegate {
public:
    static constexpr double titleRowHeight = 80;

    void setRead(std::shared_ptr<Slider>);
    void setUploadDic(kit::Value);
    void setAlogin(std::shared_ptr<Login>);

    void pushChooseMusicPage(kit::View* sender);

    // The text row's height: the text measured in the 18-point system font at the table's
    // width, 50 taller for texts over 500 UTF-16 units on 320-wide screens.
    static double contentRowHeight(const std::string& content, double tableWidth, kit::Size screen);

    long numberOfRowsInSection(kit::TableView&, long section) override;
    std::shared_ptr<kit::TableViewCell> cellForRowAtIndexPath(kit::TableView&, kit::IndexPath) override;
    double heightForRowAtIndexPath(kit::TableView&, kit::IndexPath) override;

    std::shared_ptr<Slider> read;
    kit::Value uploadDic;
    std::shared_ptr<Login> alogin;
    kit::Value finallDic;
    std::shared_ptr<kit::TableView> tableView;
    std::shared_ptr<kit::ImageView> headerImageView;
    std::shared_ptr<CircleButton> cir;

protected:
    void viewDidLoad() override;
    void viewWillAppear(kit::Animated) override;

private:
    void openMusicPicker();
};

}
