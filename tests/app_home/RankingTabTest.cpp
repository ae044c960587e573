/*
 * Drives the home screen's ranking tab through the HomeTest harness and checks its first load
 * under the overlay, the table and refresh controls it builds, the row layout and styling on each
 * phone size, the separators after a pull-down, and the styling of recycled rows. Most tests open
 * the tab with showRanking, which clears the recorded server requests before tapping the tab, so
 * takeRequests then returns only the ranking's own requests. Filters are applied by posting the
 * ranking's filter notification directly. expectStyledAs judges a row against an unconfigured cell
 * loaded from the interface file, so a row must carry nothing from the place it held before.
 */
#include "HomeTest.h"

#include <cmath>
#include <set>

#include "app/AppDelegate.h"
#include "home/MainViewController.h"
#include "home/RankTableViewCell.h"
#include "kit/core/NotificationCenter.h"
#include "kit/render/Image.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/InterfaceFile.h"
#include "kit/ui/Label.h"
#include "kit/ui/ProgressHUD.h"
#include "kit/ui/RefreshFooter.h"
#include "kit/ui/RefreshHeader.h"
#include "kit/ui/TableView.h"
#include "kit/ui/ViewRenderer.h"
#include "kit/ui/Window.h"
#include "models/Login.h"
#include "support/AddColor.h"
#include "support/Notifications.h"
#include "support/PhoneSizes.h"
#include "support/StarRatingView.h"

using tamsola::AddColor;
using tamsola::RankTableViewCell;
namespace notification = tamsola::notification;

namespace {

// Builds the dictionary a confirmed ranking filter carries: every id is 0 except the district,
// plus the name of the ranking list (for example "all").
kit::Value filter(int district, const char* rank)
{
    return kit::Value::dictionary({ { "subject_id", 0 }, { "district_id", district }, { "school_id", 0 }, { "grade_id", 0 }, { "class_id", 0 }, { "rank", rank } });
}

}

class RankingTabTest : public HomeTest {
protected:
    // Shows home at the given screen size and role, then waits one second and settles so that the
    // first ranking load has answered and its overlay is gone. The defaults are a 375x667 screen
    // and the student role "false".
    void showRanking(kit::Size screen = { 375, 667 }, const std::string& isTeacher = "false")
    {
        showHomeAndSettle(screen, isTeacher);
        // Clearing here leaves only the requests made after the tab tap for takeRequests to see.
        server().clearReceivedRequests();
        ASSERT_TRUE(driver().tap("排行榜"));
        driver().wait(1);
        driver().settle();
    }
    // Posts the filter screen's confirmation with no sender and the chosen dictionary as its
    // payload, which starts the ranking's filtered reload.
    void confirmFilter(const kit::Value& chosen)
    {
        kit::NotificationCenter::defaultCenter().post(notification::rankFilterChosen, kit::Value(), chosen);
    }
    std::shared_ptr<RankTableViewCell> row(long index)
    {
        // The cell for the row in section 0, cast to the ranking cell; null when the table gives
        // no cell or the cast fails.
        return std::dynamic_pointer_cast<RankTableViewCell>(home->rankTableView->cellForRowAtIndexPath({ 0, index }));
    }
    // The row shows the styling of its own place only: a medal on its colour with white texts
    // for the first three, the number badge after them, and otherwise the look of a fresh row.
    static void expectStyledAs(RankTableViewCell& cell, long index)
    {
        static const char* const medals[] = { "icon_gold", "icon_silver", "icon_copper" };
        static const char* const backgrounds[] = { "#EC6941", "#042879", "#0275A9" };
        // Registering comes before firstObjectAs, so that the interface file can build the
        // unconfigured cell used as the reference for default looks.
        tamsola::RankTableViewCell::registerInterfaceFile();
        auto fresh = kit::InterfaceFile::firstObjectAs<RankTableViewCell>(RankTableViewCell::interfaceFileName);
        auto white = kit::Color::white();
        // The first three places are the medal rows; index 0 is the gold medal on the first
        // background.
        if (index < 3) {
            EXPECT_EQ(cell.headerImageView->image(), kit::Image::named(medals[index]));
            EXPECT_EQ(cell.contentView()->backgroundColor(), AddColor::colorFromHexCode(backgrounds[index]));
            EXPECT_EQ(cell.priseImageView->image(), kit::Image::named("icon_white_zan"));
            for (auto* label : { cell.titleLabel.get(), cell.schoolLabel.get(), cell.classLabel.get(), cell.priseNumberLabel.get() })
                EXPECT_EQ(label->textColor(), white);
            // A medal row keeps the fresh cell's rank text and background, so a badge left from an
            // earlier use of the cell fails here.
            EXPECT_EQ(cell.rankNumberLabel->text(), fresh->rankNumberLabel->text());
            EXPECT_EQ(cell.rankNumberLabel->backgroundColor(), fresh->rankNumberLabel->backgroundColor());
        } else {
            EXPECT_EQ(cell.headerImageView->image(), fresh->headerImageView->image());
            EXPECT_EQ(cell.contentView()->backgroundColor(), fresh->contentView()->backgroundColor());
            EXPECT_EQ(cell.priseImageView->image(), kit::Image::named("icon_praise_Magenta"));
            EXPECT_EQ(cell.titleLabel->textColor(), fresh->titleLabel->textColor());
            EXPECT_EQ(cell.schoolLabel->textColor(), AddColor::colorFromHexCode("#9B9B9B"));
            EXPECT_EQ(cell.classLabel->textColor(), fresh->classLabel->textColor());
            EXPECT_EQ(cell.priseNumberLabel->textColor(), fresh->priseNumberLabel->textColor());
            // The badge text is the 1-based place: index 3 shows "4".
            EXPECT_EQ(cell.rankNumberLabel->text(), std::to_string(index + 1));
            EXPECT_EQ(cell.rankNumberLabel->textColor(), white);
            EXPECT_EQ(cell.rankNumberLabel->textAlignment(), kit::TextAlignment::Center);
            EXPECT_EQ(cell.rankNumberLabel->backgroundColor(), AddColor::colorFromHexCode("#8FC32F"));
            EXPECT_EQ(cell.rankNumberLabel->cornerRadius(), 20);
            EXPECT_TRUE(cell.rankNumberLabel->clipsToBounds());
        }
        // Both branches require that tapping a row draws no selection highlight.
        EXPECT_EQ(cell.selectionStyle(), kit::TableViewCellSelectionStyle::None);
    }
};

