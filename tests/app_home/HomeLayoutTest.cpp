/*
 * Checks the home screen's geometry and styling at every size in kit::Screen::phoneSizes, then
 * checks the book tile backgrounds against the frames of the tile's subviews. The parameterized
 * test launches the app through showHomeAndSettle and compares each frame with a formula in the
 * screen width W and height H. Frames are compared exactly with EXPECT_EQ, so each expected
 * expression must repeat the layout code's own arithmetic, including the f32 casts of its
 * divisors. The tile test builds cells directly without launching the app and scans the background
 * images pixel by pixel.
 */
#include "HomeTest.h"

#include <cmath>

#include "home/ClassButtonCollectionViewCell.h"
#include "home/MainViewController.h"
#include "home/ReadBookCollectionViewCell.h"
#include "home/SlideCollectionReusableView.h"
#include "kit/render/Image.h"
#include "kit/ui/Button.h"
#include "kit/ui/Label.h"
#include "kit/ui/ProgressHUD.h"
#include "kit/ui/Screen.h"
#include "kit/ui/View.h"
#include "support/AddColor.h"
#include "support/PhoneSizes.h"
#include "support/TouchView.h"

using kit::f32;
using kit::Rect;
using tamsola::AddColor;

namespace {

// Title colour of every tab that is not current; the current tab's title is white, and
// HomeShellTest::currentTab relies on the same pair of colours.
const kit::Color dimTab = AddColor::colorFromHexCode("#C9EE8E");

}

class HomeAtEverySize : public HomeTest, public testing::WithParamInterface<kit::Size> { };

