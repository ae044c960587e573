/*
 * Tests TableView against a Rows object that is both data source and delegate. Rows labels each
 * cell with its section and row, takes heights from an optional function, gives every section a
 * label header and records displayed and selected paths. CountedCell is registered for the "row"
 * identifier and bumps a file-wide counter, so tests can tell built cells from reused ones. Later
 * tests cover headers, selection, separators and automatic insets. The last one shows a table
 * inside a view controller under a navigation controller.
 */
#include "ListTestSupport.h"

#include <string>
#include <vector>

#include "kit/ui/Label.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/TableView.h"
#include "kit/ui/ViewController.h"

using namespace kit;

namespace {

// File-wide, so SetUp sets it back to 0 before each test.
int cellsBuilt = 0;

class CountedCell : public TableViewCell {
public:
    CountedCell(TableViewCellStyle style, std::string identifier)
        : TableViewCell(style, std::move(identifier))
    {
        ++cellsBuilt;
    }
};

// Rows show their number; heights come from a function (the table's rowHeight when empty).
class Rows : public TableViewDataSource, public TableViewDelegate {
public:
    // One section of 10000 rows unless a test replaces the counts before reloadData.
    std::vector<long> counts { 10000 };
    std::function<double(IndexPath)> height;
    double headerHeight { 0 };
    std::vector<IndexPath> selected;
    std::vector<IndexPath> displayed;

    long numberOfSectionsInTableView(TableView&) override { return long(counts.size()); }
    long numberOfRowsInSection(TableView&, long section) override { return counts[section]; }
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& table, IndexPath path) override
    {
        auto cell = table.dequeueReusableCellWithIdentifier("row", path);
        cell->textLabel()->setText(std::to_string(path.section) + ":" + std::to_string(path.row));
        return cell;
    }
    // Without a height function every row takes the table's rowHeight, 44 in these tests.
    double heightForRowAtIndexPath(TableView& table, IndexPath path) override { return height ? height(path) : table.rowHeight(); }
    double heightForHeaderInSection(TableView&, long) override { return headerHeight; }
    std::shared_ptr<View> viewForHeaderInSection(TableView&, long section) override
    {
        auto label = kit::make<Label>();
        label->setText("section " + std::to_string(section));
        return label;
    }
    void willDisplayCell(TableView&, TableViewCell&, IndexPath path) override { displayed.push_back(path); }
    void didSelectRowAtIndexPath(TableView&, IndexPath path) override { selected.push_back(path); }
};

class TableTest : public ListTest {
protected:
    void SetUp() override
    {
        ListTest::SetUp();
        cellsBuilt = 0;
        table = kit::make<TableView>(Rect { 0, 0, 320, 460 });
        table->registerClass<CountedCell>("row");
        table->setDataSource(rows);
        table->setDelegate(rows);
        window->addSubview(table);
    }

    std::string textOf(const std::shared_ptr<TableViewCell>& cell) { return cell->textLabel()->text(); }

    std::shared_ptr<Rows> rows = std::make_shared<Rows>();
    std::shared_ptr<TableView> table;
};

}

// 460 / 44 is about 10.5, so rows 0 to 10 meet the view and 11 cells are built. Scrolling 7 points
// at a time to 3000 keeps at most two extra live cells and builds at most two more.
TEST_F(TableTest, OnlyRowsInSightHaveCellsAndScrolledOffCellsAreReused)
{
    table->layoutIfNeeded();
    auto paths = table->indexPathsForVisibleRows();
    ASSERT_EQ(paths.size(), 11u); // 460 / 44: rows 0 to 10
    EXPECT_EQ(paths.back(), (IndexPath { 0, 10 }));
    EXPECT_EQ(cellsBuilt, 11);

    for (double y = 0; y <= 3000; y += 7) {
        table->setContentOffset({ 0, y });
        table->layoutIfNeeded();
        ASSERT_LE(table->liveCellCount(), 11u + 2u) << y;
    }
    EXPECT_LE(cellsBuilt, 13) << "scrolling 3000 points reuses the cells it has";
    // Each reused cell shows its new row's text and sits at its row's rect.
    for (auto& path : table->indexPathsForVisibleRows()) {
        auto cell = table->cellForRowAtIndexPath(path);
        EXPECT_EQ(textOf(cell), "0:" + std::to_string(path.row));
        EXPECT_EQ(cell->frame(), table->rectForRowAtIndexPath(path));
    }
    EXPECT_EQ(table->contentSize(), (Size { 320, 44 * 10000 }));
    EXPECT_FALSE(table->cellForRowAtIndexPath({ 0, 0 })) << "row 0 is off screen";
}

