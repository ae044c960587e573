/*
 * Checks the home screen's recommended tab after showHomeAndSettle lays it out: where its table
 * sits, its refresh texts, a row's frames and fonts at four phone sizes, and what each row shows
 * from home->entryLists. Row frames are checked against formulas in the screen width W and a
 * height H taken from the row height, plus per-size offsets given as test parameters. The row
 * tests tap the tab's title, wait and settle before reading cells, so the table has data and
 * layout by then.
 */
#include "HomeTest.h"

#include "home/MainViewController.h"
#include "kit/render/Image.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/ProgressHUD.h"
#include "kit/ui/RefreshFooter.h"
#include "kit/ui/RefreshHeader.h"
#include "lists/RecoReadTableViewCell.h"
#include "models/Login.h"
#include "support/AddColor.h"
#include "support/StarRatingView.h"

using tamsola::AddColor;
using tamsola::RecoReadTableViewCell;

class RecommendedTabTest : public HomeTest {
protected:
    // Returns the cell at this row of section 0. The cast yields null when no cell comes back or
    // the cell is of another type, so callers assert non-null before using it.
    std::shared_ptr<RecoReadTableViewCell> row(long index)
    {
        return std::dynamic_pointer_cast<RecoReadTableViewCell>(home->recoTableView->cellForRowAtIndexPath({ 0, index }));
    }
};

TEST_F(RecommendedTabTest, TableFillsThePagersSecondPage)
{
    showHomeAndSettle({ 320, 568 });
    auto& table = *home->recoTableView;
    EXPECT_EQ(table.superview(), home->scrollView.get());
    // An x of 320 is the screen width, which puts the table one screen to the right inside the
    // scroll view. Its height is the screen height less 108, here 460.
    EXPECT_EQ(table.frame(), (kit::Rect { 320, 0, 320, 568 - 108 }));
    // The row height is the screen height over 4.7728, about 119.0 for a 568-point screen. This
    // divisor goes through kit::f32 in every check of the height, so all the exact comparisons
    // share one rounding.
    EXPECT_EQ(table.rowHeight(), 568 / kit::f32(4.7728));
    EXPECT_EQ(table.separatorStyle(), kit::TableViewCellSeparatorStyle::None);
    EXPECT_FALSE(table.scrollsToTop());
    EXPECT_EQ(table.backgroundColor(), AddColor::readBgColor());
    EXPECT_EQ(table.numberOfRowsInSection(0), 10);

    auto footer = table.refreshFooter();
    EXPECT_EQ(footer->pullText(), "上拉可以加载更多数据了");
    EXPECT_EQ(footer->releaseText(), "松开马上加载更多数据了");
    EXPECT_EQ(footer->refreshingText(), "正在加载");
    auto header = table.refreshHeader();
    EXPECT_EQ(header->pullText(), "下拉可以刷新了");
    EXPECT_EQ(header->releaseText(), "松开马上刷新了");
    EXPECT_EQ(header->refreshingText(), "正在加载");
}

// The rows at the four screen sizes: the base frames from the row's size, then each screen's
// changes (moves of the origin, growth of the size) and fonts.
namespace {
// Offsets added to a base frame: dx and dy move the origin, and dw and dh grow the size. All zeros
// leave the frame unchanged.
struct RowDelta {
    double dx, dy, dw, dh;
};
struct RowSizeCase {
    kit::Size screen;
    double titleFont;
    double smallFont;
    // A vertical offset shared by the title, nickname and mode labels. labelDy does the same for
    // label1 and label2.
    double textDy;
    RowDelta star;
    RowDelta logo1;
    RowDelta logo2;
    double labelDy;
};
}

class RecommendedRowsAtSize : public RecommendedTabTest, public testing::WithParamInterface<RowSizeCase> { };