TEST_F(RankingTabTest, FirstArrivalLoadsTheWeeksRankingOnceUnderTheOverlay)
{
    showHomeAndSettle();
    server().clearReceivedRequests();
    auto& center = kit::NotificationCenter::defaultCenter();
    // The notification is posted before the ranking exists, which checks that scrolling to the top
    // copes with there being no table.
    center.post(notification::tableViewToTop);
    EXPECT_EQ(home->rankTableView, nullptr) << "nothing to move before the ranking exists";

    ASSERT_TRUE(driver().tap("排行榜"));
    // Half a second lets the overlay appear while the load is still waiting; the wait of one
    // second that follows lets the reply arrive.
    driver().advance(0.5);
    auto overlay = home->hud;
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->labelText(), "请稍候");
    driver().wait(1);
    driver().settle();
    EXPECT_FALSE(overlay->isShowing());
    // The overlay must be removed from its superview, not only hidden.
    EXPECT_EQ(overlay->superview(), nullptr);
    // Exactly one request is made: student_id=4 for the "false" role, page 1 and the week list,
    // because no filter has been chosen yet.
    EXPECT_EQ(takeRequests("/api/rank.json"), (std::vector<std::string> { "/api/rank.json?student_id=4&" + allChoices + "&page=1&rank_list=week" }));
    auto log = logLines();
    // Before any filter is chosen, the logged filter is "(null)".
    EXPECT_NE(std::find(log.begin(), log.end(), "(null)"), log.end()) << "the filter is logged before each load";

    auto& table = *home->rankTableView;
    EXPECT_EQ(table.superview(), home->beaBaseView.get());
    EXPECT_EQ(table.frame(), home->beaBaseView->bounds());
    // The 64-point row height matches the row's own 1-point line at y 63, which the layout test
    // checks.
    EXPECT_EQ(table.rowHeight(), 64);
    EXPECT_EQ(table.separatorStyle(), kit::TableViewCellSeparatorStyle::None) << "the first rows show only their own lines";
    EXPECT_EQ(table.separatorInset(), kit::EdgeInsets {});
    // More than three entries means that both medal rows and badge rows exist; one table row is
    // shown for each entry.
    EXPECT_GT(home->entryLists2->size(), 3u);
    EXPECT_EQ(table.numberOfRowsInSection(0), static_cast<long>(home->entryLists2->size()));
    // After the first page the ranking's page counter stands at 2, so the next pull-up asks for
    // page 2.
    EXPECT_EQ(home->page2, 2);
    for (auto& cell : table.visibleCells()) {
        EXPECT_EQ(cell->separatorInset(), kit::EdgeInsets {});
        EXPECT_EQ(cell->layoutMargins(), kit::EdgeInsets {});
    }

    auto header = table.refreshHeader();
    EXPECT_EQ(header->pullText(), "下拉可以刷新了");
    EXPECT_EQ(header->releaseText(), "松开马上刷新了");
    EXPECT_EQ(header->refreshingText(), "正在加载");
    auto footer = table.refreshFooter();
    EXPECT_EQ(footer->pullText(), "上拉可以加载更多数据了");
    EXPECT_EQ(footer->releaseText(), "松开马上加载更多数据了");
    EXPECT_EQ(footer->refreshingText(), "正在加载数据");

    // Leaving for another tab and coming back must neither request nor show the overlay: only the
    // first arrival loads.
    ASSERT_TRUE(driver().tap("热门文章"));
    driver().wait(1);
    ASSERT_TRUE(driver().tap("排行榜"));
    driver().wait(1);
    driver().settle();
    EXPECT_EQ(takeRequests("/api/rank.json"), std::vector<std::string> {}) << "a later arrival loads nothing";
    EXPECT_FALSE(overlayShown());

    // The pull-down ends at once, but its request still goes out on settle. It asks for page 1 of
    // the week list again and turns on single-line separators.
    header->beginRefreshing();
    EXPECT_FALSE(header->isRefreshing()) << "the ranking's pull ends at once";
    driver().settle();
    EXPECT_EQ(takeRequests("/api/rank.json"), (std::vector<std::string> { "/api/rank.json?student_id=4&" + allChoices + "&page=1&rank_list=week" }));
    EXPECT_EQ(table.separatorStyle(), kit::TableViewCellSeparatorStyle::SingleLine);

    // Moves the table away from the top so that the notification has a scroll to undo.
    table.setContentOffset({ 0, 100 });
    center.post(notification::tableViewToTop);
    EXPECT_EQ(table.contentOffset(), (kit::Point { 0, 0 }));
}

