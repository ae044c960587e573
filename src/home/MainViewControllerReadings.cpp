#include "home/MainViewController.h"

#include "home/ReadingsListDataSource.h"
#include "home/StudentReadTableViewCell.h"
#include "kit/core/RunLoop.h"
#include "kit/ui/Label.h"
#include "kit/ui/ProgressHUD.h"
#include "kit/ui/RefreshFooter.h"
#include "kit/ui/RefreshHeader.h"
#include "kit/ui/RefreshView.h"
#include "models/Login.h"
#include "support/AddColor.h"
#include "support/DecimalId.h"
#include "support/PerfectNetworkHandler.h"
#include "support/PullToRefresh.h"
#include "support/Settings.h"

// The readings overlay: the signed-in student's own readings, or a teacher's students' readings,
// laid over the tabs by the side menu, in entryLists1 (rule set M), paged and pulled. Its view
// ceSTView holds the table STTableView, which takes its rows from ReadingsListDataSource; the
// shell counts the rows and opens a tapped reading.

namespace tamsola {

using kit::f32;
using kit::format;

namespace {

// The address of one page of the user's readings: a teacher's ("true") are the students'
// readings, a student's ("false") the own ones. Any other role, or an id that is not a whole
// number, has no address.
std::string readingsUrl(const Login* login, const std::string& page)
{
    if (!login)
        return {};
    auto role = format("%@", login->is_teacher);
    std::string key;
    if (role == "true")
        key = "teacher_id";
    else if (role == "false")
        key = "student_id";
    else
        return {};
    auto userId = DecimalId::text(login->idd);
    if (!userId)
        return {};
    return format("%@/api/results.json?%@=%@&page=%@", Settings::serverUrl(), key, *userId, page);
}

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

// One page of the readings: the first replaces the rows and restarts the paging, a later one is
// appended and moves the paging on (also when it holds nothing). Either shows the overlay and
// closes the waiting overlay, whichever load opened it; so does a load that cannot start or
// fails with no reply kept, so the waiting overlay never stays up for good.
void loadReadings(const std::shared_ptr<MainViewController>& screen, ListLoad mode)
{
    bool first = mode == ListLoad::Replace;
    auto url = readingsUrl(screen->login.get(), first ? std::string("1") : format("%ld", screen->page1));
    if (url.empty()) {
        removeOverlay(screen->hud);
        return;
    }
    PerfectNetworkHandler::getDataWithUrl(
        url,
        [screen, mode, first](const kit::Value& reply) {
            screen->entryLists1->load(reply, mode);
            screen->page1 = first ? 2 : screen->page1 + 1;
            screen->createSTRead();
            removeOverlay(screen->hud);
        },
        [screen] { removeOverlay(screen->hud); });
}

// A pull ends 2 seconds after it started, whatever the reply does; the list is reloaded then too.
void endPullAfterTwoSeconds(std::shared_ptr<MainViewController> screen, std::shared_ptr<kit::RefreshView> pulled)
{
    kit::RunLoop::main().postAfter(2, [screen = std::move(screen), pulled = std::move(pulled)] {
        screen->STTableView->reloadData();
        pulled->endRefreshing();
    });
}

}

// First page: replaces the rows (side menu, pull-down, praise, rating).
void MainViewController::mineDataHandel()
{
    loadReadings(self<MainViewController>(), ListLoad::Replace);
}

// Next page: appends to the rows (pull-up).
void MainViewController::mineDataHandelRefresh()
{
    loadReadings(self<MainViewController>(), ListLoad::Append);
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

// Builds ceSTView and STTableView at the first reply; shows and reloads them afterwards.
void MainViewController::createSTRead()
{
    if (ceSTView) {
        ceSTView->setHidden(false);
        STTableView->reloadData();
        return;
    }
    const double W = view()->bounds().width();
    const double H = view()->bounds().height();
    ceSTView = kit::make<kit::View>(kit::Rect { 0, 64, W, H - 64 });
    view()->addSubview(ceSTView);

    STTableView = kit::make<kit::TableView>(kit::Rect { 0, 0, W, H - 64 }, kit::TableViewStyle::Plain);
    STTableView->setDelegate(m_STRows);
    STTableView->setDataSource(m_STRows);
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
    endPullAfterTwoSeconds(self<MainViewController>(), STTableView->refreshHeader());
}

void MainViewController::footerRereshing()
{
    mineDataHandelRefresh();
    endPullAfterTwoSeconds(self<MainViewController>(), STTableView->refreshFooter());
}

}