TEST_F(TableTest, DequeueWithoutIndexPathMayGiveNothing)
{
    // Without an index path nothing is made for "rank" when no cell waits. With one, a plain cell
    // carrying the unregistered identifier is made. The registered "row" gives a CountedCell.
    EXPECT_FALSE(table->dequeueReusableCellWithIdentifier("rank"));
    auto unregistered = table->dequeueReusableCellWithIdentifier("rank", { 0, 0 });
    ASSERT_TRUE(unregistered);
    EXPECT_EQ(unregistered->reuseIdentifier(), "rank");
    auto registered = table->dequeueReusableCellWithIdentifier("row");
    EXPECT_TRUE(std::dynamic_pointer_cast<CountedCell>(registered));

    table->layoutIfNeeded();
    // Scrolling 1000 points takes the first rows out of sight, so their cells wait for reuse.
    table->setContentOffset({ 0, 1000 });
    table->layoutIfNeeded();
    auto recycled = table->dequeueReusableCellWithIdentifier("row");
    ASSERT_TRUE(recycled);
    EXPECT_FALSE(recycled->superview()) << "a recycled cell is not on screen";
}

TEST_F(TableTest, VariableRowHeightsFollowEachOther)
{
    rows->counts = { 300 };
    rows->height = [](IndexPath p) { return 20.0 + 10 * (p.row % 4); }; // 20, 30, 40, 50: 140 per four rows
    table->reloadData();
    // Row 5 follows one 140-point group and row 4's 20 points, so it starts at 160 with height 30;
    // 300 rows make 75 groups.
    EXPECT_EQ(table->rectForRowAtIndexPath({ 0, 5 }), Rect(0, 140 + 20, 320, 30));
    EXPECT_EQ(table->contentSize().height, 75 * 140);

    struct Case {
        double offset;
        long first, last;
    };
    // At offset 0, rows 0..11 end at 420 and row 12 at 440, while row 13 crosses 460. At 7000 row
    // 200 starts a group, giving 200..213. At 7025 row 200 has ended at 7020, and row 214 crosses
    // 7485. At the end, 10040, row 287 spans 10030..10080.
    for (Case c : std::vector<Case> { { 0, 0, 13 }, { 140 * 50, 200, 213 }, { 140 * 50 + 25, 201, 214 }, { 75 * 140 - 460, 287, 299 } }) {
        table->setContentOffset({ 0, c.offset });
        auto paths = table->indexPathsForVisibleRows();
        ASSERT_FALSE(paths.empty());
        EXPECT_EQ(paths.front().row, c.first) << c.offset;
        EXPECT_EQ(paths.back().row, c.last) << c.offset;
    }
    EXPECT_EQ(table->indexPathForRowAtPoint({ 10, 140 * 50 + 25 }), (IndexPath { 0, 201 }));
}

TEST_F(TableTest, HeaderViewScrollsWithTheRows)
{
    rows->counts = { 20 };
    auto header = kit::make<View>(Rect { 0, 0, 100, 150 });
    // The header's own 100-point width becomes the table's 320, and rows start below its 150
    // points.
    table->setTableHeaderView(header);
    table->layoutIfNeeded();
    EXPECT_EQ(header->frame(), Rect(0, 0, 320, 150)) << "as wide as the table";
    EXPECT_EQ(table->rectForRowAtIndexPath({ 0, 0 }).y(), 150);
    EXPECT_EQ(table->contentSize().height, 150 + 20 * 44);

    table->setContentOffset({ 0, 100 });
    table->layoutIfNeeded();
    // At offset 100 the header's top is 100 above the window and row 0 is at 150 - 100 = 50.
    EXPECT_EQ(header->convertToWindow({ 0, 0 }), (Point { 0, -100 }));
    EXPECT_EQ(table->cellForRowAtIndexPath({ 0, 0 })->convertToWindow({ 0, 0 }), (Point { 0, 50 }));
}

TEST_F(TableTest, SectionHeadersStayOnTopWhileTheirRowsPass)
{
    rows->counts = { 5, 5, 5 };
    rows->headerHeight = 30;
    table->reloadData();
    // Section 1 starts after a 30-point header and 5 rows of 44: 30 + 220 + 30 = 280.
    EXPECT_EQ(table->rectForRowAtIndexPath({ 1, 0 }).y(), 30 + 5 * 44 + 30);

    table->setContentOffset({ 0, 100 });
    auto first = table->headerViewForSection(0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->visibleText(), "section 0");
    EXPECT_EQ(first->frame().y(), 100) << "pinned to the top";

    table->setContentOffset({ 0, 230 }); // section 0 ends at 250: its header is pushed up
    // Section 0's 30-point header is pushed up to 220 so its bottom meets 250, where section 1's
    // header sits.
    EXPECT_EQ(table->headerViewForSection(0)->frame().y(), 220);
    EXPECT_EQ(table->headerViewForSection(1)->frame().y(), 250);
}

