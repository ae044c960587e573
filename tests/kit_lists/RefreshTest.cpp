/*
 * Tests a pull-to-refresh header and a load-more footer attached to a 20-row table of 44-point
 * rows. The fixture pins the wall clock and builds a 320x460 table. It attaches both views with
 * their three texts and lays the window out once, so the footer already has a frame. press, move
 * and release drive one finger step by step, so a test can check state and text between moves. The
 * header and footer actions only bump counters, which the tests compare to show that each pull
 * runs exactly one action.
 */
#include "ListTestSupport.h"

#include "kit/core/DateFormat.h"
#include "kit/store/UserDefaults.h"
#include "kit/ui/RefreshFooter.h"
#include "kit/ui/RefreshHeader.h"
#include "kit/ui/TableView.h"
#include "kit_store/TemporaryHome.h"

using namespace kit;

namespace {

// Data source whose row count can be changed before reloadData; every row dequeues a cell with the
// same identifier.
class TwentyRows : public TableViewDataSource {
public:
    long numberOfRowsInSection(TableView&, long) override { return count; }
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& table, IndexPath path) override
    {
        return table.dequeueReusableCellWithIdentifier("reco", path);
    }
    long count { 20 };
};

class RefreshTest : public ListTest {
protected:
    void SetUp() override
    {
        ListTest::SetUp();
        // A fixed wall time makes the stored refresh time and the today-plus-time text
        // predictable; TearDown removes the source again.
        setWallTimeSource([] { return 1700000000.0; });
        table = kit::make<TableView>(Rect { 0, 0, 320, 460 });
        table->setDataSource(rows);
        window->addSubview(table);
        // The header stores its refresh time in UserDefaults under "table", the key the first test
        // reads back.
        header = RefreshHeader::attach(
            *table, [this] { ++headerActions; }, "table");
        header->setPullText("下拉可以刷新了");
        header->setReleaseText("松开马上刷新了");
        header->setRefreshingText("正在加载");
        footer = RefreshFooter::attach(*table, [this] { ++footerActions; });
        footer->setPullText("上拉可以加载更多数据了");
        footer->setReleaseText("松开马上加载更多数据了");
        footer->setRefreshingText("正在加载数据");
        // Without this pass the footer has no frame yet, and the footer tests check its frame
        // first.
        window->layoutPass();
    }
    void TearDown() override
    {
        setWallTimeSource(nullptr);
        ListTest::TearDown();
    }

    void press(Point p) { window->sendTouch(TouchPhase::Began, p, now()); }
    void move(Point p)
    {
        // Each move waits 0.05 s first, so the views see a velocity rather than a jump.
        advance(0.05);
        window->sendTouch(TouchPhase::Moved, p, now());
    }
    void release(Point p)
    {
        // Resting 0.3 s before lifting leaves no velocity, so the release never flings the table.
        advance(0.3);
        window->sendTouch(TouchPhase::Ended, p, now());
    }

    TemporaryHome home;
    std::shared_ptr<TwentyRows> rows = std::make_shared<TwentyRows>();
    std::shared_ptr<TableView> table;
    std::shared_ptr<RefreshHeader> header;
    std::shared_ptr<RefreshFooter> footer;
    int headerActions { 0 };
    int footerActions { 0 };
};

}

TEST_F(RefreshTest, PullingDownPastTheHeaderRefreshesUntilEnded)
{
    // A 50-point pull shows 25 points of header, below its height, so the header stays idle with
    // the pull text. The next move goes past it and switches to the release text. Lifting there
    // runs the action once and keeps the header in sight until endRefreshing.
    press({ 160, 100 });
    move({ 160, 150 });
    EXPECT_EQ(header->state(), RefreshState::Idle);
    EXPECT_EQ(header->stateText(), "下拉可以刷新了");
    move({ 160, 330 }); // pulled 230 points, shown damped by half
    EXPECT_EQ(header->state(), RefreshState::Pulling);
    EXPECT_EQ(header->stateText(), "松开马上刷新了");
    release({ 160, 330 });
    EXPECT_EQ(headerActions, 1);
    EXPECT_EQ(header->stateText(), "正在加载");
    header->setRefreshingText("正在刷新");
    EXPECT_EQ(header->stateText(), "正在刷新") << "texts change while refreshing";
    advance(1);
    EXPECT_EQ(table->contentOffset().y, -RefreshView::defaultHeight) << "rests with the header in sight";
    // Until a refresh ends nothing is stored under the key, and the last-refresh text shows the
    // no-record wording.
    EXPECT_FALSE(UserDefaults::standard().objectForKey("table").isNumber());
    EXPECT_EQ(header->lastRefreshText(), "最后更新：无记录");

    // Ending stores the wall time under the key, brings the table back to offset 0 within a second
    // and shows the time as today with hours and minutes.
    header->endRefreshing();
    EXPECT_EQ(header->state(), RefreshState::Idle);
    advance(1);
    EXPECT_EQ(table->contentOffset().y, 0);
    EXPECT_EQ(UserDefaults::standard().objectForKey("table").doubleValue(), 1700000000.0);
    EXPECT_EQ(header->lastRefreshText(), "最后更新：今天 " + formatDate(1700000000.0, "HH:mm"));

    // A second end, and an end on a footer that never started, run no action and move nothing.
    header->endRefreshing();
    footer->endRefreshing();
    EXPECT_EQ(header->state(), RefreshState::Idle) << "ending while idle changes nothing";
    EXPECT_EQ(table->contentOffset().y, 0);
    EXPECT_EQ(headerActions, 1);
    EXPECT_EQ(footerActions, 0);
}

