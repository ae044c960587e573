/*
 * Drives the music step. viewDidLoad builds the table, adds the base's style strip and footer,
 * then requests the music list and listens for style choices. data asks for the current style's
 * list, treating allStylesId as no style. The reply replaces musicArr and reloads the table.
 * Tapping a row starts a streamed preview and records the file address and name in finallDic and
 * the music id in uploadDic. next refuses until a row has been tapped, then pushes the picture
 * step with both dictionaries and pauses the preview.
 */
#include "studio/ChooseMusicViewController.h"

#include "api/Studio.h"
#include "kit/core/Log.h"
#include "kit/media/AudioSession.h"
#include "kit/media/StreamPlayer.h"
#include "kit/net/Url.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/Button.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationController.h"
#include "models/Slider.h"
#include "studio/ChooseMusicTableViewCell.h"
#include "studio/ChoosePicViewController.h"
#include "studio/PickerParts.h"
#include "support/AddColor.h"
#include "support/CircleButton.h"
#include "support/PerfectNetworkHandler.h"
#include "support/Settings.h"

namespace tamsola {

namespace {

// The style id that means every style; data sends no style for it.
constexpr const char* allStylesId = "10000";

// One row per object of a list reply that has the id the upload needs.
std::vector<std::shared_ptr<Slider>> musicFromReply(const kit::Value& reply)
{
    std::vector<std::shared_ptr<Slider>> rows;
    // A reply that is not an array yields no rows.
    for (size_t i = 0; i < (reply.isArray() ? reply.count() : 0); ++i) {
        if (!reply[i].isDictionary())
            continue;
        auto music = Slider::initWithDic(reply[i]);
        // Rows without a numeric id are skipped, so a tapped row always gives uploadDic a numeric
        // music_id.
        if (music->idd.isNumber())
            rows.push_back(music);
    }
    return rows;
}

}

void ChooseMusicViewController::viewDidLoad()
{
    auto bounds = view()->bounds();
    double W = bounds.width();
    double H = bounds.height();
    auto me = self<ChooseMusicViewController>();

    navigationItem().setTitleView(PickerParts::titleView("选择音乐", W));
    view()->setBackgroundColor(AddColor::readBgColor());

    // The table starts at y 115 and ends 51 above the bottom. On a 667-high view it spans y 115 to
    // 616.
    tableView = kit::make<kit::TableView>(kit::Rect { 7, 115, W - 14, H - 166 }, kit::TableViewStyle::Plain);
    tableView->setRowHeight(rowHeight);
    tableView->setSeparatorStyle(kit::TableViewCellSeparatorStyle::None);
    tableView->setDataSource(std::weak_ptr<kit::TableViewDataSource>(me));
    tableView->setDelegate(std::weak_ptr<kit::TableViewDelegate>(me));
    tableView->registerClass<ChooseMusicTableViewCell>(ChooseMusicTableViewCell::reuseIdentifier);
    view()->addSubview(tableView);

    addStyleStripAndFooter();
    data();
    observeStyleChoices();
}

void ChooseMusicViewController::data()
{
    if (music_id == allStylesId)
        music_id.reset();
    auto address = api::musicsAddress(music_id);
    // No address means the style id is not an integer; the request is skipped and the list is left
    // as it was.
    if (!address) {
        kit::log("音乐未请求: 风格编号不是整数");
        return;
    }
    auto screen = self<ChooseMusicViewController>();
    // The reply holds the screen strongly, so the screen is kept until the reply arrives.
    PerfectNetworkHandler::getDataWithUrl(*address, [screen](const kit::Value& reply) {
        screen->musicArr = musicFromReply(reply);
        screen->tableView->reloadData();
    });
}

std::string ChooseMusicViewController::stylesAddress() const
{
    return api::musicStylesAddress();
}

void ChooseMusicViewController::setStyle(std::string id, std::string name)
{
    music_id = std::move(id);
    music_name = std::move(name);
}

std::string ChooseMusicViewController::previewAddress(const kit::Value& fileUrl)
{
    return Settings::serverAddress(fileUrl.text());
}

long ChooseMusicViewController::numberOfRowsInSection(kit::TableView&, long)
{
    return static_cast<long>(musicArr.size());
}

std::shared_ptr<kit::TableViewCell> ChooseMusicViewController::cellForRowAtIndexPath(kit::TableView& table, kit::IndexPath indexPath)
{
    auto cell = std::static_pointer_cast<ChooseMusicTableViewCell>(table.dequeueReusableCellWithIdentifier(ChooseMusicTableViewCell::reuseIdentifier, indexPath));
    cell->setSelectionStyle(kit::TableViewCellSelectionStyle::None);
    // at() throws for a row past musicArr instead of reading out of range.
    cell->setMusic(musicArr.at(static_cast<size_t>(indexPath.row)));
    cell->setIndexPath_row(indexPath.row);
    return cell;
}

void ChooseMusicViewController::didSelectRowAtIndexPath(kit::TableView&, kit::IndexPath indexPath)
{
    auto music = musicArr.at(static_cast<size_t>(indexPath.row));
    kit::AudioSession::sharedInstance().setCategory(kit::AudioSession::Category::Playback);
    // The old preview player is released before the new one is made.
    player.reset();
    player = std::make_shared<kit::StreamPlayer>(previewAddress(music->file_url));
    player->play();

    // Kept as the server sent it; the download escapes it.
    finallDic.set("file_url", kit::net::joinUrl(Settings::serverUrl(), kit::format("%@", music->file_url)));
    finallDic.set("musicName", kit::format("%@", music->name));
    // A later tap overwrites all three values, so the last row tapped is what goes on.
    isChoose = true;
    uploadDic.set("music_id", music->idd);
}

void ChooseMusicViewController::next()
{
    if (!isChoose) {
        kit::make<kit::AlertView>("提示", "请选择一个背景音乐", std::weak_ptr<kit::AlertViewDelegate>(), "好")->show();
        return;
    }
    auto pictures = kit::make<ChoosePicViewController>();
    pictures->setFinallDic(finallDic);
    pictures->setUploadDic(uploadDic);
    if (auto* navigation = navigationController())
        navigation->pushViewController(pictures, kit::Animated::Yes);
    // The preview is paused after the push; player still holds it.
    if (player)
        player->pause();
}

}