// A confirmed filter before the tab is first opened fills the ranking's entries and resets its
// page to 2, but builds no table and shows no overlay.
TEST_F(RankingTabTest, AFilteredReloadBeforeTheFirstArrivalBuildsNoTable)
{
    showHomeAndSettle();
    confirmFilter(filter(2, "all"));
    driver().settle();
    EXPECT_EQ(home->rankTableView, nullptr) << "a filtered reload before the first arrival builds no table";
    EXPECT_FALSE(home->entryLists2->empty());
    EXPECT_EQ(home->page2, 2);
    EXPECT_FALSE(overlayShown());
}

// A new row takes the interface file's layout for the screen, and the row adds its stars at
// 0.671 of its width, further right on the two larger screens.
namespace {
// One case of the row test: a screen size, and the points added to the stars' x beyond 0.671 of
// the width.
struct RankRowCase {
    kit::Size screen;
    double starShift;
};
}

class RankingRowsAtSize : public RankingTabTest, public testing::WithParamInterface<RankRowCase> { };

TEST_P(RankingRowsAtSize, InterfaceLayoutStarsAndStyleOfTheScreen)
{
    // The teacher role is used, so the rows come from the teacher_id request.
    auto& c = GetParam();
    showRanking(c.screen, "true");
    // The screenshot is named by the size, for example ranking-375x667.png.
    writeScreenshot("ranking-" + std::to_string(int(c.screen.width)) + "x" + std::to_string(int(c.screen.height)) + ".png");
    double W = c.screen.width;
    auto& lists = *home->entryLists2;
    // Four rows cover the three medal rows and the first badge row.
    for (long index = 0; index < 4; ++index) {
        SCOPED_TRACE(index);
        auto cell = row(index);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->contentView()->bounds().width(), W);
        // For example, 375 wide gives x = 251.625 + 9 = 260.625, and 414 wide gives 277.794 + 27 =
        // 304.794.
        EXPECT_EQ(cell->starView->frame(), (kit::Rect { W * 0.671 + c.starShift, 6, 100, 20 }));
        EXPECT_EQ(cell->rankNumberLabel->frame(), (kit::Rect { 14, 12, 40, 40 }));
        // The row's own line is the last point of the 64-point row and spans the full width W.
        EXPECT_EQ(cell->lineView->frame(), (kit::Rect { 0, 63, W, 1 }));
        EXPECT_EQ(cell->lineView->backgroundColor(), AddColor::colorFromHexCode("d9d9d9"));
        // Every subview has to end within the width W and the 64-point height.
        for (auto* view : std::initializer_list<kit::View*> { cell->headerImageView.get(), cell->titleLabel.get(), cell->schoolLabel.get(), cell->classLabel.get(),
                 cell->priseImageView.get(), cell->priseNumberLabel.get(), cell->starView.get() }) {
            auto frame = view->frame();
            EXPECT_LE(frame.x() + frame.width(), W) << "inside the row";
            EXPECT_LE(frame.y() + frame.height(), 64) << "inside the row";
        }

        // Row i reads element i of the parallel lists: the title from the article list, the school
        // and class texts from the student list, and the praise count and star rating from the
        // record list.
        auto& rec = *lists.reco_Arr()[index];
        auto& student = *lists.student_Read_Arr()[index];
        EXPECT_EQ(cell->titleLabel->text(), lists.article_Read_Arr()[index]->title.text());
        // District and school are joined with nothing between them; class and name are joined with
        // one space.
        EXPECT_EQ(cell->schoolLabel->text(), student.district.text() + student.school.text());
        EXPECT_EQ(cell->classLabel->text(), student.team_class.text() + " " + student.name.text());
        EXPECT_EQ(cell->priseNumberLabel->text(), std::to_string(rec.praise.integerValue()));
        EXPECT_EQ(cell->starView->starNumber(), rec.rate.integerValue());
        expectStyledAs(*cell, index);
    }
}

