#include "home/MainViewController.h"

#include <optional>

#include "home/ListFilter.h"
#include "home/RankTableViewCell.h"
#include "home/RankingListDataSource.h"
#include "kit/core/Log.h"
#include "kit/net/RequestManager.h"
#include "kit/ui/ProgressHUD.h"
#include "kit/ui/RefreshFooter.h"
#include "kit/ui/RefreshHeader.h"
#include "models/Login.h"
#include "support/DecimalId.h"
#include "support/Notifications.h"
#include "support/PerfectNetworkHandler.h"
#include "support/PullToRefresh.h"
#include "support/Settings.h"

// The ranking, page 3 of the pager: the ranked readings in entryLists2 (rule set M), loaded at
// the first arrival on the page, paged and pulled, narrowed by the ranking filter. Its table
// rankTableView takes its rows from RankingListDataSource; the shell counts the rows and opens a
// tapped reading.

namespace tamsola {

using kit::format;

namespace {

// "teacher_id" for the role text "true", "student_id" for "false"; no address for any other.
std::optional<std::string> roleKey(const std::shared_ptr<Login>& login)
{
    std::string role = format("%@", login ? login->is_teacher : kit::Value());
    if (role == "true")
        return "teacher_id";
    if (role == "false")
        return "student_id";
    return std::nullopt;
}

// The ranking's address for a filter (none: every choice "all" and the week's list) and a page.
std::optional<std::string> rankAddress(const std::shared_ptr<Login>& login, const kit::Value* filter, int64_t page)
{
    auto key = roleKey(login);
    auto userId = login ? DecimalId::text(login->idd) : std::nullopt;
    if (!key || !userId)
        return std::nullopt;
    return format("%@/api/rank.json?%@=%@&%@&page=%ld&rank_list=%@", Settings::serverUrl(), *key, *userId,
        filter ? ListFilter::query(*filter) : std::string(ListFilter::none), page, filter ? (*filter)[notification::filterKey::rank] : kit::Value("week"));
}

// The waiting overlay goes with every reply, and also where no reply will come: the role has no
// ranking, or the request failed with nothing kept.
void closeOverlay(MainViewController& screen)
{
    if (screen.hud)
        screen.hud->hide(kit::Animated::No);
}

void setSeparatorsByRows(kit::TableView* table, const ReadingEntryLists& lists)
{
    if (table)
        table->setSeparatorStyle(lists.empty() ? kit::TableViewCellSeparatorStyle::None : kit::TableViewCellSeparatorStyle::SingleLine);
}

// A page of the ranking under the current filter, by the cached GET.
void loadRankPage(MainViewController& home, int64_t page, ListLoad mode)
{
    kit::log("%@", home.IDDict);
    auto address = rankAddress(home.login, home.IDDict.isNil() ? nullptr : &home.IDDict, page);
    if (!address) {
        closeOverlay(home);
        return;
    }
    auto screen = home.self<MainViewController>();
    PerfectNetworkHandler::getDataWithUrl(
        *address,
        [screen, mode](const kit::Value& reply) {
            screen->entryLists2->load(reply, mode);
            setSeparatorsByRows(screen->rankTableView.get(), *screen->entryLists2);
            screen->page2 = mode == ListLoad::Replace ? 2 : screen->page2 + 1;
            closeOverlay(*screen);
            screen->createRank();
        },
        [screen] { closeOverlay(*screen); });
}

}

// First page: replaces the rows (first arrival on the page, pull-down, praise).
void MainViewController::getRankData()
{
    loadRankPage(*this, 1, ListLoad::Replace);
}

// Next page: appends to the rows (pull-up); the page count moves on whether or not the page
// had entries.
void MainViewController::getRankDataRefresh()
{
    loadRankPage(*this, page2, ListLoad::Append);
}

// The ranking filter was confirmed (its filter in the user information): the filtered first
// page, asked for without the reply cache.
void MainViewController::rankTableViewReloadData(const kit::Notification& note)
{
    mb();
    IDDict = note.userInfo.copy();
    auto address = rankAddress(login, &note.userInfo, 1);
    if (!address) {
        closeOverlay(*this);
        return;
    }
    auto screen = self<MainViewController>();
    kit::RequestManager manager;
    manager.setResponseKind(kit::ResponseKind::Raw);
    manager.get(
        *address,
        [screen](const kit::RequestManager::Reply& reply) {
            closeOverlay(*screen);
            auto json = kit::RequestManager::parseJsonDocument(reply.body);
            if (json && json->isArray()) {
                screen->entryLists2->load(*json, ListLoad::ClearAndRefill);
                setSeparatorsByRows(screen->rankTableView.get(), *screen->entryLists2);
            }
            screen->page2 = 2;
            if (screen->rankTableView)
                screen->rankTableView->reloadData();
        },
        [screen](const kit::URLError&) { closeOverlay(*screen); });
}

// Builds rankTableView inside beaBaseView at the first reply, with m_rankRows as its data source
// and delegate; reloads it afterwards.
void MainViewController::createRank()
{
    if (rankTableView) {
        rankTableView->reloadData();
        return;
    }
    rankTableView = kit::make<kit::TableView>(beaBaseView->bounds(), kit::TableViewStyle::Plain);
    rankTableView->setDelegate(m_rankRows);
    rankTableView->setDataSource(m_rankRows);
    rankTableView->setRowHeight(RankTableViewCell::rowHeight);
    rankTableView->setSeparatorStyle(kit::TableViewCellSeparatorStyle::None);
    rankTableView->setSeparatorInset({});
    beaBaseView->addSubview(rankTableView);
    setupRefresh2();
}

// Pull-to-refresh of rankTableView: both end at once; the rows change again when the reply
// arrives.
void MainViewController::setupRefresh2()
{
    auto footerTexts = PullToRefresh::standardFooterTexts();
    footerTexts.refreshing = "正在加载数据";
    PullToRefresh::attach(*rankTableView, weakSelf<MainViewController>(), &MainViewController::headerRereshing2, &MainViewController::footerRereshing2,
        PullToRefresh::standardHeaderTexts(), footerTexts);
}

void MainViewController::headerRereshing2()
{
    getRankData();
    rankTableView->reloadData();
    rankTableView->refreshHeader()->endRefreshing();
}

void MainViewController::footerRereshing2()
{
    getRankDataRefresh();
    rankTableView->reloadData();
    rankTableView->refreshFooter()->endRefreshing();
}

}