TEST_F(TableTest, TapSelectsARowAndReloadClearsTheSelection)
{
    rows->counts = { 20 };
    table->reloadData();
    window->layoutPass();
    // y 108 falls in row 2, which spans 88..132.
    tap({ 100, 44 * 2 + 20 });
    ASSERT_EQ(rows->selected, (std::vector<IndexPath> { { 0, 2 } }));
    EXPECT_EQ(table->indexPathForSelectedRow(), (IndexPath { 0, 2 }));
    EXPECT_TRUE(table->cellForRowAtIndexPath({ 0, 2 })->isSelected());

    drag({ 100, 300 }, { 100, 100 }, true);
    EXPECT_EQ(rows->selected.size(), 1u) << "a drag selects nothing";

    // Reloading drops the selection from the table and from every visible cell.
    table->reloadData();
    EXPECT_FALSE(table->indexPathForSelectedRow());
    for (auto& cell : table->visibleCells())
        EXPECT_FALSE(cell->isSelected());
}

TEST_F(TableTest, RowsAreAnnouncedAndSeparatedAsConfigured)
{
    rows->counts = { 3 };
    table->setSeparatorStyle(TableViewCellSeparatorStyle::None);
    table->reloadData();
    table->layoutIfNeeded();
    // willDisplayCell is called once per row, in order, for the three rows.
    EXPECT_EQ(rows->displayed, (std::vector<IndexPath> { { 0, 0 }, { 0, 1 }, { 0, 2 } }));
    EXPECT_EQ(table->cellForRowAtIndexPath({ 0, 0 })->contentView()->frame().height(), 44);

    // With a single-line separator and a zero inset, the cell takes the table's inset and its
    // content view gives up half a point.
    table->setSeparatorStyle(TableViewCellSeparatorStyle::SingleLine);
    table->setSeparatorInset({});
    table->layoutIfNeeded();
    auto cell = table->cellForRowAtIndexPath({ 0, 0 });
    EXPECT_EQ(cell->separatorInset(), EdgeInsets {});
    EXPECT_EQ(cell->contentView()->frame().height(), 43.5) << "the separator sits under the content";
}

TEST_F(TableTest, AutomaticInsetStartsTheRowsBelowTheBar)
{
    rows->counts = { 20 };
    table->setFrame({ 0, 0, 320, 568 });
    // In a 568-point frame with 64 on top, rows start at window y 64. Scrolling row 19 to the
    // bottom uses 880 - 568 = 312, since there is no bottom inset.
    table->applyAutomaticInsets({ 64, 0, 0, 0 });
    table->layoutIfNeeded();
    EXPECT_EQ(table->contentOffset().y, -64);
    EXPECT_EQ(table->cellForRowAtIndexPath({ 0, 0 })->convertToWindow({ 0, 0 }).y, 64);
    table->scrollToRowAtIndexPath({ 0, 19 }, TableViewScrollPosition::Bottom, Animated::No);
    EXPECT_EQ(table->contentOffset().y, 20 * 44 - 568);
}

namespace {

// An article page: a table filling the screen's view under a translucent bar.
class ArticlePage : public ViewController {
public:
    std::shared_ptr<Rows> rows = std::make_shared<Rows>();
    std::shared_ptr<TableView> tableView;
    // Read in viewDidLoad, so it must be set before the view first loads, as the test does before
    // showing the window.
    bool adjusts { true };

protected:
    void viewDidLoad() override
    {
        setAutomaticallyAdjustsScrollViewInsets(adjusts);
        rows->counts = { 30 };
        tableView = make<TableView>(view()->bounds());
        tableView->setDataSource(rows);
        tableView->setDelegate(rows);
        view()->addSubview(tableView);
    }
};

}

TEST_F(TableTest, NavigationBarInsetAppliesWhereTheScreenLeavesItOn)
{
    // The same page is shown under a navigation controller with and without automatic adjustment;
    // only with it does the table get a 64-point top inset. Clearing the root controller releases
    // the page before the next round.
    for (bool adjusts : { true, false }) {
        auto page = make<ArticlePage>();
        page->adjusts = adjusts;
        auto screen = make<Window>(Rect { 0, 0, 320, 568 });
        screen->setRootViewController(make<NavigationController>(page));
        screen->makeKeyAndVisible();
        screen->layoutPass();
        double top = adjusts ? 64 : 0;
        EXPECT_EQ(page->tableView->contentOffset().y, -top) << adjusts;
        EXPECT_EQ(page->tableView->cellForRowAtIndexPath({ 0, 0 })->convertToWindow({ 0, 0 }).y, top) << adjusts;
        screen->setRootViewController(nullptr);
    }
}