// Four phone sizes, each test named by its size, for example "320x480".
INSTANTIATE_TEST_SUITE_P(PhoneSizes, RankingRowsAtSize,
    testing::Values(RankRowCase { { 320, 480 }, 0 }, RankRowCase { { 320, 568 }, 0 }, RankRowCase { { 375, 667 }, 9 }, RankRowCase { { 414, 736 }, 27 }),
    [](const testing::TestParamInfo<RankRowCase>& info) { return std::to_string(int(info.param.screen.width)) + "x" + std::to_string(int(info.param.screen.height)); });

TEST(RankTableViewCellLayouts, OneInterfaceLayoutPerScreenSize)
{
    // Both 320-wide sizes use layout 0, 375x667 uses 1 and 414x736 uses 2; a size not in the list,
    // such as 375x812, also gets 0.
    EXPECT_EQ(RankTableViewCell::layoutIndexForScreen({ 320, 480 }), 0u);
    EXPECT_EQ(RankTableViewCell::layoutIndexForScreen({ 320, 568 }), 0u);
    EXPECT_EQ(RankTableViewCell::layoutIndexForScreen({ 375, 667 }), 1u);
    EXPECT_EQ(RankTableViewCell::layoutIndexForScreen({ 414, 736 }), 2u);
    EXPECT_EQ(RankTableViewCell::layoutIndexForScreen({ 375, 812 }), 0u);
}

// After a pull-down with rows the table has single-line separators, and a table draws them above
// its cells' content: the 0.5-point separator shows over each row's own 1-point line.
class RankingSeparatorsAtEverySize : public RankingTabTest, public testing::WithParamInterface<kit::Size> { };

