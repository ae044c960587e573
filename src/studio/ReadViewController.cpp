/*
 * Shows one article as a table under a header picture. Anyone whose login is not marked as a
 * teacher also gets a round button that starts the reading flow. The setters store the article,
 * login and upload dictionary before the view loads. viewDidLoad puts the article id into
 * uploadDic and builds the table, and viewWillAppear fills finallDic with the title, name, content
 * and count. The button checks the stored network flag, then pushes the music picker with both
 * dictionaries.
 */
#include "studio/ReadViewController.h"

#include "kit/store/UserDefaults.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationBar.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/WebImage.h"
#include "models/Login.h"
#include "models/Slider.h"
#include "studio/ArticleRowsDataSource.h"
#include "studio/ChooseMusicViewController.h"
#include "studio/ReadContentTableViewCell.h"
#include "support/AddColor.h"
#include "support/CircleButton.h"
#include "support/Screen.h"
#include "support/Settings.h"

namespace tamsola {

void ReadViewController::setRead(std::shared_ptr<Slider> article)
{
    read = std::move(article);
}

void ReadViewController::setUploadDic(kit::Value dic)
{
    uploadDic = std::move(dic);
}

void ReadViewController::setAlogin(std::shared_ptr<Login> user)
{
    alogin = std::move(user);
}

void ReadViewController::viewDidLoad()
{
    auto bounds = view()->bounds();
    double W = bounds.width();
    double H = bounds.height();

    auto title = kit::make<kit::Label>(kit::Rect { 0, 0, W / 2, 20 });
    title->setText("文章阅读");
    title->setTextColor(kit::Color::white());
    title->setTextAlignment(kit::TextAlignment::Center);
    navigationItem().setTitleView(title);

    // A missing article writes a nil id.
    uploadDic.set("article_id", read ? read->idd : kit::Value());

    auto me = self<ReadViewController>();
    tableView = kit::make<kit::TableView>(bounds, kit::TableViewStyle::Plain);
    tableView->setSeparatorStyle(kit::TableViewCellSeparatorStyle::None);
    std::string content = read ? read->content.text() : std::string();
    // The article serves as the record of both the title row and the text row. The text row's
    // extra height comes from the text's length on this screen.
    articleRows = ArticleRowsDataSource::attach(*tableView, read, read,
        { ArticleRowsDataSource::Look::Page, ReadContentTableViewCell::fontSize, longTextExtraHeight(content, currentScreenPreset()) });
    view()->addSubview(tableView);

    headerImageView = kit::make<kit::ImageView>(kit::Rect { 0, 0, W, H / 3 });
    std::string path = read ? read->img_url.text() : std::string();
    // An empty path leaves the header without a picture.
    if (!path.empty())
        kit::setImageWithURL(headerImageView, Settings::serverAddress(path));
    tableView->setTableHeaderView(headerImageView);

    // Only the text "true" hides the button; a missing login or any other value shows it.
    if (alogin && kit::format("%@", alogin->is_teacher) == "true")
        return;
    cir = kit::make<CircleButton>(kit::Rect { W - 60, H - 60, 50, 50 });
    cir->bgImageView->setBackgroundColor(AddColor::pinkColor());
    cir->myLabel->setText("开始\n朗读");
    cir->myLabel->setNumberOfLines(2);
    cir->myLabel->setTextAlignment(kit::TextAlignment::Center);
    cir->myLabel->setTextColor(kit::Color::white());
    cir->myLabel->setFont(kit::Font::systemFont(13));
    cir->setTarget(std::weak_ptr<ReadViewController>(me), &ReadViewController::pushChooseMusicPage);
    view()->addSubview(cir);
}

void ReadViewController::viewWillAppear(kit::Animated)
{
    if (auto* navigation = navigationController()) {
        navigation->setNavigationBarHidden(false, kit::Animated::No);
        navigation->navigationBar()->setBarTintColor(AddColor::navGreen());
        navigation->navigationBar()->setTintColor(kit::Color::white());
    }
    // Starting from a fresh dictionary drops any keys added to it since the last appearance.
    finallDic = kit::Value::dictionary();
    finallDic.set("title", read ? read->title : kit::Value());
    finallDic.set("name", read ? read->name : kit::Value());
    finallDic.set("content", read ? read->content : kit::Value());
    finallDic.set("count", read ? read->count : kit::Value());
}

namespace {

// What the text row adds to the height of a text over 500 UTF-16 units, by screen.
constexpr PerScreen<double> longTextExtra { .size320x480 = 50, .size320x568 = 50, .size375x667 = 0, .size414x736 = 0, .other = 0 };

}

double ReadViewController::longTextExtraHeight(const std::string& content, Screen screen)
{
    // The test is strictly over 500: a 501-unit text on a 320 x 480 screen gets 50, a 500-unit one
    // gets 0.
    return kit::utf16Length(content) > 500 ? longTextExtra.at(screen) : 0;
}

void ReadViewController::pushChooseMusicPage(kit::View*)
{
    auto network = kit::UserDefaults::standard().objectForKey("network");
    // Only the stored text "0" blocks the flow; an absent or non-text value lets it go on.
    if (network.isText() && network.text() == "0") {
        kit::make<kit::AlertView>("提示", "您的网络不好, 无法朗读", std::weak_ptr<kit::AlertViewDelegate>(), "确定")->show();
        return;
    }
    openMusicPicker();
}

void ReadViewController::openMusicPicker()
{
    auto music = kit::make<ChooseMusicViewController>();
    music->setFinallDic(finallDic);
    music->setUploadDic(uploadDic);
    // Without a navigation controller nothing is pushed.
    if (auto* navigation = navigationController())
        navigation->pushViewController(music, kit::Animated::Yes);
}

}
