/*
 * Tests a collection view with a flow layout through a Grid source that dequeues Tile cells and
 * Header views by reuse identifier and records select and deselect events. Tile constructions are
 * counted in a file-level counter that the fixture resets before each test. The tests cover
 * building and reusing cells while scrolling, building and reusing the header, single selection,
 * per-item sizes and layout changes taking effect at the next layout, and one object hearing the
 * scrolling of every view it delegates.
 */
#include "ListTestSupport.h"

#include <string>
#include <vector>

#include "kit/ui/CollectionView.h"
#include "kit/ui/CollectionViewDelegateFlowLayout.h"
#include "kit/ui/TableView.h"

using namespace kit;

namespace {

// File-wide, so SetUp resets it before each test.
int tilesBuilt = 0;

class Tile : public CollectionViewCell {
public:
    explicit Tile(const Rect& frame)
        : CollectionViewCell(frame)
        , builtWith(frame)
    {
        ++tilesBuilt;
    }
    void setSelected(bool selected) override
    {
        CollectionViewCell::setSelected(selected);
        // Logs every selected value set on the cell, in order, including values set by the
        // collection view and not by a tap.
        looks.push_back(selected);
    }
    Rect builtWith;
    std::vector<bool> looks;
};

class Header : public CollectionReusableView {
public:
    using CollectionReusableView::CollectionReusableView;
    // Logs the size in every set of layout attributes applied to the header.
    void applyLayoutAttributes(const CollectionViewLayoutAttributes& attributes) override { laidOutAt.push_back(attributes.size()); }
    std::vector<Size> laidOutAt;
};

class Grid : public CollectionViewDataSource, public CollectionViewDelegateFlowLayout {
public:
    // Item count returned for every section; tests lower it before reloading.
    long items { 1000 };
    // When not empty it must hold a width for each item index, as it is read without a bounds
    // check.
    std::vector<double> widths;
    std::vector<std::string> events;

    long numberOfItemsInSection(CollectionView&, long) override { return items; }
    std::shared_ptr<CollectionViewCell> cellForItemAtIndexPath(CollectionView& view, IndexPath path) override
    {
        return view.dequeueReusableCellWithReuseIdentifier("coll", path);
    }
    std::shared_ptr<CollectionReusableView> viewForSupplementaryElementOfKind(CollectionView& view, const std::string& kind, IndexPath path) override
    {
        return view.dequeueReusableSupplementaryViewOfKind(kind, "slider", path);
    }
    Size sizeForItemAtIndexPath(CollectionView& view, CollectionViewFlowLayout& layout, IndexPath path) override
    {
        if (widths.empty())
            return CollectionViewDelegateFlowLayout::sizeForItemAtIndexPath(view, layout, path);
        return { widths[path.item()], 40 };
    }
    void didSelectItemAtIndexPath(CollectionView&, IndexPath path) override { events.push_back("select " + std::to_string(path.item())); }
    void didDeselectItemAtIndexPath(CollectionView&, IndexPath path) override { events.push_back("deselect " + std::to_string(path.item())); }
};

class CollectionTest : public ListTest {
protected:
    void SetUp() override
    {
        ListTest::SetUp();
        tilesBuilt = 0;
        // Tiles are 160 by 142 with no gap across a row, under a header about 205 high, in a grid
        // 460 high.
        layout->setItemSize({ W / 2, H / 4 });
        layout->setMinimumInteritemSpacing(0);
        layout->setHeaderReferenceSize({ W, H / 2.77 });
        grid = kit::make<CollectionView>(Rect { 0, 0, W, H - 108 }, layout);
        grid->registerClass<Tile>("coll");
        grid->registerClassForSupplementaryView<Header>(CollectionViewFlowLayout::elementKindSectionHeader, "slider");
        grid->setDataSource(source);
        grid->setDelegate(source);
        window->addSubview(grid);
    }

