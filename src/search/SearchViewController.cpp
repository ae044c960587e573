#include "search/SearchViewController.h"

#include "home/RecoReadTableViewCell.h"
#include "kit/core/RunLoop.h"
#include "kit/net/Url.h"
#include "kit/render/Image.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/RefreshFooter.h"
#include "kit/ui/RefreshHeader.h"
#include "kit/ui/SearchBar.h"
#include "models/Login.h"
#include "review/RecReadInViewController.h"
#include "support/AddColor.h"
#include "support/DecimalId.h"
#include "support/Notifications.h"
#include "support/PerfectNetworkHandler.h"
#include "support/PullToRefresh.h"
#include "support/Settings.h"
#include "support/TouchView.h"

namespace tamsola {

using kit::f32;
using kit::format;

namespace {

constexpr double pullEndDelay = 2;
constexpr const char* loading = "正在加载";
constexpr const char* noMoreData = "没有更多数据";

const PullToRefresh::Texts& headerTexts()
{
    static const PullToRefresh::Texts texts { "下拉刷新", "松开马上刷新", "正在刷新" };
    return texts;
}

const PullToRefresh::Texts& footerTexts()
{
    static const PullToRefresh::Texts texts { "上拉加载更多数据", "松开加载更多数据", loading };
    return texts;
}

}

SearchViewController::~SearchViewController() = default;

void SearchViewController::setLogin(std::shared_ptr<Login> user)
{
    login = std::move(user);
}

std::optional<std::string> SearchViewController::searchAddress(const Login* user, const std::string& keyword, std::optional<int64_t> pageNumber)
{
    auto userId = user ? DecimalId::text(user->idd) : std::nullopt;
    if (!userId)
        return std::nullopt;
    bool teacher = user->is_teacher.isText() && user->is_teacher.text() == "true";
    std::string address = format("%@/api/recommend/search.json?%@=%@&keyword=%@", Settings::serverUrl(), teacher ? "teacher_id" : "student_id", *userId,
        kit::net::escapeComponent(keyword));
    return address + (pageNumber ? format("&page=%zd", *pageNumber) : std::string("&page=1"));
}

void SearchViewController::viewWillAppear(kit::Animated)
{
    if (auto* navigation = navigationController())
        navigation->setNavigationBarHidden(true, kit::Animated::No);
}

void SearchViewController::viewDidLoad()
{
    auto bounds = view()->bounds();
    double W = bounds.width();
    double H = bounds.height();
    auto me = self<SearchViewController>();

    page = 2;
    view()->setBackgroundColor(kit::Color::clear());

    naviView = kit::make<kit::View>(kit::Rect { 0, 20, W, 44 });
    naviView->setBackgroundColor(AddColor::navGreen());
    view()->addSubview(naviView);

    backButton = kit::make<TouchView>(kit::Rect { 0, 0, 44, 44 });
    backButton->myImageView->setImageNamed("icon_back");
    backButton->myImageView->setFrame({ (44 - 17) / 2.0, (44 - 17) / 2.0, 17, 17 });
    backButton->setTarget(std::weak_ptr<SearchViewController>(me), &SearchViewController::backButtonAction);
    naviView->addSubview(backButton);

    searchBar = kit::make<kit::SearchBar>(kit::Rect { 38, 5, W - 44, 34 });
    searchBar->setTintColor(kit::Color::black());
    searchBar->setBackgroundColor(AddColor::navGreen());
    searchBar->setBarTintColor(AddColor::navGreen());
    searchBar->setBackgroundImage(kit::Image::named("searchBar_color"));
    searchBar->setDelegate(std::weak_ptr<kit::SearchBarDelegate>(me));
    naviView->addSubview(searchBar);
    searchBar->becomeFirstResponder();

    tableView = kit::make<kit::TableView>(kit::Rect { 0, 64, W, H - 64 }, kit::TableViewStyle::Plain);
    tableView->setRowHeight(H / f32(4.7728));
    tableView->setSeparatorStyle(kit::TableViewCellSeparatorStyle::None);
    tableView->setBackgroundColor(AddColor::colorFromHexCode("#F2F2F2"));
    tableView->setDataSource(std::weak_ptr<kit::TableViewDataSource>(me));
    tableView->setDelegate(std::weak_ptr<kit::TableViewDelegate>(me));
    view()->addSubview(tableView);
    PullToRefresh::attach(*tableView, std::weak_ptr<SearchViewController>(me), &SearchViewController::headerRereshing, &SearchViewController::footerRereshing,
        headerTexts(), footerTexts());

    std::weak_ptr<SearchViewController> weak = me;
    m_praiseObserver = kit::NotificationCenter::defaultCenter().observe(notification::praisedFromSearch, [weak](const kit::Notification& note) {
        if (auto screen = weak.lock())
            screen->refreshTableView(note);
    });
}

void SearchViewController::searchBarTextDidChange(kit::SearchBar&, const std::string&)
{
    searchFirstPage(FirstPage::Typed);
}

void SearchViewController::searchFirstPage(FirstPage kind)
{
    std::string keyword = searchBar->text();
    auto address = searchAddress(login.get(), keyword);
    if (!address)
        return;
    auto screen = self<SearchViewController>();
    PerfectNetworkHandler::getDataWithEscapedUrl(*address, [screen, keyword, kind](const kit::Value& reply) {
        if (screen->searchBar->text() != keyword)
            return;
        bool found = screen->entryLists->load(reply, ListLoad::Replace) > 0;
        if (kind == FirstPage::Typed) {
            if (found) {
                if (screen->tipLabel)
                    screen->tipLabel->setHidden(true);
            } else {
                screen->showEmptyTip();
            }
        }
        screen->tableView->reloadData();
        screen->page = 2;
    });
}

void SearchViewController::showEmptyTip()
{
    if (!tipLabel) {
        tipLabel = kit::make<kit::Label>(kit::Rect { 0, 74, view()->bounds().width(), 20 });
        tipLabel->setText(emptyTip);
        tipLabel->setTextAlignment(kit::TextAlignment::Center);
        tipLabel->setTextColor(AddColor::colorFromHexCode("b9b9b9"));
        view()->addSubview(tipLabel);
    }
    tipLabel->setHidden(false);
}

void SearchViewController::headerRereshing()
{
    refreshHeader();
    endPullLater(tableView->refreshHeader());
}

void SearchViewController::refreshHeader()
{
    searchFirstPage(FirstPage::Pulled);
}

void SearchViewController::footerRereshing()
{
    tableView->refreshFooter()->setRefreshingText(loading);
    refreshFooter();
    endPullLater(tableView->refreshFooter());
}

void SearchViewController::refreshFooter()
{
    std::string keyword = searchBar->text();
    auto address = searchAddress(login.get(), keyword, page);
    if (!address)
        return;
    auto screen = self<SearchViewController>();
    PerfectNetworkHandler::getDataWithEscapedUrl(*address, [screen, keyword](const kit::Value& reply) {
        // The next page of another text would run on from results it does not belong to.
        if (screen->searchBar->text() != keyword)
            return;
        if (screen->entryLists->load(reply, ListLoad::Append) > 0)
            screen->page += 1;
        else
            screen->tableView->refreshFooter()->setRefreshingText(noMoreData);
        screen->tableView->reloadData();
    });
}

void SearchViewController::endPullLater(std::shared_ptr<kit::RefreshView> pulled)
{
    kit::RunLoop::main().postAfter(pullEndDelay, [screen = self<SearchViewController>(), pulled = std::move(pulled)] {
        screen->tableView->reloadData();
        pulled->endRefreshing();
    });
}

void SearchViewController::refreshTableView(const kit::Notification&)
{
    headerRereshing();
}

void SearchViewController::backButtonAction(kit::View*)
{
    if (auto* navigation = navigationController())
        navigation->popViewController(kit::Animated::Yes);
}

long SearchViewController::numberOfRowsInSection(kit::TableView&, long)
{
    return static_cast<long>(entryLists->size());
}

std::shared_ptr<kit::TableViewCell> SearchViewController::cellForRowAtIndexPath(kit::TableView& table, kit::IndexPath indexPath)
{
    auto cell = std::dynamic_pointer_cast<RecoReadTableViewCell>(table.dequeueReusableCellWithIdentifier(reuseIdentifier));
    if (!cell)
        cell = kit::make<RecoReadTableViewCell>(kit::TableViewCellStyle::Subtitle, reuseIdentifier);
    cell->showRow(*entryLists, static_cast<size_t>(indexPath.row));
    return cell;
}

void SearchViewController::didSelectRowAtIndexPath(kit::TableView&, kit::IndexPath indexPath)
{
    if (indexPath.row < 0 || static_cast<size_t>(indexPath.row) >= entryLists->size())
        return;
    auto detail = kit::make<RecReadInViewController>();
    // The entry's records but its reading role; no teacher name from here.
    detail->setEntry(entryLists->entry(static_cast<size_t>(indexPath.row)));
    detail->idd = login ? login->idd : kit::Value();
    detail->isSear = "YES";
    detail->is_teacher = format("%@", login ? login->is_teacher : kit::Value());
    if (auto* navigation = navigationController())
        navigation->pushViewController(detail, kit::Animated::Yes);
}

void SearchViewController::scrollViewWillBeginDragging(kit::ScrollView&)
{
    view()->endEditing(true);
}

}
