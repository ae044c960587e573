#include "home/MainViewController.h"

#include "home/ReadBookCollectionViewCell.h"
#include "home/SlideCollectionReusableView.h"
#include "kit/core/RunLoop.h"
#include "kit/ui/Button.h"
#include "kit/ui/CollectionViewFlowLayout.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/ProgressHUD.h"
#include "kit/ui/RefreshFooter.h"
#include "kit/ui/RefreshHeader.h"
#include "models/Login.h"
#include "models/Slider.h"
#include "studio/ReadViewController.h"
#include "support/AddColor.h"
#include "support/PerfectNetworkHandler.h"
#include "support/Settings.h"
#include "support/TouchView.h"

namespace tamsola {

using kit::f32;
using kit::format;

namespace {

constexpr const char* waitingText = "请稍候";

kit::Color dimTabTitle()
{
    return AddColor::colorFromHexCode("#C9EE8E");
}

}

MainViewController::MainViewController(std::shared_ptr<Login> signedIn, kit::Value upload)
    : login(std::move(signedIn))
    , uploadDic(std::move(upload))
{
}

MainViewController::~MainViewController() = default;

void MainViewController::viewDidLoad()
{
    page = 2;
    grade_id = kit::Value(1);
    data();
    getRecoData();
    createNav();
    createScrollView();
    createRecRead();

    auto observe = [this](const char* name, void (MainViewController::*handler)(const kit::Notification&)) {
        auto weak = weakSelf<MainViewController>();
        m_observers.push_back(kit::NotificationCenter::defaultCenter().observe(name, [weak, handler](const kit::Notification& note) {
            if (auto screen = weak.lock())
                ((*screen).*handler)(note);
        }));
    };
    observe("刷新art集合视图", &MainViewController::refreshCollectionView);
    observe("隐藏我的阅读/学生阅读", &MainViewController::hideSTRead);
    observe("请求我的阅读数据", &MainViewController::handelMineData);
    observe("从幻灯片推出阅读页", &MainViewController::pushReadPageFromSlider);
    observe("刷新点赞数据源", &MainViewController::refreshZan);
    observe("刷新点赞数据源Mine", &MainViewController::refreshZanMine);
    observe("刷新点赞数据源Rank", &MainViewController::refreshZanRank);
    observe("刷新评分数据源", &MainViewController::refreshPin);
    observe("返回登陆页", &MainViewController::popToLogin);
    observe("改变导航栏文字1", &MainViewController::changeTitle);
    observe("改变导航栏文字2", &MainViewController::changeTitle2);
    observe("tableview返回顶部", &MainViewController::scrollsToTopAction);
    observe("排行榜刷新", &MainViewController::rankTableViewReloadData);
    observe("推荐朗读刷新", &MainViewController::recommendTableViewReloadData);

    mb();
    m_startupHud = hud;
}

void MainViewController::viewWillAppear(kit::Animated)
{
    if (auto* navigation = navigationController())
        navigation->setNavigationBarHidden(true, kit::Animated::No);
}

void MainViewController::createNav()
{
    double W = view()->bounds().width();
    auto weak = weakSelf<MainViewController>();

    navView = kit::make<kit::View>(kit::Rect { 0, 20, W, 44 });
    navView->setBackgroundColor(AddColor::navGreen());
    view()->addSubview(navView);

    ceButton = kit::make<TouchView>(kit::Rect { 0, 0, 44, 44 });
    ceButton->myImageView->setImageNamed("iconfont-liebiao.png");
    auto iconFrame = ceButton->myImageView->frame();
    ceButton->myImageView->setFrame({ iconFrame.x(), 5, iconFrame.width(), iconFrame.height() });
    ceButton->setTarget(weak, &MainViewController::ceAction);
    navView->addSubview(ceButton);

    titleLabel = kit::make<kit::Label>(kit::Rect { 44, 10, W / 2, 24 });
    titleLabel->setText("Tamsola");
    titleLabel->setTextColor(kit::Color::white());
    navView->addSubview(titleLabel);

    buttonView = kit::make<kit::View>(kit::Rect { 0, 64, W, 44 });
    buttonView->setBackgroundColor(AddColor::navGreen());
    view()->addSubview(buttonView);

    auto tab = [&](double x, const char* title, kit::Color color) {
        auto button = kit::make<kit::Button>(kit::Rect { x, 0, W / 3, 44 }, kit::ButtonType::System);
        button->setTitle(title, kit::ControlState::Normal);
        button->setTitleColor(color, kit::ControlState::Normal);
        button->addTarget(weak, &MainViewController::navButtonAction, kit::ControlEvent::TouchUpInside);
        buttonView->addSubview(button);
        return button;
    };
    hotButton = tab(0, "热门文章", kit::Color::white());
    recButton = tab(W / 3, "推荐朗读", dimTabTitle());
    beaButton = tab(2 * W / 3, "排行榜", dimTabTitle());

    spotView = kit::make<kit::View>(kit::Rect { 0, 42, W / 3, 2 });
    spotView->setBackgroundColor(kit::Color::white());
    buttonView->addSubview(spotView);

    auto barButton = [&](double x, const char* icon, void (MainViewController::*action)(kit::View*)) {
        auto button = kit::make<TouchView>(kit::Rect { x, 5, 44, 44 });
        button->myImageView->setImageNamed(icon);
        button->myImageView->setFrame({ 6, 5, 23, 23 });
        button->setTarget(weak, action);
        button->setHidden(true);
        navView->addSubview(button);
        return button;
    };
    SaiButton = barButton(W - 39, "icon_shaixuan", &MainViewController::SaiButtonAction);
    searchButton = barButton(W - 83, "icon_search", &MainViewController::searchButtonAction);
    recommendSelectButton = barButton(W - 39, "icon_shaixuan", &MainViewController::recommendSelectButtonAction);
}

void MainViewController::createScrollView()
{
    double W = view()->bounds().width();
    double H = view()->bounds().height();
    scrollView = kit::make<kit::ScrollView>(kit::Rect { 0, 108, W, H - 108 });
    scrollView->setContentSize({ 3 * W, 0 });
    scrollView->setPagingEnabled(true);
    scrollView->setBounces(false);
    scrollView->setScrollsToTop(false);
    scrollView->setBackgroundColor(kit::Color::white());
    scrollView->setDelegate(std::weak_ptr<kit::ScrollViewDelegate>(self<MainViewController>()));
    view()->addSubview(scrollView);

    auto page = [&](double x, kit::Color color) {
        auto base = kit::make<kit::View>(kit::Rect { x, 0, W, H - 108 });
        base->setBackgroundColor(color);
        scrollView->addSubview(base);
        return base;
    };
    hotBaseView = page(0, kit::Color::white());
    recBaseView = page(W, kit::Color::white());
    beaBaseView = page(2 * W, AddColor::readBgColor());
}

void MainViewController::mb()
{
    // An overlay still shown when the next one opens would otherwise stay up for good.
    if (hud && hud->isShowing())
        hud->hide(kit::Animated::No);
    hud = kit::ProgressHUD::showHUDAddedTo(*view(), kit::Animated::Yes);
    hud->setLabelText(waitingText);
}

void MainViewController::closeStartupOverlay()
{
    if (auto startup = m_startupHud.lock(); startup && startup->isShowing())
        startup->hide(kit::Animated::Yes);
}

void MainViewController::ceAction(kit::View*)
{
    auto& center = kit::NotificationCenter::defaultCenter();
    center.post("显示侧边栏");
    center.post("改变侧边栏文字", login ? login->is_teacher : kit::Value());
    center.post("改变侧边栏上名字", login ? login->name : kit::Value());
}

void MainViewController::navButtonAction(kit::Control& sender)
{
    double W = view()->bounds().width();
    if (&sender == hotButton.get()) {
        scrollView->setContentOffset({ 0, 0 }, kit::Animated::Yes);
        SaiButton->setHidden(true);
        recommendSelectButton->setHidden(true);
        searchButton->setHidden(true);
    } else if (&sender == recButton.get()) {
        scrollView->setContentOffset({ W, 0 }, kit::Animated::Yes);
        SaiButton->setHidden(true);
        recommendSelectButton->setHidden(false);
        searchButton->setHidden(false);
    } else if (&sender == beaButton.get()) {
        scrollView->setContentOffset({ 2 * W, 0 }, kit::Animated::Yes);
        searchButton->setHidden(true);
        recommendSelectButton->setHidden(true);
        SaiButton->setHidden(false);
    }
}

void MainViewController::scrollViewDidScroll(kit::ScrollView& scrolled)
{
    if (&scrolled != scrollView.get())
        return;
    double x = scrolled.contentOffset().x;
    double W = view()->bounds().width();
    auto spot = spotView->frame();
    spotView->setFrame({ x / 3, spot.y(), spot.width(), spot.height() });

    auto styleTabs = [&](kit::Button* current) {
        for (auto* button : { hotButton.get(), recButton.get(), beaButton.get() })
            button->setTitleColor(button == current ? kit::Color::white() : dimTabTitle(), kit::ControlState::Normal);
    };
    if (x == 0) {
        styleTabs(hotButton.get());
        SaiButton->setHidden(true);
        searchButton->setHidden(true);
        recommendSelectButton->setHidden(true);
    }
    if (x == W) {
        styleTabs(recButton.get());
        SaiButton->setHidden(true);
        searchButton->setHidden(false);
        recommendSelectButton->setHidden(false);
    }
    if (x == 2 * W) {
        styleTabs(beaButton.get());
        if (!Rankflag) {
            mb();
            getRankData();
            Rankflag = true;
        }
        recommendSelectButton->setHidden(true);
        SaiButton->setHidden(false);
        searchButton->setHidden(true);
    }
}

void MainViewController::searchButtonAction(kit::View*)
{
    // The search screen opens here once it exists.
}

void MainViewController::SaiButtonAction(kit::View*)
{
    // The ranking filter screen opens here once it exists.
}

void MainViewController::recommendSelectButtonAction(kit::View*)
{
    // The recommendation filter screen opens here once it exists.
}

void MainViewController::popToLogin(const kit::Notification&)
{
    if (auto* navigation = navigationController())
        navigation->popToRootViewController(kit::Animated::Yes);
}

void MainViewController::changeTitle(const kit::Notification&)
{
    titleLabel->setText("Tamsola");
    scrollView->setContentOffset({ 0, 0 }, kit::Animated::No);
}

void MainViewController::changeTitle2(const kit::Notification&)
{
    bool teacher = login && format("%@", login->is_teacher) == "true";
    titleLabel->setText(teacher ? "学生朗读" : "我的朗读");
    recommendSelectButton->setHidden(true);
    SaiButton->setHidden(true);
    searchButton->setHidden(true);
}

void MainViewController::scrollsToTopAction(const kit::Notification&)
{
    if (rankTableView)
        rankTableView->setContentOffset({ 0, 0 }, kit::Animated::No);
}

void MainViewController::refreshZan(const kit::Notification&)
{
    getRecoData();
}

void MainViewController::refreshZanMine(const kit::Notification&)
{
    mineDataHandel();
}

void MainViewController::refreshZanRank(const kit::Notification&)
{
    getRankData();
}

void MainViewController::refreshPin(const kit::Notification&)
{
    mineDataHandel();
}

// The articles tab.

std::vector<std::shared_ptr<Slider>> MainViewController::slidersFromReply(const kit::Value& reply)
{
    std::vector<std::shared_ptr<Slider>> records;
    if (!reply.isArray())
        return records;
    for (size_t i = 0; i < reply.count(); ++i) {
        if (reply[i].isDictionary())
            records.push_back(Slider::initWithDic(reply[i]));
    }
    return records;
}

void MainViewController::data()
{
    auto screen = self<MainViewController>();
    PerfectNetworkHandler::getDataWithUrl(
        format("%@/api/banners.json", Settings::serverUrl()),
        [screen](const kit::Value& reply) {
            screen->sliderArr = slidersFromReply(reply);
            screen->titleGroup.clear();
            screen->imageUrlGroup.clear();
            for (auto& banner : screen->sliderArr)
                screen->titleGroup.push_back(banner->title.text());
            for (auto& banner : screen->sliderArr) {
                std::string path = banner->img_url.text();
                screen->imageUrlGroup.push_back(path.empty() ? std::string() : Settings::serverUrl() + path);
            }
            screen->getClassData();
        },
        [screen] { screen->closeStartupOverlay(); });
}

void MainViewController::getClassData()
{
    auto screen = self<MainViewController>();
    PerfectNetworkHandler::getDataWithUrl(
        format("%@/api/grade.json", Settings::serverUrl()),
        [screen](const kit::Value& reply) {
            screen->classArr = slidersFromReply(reply);
            screen->getArtData();
        },
        [screen] { screen->closeStartupOverlay(); });
}

void MainViewController::getArtData()
{
    auto screen = self<MainViewController>();
    PerfectNetworkHandler::getDataWithUrl(
        format("%@/api/articles.json?library_id=1&student_id=1&grade_id=%@&page=1", Settings::serverUrl(), grade_id),
        [screen](const kit::Value& reply) {
            if (screen->hud)
                screen->hud->hide(kit::Animated::Yes);
            screen->artArr = slidersFromReply(reply);
            screen->page3 = 2;
            screen->createCollectionView();
        },
        [screen] { screen->closeStartupOverlay(); });
}

void MainViewController::getArtDataRefresh()
{
    auto screen = self<MainViewController>();
    PerfectNetworkHandler::getDataWithUrl(
        format("%@/api/articles.json?library_id=1&student_id=1&grade_id=%@&page=%ld", Settings::serverUrl(), grade_id, page3),
        [screen](const kit::Value& reply) {
            if (screen->hud)
                screen->hud->hide(kit::Animated::Yes);
            for (auto& article : slidersFromReply(reply))
                screen->artArr.push_back(article);
            screen->page3 += 1;
            screen->createCollectionView();
        });
}

void MainViewController::refreshCollectionView(const kit::Notification& note)
{
    grade_id = note.object;
    auto screen = self<MainViewController>();
    PerfectNetworkHandler::getDataWithUrl(
        format("%@/api/articles.json?library_id=1&grade_id=%@&page=1", Settings::serverUrl(), note.object),
        [screen](const kit::Value& reply) {
            screen->artArr = slidersFromReply(reply);
            screen->page3 = 2;
            if (screen->collectionView)
                screen->collectionView->reloadData();
        });
}

void MainViewController::pushReadPageFromSlider(const kit::Notification& note)
{
    int64_t index = note.object.integerValue();
    // A banner may still show more pictures than the latest banners reply has records.
    if (index < 0 || index >= static_cast<int64_t>(sliderArr.size()))
        return;
    openArticle(sliderArr[index]);
}

void MainViewController::openArticle(std::shared_ptr<Slider> article)
{
    auto page = kit::make<ReadViewController>();
    page->setRead(std::move(article));
    page->setUploadDic(uploadDic);
    page->setAlogin(login);
    if (auto* navigation = navigationController())
        navigation->pushViewController(page, kit::Animated::Yes);
}

void MainViewController::createCollectionView()
{
    if (collectionView) {
        collectionView->reloadData();
        return;
    }
    double W = view()->bounds().width();
    double H = view()->bounds().height();
    auto layout = std::make_shared<kit::CollectionViewFlowLayout>();
    layout->setItemSize({ W / 2, H / 4 });
    layout->setMinimumInteritemSpacing(0);
    layout->setHeaderReferenceSize({ W, H / f32(2.77) });
    layout->setScrollDirection(kit::ScrollDirection::Vertical);

    collectionView = kit::make<kit::CollectionView>(kit::Rect { 0, 0, W, H - 108 }, layout);
    collectionView->setDataSource(std::weak_ptr<kit::CollectionViewDataSource>(self<MainViewController>()));
    collectionView->setDelegate(std::weak_ptr<kit::CollectionViewDelegate>(self<MainViewController>()));
    collectionView->setScrollsToTop(false);
    collectionView->setBackgroundColor(kit::Color::white());
    scrollView->addSubview(collectionView);
    collectionView->registerClass<ReadBookCollectionViewCell>(ReadBookCollectionViewCell::reuseIdentifier);
    collectionView->registerClassForSupplementaryView<SlideCollectionReusableView>(kit::CollectionViewFlowLayout::elementKindSectionHeader,
        SlideCollectionReusableView::reuseIdentifier);
    setupRefresh4();
}

void MainViewController::setupRefresh4()
{
    auto weak = weakSelf<MainViewController>();
    auto pulledDown = [weak] {
        if (auto screen = weak.lock())
            screen->headerRereshing4();
    };
    auto header = kit::RefreshHeader::attach(*collectionView, pulledDown, "table");
    header->setPullText("下拉可以刷新了");
    header->setReleaseText("松开马上刷新了");
    header->setRefreshingText("正在加载");

    auto footer = kit::RefreshFooter::attach(*collectionView, [weak] {
        if (auto screen = weak.lock())
            screen->footerRereshing4();
    });
    footer->setPullText("上拉可以加载更多数据了");
    footer->setReleaseText("松开马上加载更多数据了");
    footer->setRefreshingText("正在加载");
}

void MainViewController::headerRereshing4()
{
    data();
    getArtData();
    auto screen = self<MainViewController>();
    kit::RunLoop::main().schedule(2, [screen] {
        screen->collectionView->reloadData();
        screen->collectionView->refreshHeader()->endRefreshing();
    });
}

void MainViewController::footerRereshing4()
{
    getArtDataRefresh();
    auto screen = self<MainViewController>();
    kit::RunLoop::main().schedule(2, [screen] {
        screen->collectionView->reloadData();
        screen->collectionView->refreshFooter()->endRefreshing();
    });
}

long MainViewController::numberOfItemsInSection(kit::CollectionView& grid, long)
{
    return &grid == collectionView.get() ? static_cast<long>(artArr.size()) : 0;
}

std::shared_ptr<kit::CollectionViewCell> MainViewController::cellForItemAtIndexPath(kit::CollectionView& grid, kit::IndexPath indexPath)
{
    auto cell = std::static_pointer_cast<ReadBookCollectionViewCell>(
        grid.dequeueReusableCellWithReuseIdentifier(ReadBookCollectionViewCell::reuseIdentifier, indexPath));
    cell->contentView()->setBackgroundColor(kit::Color::white());
    cell->bgImageView->setImageNamed(indexPath.item() % 2 == 0 ? "bg_book_left" : "bg_book_right");
    cell->setArt(indexPath.item() < static_cast<long>(artArr.size()) ? artArr[indexPath.item()] : nullptr);
    return cell;
}

std::shared_ptr<kit::CollectionReusableView> MainViewController::viewForSupplementaryElementOfKind(kit::CollectionView& grid,
    const std::string& kind, kit::IndexPath indexPath)
{
    auto header = std::static_pointer_cast<SlideCollectionReusableView>(
        grid.dequeueReusableSupplementaryViewOfKind(kind, SlideCollectionReusableView::reuseIdentifier, indexPath));
    resView = header;
    header->setTitleGroup(titleGroup);
    header->setUrlGroup(imageUrlGroup);
    header->setClassArr(classArr);
    return header;
}

void MainViewController::didSelectItemAtIndexPath(kit::CollectionView& grid, kit::IndexPath indexPath)
{
    if (&grid != collectionView.get() || indexPath.item() >= static_cast<long>(artArr.size()))
        return;
    openArticle(artArr[indexPath.item()]);
}

// The reading lists.

long MainViewController::numberOfRowsInSection(kit::TableView& table, long)
{
    if (&table == recoTableView.get())
        return static_cast<long>(reco_Arr.size());
    if (&table == STTableView.get())
        return static_cast<long>(reco_Arr1.size());
    if (&table == rankTableView.get())
        return static_cast<long>(reco_Arr2.size());
    return 0;
}

std::shared_ptr<kit::TableViewCell> MainViewController::cellForRowAtIndexPath(kit::TableView&, kit::IndexPath)
{
    // The reading cards of the three lists are built with the lists themselves.
    return nullptr;
}

void MainViewController::didSelectRowAtIndexPath(kit::TableView&, kit::IndexPath)
{
    // A reading's detail page opens here once it exists.
}

// Seams of the recommended tab, the ranking and the readings overlay: their loaders and
// builders come with those lists.

void MainViewController::getRecoData() { }
void MainViewController::createRecRead() { }

void MainViewController::getRankData()
{
    // Nothing answers yet; the overlay that the first arrival on the ranking page opened closes
    // as the ranking's reply would close it.
    if (hud)
        hud->hide(kit::Animated::No);
}

void MainViewController::mineDataHandel() { }
void MainViewController::hideSTRead(const kit::Notification&) { }
void MainViewController::handelMineData(const kit::Notification&) { }
void MainViewController::rankTableViewReloadData(const kit::Notification&) { }
void MainViewController::recommendTableViewReloadData(const kit::Notification&) { }

}
