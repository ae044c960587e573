#include "home/MainViewController.h"

#include "api/ReadingLists.h"
#include "home/ReadingsListDataSource.h"
#include "home/StudentReadTableViewCell.h"
#include "kit/ui/Label.h"
#include "kit/ui/ProgressHUD.h"
#include "kit/ui/RefreshFooter.h"
#include "kit/ui/RefreshHeader.h"
#include "lists/PullEnd.h"
#include "support/AddColor.h"
#include "support/PullToRefresh.h"

// The readings overlay: the signed-in student's own readings, or a teacher's students' readings,
// laid over the tabs by the side menu, in entryLists1 (rule set M), paged and pulled. Its view
// ceSTView holds the table STTableView, which takes its rows from m_STRows; they reload the table
// when the entries change.

namespace tamsola {

using kit::f32;

namespace {

const PullToRefresh::Texts& headerTexts()
{
    static const PullToRefresh::Texts texts { "下拉刷新", "松开马上刷新", "加载中..." };
    return texts;
}

const PullToRefresh::Texts& footerTexts()
{
    static const PullToRefresh::Texts texts { "加载更多数据", "松开加载更多数据", "加载中..." };
    return texts;
}

void removeOverlay(const std::shared_ptr<kit::ProgressHUD>& hud)
{
    if (!hud)
        return;
    hud->hide(kit::Animated::No);
    hud->removeFromSuperview();
}

}

// The overlay's paging: a later page moves the paging on also when it holds nothing. Every
// completed load shows the overlay and closes the waiting overlay, whichever load opened it; so
// does a load that cannot start or fails with no reply kept, so the waiting overlay never stays
// up for good.
void MainViewController::createSTLoader()
{
    std::weak_ptr<MainViewController> weak = weakSelf<MainViewController>();
    ReadingListLoader::Policy policy;
    policy.fetch = [weak](ReadingListLoader::Load, int64_t pageNumber, ReadingListLoader::Reply reply, ReadingListLoader::NoReply failed) {
        auto screen = weak.lock();
        return screen && api::results(screen->login.get(), pageNumber, std::move(reply), std::move(failed));
    };
    policy.advance = [] { return PageAdvance::Always; };
    policy.loaded = [weak](const ReadingListLoader::Loaded&) {
        if (auto screen = weak.lock()) {
            screen->createSTRead();
            removeOverlay(screen->hud);
        }
    };
    policy.unanswered = [weak](ReadingListLoader::Load) {
        if (auto screen = weak.lock())
            removeOverlay(screen->hud);
    };
    m_STLoader = std::make_unique<ReadingListLoader>(weak, entryLists1, page1, std::move(policy));
}

// First page: replaces the rows (side menu, pull-down, praise, rating).
void MainViewController::mineDataHandel()
{
    m_STLoader->firstPage();
}

// Next page: appends to the rows (pull-up).
void MainViewController::mineDataHandelRefresh()
{
    m_STLoader->nextPage();
}

// The side menu's first item: hides the overlay.
void MainViewController::hideSTRead(const kit::Notification&)
{
    if (ceSTView)
        ceSTView->setHidden(true);
    titleLabel->setText("Tamsola");
}

// The side menu's second item: the waiting overlay and the first page.
void MainViewController::handelMineData(const kit::Notification&)
{
    mb();
    mineDataHandel();
}

// Builds ceSTView and STTableView at the first reply; shows them afterwards.
void MainViewController::createSTRead()
{
    if (ceSTView) {
        ceSTView->setHidden(false);
        return;
    }
    const double W = view()->bounds().width();
    const double H = view()->bounds().height();
    ceSTView = kit::make<kit::View>(kit::Rect { 0, 64, W, H - 64 });
    view()->addSubview(ceSTView);

    STTableView = kit::make<kit::TableView>(kit::Rect { 0, 0, W, H - 64 }, kit::TableViewStyle::Plain);
    ReadingListDataSource::attach(m_STRows, STTableView);
    STTableView->setSeparatorStyle(kit::TableViewCellSeparatorStyle::None);
    STTableView->setBackgroundColor(AddColor::readBgColor());
    STTableView->setRowHeight(H / f32(4.7728));
    ceSTView->addSubview(STTableView);
    STTableView->registerClass<StudentReadTableViewCell>(StudentReadTableViewCell::reuseIdentifier);
    setupRefresh();
}

// Pull-to-refresh of STTableView.
void MainViewController::setupRefresh()
{
    PullToRefresh::attach(*STTableView, weakSelf<MainViewController>(), &MainViewController::headerRereshing, &MainViewController::footerRereshing,
        headerTexts(), footerTexts());
}

void MainViewController::headerRereshing()
{
    mineDataHandel();
    PullEnd::after(self<MainViewController>(), STTableView->refreshHeader());
}

void MainViewController::footerRereshing()
{
    mineDataHandelRefresh();
    PullEnd::after(self<MainViewController>(), STTableView->refreshFooter());
}

}
