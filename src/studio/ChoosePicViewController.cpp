#include "studio/ChoosePicViewController.h"

#include "kit/ui/AlertView.h"
#include "kit/ui/Button.h"
#include "kit/ui/Control.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/RefreshFooter.h"
#include "kit/ui/RefreshHeader.h"
#include "models/Music.h"
#include "models/Slider.h"
#include "studio/ChooseModeViewController.h"
#include "studio/ChoosePicCollectionViewCell.h"
#include "studio/PickerParts.h"
#include "studio/SaiView.h"
#include "support/AddColor.h"
#include "support/CircleButton.h"
#include "support/PerfectNetworkHandler.h"
#include "support/Settings.h"

namespace tamsola {

namespace {

constexpr const char* allStylesId = "10000";

// One tile per object of a page reply that has an id.
std::vector<std::shared_ptr<Slider>> picturesFromReply(const kit::Value& reply)
{
    std::vector<std::shared_ptr<Slider>> tiles;
    for (size_t i = 0; i < (reply.isArray() ? reply.count() : 0); ++i) {
        if (!reply[i].isDictionary())
            continue;
        auto picture = Slider::initWithDic(reply[i]);
        if (!picture->idd.isNil())
            tiles.push_back(picture);
    }
    return tiles;
}

}

void ChoosePicViewController::viewDidLoad()
{
    navigationItem().setTitleView(PickerParts::titleView("选择图片", view()->bounds().width()));
    view()->setBackgroundColor(AddColor::readBgColor());
    data();
    createMainCollecionView();
    createHeader_footer();
    setupRefresh1();
    auto weak = weakSelf<ChoosePicViewController>();
    m_choiceObserver = kit::NotificationCenter::defaultCenter().observe(SaiView::choiceNotification, [weak](const kit::Notification& note) {
        if (auto screen = weak.lock())
            screen->setValueAction(note);
    });
}

void ChoosePicViewController::viewWillAppear(kit::Animated)
{
    if (auto* navigation = navigationController())
        navigation->setNavigationBarHidden(false, kit::Animated::No);
    setAutomaticallyAdjustsScrollViewInsets(false);
}

void ChoosePicViewController::createMainCollecionView()
{
    auto bounds = view()->bounds();
    double W = bounds.width();
    double H = bounds.height();
    auto layout = std::make_shared<kit::CollectionViewFlowLayout>();
    layout->setScrollDirection(kit::ScrollDirection::Vertical);
    layout->setItemSize({ W / 3.5, H / 6.23 });
    layout->setMinimumInteritemSpacing(1);
    layout->setSectionInset({ W / 37.5, H / 66.7, W / 25, H / 66.7 });

    auto me = self<ChoosePicViewController>();
    collectionView = kit::make<kit::CollectionView>(kit::Rect { 7, 115, W - 14, H - 166 }, layout);
    collectionView->setBackgroundColor(kit::Color::white());
    collectionView->setDataSource(std::weak_ptr<kit::CollectionViewDataSource>(me));
    collectionView->setDelegate(std::weak_ptr<kit::CollectionViewDelegate>(me));
    collectionView->registerClass<ChoosePicCollectionViewCell>(ChoosePicCollectionViewCell::reuseIdentifier);
    view()->addSubview(collectionView);
}

void ChoosePicViewController::createHeader_footer()
{
    auto bounds = view()->bounds();
    auto weak = weakSelf<ChoosePicViewController>();
    auto strip = PickerParts::styleStrip(bounds.width());
    headerImageView = strip.strip;
    cir = strip.button;
    spotView = strip.triangle;
    cir->setTarget(weak, &ChoosePicViewController::fenlei);
    view()->addSubview(headerImageView);

    footerButton = PickerParts::footerButton(bounds.size, [weak] {
        if (auto screen = weak.lock())
            screen->next();
    });
    view()->addSubview(footerButton);
}

void ChoosePicViewController::setupRefresh1()
{
    auto weak = weakSelf<ChoosePicViewController>();
    auto header = kit::RefreshHeader::attach(
        *collectionView, [weak] {
            if (auto screen = weak.lock())
                screen->headerRereshing1();
        },
        "photo");
    header->setPullText("下拉可以刷新了");
    header->setReleaseText("松开马上刷新了");
    header->setRefreshingText("正在加载");

    auto footer = kit::RefreshFooter::attach(*collectionView, [weak] {
        if (auto screen = weak.lock())
            screen->footerRereshing1();
    });
    footer->setPullText("上拉可以加载更多数据了");
    footer->setReleaseText("松开马上加载更多数据了");
    footer->setRefreshingText("正在加载");
}

void ChoosePicViewController::headerRereshing1()
{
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

std::string ChoosePicViewController::pageUrl(long number) const
{
    if (pic_id)
        return kit::format("%@/api/photo.json?background_imgs_style_id=%@&page=%ld", Settings::serverUrl(), *pic_id, number);
    return kit::format("%@/api/photo.json?page=%ld", Settings::serverUrl(), number);
}

void ChoosePicViewController::data()
{
    if (pic_id == allStylesId)
        pic_id.reset();
    auto screen = self<ChoosePicViewController>();
    PerfectNetworkHandler::getDataWithUrl(pageUrl(1), [screen](const kit::Value& reply) {
        screen->picArr = picturesFromReply(reply);
        screen->page = 2;
        screen->reloadGrid();
    });
}

void ChoosePicViewController::data1()
{
    if (pic_id == allStylesId)
        pic_id.reset();
    auto screen = self<ChoosePicViewController>();
    PerfectNetworkHandler::getDataWithUrl(pageUrl(page), [screen](const kit::Value& reply) {
        for (auto& picture : picturesFromReply(reply))
            screen->picArr.push_back(picture);
        screen->page += 1;
        screen->reloadGrid();
    });
}

void ChoosePicViewController::reloadGrid()
{
    if (!collectionView)
        return;
    collectionView->selectItemAtIndexPath(std::nullopt, kit::Animated::No, kit::CollectionViewScrollPosition::None);
    collectionView->reloadData();
}

void ChoosePicViewController::fenlei(kit::View*)
{
    fenleiData();
}

void ChoosePicViewController::fenleiData()
{
    auto screen = self<ChoosePicViewController>();
    PerfectNetworkHandler::getDataWithUrl(kit::format("%@/api/photo_styles.json", Settings::serverUrl()), [screen](const kit::Value& reply) {
        screen->picTypeArr = SaiView::stylesFromReply(reply);
        screen->createSai();
    });
}

void ChoosePicViewController::createSai()
{
    auto weak = weakSelf<ChoosePicViewController>();
    PickerParts::showStylePopup(*view(), sai, cover, picTypeArr, pic_name, [weak] {
        if (auto screen = weak.lock())
            screen->coverClick();
    });
}

void ChoosePicViewController::coverClick()
{
    closeSai();
}

void ChoosePicViewController::closeSai()
{
    PickerParts::closeStylePopup(sai, cover);
}

void ChoosePicViewController::setValueAction(const kit::Notification& note)
{
    if (!sai || sai->superview() != view().get())
        return;
    pic_id = note.object["id"].text();
    pic_name = note.object["name"].text();
    cir->myLabel->setText(*pic_name);
    data();
    closeSai();
}

long ChoosePicViewController::numberOfItemsInSection(kit::CollectionView&, long)
{
    return static_cast<long>(picArr.size());
}

std::shared_ptr<kit::CollectionViewCell> ChoosePicViewController::cellForItemAtIndexPath(kit::CollectionView& grid, kit::IndexPath indexPath)
{
    auto cell = std::static_pointer_cast<ChoosePicCollectionViewCell>(grid.dequeueReusableCellWithReuseIdentifier(ChoosePicCollectionViewCell::reuseIdentifier, indexPath));
    cell->setPic(picArr.at(static_cast<size_t>(indexPath.row)));
    cell->setIndexPath_row(indexPath.row);
    return cell;
}

void ChoosePicViewController::didSelectItemAtIndexPath(kit::CollectionView&, kit::IndexPath indexPath)
{
    auto picture = picArr.at(static_cast<size_t>(indexPath.row));
    finallDic.set("img_url", kit::format("%@%@", Settings::serverUrl(), picture->img_url));
    isChoose = true;
    uploadDic.set("background_img_id", picture->idd);
}

void ChoosePicViewController::next()
{
    if (!isChoose) {
        kit::make<kit::AlertView>("提示", "请选择一个背景图片", std::weak_ptr<kit::AlertViewDelegate>(), "好")->show();
        return;
    }
    auto modes = kit::make<ChooseModeViewController>();
    modes->setFinallDic(finallDic);
    modes->setUploadDic(uploadDic);
    if (auto* navigation = navigationController())
        navigation->pushViewController(modes, kit::Animated::Yes);
}

}
