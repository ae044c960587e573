/*
 * Runs the mode-choice step. viewDidLoad sets the title, requests the reading roles and builds the
 * header and start button; the reply fills modeArr and builds the grid. A tap posts the chosen
 * item index so the tiles recolour, marks that a choice was made and writes the role id into
 * uploadDic. beginRead checks the saved network flag and the choice. It then pushes the recording
 * screen at once when the music file already exists, or shows an overlay and downloads the file,
 * pushing when the download reports finished. finallDic is passed on as it came in; uploadDic
 * gains reading_role_id.
 */
#include "studio/ChooseModeViewController.h"

#include "api/Studio.h"
#include "kit/core/Log.h"
#include "kit/core/NotificationCenter.h"
#include "kit/media/SoundFile.h"
#include "kit/net/Url.h"
#include "kit/store/Files.h"
#include "kit/store/UserDefaults.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/Button.h"
#include "kit/ui/CollectionViewFlowLayout.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationBar.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/ProgressView.h"
#include "models/Slider.h"
#include "studio/ChooseModeCollectionViewCell.h"
#include "studio/PickerParts.h"
#include "studio/SoundReadViewController.h"
#include "support/AddColor.h"
#include "support/KTDownLoad.h"
#include "support/Notifications.h"
#include "support/PerfectNetworkHandler.h"

