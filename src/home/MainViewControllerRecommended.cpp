#include "home/MainViewController.h"

#include "api/ReadingLists.h"
#include "kit/ui/ProgressHUD.h"
#include "kit/ui/RefreshFooter.h"
#include "kit/ui/RefreshHeader.h"
#include "lists/PullEnd.h"
#include "lists/RecoReadListDataSource.h"
#include "lists/RecoReadTableViewCell.h"
#include "models/Login.h"
#include "support/AddColor.h"
#include "support/PullToRefresh.h"

// The recommended tab, page 2 of the pager: the readings the server recommends to the signed-in
// user, in entryLists (rule set R), paged and pulled, narrowed by the recommendation filter. Its
// table recoTableView takes its rows from m_recoRows, which reloads it when the entries change.

namespace tamsola {

using kit::f32;

namespace {

constexpr const char* noMoreData = "没有更多数据";
constexpr const char* loading = "正在加载";

// Only the exact text "true" makes a teacher here; any other value asks as a student.
bool isTeacher(const std::shared_ptr<Login>& login)
{
    return login && login->is_teacher.isText() && login->is_teacher.text() == "true";
}

}

// The tab's paging. A next page without entries says so in the footer; a teacher's next pull-up
// then asks for the page after it, a student's for the same page again. The filtered reload
// closes the waiting overlay that opened it, whatever comes back.
void MainViewController::createRecoLoader()
{
    std::weak_ptr<MainViewController> weak = weakSelf<MainViewController>();
    ReadingListLoader::Policy policy;
    policy.fetch = [weak](ReadingListLoader::Load load, int64_t pageNumber, ReadingListLoader::Reply reply, ReadingListLoader::NoReply failed) {
        auto screen = weak.lock();
        if (!screen)
            return false;
        const Login* user = screen->login.get();
        if (load == ReadingListLoader::Load::FilteredReload)
            return api::recommendFiltered(user, screen->recIDDict, std::move(reply), std::move(failed));
        return api::recommend(user, screen->recIDDict.isNil() ? nullptr : &screen->recIDDict, pageNumber, std::move(reply));
    };
    policy.advance = [weak] {
        auto screen = weak.lock();
        return screen && isTeacher(screen->login) ? PageAdvance::Always : PageAdvance::WhenEntries;
    };
    auto closeOverlay = [weak](ReadingListLoader::Load load) {
        auto screen = weak.lock();
        if (screen && load == ReadingListLoader::Load::FilteredReload && screen->hud)
            screen->hud->hide(kit::Animated::No);
    };
    policy.loaded = [weak, closeOverlay](const ReadingListLoader::Loaded& loaded) {
        auto screen = weak.lock();
        if (!screen)
            return;
        closeOverlay(loaded.load);
        if (loaded.load == ReadingListLoader::Load::NextPage && loaded.added == 0 && screen->recoTableView)
            screen->recoTableView->refreshFooter()->setRefreshingText(noMoreData);
    };
    policy.unanswered = closeOverlay;
    m_recoLoader = std::make_unique<ReadingListLoader>(weak, entryLists, page, std::move(policy));
}

// First page: replaces the rows (start-up, pull-down, praise).
void MainViewController::getRecoData()
{
    m_recoLoader->firstPage();
}

// Next page: appends to the rows (pull-up).
void MainViewController::getRecoData1()
{
    m_recoLoader->nextPage();
}

// The recommendation filter was confirmed (its filter in the user information): the filtered
// list, asked for without a page and without the reply cache.
void MainViewController::recommendTableViewReloadData(const kit::Notification& note)
{
    mb();
    recIDDict = note.userInfo.copy();
    m_recoLoader->filteredReload();
}

// Builds recoTableView on the pager's second page at start-up, with m_recoRows as its data
// source and delegate.
void MainViewController::createRecRead()
{
    if (recoTableView)
        return;
    double W = view()->bounds().width();
    double H = view()->bounds().height();
    recoTableView = kit::make<kit::TableView>(kit::Rect { W, 0, W, scrollView->frame().height() }, kit::TableViewStyle::Plain);
    ReadingListDataSource::attach(m_recoRows, recoTableView);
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
    PullEnd::after(self<MainViewController>(), recoTableView->refreshHeader());
}

void MainViewController::footerRereshing1()
{
    recoTableView->refreshFooter()->setRefreshingText(loading);
    getRecoData1();
    PullEnd::after(self<MainViewController>(), recoTableView->refreshFooter());
}

}