TEST_P(HomeAtEverySize, ShellGridAndTilesAtEveryScreenSize)
{
    const kit::Size size = GetParam();
    // Settling first lets the start-up network replies arrive, so the collection view, its header
    // and its tiles exist before their frames are read.
    showHomeAndSettle(size);
    double W = size.width;
    double H = size.height;
    auto& m = *home;

    // The bars stack under a 20-point status strip: the nav bar spans y 20 to 64, the tab bar 64
    // to 108, and the pager starts at 108.
    EXPECT_EQ(m.navView->frame(), (Rect { 0, 20, W, 44 }));
    EXPECT_EQ(m.navView->backgroundColor(), AddColor::navGreen());
    EXPECT_EQ(m.ceButton->frame(), (Rect { 0, 0, 44, 44 }));
    EXPECT_EQ(m.ceButton->myImageView->frame(), (Rect { 6, 5, 32, 32 }));
    EXPECT_NE(m.ceButton->myImageView->image(), nullptr);
    EXPECT_EQ(m.titleLabel->frame(), (Rect { 44, 10, W / 2, 24 }));
    EXPECT_EQ(m.titleLabel->text(), "Tamsola");
    EXPECT_EQ(m.titleLabel->textColor(), kit::Color::white());
    EXPECT_EQ(m.buttonView->frame(), (Rect { 0, 64, W, 44 }));
    EXPECT_EQ(m.buttonView->backgroundColor(), AddColor::navGreen());
    // The three tabs split the width into thirds; at W = 375 each is 125 wide, at x 0, 125 and
    // 250.
    EXPECT_EQ(m.hotButton->frame(), (Rect { 0, 0, W / 3, 44 }));
    EXPECT_EQ(m.recButton->frame(), (Rect { W / 3, 0, W / 3, 44 }));
    EXPECT_EQ(m.beaButton->frame(), (Rect { 2 * W / 3, 0, W / 3, 44 }));
    EXPECT_EQ(m.hotButton->titleColor(), kit::Color::white());
    EXPECT_EQ(m.recButton->titleColor(), dimTab);
    EXPECT_EQ(m.beaButton->titleColor(), dimTab);
    // The underline takes the bottom 2 points of the 44-high tab bar and starts under the first
    // tab; HomeShellTest checks that it moves to a third of the pager offset.
    EXPECT_EQ(m.spotView->frame(), (Rect { 0, 42, W / 3, 2 }));
    EXPECT_EQ(m.spotView->backgroundColor(), kit::Color::white());
    // SaiButton and recommendSelectButton share one frame, which reaches 5 points past the right
    // edge (W - 39 + 44 = W + 5); searchButton sits 44 points to its left.
    EXPECT_EQ(m.SaiButton->frame(), (Rect { W - 39, 5, 44, 44 }));
    EXPECT_EQ(m.searchButton->frame(), (Rect { W - 83, 5, 44, 44 }));
    EXPECT_EQ(m.recommendSelectButton->frame(), (Rect { W - 39, 5, 44, 44 }));
    EXPECT_EQ(m.searchButton->myImageView->frame(), (Rect { 6, 5, 23, 23 }));
    // No bar button shows on the first page; the pages that reveal them are checked in
    // HomeShellTest.
    EXPECT_TRUE(m.SaiButton->isHidden() && m.searchButton->isHidden() && m.recommendSelectButton->isHidden());

    // The pager fills the space below the tab bar; a content width of 3W holds the three pages
    // side by side, and a content height of 0 leaves it no vertical travel.
    EXPECT_EQ(m.scrollView->frame(), (Rect { 0, 108, W, H - 108 }));
    EXPECT_EQ(m.scrollView->contentSize(), (kit::Size { 3 * W, 0 }));
    EXPECT_TRUE(m.scrollView->isPagingEnabled());
    EXPECT_FALSE(m.scrollView->bounces());
    EXPECT_FALSE(m.scrollView->scrollsToTop());
    // The pages sit at x 0, W and 2W, each as tall as the pager.
    EXPECT_EQ(m.hotBaseView->frame(), (Rect { 0, 0, W, H - 108 }));
    EXPECT_EQ(m.recBaseView->frame(), (Rect { W, 0, W, H - 108 }));
    EXPECT_EQ(m.beaBaseView->frame(), (Rect { 2 * W, 0, W, H - 108 }));
    EXPECT_EQ(m.beaBaseView->backgroundColor(), AddColor::readBgColor());

    ASSERT_NE(m.collectionView, nullptr);
    EXPECT_EQ(m.collectionView->frame(), (Rect { 0, 0, W, H - 108 }));
    // The collection view is a direct subview of the pager and covers its first page.
    EXPECT_EQ(m.collectionView->superview(), m.scrollView.get());
    auto& layout = *m.collectionView->collectionViewLayout();
    // Two columns of tiles, each a quarter of the screen high, with no gap between columns and 10
    // points between rows.
    EXPECT_EQ(layout.itemSize(), (kit::Size { W / 2, H / 4 }));
    EXPECT_EQ(layout.minimumInteritemSpacing(), 0);
    EXPECT_EQ(layout.minimumLineSpacing(), 10);
    // At H = 667 the header is 667 / 2.77, about 240.8 points high.
    EXPECT_EQ(layout.headerReferenceSize(), (kit::Size { W, H / f32(2.77) }));

    ASSERT_NE(m.resView, nullptr);
    double headerHeight = H / f32(2.77);
    EXPECT_EQ(m.resView->frame(), (Rect { 0, 0, W, headerHeight }));
    // The slider takes the header except for a bottom strip of 40 points, which holds the header's
    // own collection view.
    EXPECT_EQ(m.resView->slider->frame(), (Rect { 0, 0, W, headerHeight - 40 }));
    EXPECT_EQ(m.resView->collectionView->frame(), (Rect { 0, headerHeight - 40, W, 40 }));

    // With two columns, item 0 is the first row's left tile and item 3 the second row's right
    // tile.
    auto tile0 = std::dynamic_pointer_cast<tamsola::ReadBookCollectionViewCell>(m.collectionView->cellForItemAtIndexPath({ 0, 0 }));
    auto tile3 = std::dynamic_pointer_cast<tamsola::ReadBookCollectionViewCell>(m.collectionView->cellForItemAtIndexPath({ 0, 3 }));
    ASSERT_TRUE(tile0 && tile3);
    double w = W / 2;
    double h = H / 4;
    EXPECT_EQ(tile0->frame(), (Rect { 0, headerHeight, w, h }));
    // At 375 x 667, w = 187.5 and h = 166.75, so tile 3 starts at x 187.5 and y about 240.8 +
    // 166.75 + 10 = 417.5.
    EXPECT_EQ(tile3->frame(), (Rect { w, headerHeight + h + 10, w, h }));
    EXPECT_EQ(tile0->bgImageView->frame(), (Rect { 0, 0, w, h }));
    // Each subview frame is a fixed fraction of the tile's size; at w = 187.5 the cover starts at
    // x 20.
    EXPECT_EQ(tile0->cover->frame(), (Rect { w / 9.375, h / f32(11.11), w / f32(1.27), h / f32(2.06) }));
    EXPECT_EQ(tile0->nameLabel->frame(), (Rect { w / f32(9.38), h / f32(1.56), w / 2 + 10, h / f32(9.38) }));
    EXPECT_EQ(tile0->nickname->frame(), (Rect { w / 9.375, h / f32(1.21), w / 2, h / f32(8.33) }));
    EXPECT_EQ(tile0->logo->frame(), (Rect { w / f32(1.38), h / f32(1.21), w / 12.5, h / f32(11.11) }));
    EXPECT_EQ(tile0->number->frame(), (Rect { w / f32(1.23), h / f32(1.19), w / 6.25, h / 16.75 }));
    EXPECT_EQ(tile0->lineView->frame(), (Rect { w / 9.375, h / f32(1.26), w / f32(1.27), 1 }));
    // Left-column tiles use the left background image and right-column tiles the right one.
    EXPECT_EQ(tile0->bgImageView->image(), kit::Image::named("bg_book_left"));
    EXPECT_EQ(tile3->bgImageView->image(), kit::Image::named("bg_book_right"));

    // Screenshots are written at only two of the sizes.
    if (size == kit::Size { 375, 667 })
        writeScreenshot("home-375x667.png");
    if (size == kit::Size { 320, 480 })
        writeScreenshot("home-320x480.png");
}