namespace tamsola {

namespace {

constexpr const char* modeIdentifier = "mode";

// A one-button alert with no delegate.
void showAlert(const std::string& message, const std::string& button)
{
    kit::make<kit::AlertView>("提示", message, std::weak_ptr<kit::AlertViewDelegate>(), button)->show();
}

}

void ChooseModeViewController::viewWillAppear(kit::Animated)
{
    // Shows the navigation bar again, translucent, each time the screen appears.
    if (auto* navigation = navigationController()) {
        navigation->setNavigationBarHidden(false, kit::Animated::No);
        navigation->navigationBar()->setTranslucent(true);
    }
}

void ChooseModeViewController::viewDidLoad()
{
    auto title = kit::make<kit::Label>(kit::Rect { 0, 0, view()->bounds().width() / 2, 20 });
    title->setText("模式选择");
    title->setTextColor(kit::Color::white());
    title->setTextAlignment(kit::TextAlignment::Center);
    navigationItem().setTitleView(title);
    view()->setBackgroundColor(AddColor::readBgColor());
    // The roles request is asynchronous, so the grid is built in its reply, normally after the
    // header and button already exist.
    data();
    createHeader();
}

void ChooseModeViewController::data()
{
    auto weak = weakSelf<ChooseModeViewController>();
    // The reply holds the screen weakly; a screen gone before the reply arrives is not touched.
    PerfectNetworkHandler::getDataWithUrl(api::readingRolesAddress(), [weak](const kit::Value& reply) {
        auto self = weak.lock();
        if (!self)
            return;
        // Each reply replaces the list and rebuilds the grid.
        self->modeArr = PickerParts::itemsWithIds(reply);
        self->createMainCollectionView();
    });
}

void ChooseModeViewController::createHeader()
{
    double W = view()->bounds().width();
    double H = view()->bounds().height();
    headerImageView = kit::make<kit::ImageView>(kit::Rect { 0, 0, W, 44 });
    headerImageView->setBackgroundColor(AddColor::readBgColor());
    view()->addSubview(headerImageView);

    // The button sits 7 in from each side and 51 above the bottom. On a 667-high view it spans y
    // 616 to 660.
    footerButton = kit::make<kit::Button>(kit::Rect { 7, H - 51, W - 14, 44 });
    footerButton->setTitle("开始阅读");
    footerButton->setTitleColor(kit::Color::white());
    footerButton->setBackgroundColor(AddColor::navGreen());
    // The target is held weakly, so the button does not keep the screen alive.
    footerButton->addTarget(weakSelf<ChooseModeViewController>(),
        &ChooseModeViewController::beginRead, kit::ControlEvent::TouchUpInside);
    view()->addSubview(footerButton);
}

void ChooseModeViewController::createMainCollectionView()
{
    double W = view()->bounds().width();
    double H = view()->bounds().height();
    auto layout = std::make_shared<kit::CollectionViewFlowLayout>();
    // Sizes scale with the view. A 375 by 667 view gives tiles 150 wide and about 230 high, with
    // 20-wide insets left and right.
    layout->setItemSize({ W / kit::f32(2.5), H / kit::f32(2.9) });
    layout->setSectionInset({ 0, W / kit::f32(18.75), 0, W / kit::f32(18.75) });
    // A rebuilt grid replaces the old one rather than stacking on it.
    if (collectionView)
        collectionView->removeFromSuperview();
    // The grid runs from y 71 down to 51 above the bottom, which leaves the button's band free.
    collectionView = kit::make<kit::CollectionView>(kit::Rect { 7, 71, W - 14, H - 122 }, layout);
    collectionView->setBackgroundColor(kit::Color::white());
    auto me = self<ChooseModeViewController>();
    collectionView->setDataSource(std::weak_ptr<kit::CollectionViewDataSource>(me));
    collectionView->setDelegate(std::weak_ptr<kit::CollectionViewDelegate>(me));
    collectionView->registerClass<ChooseModeCollectionViewCell>(modeIdentifier);
    view()->addSubview(collectionView);
    // If a download overlay is already showing when the reply arrives, it is raised back above the
    // new grid.
    if (blockView)
        view()->bringSubviewToFront(blockView.get());
    if (dowBaseView)
        view()->bringSubviewToFront(dowBaseView.get());
}

long ChooseModeViewController::numberOfItemsInSection(kit::CollectionView&, long)
{
    return static_cast<long>(modeArr.size());
}

std::shared_ptr<kit::CollectionViewCell> ChooseModeViewController::cellForItemAtIndexPath(kit::CollectionView& grid, kit::IndexPath indexPath)
{
    auto cell = std::static_pointer_cast<ChooseModeCollectionViewCell>(grid.dequeueReusableCellWithReuseIdentifier(modeIdentifier, indexPath));
    // The index is not checked. It stays in range because the item count is modeArr's size.
    cell->setMode(modeArr[static_cast<size_t>(indexPath.item())]);
    cell->setIndexPath_item(indexPath.item());
    return cell;
}

void ChooseModeViewController::didSelectItemAtIndexPath(kit::CollectionView& grid, kit::IndexPath indexPath)
{
    grid.deselectItemAtIndexPath(indexPath, kit::Animated::Yes);
    // Posted as decimal text, the form each tile compares against its own index.
    kit::NotificationCenter::defaultCenter().post(notification::modeChosen, kit::format("%ld", indexPath.item()));
    isChoose = true;
    // A later tap overwrites the previous role id, so the last tile tapped wins.
    uploadDic.set("reading_role_id", modeArr[static_cast<size_t>(indexPath.item())]->idd);
}

void ChooseModeViewController::beginRead()
{
    auto network = kit::UserDefaults::standard().objectForKey("network");
    // Only a saved text "0" blocks reading; a missing or different value lets it go on.
    if (network.isText() && network.text() == "0") {
        showAlert("网络较差, 无法阅读", "确定");
        return;
    }
    if (!isChoose) {
        showAlert("请选择一个阅读模式", "好");
        return;
    }
    // musicName is written by the music step. The same name locates an existing file and names the
    // new download.
    std::string musicName = finallDic["musicName"].description();
    filePath = KTDownLoad::filePath("Music", musicName, "mp3");
    // An existing file skips the download entirely and pushes with animation.
    if (!filePath.empty() && kit::Files::exists(filePath)) {
        kit::log("已经下载完成 路径为 : %@", filePath);
        pushRecordingScreen(kit::Animated::Yes);
        return;
    }

    auto bounds = view()->bounds();
    // The half-black overlay covers the whole view behind the white progress box.
    blockView = kit::make<kit::View>(bounds);
    blockView->setBackgroundColor(kit::Color::black().withAlpha(0.5));
    view()->addSubview(blockView);
    dowBaseView = kit::make<kit::View>(kit::Rect { 0, 0, 200, 40 });
    dowBaseView->setCenter(bounds.center());
    dowBaseView->setBackgroundColor(kit::Color::white());
    view()->addSubview(dowBaseView);
    dowLabel = kit::make<kit::Label>(kit::Rect { 5, 5, 190, 20 });
    dowLabel->setFont(kit::Font::systemFont(13));
    dowLabel->setTextColor(kit::Color::white(0.5));
    dowLabel->setText("正在下载背景音乐,请稍候...");
    dowBaseView->addSubview(dowLabel);
    progress = kit::make<kit::ProgressView>(kit::Rect { 5, 30, 190, 2 });
    progress->setProgress(0);
    dowBaseView->addSubview(progress);

    // The music step kept this address unescaped; it is escaped once here.
    downLoad = KTDownLoad::initWithURL(kit::net::escapeAddressOnce(finallDic["file_url"].description()));
    downLoad->setRootPath("Music");
    downLoad->setFileNameForPath(musicName);
    downLoad->setTypePath("mp3");
    // An error page or a JSON reply saved as the music would be kept for good.
    downLoad->acceptsFile = [](const std::string& path) { return kit::SoundFile::open(path) != nullptr; };
    auto weak = weakSelf<ChooseModeViewController>();
    // The observers hold the screen weakly, and the tokens are replaced on each new download.
    m_progressObserver = downLoad->progress.observe([weak](double, double value) {
        if (auto self = weak.lock())
            self->progress->setProgress(static_cast<float>(value), kit::Animated::No);
    });
    // Only a change to finished acts: the overlay is hidden and the recording screen is pushed
    // without animation.
    m_finishedObserver = downLoad->isFinished.observe([weak](bool, bool finished) {
        auto self = weak.lock();
        if (!self || !finished)
            return;
        self->dowBaseView->setHidden(true);
        self->blockView->setHidden(true);
        self->pushRecordingScreen(kit::Animated::No);
    });
    downLoad->start();
}

// Hands the music path computed in beginRead and both dictionaries to the recording screen.
// Nothing is pushed without a navigation controller.
void ChooseModeViewController::pushRecordingScreen(kit::Animated animated)
{
    auto next = kit::make<SoundReadViewController>();
    next->setMusicPath(filePath);
    next->setFinallDic(finallDic);
    next->setUploadDic(uploadDic);
    if (auto* navigation = navigationController())
        navigation->pushViewController(next, animated);
}

}
