/*
 * Builds the home screen's shell: its own bar, three tab buttons over a three-page horizontal
 * pager, the waiting overlay and the notification observers. didCreate sets up the three row data
 * sources, their tap handlers and their loaders. viewDidLoad starts the first loads and builds the
 * views. Scrolling the pager moves the underline, recolours the tabs and shows the bar buttons for
 * the page in view; the first arrival at the ranking page starts its load. Tapping a reading
 * pushes a detail page flagged with the list it came from.
 */
#include "home/MainViewController.h"

#include "filters/RankSelectController.h"
#include "filters/RecommendSelectController.h"
#include "home/RankingListDataSource.h"
#include "home/ReadingsListDataSource.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/ProgressHUD.h"
#include "lists/RecoReadListDataSource.h"
#include "lists/RecoReadTableViewCell.h"
#include "models/Login.h"
#include "review/RecReadInViewController.h"
#include "search/SearchViewController.h"
#include "support/AddColor.h"
#include "support/Notifications.h"
#include "support/TouchView.h"

namespace tamsola {

using kit::format;

namespace {

// The text under the spinner each time mb shows the waiting overlay.
constexpr const char* waitingText = "请稍候";

// Title colour for tabs not in view; the current tab is white.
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

void MainViewController::didCreate()
{
    // Each data source reads its own list's entries (entryLists, entryLists2, entryLists1). Only
    // the recommended one is given a cell identifier.
    m_recoRows = std::make_shared<RecoReadListDataSource>(entryLists, RecoReadTableViewCell::reuseIdentifier, RecoReadListDataSource::NewRows::Registered);
    m_rankRows = std::make_shared<RankingListDataSource>(entryLists2);
    m_STRows = std::make_shared<ReadingsListDataSource>(entryLists1);
    // Each list's row taps carry its tag, so openReading can set the detail page's flags by
    // origin.
    setRowTaps(*m_recoRows, ReadingList::Recommended);
    setRowTaps(*m_rankRows, ReadingList::Ranking);
    setRowTaps(*m_STRows, ReadingList::Readings);
    createRecoLoader();
    createRankLoader();
    createSTLoader();
}

void MainViewController::viewDidLoad()
{
    // page and grade_id are set before data() and getRecoData() run.
    page = 2;
    grade_id = kit::Value(1);
    data();
    getRecoData();
    createNav();
    createScrollView();
    createRecRead();

    // Each observer holds only a weak reference and a member pointer, so a notification after the
    // screen is gone does nothing. The tokens live in m_observers for the screen's lifetime.
    auto observe = [this](const char* name, void (MainViewController::*handler)(const kit::Notification&)) {
        auto weak = weakSelf<MainViewController>();
        m_observers.push_back(kit::NotificationCenter::defaultCenter().observe(name, [weak, handler](const kit::Notification& note) {
            if (auto screen = weak.lock())
                ((*screen).*handler)(note);
        }));
    };
    observe(notification::reloadArticleGrid, &MainViewController::refreshCollectionView);
    observe(notification::hideMyReadings, &MainViewController::hideSTRead);
    observe(notification::requestMyReadings, &MainViewController::handelMineData);
    observe(notification::openArticleFromBanner, &MainViewController::pushReadPageFromSlider);
    observe(notification::praisedFromRecommended, &MainViewController::refreshZan);
    observe(notification::praisedFromMyReadings, &MainViewController::refreshZanMine);
    observe(notification::praisedFromRanking, &MainViewController::refreshZanRank);
    observe(notification::rated, &MainViewController::refreshPin);
    observe(notification::backToSignIn, &MainViewController::popToLogin);
    observe(notification::changeTitleToTabs, &MainViewController::changeTitle);
    observe(notification::changeTitleToReadings, &MainViewController::changeTitle2);
    observe(notification::tableViewToTop, &MainViewController::scrollsToTopAction);
    observe(notification::rankFilterChosen, &MainViewController::rankTableViewReloadData);
    observe(notification::recommendFilterChosen, &MainViewController::recommendTableViewReloadData);

    // Shows the waiting overlay once the first loads have started and keeps a weak handle to it in
    // m_startupHud. hud itself is replaced by each later overlay.
    mb();
    m_startupHud = hud;
}

void MainViewController::viewWillAppear(kit::Animated)
{
    // The screen draws its own bar, so it hides the navigation bar, without animation, every time
    // it appears.
    if (auto* navigation = navigationController())
        navigation->setNavigationBarHidden(true, kit::Animated::No);
}

void MainViewController::createNav()
{
    double W = view()->bounds().width();
    auto weak = weakSelf<MainViewController>();

    // The bar sits at y 20, 44 high. The tab strip follows at y 64, and the pager at 108 (64 +
    // 44).
    navView = kit::make<kit::View>(kit::Rect { 0, 20, W, 44 });
    navView->setBackgroundColor(AddColor::navGreen());
    view()->addSubview(navView);

    ceButton = kit::make<TouchView>(kit::Rect { 0, 0, 44, 44 });
    ceButton->myImageView->setImageNamed("iconfont-liebiao.png");
    auto iconFrame = ceButton->myImageView->frame();
    // Keeps the icon's x and size but moves it down to y 5.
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

    // Each tab is a third of the width. All three go to navButtonAction, which tells them apart by
    // address.
    auto tab = [&](double x, const char* title, kit::Color color) {
        auto button = kit::make<kit::Button>(kit::Rect { x, 0, W / 3, 44 }, kit::ButtonType::System);
        button->setTitle(title, kit::ControlState::Normal);
        button->setTitleColor(color, kit::ControlState::Normal);
        button->addTarget(weak, &MainViewController::navButtonAction, kit::ControlEvent::TouchUpInside);
        buttonView->addSubview(button);
        return button;
    };
    // The first tab starts white because the pager starts at offset 0.
    hotButton = tab(0, "热门文章", kit::Color::white());
    recButton = tab(W / 3, "推荐朗读", dimTabTitle());
    beaButton = tab(2 * W / 3, "排行榜", dimTabTitle());

    // The underline is 2 points high at the bottom of the 44-point strip (y 42) and one tab wide.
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
    // SaiButton and recommendSelectButton share the spot at W − 39, and each page change shows at
    // most one of them. The search button sits 44 points to the left.
    SaiButton = barButton(W - 39, "icon_shaixuan", &MainViewController::SaiButtonAction);
    searchButton = barButton(W - 83, "icon_search", &MainViewController::searchButtonAction);
    recommendSelectButton = barButton(W - 39, "icon_shaixuan", &MainViewController::recommendSelectButtonAction);
}

void MainViewController::createScrollView()
{
    double W = view()->bounds().width();
    double H = view()->bounds().height();
    // The content is three widths wide and zero high, so the pager only pages sideways. Example:
    // for W 320 the content is 960 wide.
    scrollView = kit::make<kit::ScrollView>(kit::Rect { 0, 108, W, H - 108 });
    scrollView->setContentSize({ 3 * W, 0 });
    scrollView->setPagingEnabled(true);
    scrollView->setBounces(false);
    scrollView->setScrollsToTop(false);
    scrollView->setBackgroundColor(kit::Color::white());
    scrollView->setDelegate(std::weak_ptr<kit::ScrollViewDelegate>(self<MainViewController>()));
    view()->addSubview(scrollView);

    // Page n sits at x = n·W. The ranking page gets the reading background colour.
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
    // hud always points to the newest overlay.
    hud = kit::ProgressHUD::showHUDAddedTo(*view(), kit::Animated::Yes);
    hud->setLabelText(waitingText);
}

void MainViewController::ceAction(kit::View*)
{
    auto& center = kit::NotificationCenter::defaultCenter();
    center.post(notification::showSideMenu);
    // Without a login, the side menu is sent empty values for both the teacher flag and the name.
    center.post(notification::changeSideMenuTexts, login ? login->is_teacher : kit::Value());
    center.post(notification::changeSideMenuName, login ? login->name : kit::Value());
}

void MainViewController::navButtonAction(kit::Control& sender)
{
    double W = view()->bounds().width();
    // The sender is matched by address against each tab; any other control does nothing.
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
    // Only the pager is handled; any other scroll view returns at once.
    if (&scrolled != scrollView.get())
        return;
    double x = scrolled.contentOffset().x;
    double W = view()->bounds().width();
    auto spot = spotView->frame();
    // The underline moves a third as far as the content. At offset 2W it sits at 2W/3, under the
    // third tab.
    spotView->setFrame({ x / 3, spot.y(), spot.width(), spot.height() });

    auto styleTabs = [&](kit::Button* current) {
        for (auto* button : { hotButton.get(), recButton.get(), beaButton.get() })
            button->setTitleColor(button == current ? kit::Color::white() : dimTabTitle(), kit::ControlState::Normal);
    };
    // The tests use exact equality, so tabs and bar buttons change only when the offset lands on a
    // page boundary, not at offsets in between.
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
        // Only the first arrival at the ranking page shows the overlay and loads. Rankflag makes
        // later arrivals just restyle.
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
    auto search = kit::make<SearchViewController>();
    search->setLogin(login);
    if (auto* navigation = navigationController())
        navigation->pushViewController(search, kit::Animated::Yes);
}

void MainViewController::SaiButtonAction(kit::View*)
{
    if (auto* navigation = navigationController())
        navigation->pushViewController(kit::make<RankSelectController>(), kit::Animated::Yes);
}

void MainViewController::recommendSelectButtonAction(kit::View*)
{
    if (auto* navigation = navigationController())
        navigation->pushViewController(kit::make<RecommendSelectController>(), kit::Animated::Yes);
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
    // The user counts as a teacher only if the "%@" text of is_teacher equals "true". With no
    // login the title is "我的朗读".
    bool teacher = login && format("%@", login->is_teacher) == "true";
    titleLabel->setText(teacher ? "学生朗读" : "我的朗读");
    recommendSelectButton->setHidden(true);
    SaiButton->setHidden(true);
    searchButton->setHidden(true);
}

void MainViewController::scrollsToTopAction(const kit::Notification&)
{
    // Does nothing while rankTableView is unset.
    if (rankTableView)
        rankTableView->setContentOffset({ 0, 0 }, kit::Animated::No);
}

void MainViewController::refreshZan(const kit::Notification&)
{
    getRecoData();
}

void MainViewController::refreshZanMine(const kit::Notification&)
{
    // refreshZanMine and refreshPin both reload the readings overlay's list.
    mineDataHandel();
}

void MainViewController::refreshZanRank(const kit::Notification&)
{
    // Reloads the ranking without showing the waiting overlay, unlike the first arrival in
    // scrollViewDidScroll.
    getRankData();
}

void MainViewController::refreshPin(const kit::Notification&)
{
    mineDataHandel();
}

// The reading lists.

ReadingEntryLists& MainViewController::readingLists(ReadingList list)
{
    switch (list) {
    case ReadingList::Recommended: return *entryLists;
    case ReadingList::Readings: return *entryLists1;
    case ReadingList::Ranking: return *entryLists2;
    }
    // Reached only for a value outside the three enumerators; it falls back to the recommended
    // entries.
    return *entryLists;
}

void MainViewController::setRowTaps(ReadingListDataSource& rows, ReadingList list)
{
    // The handler keeps a weak reference and the list tag, so taps after the screen is gone do
    // nothing.
    rows.setSelectHandler([weak = weakSelf<MainViewController>(), list](const ReadingEntry& entry) {
        if (auto screen = weak.lock())
            screen->openReading(list, entry);
    });
}

void MainViewController::openReading(ReadingList list, const ReadingEntry& entry)
{
    auto page = kit::make<RecReadInViewController>();
    page->setEntry(entry);
    // With no login, idd is empty and is_teacher is the "%@" text of an empty value.
    page->idd = login ? login->idd : kit::Value();
    page->is_teacher = format("%@", login ? login->is_teacher : kit::Value());
    auto userName = login ? login->name : kit::Value();
    // Each list sets its own "YES" flag. Readings and Ranking also pass the user's name as
    // teacher_name; Recommended does not.
    switch (list) {
    case ReadingList::Recommended:
        page->isReco = "YES";
        break;
    case ReadingList::Readings:
        page->isMine = "YES";
        page->teacher_name = userName;
        break;
    case ReadingList::Ranking:
        page->isRank = "YES";
        page->teacher_name = userName;
        break;
    }
    if (auto* navigation = navigationController())
        navigation->pushViewController(page, kit::Animated::Yes);
}

}
