/*
 * Runs the search screen: didCreate builds a ReadingListLoader whose fetch sends api::search for
 * the bar's current text, and a RecoReadListDataSource over the same entryLists, so didCreate has
 * to run before viewDidLoad attaches m_rows and before any search uses m_loader. viewDidLoad
 * builds the green bar, search bar, table and pull controls and wires them to this controller.
 * Typing, pulling down and the praise notification all end in searchFirstPage; pulling up ends in
 * the loader's nextPage. Every loader callback holds the screen weakly, so after it is popped,
 * callbacks that are still pending do nothing.
 */
#include "search/SearchViewController.h"

#include "api/ReadingLists.h"
#include "kit/render/Image.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/RefreshFooter.h"
#include "kit/ui/RefreshHeader.h"
#include "kit/ui/SearchBar.h"
#include "lists/PullEnd.h"
#include "lists/RecoReadListDataSource.h"
#include "lists/RecoReadTableViewCell.h"
#include "models/Login.h"
#include "review/RecReadInViewController.h"
#include "support/AddColor.h"
#include "support/Notifications.h"
#include "support/PullToRefresh.h"
#include "support/TouchView.h"

namespace tamsola {

using kit::f32;
using kit::format;

namespace {

constexpr const char* loading = "正在加载";
constexpr const char* noMoreData = "没有更多数据";

// A function-local static is built on the first call and lives for the rest of the program, so
// PullToRefresh::attach gets a reference that never dangles.
const PullToRefresh::Texts& headerTexts()
{
    static const PullToRefresh::Texts texts { "下拉刷新", "松开马上刷新", "正在刷新" };
    return texts;
}

const PullToRefresh::Texts& footerTexts()
{
    // The footer's refreshing text is the shared `loading` string, which footerRereshing puts back
    // after a "no more data" page has replaced it.
    static const PullToRefresh::Texts texts { "上拉加载更多数据", "松开加载更多数据", loading };
    return texts;
}

}

SearchViewController::~SearchViewController() = default;

// The results' paging: a next page without entries says so in the footer and leaves the page as
// it was, so the next pull-up asks for it again. A reply for a text that is no longer the bar's
// is dropped before it reaches the results: the next page of another text would run on from
// results it does not belong to.
void SearchViewController::didCreate()
{
    kit::ViewController::didCreate();
    // Held weakly so that the loader, which this screen owns, never keeps the screen alive.
    std::weak_ptr<SearchViewController> weak = weakSelf<SearchViewController>();
    ReadingListLoader::Policy policy;
    policy.fetch = [weak](ReadingListLoader::Load, int64_t pageNumber, ReadingListLoader::Reply reply, ReadingListLoader::NoReply) {
        auto screen = weak.lock();
        // Once the screen is gone, nothing is sent and fetch returns false.
        if (!screen)
            return false;
        // The text is taken when the request is sent and captured, so the reply can be checked
        // against the text shown when it arrives.
        std::string keyword = screen->searchBar->text();
        return api::search(screen->login.get(), keyword, pageNumber, [weak, keyword, reply = std::move(reply)](const kit::Value& body) {
            auto shown = weak.lock();
            // Example: the user types "ab" and then "abc", so two requests are sent; if the "ab"
            // reply comes back after the bar reads "abc", the texts differ, reply is never called
            // and the results stay with "abc".
            if (shown && shown->searchBar->text() == keyword)
                reply(body);
        });
    };
    policy.advance = [] { return PageAdvance::WhenEntries; };
    policy.loaded = [weak](const ReadingListLoader::Loaded& loaded) {
        auto screen = weak.lock();
        // Only an empty next page changes the footer; an empty first page is handled by
        // searchFirstPage's empty tip.
        if (screen && loaded.load == ReadingListLoader::Load::NextPage && loaded.added == 0)
            screen->tableView->refreshFooter()->setRefreshingText(noMoreData);
    };
    m_loader = std::make_unique<ReadingListLoader>(weak, entryLists, page, std::move(policy));
    // The rows read the same entryLists the loader fills, so loaded results reach the table
    // without copying.
    m_rows = std::make_shared<RecoReadListDataSource>(entryLists, reuseIdentifier, RecoReadListDataSource::NewRows::Made, kit::TableViewCellStyle::Subtitle);
}

void SearchViewController::setLogin(std::shared_ptr<Login> user)
{
    login = std::move(user);
}

void SearchViewController::viewWillAppear(kit::Animated)
{
    // The system bar is hidden because the screen draws its own green bar.
    if (auto* navigation = navigationController())
        navigation->setNavigationBarHidden(true, kit::Animated::No);
}

void SearchViewController::viewDidLoad()
{
    auto bounds = view()->bounds();
    double W = bounds.width();
    double H = bounds.height();
    auto me = self<SearchViewController>();

    // By the rule on the `page` field, the first pull-up asks for page 2; page 1 comes only from
    // the first-page searches.
    page = 2;
    view()->setBackgroundColor(kit::Color::clear());

    // The bar sits at y 20, below the status bar, and is 44 high, so the table starts at 64 = 20 +
    // 44.
    naviView = kit::make<kit::View>(kit::Rect { 0, 20, W, 44 });
    naviView->setBackgroundColor(AddColor::navGreen());
    view()->addSubview(naviView);

    backButton = kit::make<TouchView>(kit::Rect { 0, 0, 44, 44 });
    backButton->myImageView->setImageNamed("icon_back");
    // Centres the 17-point icon in the 44-point control: (44 - 17) / 2 = 13.5 on each side.
    backButton->myImageView->setFrame({ (44 - 17) / 2.0, (44 - 17) / 2.0, 17, 17 });
    backButton->setTarget(std::weak_ptr<SearchViewController>(me), &SearchViewController::backButtonAction);
    naviView->addSubview(backButton);

    // Starts at x 38 and is W - 44 wide, so it ends at W - 6.
    searchBar = kit::make<kit::SearchBar>(kit::Rect { 38, 5, W - 44, 34 });
    searchBar->setTintColor(kit::Color::black());
    searchBar->setBackgroundColor(AddColor::navGreen());
    searchBar->setBarTintColor(AddColor::navGreen());
    searchBar->setBackgroundImage(kit::Image::named("searchBar_color"));
    searchBar->setDelegate(std::weak_ptr<kit::SearchBarDelegate>(me));
    naviView->addSubview(searchBar);
    // Opens the keyboard as soon as the screen loads.
    searchBar->becomeFirstResponder();

    tableView = kit::make<kit::TableView>(kit::Rect { 0, 64, W, H - 64 }, kit::TableViewStyle::Plain);
    // The row height scales with the screen: H = 667 gives 667 / 4.7728 ≈ 139.75 points.
    tableView->setRowHeight(H / f32(4.7728));
    tableView->setSeparatorStyle(kit::TableViewCellSeparatorStyle::None);
    tableView->setBackgroundColor(AddColor::colorFromHexCode("#F2F2F2"));
    // AsDelegate::No, because the next line makes this controller the table delegate for row taps
    // and drags.
    ReadingListDataSource::attach(m_rows, tableView, ReadingListDataSource::AsDelegate::No);
    tableView->setDelegate(std::weak_ptr<kit::TableViewDelegate>(me));
    view()->addSubview(tableView);
    PullToRefresh::attach(*tableView, std::weak_ptr<SearchViewController>(me), &SearchViewController::headerRereshing, &SearchViewController::footerRereshing,
        headerTexts(), footerTexts());

    std::weak_ptr<SearchViewController> weak = me;
    // The observation lasts as long as m_praiseObserver does, and the weak capture lets it do
    // nothing once the screen is gone.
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
    std::weak_ptr<SearchViewController> weak = weakSelf<SearchViewController>();
    m_loader->firstPage([weak, kind](const ReadingListLoader::Loaded& loaded) {
        auto screen = weak.lock();
        // Only typed searches change the empty tip, so a pull-down or a praise refresh leaves it
        // as it was.
        if (!screen || kind != FirstPage::Typed)
            return;
        // No entries shows the tip; any entries hide it, but only if it has been made.
        if (loaded.added == 0)
            screen->showEmptyTip();
        else if (screen->tipLabel)
            screen->tipLabel->setHidden(true);
    });
}

void SearchViewController::showEmptyTip()
{
    // The label is made on first need, 10 points below the table's top edge, and reused after
    // that.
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
    PullEnd::after(self<SearchViewController>(), tableView->refreshHeader());
}

void SearchViewController::refreshHeader()
{
    searchFirstPage(FirstPage::Pulled);
}

void SearchViewController::footerRereshing()
{
    // The footer text is reset first because an earlier empty next page may have left it reading
    // noMoreData.
    tableView->refreshFooter()->setRefreshingText(loading);
    refreshFooter();
    PullEnd::after(self<SearchViewController>(), tableView->refreshFooter());
}

void SearchViewController::refreshFooter()
{
    m_loader->nextPage();
}

void SearchViewController::refreshTableView(const kit::Notification&)
{
    // A praise from the detail page repeats the pull-down path, so it also leaves the empty tip
    // untouched.
    headerRereshing();
}

void SearchViewController::backButtonAction(kit::View*)
{
    if (auto* navigation = navigationController())
        navigation->popViewController(kit::Animated::Yes);
}

void SearchViewController::didSelectRowAtIndexPath(kit::TableView&, kit::IndexPath indexPath)
{
    // A negative row or one past the end of entryLists pushes nothing.
    if (indexPath.row < 0 || static_cast<size_t>(indexPath.row) >= entryLists->size())
        return;
    auto detail = kit::make<RecReadInViewController>();
    // The entry's records but its reading role; no teacher name from here.
    detail->setEntry(entryLists->entry(static_cast<size_t>(indexPath.row)));
    // Without a login, idd is a nil Value and is_teacher is formatted from a nil Value.
    detail->idd = login ? login->idd : kit::Value();
    detail->isSear = "YES";
    detail->is_teacher = format("%@", login ? login->is_teacher : kit::Value());
    if (auto* navigation = navigationController())
        navigation->pushViewController(detail, kit::Animated::Yes);
}

void SearchViewController::scrollViewWillBeginDragging(kit::ScrollView&)
{
    // Starting a drag ends editing, which closes the keyboard.
    view()->endEditing(true);
}

}