TEST_P(RecommendedRowsAtSize, FramesAndFontsOfTheScreen)
{
    using kit::f32;
    using Delta = RowDelta;
    auto& c = GetParam();
    // Applies a RowDelta to a rect. At 375x667, logo1's base x is 375/3.125 = 120 and its width is
    // 375/37.5 = 10; the delta { -3, -7, 5, 5 } turns these into x 117 and width 15.
    auto moved = [](kit::Rect r, Delta d) { return kit::Rect { r.x() + d.dx, r.y() + d.dy, r.width() + d.dw, r.height() + d.dh }; };
    {
        showHomeAndSettle(c.screen);
        ASSERT_TRUE(driver().tap("推荐朗读"));
        driver().wait(1);
        driver().settle();
        writeScreenshot("recommended-" + std::to_string(int(c.screen.width)) + "x" + std::to_string(int(c.screen.height)) + ".png");

        auto cell = row(0);
        ASSERT_NE(cell, nullptr);
        double W = c.screen.width;
        double rowHeight = c.screen.height / f32(4.7728);
        EXPECT_EQ(cell->frame(), (kit::Rect { 0, 0, W, rowHeight }));
        // Frames inside the row are laid out against H, five points more than the row height. At
        // 320x568, H is about 124.0, so the background starts at x 64 with width 246, and the
        // round picture is about 116 points square with a corner radius of half that.
        double H = rowHeight + 5;
        EXPECT_EQ(cell->bgImageView->superview(), cell->contentView().get());
        EXPECT_EQ(cell->bgImageView->frame(), (kit::Rect { W / 5, 6, 4 * W / 5 - 10, H - 12 }));
        EXPECT_EQ(cell->headerImage->frame(), (kit::Rect { 10, 4, H - 8, H - 8 }));
        EXPECT_EQ(cell->headerImage->cornerRadius(), (H - 8) / 2);
        EXPECT_TRUE(cell->headerImage->clipsToBounds());
        Delta text { 0, c.textDy, 0, 0 };
        EXPECT_EQ(cell->titleLabel->superview(), cell->bgImageView.get());
        EXPECT_EQ(cell->titleLabel->frame(), moved({ W / 5, H / f32(11.9), W / 2, H / f32(5.95) }, text));
        EXPECT_EQ(cell->nicknameLabel->frame(), moved({ W / 5, H / f32(3.96), W / 2, H / f32(5.95) }, text));
        EXPECT_EQ(cell->modeLabel->frame(), moved({ W / 5, H / f32(2.38), W / 2, H / f32(5.95) }, text));
        EXPECT_EQ(cell->starView->frame(), moved({ W / f32(3.4) + 10, H / f32(1.7), 100, 20 }, c.star));
        EXPECT_EQ(cell->logo1->frame(), moved({ W / f32(3.125), H / f32(1.24), W / f32(37.5), H / f32(13.9) }, c.logo1));
        EXPECT_EQ(cell->logo2->frame(), moved({ W / f32(1.875), H / f32(1.24), W / f32(37.5), H / f32(13.9) }, c.logo2));
        Delta label { 0, c.labelDy, 0, 0 };
        EXPECT_EQ(cell->label1->frame(), moved({ W / f32(2.88), H / f32(1.26), W / f32(8.3) + 10, H / f32(9.2) }, label));
        EXPECT_EQ(cell->label2->frame(), moved({ W / f32(1.75), H / f32(1.26), W / f32(8.3) + 10, H / f32(9.2) }, label));
        EXPECT_EQ(cell->titleLabel->font().pointSize, c.titleFont);
        EXPECT_EQ(cell->nicknameLabel->font().pointSize, 13);
        EXPECT_EQ(cell->label1->font().pointSize, c.smallFont);
        EXPECT_EQ(cell->label2->font().pointSize, c.smallFont);
    }
}