// Each instance is named by tamsola::test::screenSizeName for its screen size.
INSTANTIATE_TEST_SUITE_P(PhoneSizes, HomeAtEverySize, testing::ValuesIn(kit::Screen::phoneSizes), tamsola::test::screenSizeName);

// The book backgrounds keep their green spine in the tile's margin: at every screen size no
// spine pixel lies under the frame of any of the tile's views (the background is stretched over
// the whole tile).
TEST(BookTileTest, SpineLiesOutsideTheFramesOfTheTilesViews)
{
    const kit::Color spine = AddColor::colorFromHexCode("#8fc32e");
    // A pixel counts as spine when its alpha byte is above 0xC0 and each colour byte is within 40
    // of the spine colour; kit::Color channels are fractions, hence the scaling by 255.
    auto isSpine = [&](uint32_t argb) {
        auto near = [](double channel, uint32_t byte) { return std::abs(channel * 255 - double(byte)) <= 40; };
        return (argb >> 24) > 0xC0 && near(spine.red, (argb >> 16) & 0xFF) && near(spine.green, (argb >> 8) & 0xFF) && near(spine.blue, argb & 0xFF);
    };
    for (kit::Size size : kit::Screen::phoneSizes) {
        // The tile is given the same size the grid's layout gives its items at this screen size.
        auto tile = kit::make<tamsola::ReadBookCollectionViewCell>(Rect { 0, 0, size.width / 2, size.height / 4 });
        // Laying the cell out first sets the subview frames that the scan below reads.
        tile->layoutIfNeeded();
        const double w = tile->bounds().width();
        const double h = tile->bounds().height();
        for (const char* name : { "bg_book_left", "bg_book_right" }) {
            SCOPED_TRACE(testing::Message() << size.width << "x" << size.height << " " << name);
            auto image = kit::Image::named(name);
            ASSERT_TRUE(image);
            // The background is stretched over the whole tile, so these factors map tile points to
            // image pixels.
            const double sx = image->pixelWidth() / w;
            const double sy = image->pixelHeight() / h;
            int spinePixels = 0;
            for (int y = 0; y < image->pixelHeight(); ++y) {
                for (int x = 0; x < image->pixelWidth(); ++x)
                    spinePixels += isSpine(image->pixelAt(x, y));
            }
            // Without any spine pixels the checks below could never fail, so the colour match must
            // find some.
            EXPECT_GT(spinePixels, 0) << "the book has a spine";
            for (auto& view : std::initializer_list<std::shared_ptr<kit::View>> { tile->cover, tile->nameLabel, tile->nickname, tile->logo, tile->number, tile->lineView }) {
                Rect f = view->frame();
                int under = 0;
                // Flooring the minimum and ceiling the maximum includes every pixel that the frame
                // even partly covers.
                for (int y = int(std::floor(f.minY() * sy)); y < int(std::ceil(f.maxY() * sy)); ++y) {
                    for (int x = int(std::floor(f.minX() * sx)); x < int(std::ceil(f.maxX() * sx)); ++x)
                        under += isSpine(image->pixelAt(x, y));
                }
                EXPECT_EQ(under, 0) << "spine under the view at " << f;
            }
        }
    }
}