    // The cast yields null when the grid's cell for that item is not a Tile.
    std::shared_ptr<Tile> tile(long item) { return std::dynamic_pointer_cast<Tile>(grid->cellForItemAtIndexPath({ 0, item })); }

    const double W = 320, H = 568;
    std::shared_ptr<CollectionViewFlowLayout> layout = std::make_shared<CollectionViewFlowLayout>();
    std::shared_ptr<Grid> source = std::make_shared<Grid>();
    std::shared_ptr<CollectionView> grid;
};

}

TEST_F(CollectionTest, TilesAreBuiltForWhatIsInSightAndReused)
{
    grid->layoutIfNeeded();
    // Header 205 high, then rows of 142 every 152: rows at 205 and 357 meet the 460-point view.
    EXPECT_EQ(grid->indexPathsForVisibleItems().size(), 4u);
    EXPECT_EQ(tile(1)->builtWith, Rect(160, H / 2.77, 160, 142)) << "built with the frame of its item";
    EXPECT_EQ(tile(3)->frame(), Rect(160, H / 2.77 + 152, 160, 142));

    // Scrolling down in 31-point steps, live cells must never exceed those in sight by more than
    // four, that is two spare rows.
    for (double y = 0; y <= 20000; y += 31) {
        grid->setContentOffset({ 0, y });
        grid->layoutIfNeeded();
        ASSERT_LE(grid->liveCellCount(), grid->indexPathsForVisibleItems().size() + 4) << y;
    }
    // At most twelve tiles built over the whole scroll shows cells are reused rather than rebuilt.
    EXPECT_LE(tilesBuilt, 12);
    // 1000 items make 500 rows with 499 gaps of 10 below the header, and there are no section
    // insets.
    EXPECT_DOUBLE_EQ(grid->contentSize().height, H / 2.77 + 500 * 142 + 499 * 10);
}

TEST_F(CollectionTest, HeaderIsBuiltAtItsSizeAndToldItsLayout)
{
    auto header = std::dynamic_pointer_cast<Header>(grid->supplementaryViewForElementKind(CollectionViewFlowLayout::elementKindSectionHeader, { 0, 0 }));
    ASSERT_TRUE(header);
    EXPECT_EQ(header->frame(), Rect(0, 0, W, H / 2.77));
    ASSERT_FALSE(header->laidOutAt.empty());
    EXPECT_EQ(header->laidOutAt.back(), (Size { W, H / 2.77 }));
    EXPECT_EQ(header->reuseIdentifier(), "slider");

    // At offset 1000 the header (0 to about 205) is out of sight and no view is returned for it;
    // back at 0 the same object comes back.
    grid->setContentOffset({ 0, 1000 });
    EXPECT_FALSE(grid->supplementaryViewForElementKind(CollectionViewFlowLayout::elementKindSectionHeader, { 0, 0 }));
    grid->setContentOffset({ 0, 0 });
    EXPECT_EQ(grid->supplementaryViewForElementKind(CollectionViewFlowLayout::elementKindSectionHeader, { 0, 0 }), header) << "reused";
}

TEST_F(CollectionTest, TapSelectsOneItemAtATime)
{
    source->items = 6;
    grid->reloadData();
    window->layoutPass();
    auto first = tile(0);
    auto second = tile(1);
    // A y 50 points below the header lands in the first row; x 80 hits item 0 and x 240 hits item
    // 1.
    double rowY = H / 2.77 + 50;

    tap({ 80, rowY });
    tap({ 240, rowY });
    tap({ 240, rowY });
    // Selecting item 1 first deselects item 0; tapping item 1 again reports another select and no
    // deselect, so one item stays selected.
    EXPECT_EQ(source->events, (std::vector<std::string> { "select 0", "deselect 0", "select 1", "select 1" }));
    EXPECT_FALSE(first->isSelected());
    EXPECT_TRUE(second->isSelected());
    // Item 0's cell was set unselected first, then selected, then unselected.
    EXPECT_EQ(first->looks, (std::vector<bool> { false, true, false }));
    EXPECT_EQ(grid->indexPathsForSelectedItems(), (std::vector<IndexPath> { { 0, 1 } }));

    grid->deselectItemAtIndexPath({ 0, 1 }, Animated::Yes);
    EXPECT_FALSE(second->isSelected());
    EXPECT_TRUE(grid->indexPathsForSelectedItems().empty());

    // y 100 lies inside the header, so no event is added.
    tap({ 160, 100 }); // on the header: not an item
    EXPECT_EQ(source->events.size(), 4u);
}