// Names each instance by its screen size, such as 320x480. Both 320-wide cases expect the same
// fonts and offsets. The wider screens expect larger small fonts and logos grown by 5 points.
INSTANTIATE_TEST_SUITE_P(PhoneSizes, RecommendedRowsAtSize,
    testing::Values(RowSizeCase { { 320, 480 }, 14, 10, -8, { -7, -6, 0, 0 }, { 0, -5, 0, 0 }, { 0, -5, 0, 0 }, -5 },
        RowSizeCase { { 320, 568 }, 14, 10, -8, { -7, -6, 0, 0 }, { 0, -5, 0, 0 }, { 0, -5, 0, 0 }, -5 },
        RowSizeCase { { 375, 667 }, 14, 13, -8, { 0, -4, 0, 0 }, { -3, -7, 5, 5 }, { -3, -8, 5, 5 }, -5 },
        RowSizeCase { { 414, 736 }, 17, 14, -8, { 5, -4, 0, 0 }, { -2, -7.5, 5, 5 }, { -2, -7.5, 5, 5 }, -5 }),
    [](const testing::TestParamInfo<RowSizeCase>& info) { return std::to_string(int(info.param.screen.width)) + "x" + std::to_string(int(info.param.screen.height)); });

TEST_F(RecommendedTabTest, RowsShowTheirEntry)
{
    showHomeAndSettle({ 414, 736 });
    ASSERT_TRUE(driver().tap("推荐朗读"));
    driver().wait(1);
    driver().settle();
    auto& lists = *home->entryLists;
    bool sawUnrated = false;
    for (long index = 0; index < static_cast<long>(lists.size()); ++index) {
        SCOPED_TRACE(index);
        // Scrolls the row to the top without animation and forces layout, so a cell exists before
        // row() reads it. The article, student, role and reco arrays are indexed in step with the
        // loop.
        home->recoTableView->scrollToRowAtIndexPath({ 0, index }, kit::TableViewScrollPosition::Top, kit::Animated::No);
        driver().layout();
        auto cell = row(index);
        ASSERT_NE(cell, nullptr);
        auto& article = *lists.article_Read_Arr()[index];
        auto& student = *lists.student_Read_Arr()[index];
        auto& rec = *lists.reco_Arr()[index];
        // The title joins the article's title and name with "--". The nickname joins district and
        // school. The mode joins class and name with two spaces.
        EXPECT_EQ(cell->titleLabel->text(), article.title.text() + "--" + article.name.text());
        EXPECT_EQ(cell->nicknameLabel->text(), student.district.text() + student.school.text());
        EXPECT_EQ(cell->modeLabel->text(), student.team_class.text() + "  " + student.name.text());
        EXPECT_EQ(cell->label1->text(), lists.reading_role_Read_Arr()[index]->name.text());
        EXPECT_EQ(cell->label2->text(), std::to_string(rec.praise.integerValue()));
        EXPECT_EQ(cell->starView->starNumber(), rec.rate.integerValue());
        // Counts the star images that show the coloured star. A rate of 3 expects exactly three
        // lit stars, and a rate of 0 expects none.
        int lit = 0;
        for (auto* star : { cell->starView->star1.get(), cell->starView->star2.get(), cell->starView->star3.get(), cell->starView->star4.get(), cell->starView->star5.get() })
            lit += star->image() == kit::Image::named("icon_star_24color") ? 1 : 0;
        EXPECT_EQ(lit, rec.rate.integerValue());
        // Records that some row had rate 0, so the loop is known to have covered the no-star case.
        // The check after the loop fails otherwise.
        sawUnrated = sawUnrated || rec.rate.integerValue() == 0;
        EXPECT_EQ(cell->selectionStyle(), kit::TableViewCellSelectionStyle::None);
        EXPECT_EQ(cell->contentView()->backgroundColor(), AddColor::readBgColor());
    }
    EXPECT_TRUE(sawUnrated);
    driver().settle();
    auto cell = row(static_cast<long>(lists.size()) - 1);
    ASSERT_NE(cell, nullptr);
    // After a last settle, the last row's picture must have arrived from its image fetch.
    EXPECT_NE(cell->headerImage->image(), nullptr) << "the article's picture from the server";
}
