/*
 * Lays out one reading row at each phone size and again at 360x640, and checks that each of its
 * eight subviews moved and grew from its 360x640 frame by the figures listed for that size. Each
 * case is one parameter: the same cell is laid out twice under two screen sizes, so only the
 * screen size differs between the two sets of frames. The fixture records the screen size when it
 * is built and puts it back after each case.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "home/StudentReadTableViewCell.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/Screen.h"
#include "support/StarRatingView.h"

using kit::Rect;
using tamsola::StudentReadTableViewCell;

namespace {

// How a view's frame differs from its unadjusted place: origin moved, size grown.
struct Delta {
    double dx { 0 };
    double dy { 0 };
    double dw { 0 };
    double dh { 0 };

    // Differences of frames carry the rounding of the frames themselves.
    bool operator==(const Delta& other) const
    {
        // The tolerance of 1e-9 absorbs the float error left when two frames are subtracted, so a
        // difference that is meant to be -7 still compares equal.
        auto near = [](double a, double b) { return std::abs(a - b) < 1e-9; };
        return near(dx, other.dx) && near(dy, other.dy) && near(dw, other.dw) && near(dh, other.dh);
    }
};

// Each component is adjusted minus base: a base x of 10 and an adjusted x of 3 give dx -7.
Delta between(const Rect& base, const Rect& adjusted)
{
    return { adjusted.x() - base.x(), adjusted.y() - base.y(), adjusted.width() - base.width(), adjusted.height() - base.height() };
}

// Lets gtest print a failed Delta as its four numbers instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Delta& d)
{
    return out << "(" << d.dx << ", " << d.dy << ", " << d.dw << ", " << d.dh << ")";
}

// One screen's changes to the row, as the readings overlay gives them.
struct Case {
    kit::Size screen;
    Delta title, nickname, feel, stars, wei, logo, mode, time;
};

// The eight Deltas follow the field order of Case, which must match the order frames() collects
// the views in and the order of expected[]. Two values leave dw and dh at zero, and {} means the
// view does not move at all; at 375x667 the logo moves by (-5, -2) and grows by 5 each way.
const Case cases[] = {
    { { 320, 480 }, { 0, -5 }, { 0, -5 }, { 0, -5 }, { -7, -3 }, { -10, -1 }, { -6, 2 }, { -5, 3 }, { 0, 3 } },
    { { 320, 568 }, { 0, -5 }, { 0, -5 }, { 0, -5 }, { -7, 0 }, { -7, 0 }, { -5, 3 }, { -5, 3 }, { 0, 3 } },
    { { 375, 667 }, { 0, -8 }, { 0, -8 }, { 2, -10 }, { 0, -4 }, { 2, -4 }, { -5, -2, 5, 5 }, { -5, 0 }, {} },
    { { 414, 736 }, { 0, -8 }, { 0, -8 }, { 2, -10 }, { 8, -4 }, { 8, -4 }, { -7, 0, 3, 3 }, { -8, 0 }, {} },
};

// Truncates to int, so 320x480 becomes the text "320x480", which is used both as the test name and
// in printed output.
std::string sizeName(kit::Size size)
{
    return std::to_string(int(size.width)) + "x" + std::to_string(int(size.height));
}

std::string caseName(const testing::TestParamInfo<Case>& info)
{
    return sizeName(info.param.screen);
}

// gtest calls this to print a parameter, so a failing case is named by its screen size.
void PrintTo(const Case& c, std::ostream* out)
{
    *out << sizeName(c.screen);
}

class ReadingRowAtEverySize : public testing::TestWithParam<Case> {
protected:
    void TearDown() override { kit::Screen::main().setSize(m_saved); }

private:
    // Read when the fixture is constructed, before the test body changes the screen, so TearDown
    // can put back the size the suite started with.
    kit::Size m_saved { kit::Screen::main().size() };
};

}

// The row, laid out on a phone screen, sits where the same row sits on a screen the layouts give
// no adjustments, moved by that phone's figures.
TEST_P(ReadingRowAtEverySize, ViewsMoveByTheScreensFigures)
{
    const auto& c = GetParam();
    auto cell = kit::make<StudentReadTableViewCell>(kit::TableViewCellStyle::Default, StudentReadTableViewCell::reuseIdentifier);
    // The row height stays the same in both passes: at 375x667 it is 667 / 4.7728, about 139.75.
    cell->setFrame({ 0, 0, c.screen.width, c.screen.height / kit::f32(4.7728) });
    // Collects the frames in the same order as the names and expected Deltas below; the two calls
    // must agree on this order.
    auto frames = [&] {
        std::vector<Rect> all;
        for (kit::View* view : std::initializer_list<kit::View*> { cell->titleLabel.get(), cell->nicknameLabel.get(), cell->feelLabel.get(), cell->starView.get(),
                 cell->weiLabel.get(), cell->logo.get(), cell->modeLabel.get(), cell->timeLabel.get() })
            all.push_back(view->frame());
        return all;
    };

    kit::Screen::main().setSize(c.screen);
    // Marking the cell dirty makes layoutIfNeeded run again, even though the cell's own frame is
    // unchanged.
    cell->setNeedsLayout();
    cell->layoutIfNeeded();
    auto adjusted = frames();

    // Lays out the same cell a second time at 360x640, which gives the base frames every phone's
    // figures are measured from.
    kit::Screen::main().setSize({ 360, 640 });
    cell->setNeedsLayout();
    cell->layoutIfNeeded();
    auto base = frames();

    const Delta expected[] = { c.title, c.nickname, c.feel, c.stars, c.wei, c.logo, c.mode, c.time };
    const char* names[] = { "titleLabel", "nicknameLabel", "feelLabel", "starView", "weiLabel", "logo", "modeLabel", "timeLabel" };
    // The view name is streamed into each failure so that a mismatch points to one subview.
    for (size_t i = 0; i < std::size(expected); ++i)
        EXPECT_EQ(between(base[i], adjusted[i]), expected[i]) << names[i];
}

INSTANTIATE_TEST_SUITE_P(PhoneSizes, ReadingRowAtEverySize, testing::ValuesIn(cases), caseName);