TEST_F(CollectionTest, PerItemSizesAndLayoutChangesApplyAtTheNextLayout)
{
    source->items = 4;
    source->widths = { 30, 50, 100, 200 };
    // Horizontal, with no line spacing, no header and a 40-high grid, items stand in one line at x
    // 0, 30, 80 and 180.
    layout->setScrollDirection(ScrollDirection::Horizontal);
    layout->setMinimumLineSpacing(0);
    layout->setHeaderReferenceSize({});
    grid->setFrame({ 0, 0, W, 40 });
    grid->reloadData();
    grid->layoutIfNeeded();
    EXPECT_EQ(tile(2)->frame(), Rect(80, 0, 100, 40));
    EXPECT_EQ(grid->contentSize(), (Size { 380, 40 }));
    // The maximum offset is 380 - 320 = 60, and with content 40 high the grid scrolls only
    // horizontally.
    EXPECT_EQ(grid->maximumContentOffset(), (Point { 60, 0 }));
    EXPECT_TRUE(grid->canScrollHorizontally());
    EXPECT_FALSE(grid->canScrollVertically());

    // No reloadData here: the next layout picks up the fifth item and the spacing of 5, moving
    // item 2 to 30 + 5 + 50 + 5 = 90.
    source->items = 5;
    source->widths.push_back(10);
    layout->setMinimumLineSpacing(5);
    grid->layoutIfNeeded();
    EXPECT_EQ(tile(2)->frame(), Rect(90, 0, 100, 40));
    EXPECT_EQ(grid->numberOfItemsInSection(0), 5);
}

namespace {

// A home screen: delegate of its pager, its list and its grid at once.
class HomeScreen : public TableViewDataSource, public TableViewDelegate, public CollectionViewDataSource, public CollectionViewDelegateFlowLayout {
public:
    // Pointers to each scroll view that reported a scroll, in the order reported.
    std::vector<const ScrollView*> scrolled;
    long numberOfRowsInSection(TableView&, long) override { return 50; }
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& t, IndexPath p) override { return t.dequeueReusableCellWithIdentifier("reco", p); }
    long numberOfItemsInSection(CollectionView&, long) override { return 50; }
    std::shared_ptr<CollectionViewCell> cellForItemAtIndexPath(CollectionView& v, IndexPath p) override { return v.dequeueReusableCellWithReuseIdentifier("coll", p); }
    void scrollViewDidScroll(ScrollView& s) override { scrolled.push_back(&s); }
};

}

TEST_F(CollectionTest, OneScreenHearsTheScrollingOfEveryViewItDelegates)
{
    auto home = std::make_shared<HomeScreen>();
    auto pager = kit::make<ScrollView>(Rect { 0, 0, W, 460 });
    pager->setDelegate(home);
    auto list = kit::make<TableView>(Rect { W, 0, W, 460 });
    list->setDataSource(home);
    list->setDelegate(home);
    grid->setDataSource(home);
    grid->setDelegate(home);
    // The pager and list are never added to the window; the order of the records shows each offset
    // change reporting its own view once.
    pager->setContentOffset({ W, 0 });
    list->setContentOffset({ 0, 100 });
    grid->setContentOffset({ 0, 100 });
    EXPECT_EQ(home->scrolled, (std::vector<const ScrollView*> { pager.get(), list.get(), grid.get() }));
}