TEST_P(RankingSeparatorsAtEverySize, PullDownShowsTheSeparatorsOverTheRowsLines)
{
    kit::Size screen = GetParam();
    // The student role is used; on the first arrival the table has no separators, so each row's
    // own line is the bottom pixel.
    showRanking(screen, "false");
    auto& table = *home->rankTableView;
    // The last device pixel row of each of the first rows, in the middle of the screen.
    auto bottomPixels = [&] {
        // A snapshot of the whole window, so the pixels are read in window coordinates.
        auto shot = kit::ViewRenderer::snapshot(*app().window);
        std::vector<uint32_t> pixels;
        for (long index = 0; index < 3; ++index) {
            auto cell = row(index);
            EXPECT_NE(cell, nullptr);
            if (!cell)
                continue;
            kit::Rect inWindow = cell->convertRect(cell->bounds(), nullptr);
            // At a scale of 2, x = screen.width device pixels is the middle of the screen, and y
            // is the cell's bottom edge doubled less one: a cell ending at 64 points is read at
            // pixel row 127. The mask keeps the low 24 bits, which are compared against 0xRRGGBB.
            pixels.push_back(shot->pixelAt(int(screen.width), int(std::lround(inWindow.maxY() * 2)) - 1) & 0xFFFFFF);
        }
        return pixels;
    };
    // The same colour as the row's lineView, d9d9d9.
    const uint32_t line = 0xD9D9D9;
    EXPECT_EQ(bottomPixels(), std::vector<uint32_t>(3, line)) << "the first arrival shows the rows' own lines";

    table.refreshHeader()->beginRefreshing();
    driver().settle();
    ASSERT_EQ(table.separatorStyle(), kit::TableViewCellSeparatorStyle::SingleLine);
    writeScreenshot("ranking-pulled-" + tamsola::test::screenSizeName({ screen, 0 }) + ".png");
    kit::Color separator = table.separatorColor();
    // Converts the separator colour's 0–1 components into 0xRRGGBB; for example, a red of 0.5
    // rounds to 128, giving 0x80 in the top byte.
    uint32_t expected = uint32_t(std::lround(separator.red * 255)) << 16 | uint32_t(std::lround(separator.green * 255)) << 8
        | uint32_t(std::lround(separator.blue * 255));
    EXPECT_EQ(bottomPixels(), std::vector<uint32_t>(3, expected));
}

// Runs once for each phone size, with test names from screenSizeName.
INSTANTIATE_TEST_SUITE_P(PhoneSizes, RankingSeparatorsAtEverySize, testing::ValuesIn(kit::Screen::phoneSizes), tamsola::test::screenSizeName);

TEST_F(RankingTabTest, ARecycledRowShowsOnlyItsNewPlace)
{
    // On the smallest screen few rows fit, so scrolling to the bottom must reuse the medal rows'
    // cells.
    showRanking({ 320, 480 });
    // District 0 with the all list gives a ten-row sample; the ASSERT below relies on that count.
    confirmFilter(filter(0, "all"));
    driver().settle();
    auto& table = *home->rankTableView;
    ASSERT_EQ(table.numberOfRowsInSection(0), 10);

    // Keeps the identities of the medal rows' cell objects so that their reuse can be detected
    // later.
    std::set<const kit::TableViewCell*> podiumViews;
    for (long index = 0; index < 3; ++index)
        podiumViews.insert(row(index).get());
    // The scroll is done without animation and followed by a layout, so the bottom rows are
    // dequeued at once.
    table.scrollToRowAtIndexPath({ 0, 9 }, kit::TableViewScrollPosition::Bottom, kit::Animated::No);
    driver().layout();
    bool reusedAPodiumRow = false;
    std::set<const kit::TableViewCell*> badgeViews;
    for (auto path : table.indexPathsForVisibleRows()) {
        SCOPED_TRACE(path.row);
        auto cell = row(path.row);
        expectStyledAs(*cell, path.row);
        // At least one visible lower row must be a former medal cell; otherwise the test would not
        // prove that a medal is removed.
        reusedAPodiumRow = reusedAPodiumRow || podiumViews.count(cell.get());
        badgeViews.insert(cell.get());
    }
    EXPECT_TRUE(reusedAPodiumRow);

    // Back at the top, a medal row that reuses a badge cell must lose the badge; the flag proves
    // such a reuse happened.
    table.scrollToRowAtIndexPath({ 0, 0 }, kit::TableViewScrollPosition::Top, kit::Animated::No);
    driver().layout();
    bool reusedABadgeRow = false;
    for (long index = 0; index < 3; ++index) {
        SCOPED_TRACE(index);
        expectStyledAs(*row(index), index);
        reusedABadgeRow = reusedABadgeRow || badgeViews.count(row(index).get());
    }
    EXPECT_TRUE(reusedABadgeRow);
}