// A slow, held drag too short to reveal the whole header snaps back to 0 without running the
// action.
TEST_F(RefreshTest, AShortPullOnlyBouncesBack)
{
    drag({ 160, 100 }, { 160, 180 }, true); // 80 points, 40 shown: under the header's 54
    advance(1);
    EXPECT_EQ(headerActions, 0);
    EXPECT_EQ(header->state(), RefreshState::Idle);
    EXPECT_EQ(table->contentOffset().y, 0);
}

TEST_F(RefreshTest, BeginRefreshingShowsTheHeaderAndRunsTheAction)
{
    // A second begin while already refreshing is ignored, so the action still runs once.
    header->beginRefreshing();
    header->beginRefreshing();
    EXPECT_EQ(headerActions, 1);
    advance(1);
    EXPECT_EQ(table->contentOffset().y, -RefreshView::defaultHeight);
    header->endRefreshing();
    advance(1);
    EXPECT_EQ(table->contentOffset().y, 0);
}

TEST_F(RefreshTest, PullingUpPastTheEndLoadsMore)
{
    // 20 rows of 44 points put the footer at 880, the end of the content.
    EXPECT_EQ(footer->frame().y(), 20 * 44) << "the footer sits under the last row";
    // 880 - 460 = 420 is the largest offset, with the last row at the bottom edge.
    table->setContentOffset({ 0, 20 * 44 - 460 });
    press({ 160, 400 });
    move({ 160, 350 }); // 50 points up, 25 shown past the end
    EXPECT_EQ(footer->stateText(), "上拉可以加载更多数据了");
    move({ 160, 200 });
    EXPECT_EQ(footer->stateText(), "松开马上加载更多数据了");
    release({ 160, 200 });
    EXPECT_EQ(footerActions, 1);
    EXPECT_EQ(footer->stateText(), "正在加载数据");
    EXPECT_EQ(headerActions, 0);
    advance(1);
    // While loading, the table rests one footer height past 420, so the footer stays in sight.
    EXPECT_EQ(table->contentOffset().y, 20 * 44 - 460 + RefreshFooter::defaultFooterHeight);

    footer->endRefreshing();
    advance(1);
    EXPECT_EQ(table->contentOffset().y, 20 * 44 - 460);
    EXPECT_EQ(footer->state(), RefreshState::Idle);
}

TEST_F(RefreshTest, AShortListKeepsTheFooterOutOfSightUntilItIsPulledUp)
{
    // Three rows take 132 points, less than the 460-point table, so the footer goes to the table's
    // bottom edge instead of under the last row.
    rows->count = 3;
    table->reloadData();
    window->layoutPass();
    EXPECT_EQ(footer->frame().y(), 460) << "just below the visible part, not under the third row";
    press({ 160, 400 });
    move({ 160, 300 });
    move({ 160, 200 });
    EXPECT_EQ(footer->stateText(), "松开马上加载更多数据了");
    release({ 160, 200 });
    EXPECT_EQ(footerActions, 1);
    advance(1);
    EXPECT_EQ(table->contentOffset().y, RefreshFooter::defaultFooterHeight) << "rests with the footer in sight at the bottom";

    footer->endRefreshing();
    advance(1);
    EXPECT_EQ(table->contentOffset().y, 0);
    // Growing the list again puts the footer back under the last row at 880.
    rows->count = 20;
    table->reloadData();
    window->layoutPass();
    EXPECT_EQ(footer->frame().y(), 20 * 44);
}
