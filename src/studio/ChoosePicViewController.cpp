/*
 * data() and data1() ask the server for page 1 or the next page of the current style's pictures.
 * They replace or extend picArr and reload the grid, whose data source and delegate methods read
 * picArr row by row. A tap records the picture's address in finallDic and its id in uploadDic and
 * sets isChoose. next() requires isChoose before it pushes the mode picker with both dictionaries.
 * After a reply, page names the page data1() will fetch next.
 */
#include "studio/ChoosePicViewController.h"

#include "api/Studio.h"
#include "kit/core/Log.h"
#include "kit/net/Url.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/Button.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/RefreshFooter.h"
#include "kit/ui/RefreshHeader.h"
#include "models/Slider.h"
#include "studio/ChooseModeViewController.h"
#include "studio/ChoosePicCollectionViewCell.h"
#include "studio/PickerParts.h"
#include "support/AddColor.h"
#include "support/CircleButton.h"
#include "support/PerfectNetworkHandler.h"
#include "support/PullToRefresh.h"
#include "support/Settings.h"

namespace tamsola {

namespace {

// The style id that stands for every style; the loaders send no style id for it.
constexpr const char* allStylesId = "10000";

}

void ChoosePicViewController::viewDidLoad()
{
    navigationItem().setTitleView(PickerParts::titleView("选择图片", view()->bounds().width()));
    view()->setBackgroundColor(AddColor::readBgColor());
    // Runs before the grid exists; reloadGrid skips a null collectionView, so a reply that lands
    // first only fills picArr.
    data();
    createMainCollecionView();
    createHeader_footer();
    // Must follow createMainCollecionView, since it dereferences collectionView.
    setupRefresh1();
    observeStyleChoices();
}

void ChoosePicViewController::createMainCollecionView()
{
    auto bounds = view()->bounds();
    double W = bounds.width();
    double H = bounds.height();
    auto layout = std::make_shared<kit::CollectionViewFlowLayout>();
    layout->setScrollDirection(kit::ScrollDirection::Vertical);
    // With W 375 a tile is 107.1 wide. Three tiles plus the 10 and 15 side insets take 346.4 of
    // the grid's 361, which leaves room for two gaps of at least 1, so each row holds three tiles.
    layout->setItemSize({ W / 3.5, H / 6.23 });
    layout->setMinimumInteritemSpacing(1);
    layout->setSectionInset({ W / 37.5, H / 66.7, W / 25, H / 66.7 });

    auto me = self<ChoosePicViewController>();
    // Starts 7 below the style strip (64 + 44) and ends at H - 51, where the footer button begins.
    collectionView = kit::make<kit::CollectionView>(kit::Rect { 7, 115, W - 14, H - 166 }, layout);
    collectionView->setBackgroundColor(kit::Color::white());
    collectionView->setDataSource(std::weak_ptr<kit::CollectionViewDataSource>(me));
    collectionView->setDelegate(std::weak_ptr<kit::CollectionViewDelegate>(me));
    collectionView->registerClass<ChoosePicCollectionViewCell>(ChoosePicCollectionViewCell::reuseIdentifier);
    view()->addSubview(collectionView);
}

void ChoosePicViewController::createHeader_footer()
{
    addStyleStripAndFooter();
}

void ChoosePicViewController::setupRefresh1()
{
    PullToRefresh::attach(*collectionView, weakSelf<ChoosePicViewController>(), &ChoosePicViewController::headerRereshing1,
        &ChoosePicViewController::footerRereshing1);
}

void ChoosePicViewController::headerRereshing1()
{
    // The grid is reloaded now and again when the reply's handler runs.
    data();
    reloadGrid();
    collectionView->refreshHeader()->endRefreshing();
}

void ChoosePicViewController::footerRereshing1()
{
    data1();
    reloadGrid();
    collectionView->refreshFooter()->endRefreshing();
}

void ChoosePicViewController::data()
{
    // Clearing the all-styles id makes the request unfiltered.
    if (pic_id == allStylesId)
        pic_id.reset();
    auto address = api::photoAddress(pic_id, 1);
    // No address means the style id could not be used as an integer; nothing is requested and
    // picArr stays as it was.
    if (!address) {
        kit::log("图片未请求: 风格编号不是整数");
        return;
    }
    auto screen = self<ChoosePicViewController>();
    PerfectNetworkHandler::getDataWithUrl(*address, [screen](const kit::Value& reply) {
        screen->picArr = PickerParts::itemsWithIds(reply);
        // Page 1 is now loaded, so the next pull-up asks for page 2.
        screen->page = 2;
        screen->reloadGrid();
    });
}

void ChoosePicViewController::data1()
{
    if (pic_id == allStylesId)
        pic_id.reset();
    auto address = api::photoAddress(pic_id, page);
    if (!address) {
        kit::log("图片未请求: 风格编号不是整数");
        return;
    }
    auto screen = self<ChoosePicViewController>();
    PerfectNetworkHandler::getDataWithUrl(*address, [screen](const kit::Value& reply) {
        for (auto& picture : PickerParts::itemsWithIds(reply))
            screen->picArr.push_back(picture);
        // Advanced inside the handler, after that page's items are in picArr.
        screen->page += 1;
        screen->reloadGrid();
    });
}

void ChoosePicViewController::reloadGrid()
{
    if (!collectionView)
        return;
    // Passing no index path clears the selection before the rows change, so no tile keeps the
    // check mark of a picture that has moved.
    collectionView->selectItemAtIndexPath(std::nullopt, kit::Animated::No, kit::CollectionViewScrollPosition::None);
    collectionView->reloadData();
}

std::string ChoosePicViewController::stylesAddress() const
{
    return api::photoStylesAddress();
}

void ChoosePicViewController::setStyle(std::string id, std::string name)
{
    pic_id = std::move(id);
    pic_name = std::move(name);
}

long ChoosePicViewController::numberOfItemsInSection(kit::CollectionView&, long)
{
    return static_cast<long>(picArr.size());
}

std::shared_ptr<kit::CollectionViewCell> ChoosePicViewController::cellForItemAtIndexPath(kit::CollectionView& grid, kit::IndexPath indexPath)
{
    // The cast relies on the class registered for this identifier in createMainCollecionView.
    auto cell = std::static_pointer_cast<ChoosePicCollectionViewCell>(grid.dequeueReusableCellWithReuseIdentifier(ChoosePicCollectionViewCell::reuseIdentifier, indexPath));
    // at() throws std::out_of_range for a row past the end of picArr.
    cell->setPic(picArr.at(static_cast<size_t>(indexPath.row)));
    cell->setIndexPath_row(indexPath.row);
    return cell;
}

void ChoosePicViewController::didSelectItemAtIndexPath(kit::CollectionView&, kit::IndexPath indexPath)
{
    auto picture = picArr.at(static_cast<size_t>(indexPath.row));
    // Kept as the server sent it; the recording screen escapes it.
    finallDic.set("img_url", kit::net::joinUrl(Settings::serverUrl(), kit::format("%@", picture->img_url)));
    isChoose = true;
    // The upload dictionary gets the record's raw idd; only finallDic gets the address.
    uploadDic.set("background_img_id", picture->idd);
}

void ChoosePicViewController::next()
{
    if (!isChoose) {
        // The alert has no delegate, so dismissing it only closes it.
        kit::make<kit::AlertView>("提示", "请选择一个背景图片", std::weak_ptr<kit::AlertViewDelegate>(), "好")->show();
        return;
    }
    auto modes = kit::make<ChooseModeViewController>();
    modes->setFinallDic(finallDic);
    modes->setUploadDic(uploadDic);
    // Without a navigation controller nothing is pushed.
    if (auto* navigation = navigationController())
        navigation->pushViewController(modes, kit::Animated::Yes);
}

}
