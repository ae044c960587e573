#include "home/MainViewController.h"

#include <optional>

#include "home/ListFilter.h"
#include "home/RecoReadTableViewCell.h"
#include "home/RecommendedListDataSource.h"
#include "kit/core/RunLoop.h"
#include "kit/net/RequestManager.h"
#include "kit/ui/ProgressHUD.h"
#include "kit/ui/RefreshFooter.h"
#include "kit/ui/RefreshHeader.h"
#include "models/Login.h"
#include "support/AddColor.h"
#include "support/DecimalId.h"
#include "support/PerfectNetworkHandler.h"
#include "support/PullToRefresh.h"
#include "support/Settings.h"

// The recommended tab, page 2 of the pager: the readings the server recommends to the signed-in
// user, in entryLists (rule set R), paged and pulled, narrowed by the recommendation filter. Its
// table recoTableView takes its rows from RecommendedListDataSource; the shell counts the rows
// and opens a tapped reading.

namespace tamsola {

using kit::f32;
using kit::format;

namespace {

constexpr const char* noMoreData = "没有更多数据";
constexpr const char* loading = "正在加载";

// Only the exact text "true" makes a teacher here; any other value asks as a student.
bool isTeacher(const std::shared_ptr<Login>& login)
{
    return login && login->is_teacher.isText() && login->is_teacher.text() == "true";
}

// No address for a user whose id is not a whole number: nothing is asked for.
std::optional<std::string> recommendAddress(const std::shared_ptr<Login>& login, const std::string& filter, const std::string& page)
{
    auto userId = login ? DecimalId::text(login->idd) : std::nullopt;
    if (!userId)
        return std::nullopt;
    return format("%@/api/recommend.json?%@=%@&%@%@", Settings::serverUrl(), isTeacher(login) ? "teacher_id" : "student_id", *userId, filter, page);
}

}

// First page: replaces the rows (start-up, pull-down, praise).
void MainViewController::getRecoData()
{
    std::string filter = recIDDict.isNil() ? ListFilter::none : ListFilter::query(recIDDict);
    auto address = recommendAddress(login, filter, "&page=1");
    if (!address)
        return;
    auto screen = self<MainViewController>();
    PerfectNetworkHandler::getDataWithUrl(*address, [screen](const kit::Value& reply) {
        screen->entryLists->load(reply, ListLoad::Replace);
        if (isTeacher(screen->login)) {
            screen->page = 2;
            screen->createRecRead();
        } else {
            screen->recoTableView->reloadData();
            screen->page = 2;
        }
    });
}

// Next page: appends to the rows (pull-up). A page without entries says so in the footer; a
// teacher's next pull-up then asks for the page after it, a student's for the same page again.
void MainViewController::getRecoData1()
{
    std::string filter = recIDDict.isNil() ? ListFilter::none : ListFilter::query(recIDDict);
    auto address = recommendAddress(login, filter, format("&page=%ld", page));
    if (!address)
        return;
    auto screen = self<MainViewController>();
    PerfectNetworkHandler::getDataWithUrl(*address, [screen](const kit::Value& reply) {
        bool entries = screen->entryLists->load(reply, ListLoad::Append) > 0;
        if (!entries)
            screen->recoTableView->refreshFooter()->setRefreshingText(noMoreData);
        if (isTeacher(screen->login)) {
            screen->page += 1;
            screen->createRecRead();
        } else {
            if (entries)
                screen->page += 1;
            screen->recoTableView->reloadData();
        }
    });
}

// The recommendation filter was confirmed (its filter in the user information): the filtered
// list, asked for without a page and without the reply cache.
void MainViewController::recommendTableViewReloadData(const kit::Notification& note)
{
    mb();
    recIDDict = note.userInfo.copy();
    auto address = recommendAddress(login, ListFilter::query(note.userInfo), "");
    if (!address) {
        if (hud)
            hud->hide(kit::Animated::No);
        return;
    }
    auto screen = self<MainViewController>();
    kit::RequestManager manager;
    manager.setResponseKind(kit::ResponseKind::Raw);
    manager.get(
        *address,
        [screen](const kit::RequestManager::Reply& reply) {
            if (screen->hud)
                screen->hud->hide(kit::Animated::No);
            if (auto json = kit::RequestManager::parseJsonDocument(reply.body))
                screen->entryLists->load(*json, ListLoad::ClearAndRefill);
            screen->page = 2;
            screen->recoTableView->reloadData();
        },
        [screen](const kit::URLError&) {
            if (screen->hud)
                screen->hud->hide(kit::Animated::No);
        });
}

// Builds recoTableView on the pager's second page at start-up, with m_recoRows as its data
// source and delegate; reloads it afterwards.
void MainViewController::createRecRead()
{
    if (recoTableView) {
        recoTableView->reloadData();
        return;
    }
    double W = view()->bounds().width();
    double H = view()->bounds().height();
    recoTableView = kit::make<kit::TableView>(kit::Rect { W, 0, W, scrollView->frame().height() }, kit::TableViewStyle::Plain);
    recoTableView->setDelegate(m_recoRows);
    recoTableView->setDataSource(m_recoRows);
    recoTableView->setScrollsToTop(false);
    recoTableView->setSeparatorStyle(kit::TableViewCellSeparatorStyle::None);
    recoTableView->setRowHeight(H / f32(4.7728));
    recoTableView->setBackgroundColor(AddColor::readBgColor());
    recoTableView->registerClass<RecoReadTableViewCell>(RecoReadTableViewCell::reuseIdentifier);
    scrollView->addSubview(recoTableView);
    setupRefresh1();
}

// Pull-to-refresh of recoTableView: both end 2 seconds after the pull, whatever the reply did.
void MainViewController::setupRefresh1()
{
    PullToRefresh::attach(*recoTableView, weakSelf<MainViewController>(), &MainViewController::headerRereshing1, &MainViewController::footerRereshing1);
}

void MainViewController::headerRereshing1()
{
    getRecoData();
    auto screen = self<MainViewController>();
    kit::RunLoop::main().postAfter(2, [screen] {
        screen->recoTableView->reloadData();
        screen->recoTableView->refreshHeader()->endRefreshing();
    });
}

void MainViewController::footerRereshing1()
{
    recoTableView->refreshFooter()->setRefreshingText(loading);
    getRecoData1();
    auto screen = self<MainViewController>();
    kit::RunLoop::main().postAfter(2, [screen] {
        screen->recoTableView->reloadData();
        screen->recoTableView->refreshFooter()->endRefreshing();
    });
}

}
