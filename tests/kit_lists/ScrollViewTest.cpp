/*
 * Tests ScrollView, first the paging rest rule on its own and then paging, delegate reports, touch
 * routing, nesting, bouncing, deceleration, automatic insets and clamping. Each of these is driven
 * through the window with the shared finger helpers. Recorder collects what the delegate is told,
 * and CountingScrollView counts the offset changes the view makes. Comparing the two shows that
 * every change is reported exactly once. makePager builds the paged view most tests share: three
 * 320-point pages side by side, no bounce, with the recorder as delegate.
 */
#include "ListTestSupport.h"

#include <vector>

#include "kit/ui/Button.h"
#include "kit/ui/ScrollView.h"

using namespace kit;

namespace {

// Counts the offset changes the view itself sees, to hold the delegate's reports against.
class CountingScrollView : public ScrollView {
public:
    using ScrollView::ScrollView;
    // Bumped on every contentOffsetDidChange call, the count the delegate's reports are checked
    // against.
    int changes { 0 };

protected:
    void contentOffsetDidChange() override { ++changes; }
};

// Keeps each offset reported through scrollViewDidScroll and counts the other three callbacks, so
// tests can check both values and numbers of calls.
class Recorder : public ScrollViewDelegate {
public:
    std::vector<Point> offsets;
    int willBeginDragging { 0 };
    int didEndDecelerating { 0 };
    int didEndScrollingAnimation { 0 };
    void scrollViewDidScroll(ScrollView& s) override { offsets.push_back(s.contentOffset()); }
    void scrollViewWillBeginDragging(ScrollView&) override { ++willBeginDragging; }
    void scrollViewDidEndDecelerating(ScrollView&) override { ++didEndDecelerating; }
    void scrollViewDidEndScrollingAnimation(ScrollView&) override { ++didEndScrollingAnimation; }
};

// At y 108 with height 460 the pager ends at the window's bottom, 568. Content of 960 by 0 gives
// three pages across and nothing to scroll down, and no bounce keeps the offset within 0 to 640.
std::shared_ptr<CountingScrollView> makePager(Window& window, const std::shared_ptr<Recorder>& recorder)
{
    auto pager = kit::make<CountingScrollView>(Rect { 0, 108, 320, 460 });
    pager->setContentSize({ 960, 0 });
    pager->setPagingEnabled(true);
    pager->setBounces(false);
    pager->setDelegate(recorder);
    window.addSubview(pager);
    return pager;
}

}

// pagingRestOffset takes the offset, velocity, page width, the offset where the drag began, and
// the lowest and highest offsets. With W 375, offset 100 at rest is under half a page and returns
// 0, while 200 is over half and returns W. A fling moves one page in its direction. Results are
// clamped to 0..2W and stay within one page of the start, so 1.6W from 0 stops at W.
TEST(ScrollViewPaging, RestOffsetIsTheNearestPageOrTheFlingsNext)
{
    struct Case {
        double offset, velocity, start, expected;
    };
    const double W = 375;
    for (Case c : std::vector<Case> {
             { 100, 0, 0, 0 },
             { 200, 0, 0, W },
             { 100, 500, 0, W }, // a fling turns the page although little was dragged
             { W - 100, -500, W, 0 },
             { 2 * W + 50, 2000, 2 * W, 2 * W }, // never past the last page
             { -30, -2000, 0, 0 },
             { 1.6 * W, 0, 0, W }, // at most one page from where the drag began
             { 1.4 * W, 0, 2 * W, W },
         }) {
        EXPECT_EQ(ScrollView::pagingRestOffset(c.offset, c.velocity, W, c.start, 0, 2 * W), c.expected)
            << c.offset << " at " << c.velocity;
    }
}

// Tracing the steps: dragging 200 points left from 0 leaves 200, past half of 320, so it rests at
// 320. 100 more leaves 420, under 480, so it goes back to 320. A 50-point flick in 0.05 s turns to
// 640. The last drag right at 0 goes nowhere, since nothing lies before page 0 and bounce is off.
TEST_F(ListTest, PagerComesToRestExactlyOnMultiplesOfItsWidth)
{
    auto recorder = std::make_shared<Recorder>();
    auto pager = makePager(*window, recorder);
    struct Step {
        double fromX, toX;
        bool hold;
        double seconds;
        double rest;
    };
    for (Step step : std::vector<Step> {
             { 300, 100, true, 0.2, 320 }, // slow drag past half a page
             { 300, 200, true, 0.2, 320 }, // not far enough: back
             { 250, 200, false, 0.05, 640 }, // short flick
             { 100, 200, false, 0.2, 320 },
             { 200, 250, false, 0.05, 0 },
             { 200, 300, true, 0.2, 0 }, // nothing before the first page, and no bounce
         }) {
        // Each drag may end at most one deceleration, so the count is taken before it.
        int ends = recorder->didEndDecelerating;
        drag({ step.fromX, 300 }, { step.toX, 300 }, step.hold, 5, step.seconds);
        advance(1);
        EXPECT_EQ(pager->contentOffset().x, step.rest) << step.fromX << " -> " << step.toX;
        EXPECT_EQ(pager->contentOffset().y, 0);
        EXPECT_FALSE(pager->isDecelerating());
        EXPECT_LE(recorder->didEndDecelerating, ends + 1);
        // Every offset reported so far, not only the resting ones, stays at or right of 0.
        for (Point p : recorder->offsets)
            EXPECT_GE(p.x, 0);
    }
}

TEST_F(ListTest, DidScrollReportsEveryOffsetChange)
{
    auto recorder = std::make_shared<Recorder>();
    auto pager = makePager(*window, recorder);

    // An unheld drag is thrown, so the page is reached by decelerating and one end-of-deceleration
    // call follows.
    drag({ 300, 300 }, { 100, 300 }, false);
    EXPECT_EQ(recorder->willBeginDragging, 1);
    advance(1);
    EXPECT_EQ(recorder->didEndDecelerating, 1);
    EXPECT_EQ(int(recorder->offsets.size()), pager->changes);
    EXPECT_EQ(recorder->offsets.back(), (Point { 320, 0 }));

    size_t before = recorder->offsets.size();
    // The animated change leaves the offset at 320 on return, is between pages after 0.15 s and
    // lands on 640 by 0.35 s with one end-of-animation call.
    pager->setContentOffset({ 640, 0 }, Animated::Yes);
    EXPECT_EQ(pager->contentOffset().x, 320) << "an animated change starts from where the view is";
    advance(0.15);
    double midway = pager->contentOffset().x;
    EXPECT_GT(midway, 320);
    EXPECT_LT(midway, 640);
    advance(0.2);
    EXPECT_EQ(pager->contentOffset().x, 640);
    EXPECT_EQ(recorder->didEndScrollingAnimation, 1);
    EXPECT_GT(recorder->offsets.size(), before + 5) << "each frame of the animation is reported";
    EXPECT_EQ(int(recorder->offsets.size()), pager->changes);

    // An unanimated change is reported once and, being made in code, starts no drag.
    pager->setContentOffset({ 0, 0 });
    EXPECT_EQ(recorder->offsets.back(), (Point { 0, 0 }));
    EXPECT_EQ(int(recorder->offsets.size()), pager->changes);
    EXPECT_EQ(recorder->willBeginDragging, 1);
}

TEST_F(ListTest, TapsReachViewsInsideAndDragsScrollInstead)
{
    // The button spans 20..220 by 100..160, so a tap at 100,130 hits it. A held drag starting on
    // it scrolls 100 points instead and leaves it unhighlighted.
    auto scroll = kit::make<ScrollView>(Rect { 0, 0, 320, 568 });
    scroll->setContentSize({ 320, 2000 });
    window->addSubview(scroll);
    auto button = kit::make<Button>(Rect { 20, 100, 200, 60 });
    int taps = 0;
    button->addTarget(ControlEvent::TouchUpInside, [&](Control&) { ++taps; });
    scroll->addSubview(button);

    tap({ 100, 130 });
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(scroll->contentOffset(), (Point { 0, 0 }));

    drag({ 100, 130 }, { 100, 30 }, true);
    EXPECT_EQ(taps, 1) << "a drag that starts on a button scrolls";
    EXPECT_EQ(scroll->contentOffset(), (Point { 0, 100 }));
    EXPECT_FALSE(button->isHighlighted());

    scroll->setContentOffset({ 0, 0 });
    // A 40-point flick in 0.05 s leaves the view still decelerating 0.02 s later.
    drag({ 100, 500 }, { 100, 460 }, false, 4, 0.05);
    advance(0.02);
    ASSERT_TRUE(scroll->isDecelerating());
    // The point 30 below the button's top, in window coordinates; the check above 0 makes sure the
    // button is still on screen.
    Point onButton = button->convertToWindow({ 100, 30 });
    ASSERT_GT(onButton.y, 0);
    window->sendTouch(TouchPhase::Began, onButton, now());
    // Offset at the moment the finger lands; a second later it must not have moved, showing the
    // touch stopped the deceleration.
    double caught = scroll->contentOffset().y;
    advance(0.05);
    window->sendTouch(TouchPhase::Ended, onButton, now());
    EXPECT_EQ(taps, 1) << "a touch on moving content stops it and presses nothing";
    EXPECT_FALSE(scroll->isDecelerating());
    advance(1);
    EXPECT_EQ(scroll->contentOffset().y, caught);
}

TEST_F(ListTest, NestedScrollViewsShareTheAxes)
{
    auto recorder = std::make_shared<Recorder>();
    auto pager = makePager(*window, recorder);
    auto list = kit::make<ScrollView>(Rect { 0, 0, 320, 460 });
    list->setContentSize({ 320, 3000 });
    pager->addSubview(list);

    // A vertical drag goes to the inner list, which scrolls 200 points while the pager stays put.
    drag({ 160, 400 }, { 160, 200 }, true);
    EXPECT_EQ(list->contentOffset(), (Point { 0, 200 }));
    EXPECT_EQ(pager->contentOffset(), (Point { 0, 0 }));

    // A drag 200 points left that drifts 10 down moves the pager one page and leaves the list
    // where it was.
    drag({ 300, 300 }, { 100, 310 }, true);
    advance(1);
    EXPECT_EQ(list->contentOffset(), (Point { 0, 200 }));
    EXPECT_EQ(pager->contentOffset(), (Point { 320, 0 }));
}

TEST_F(ListTest, BouncingPullsPastTheEdgeAndSpringsBack)
{
    auto scroll = kit::make<ScrollView>(Rect { 0, 0, 320, 568 });
    scroll->setContentSize({ 320, 2000 });
    window->addSubview(scroll);
    auto recorder = std::make_shared<Recorder>();
    scroll->setDelegate(recorder);

    // Moved is stamped 0.1 s ahead without advancing the clock. It pulls 200 points down past the
    // top, and the damped offset lands between -200 and -50.
    window->sendTouch(TouchPhase::Began, { 100, 100 }, now());
    window->sendTouch(TouchPhase::Moved, { 100, 300 }, now() + 0.1);
    EXPECT_LT(scroll->contentOffset().y, -50) << "pulled down past the top, damped";
    EXPECT_GT(scroll->contentOffset().y, -200);
    // Resting 0.5 s before lifting means no throw, and the view springs back to 0.
    advance(0.5);
    window->sendTouch(TouchPhase::Ended, { 100, 300 }, now());
    advance(1);
    EXPECT_EQ(scroll->contentOffset().y, 0);

    // With bounces off the same pull never leaves 0; the loop checks that no reported offset went
    // below -200 in either pull.
    scroll->setBounces(false);
    drag({ 100, 100 }, { 100, 300 }, true);
    EXPECT_EQ(scroll->contentOffset().y, 0);
    for (Point p : recorder->offsets)
        EXPECT_GE(p.y, -200);
}

TEST_F(ListTest, FlingDeceleratesWithinTheContent)
{
    auto scroll = kit::make<ScrollView>(Rect { 0, 0, 320, 568 });
    scroll->setContentSize({ 320, 1000 });
    window->addSubview(scroll);
    auto recorder = std::make_shared<Recorder>();
    scroll->setDelegate(recorder);

    // 100 points in 0.05 s is a fast fling. The offset keeps growing after release and stops
    // within the 1000 - 568 = 432 maximum, with one end-of-deceleration call.
    drag({ 100, 500 }, { 100, 400 }, false, 5, 0.05);
    double released = scroll->contentOffset().y;
    EXPECT_TRUE(scroll->isDecelerating());
    advance(3);
    EXPECT_FALSE(scroll->isDecelerating());
    EXPECT_GT(scroll->contentOffset().y, released);
    EXPECT_LE(scroll->contentOffset().y, 1000 - 568);
    EXPECT_EQ(recorder->didEndDecelerating, 1);
}

TEST_F(ListTest, AutomaticInsetKeepsAViewAtTheTopBelowTheBar)
{
    auto scroll = kit::make<ScrollView>(Rect { 0, 0, 320, 568 });
    scroll->setContentSize({ 320, 2000 });
    // A 64-point top inset moves the rest offset to -64, so the content starts below the bar; the
    // bottom limit stays 2000 - 568.
    scroll->applyAutomaticInsets({ 64, 0, 0, 0 });
    EXPECT_EQ(scroll->contentOffset(), (Point { 0, -64 }));
    EXPECT_EQ(scroll->minimumContentOffset().y, -64);
    EXPECT_EQ(scroll->maximumContentOffset().y, 2000 - 568);

    // Insets only move a view still at its top; one scrolled to 300 keeps its offset.
    scroll->setContentOffset({ 0, 300 });
    scroll->applyAutomaticInsets({ 20, 0, 0, 0 });
    EXPECT_EQ(scroll->contentOffset(), (Point { 0, 300 })) << "a scrolled view stays where it is";
}

TEST_F(ListTest, ShrinkingTheContentOrGrowingTheViewBringsTheOffsetBackIntoRange)
{
    struct Case {
        const char* name;
        std::function<void(ScrollView&)> change;
        Point expected;
    };
    // Traced from offset 300 on 1200 points of content in a 568 view: no content clamps to 0, and
    // 700 allows at most 132. 5000 keeps 300. A 1000-point view allows at most 200, and a
    // 400-point one allows 800, so 300 stays.
    const std::vector<Case> cases {
        { "content gone", [](ScrollView& s) { s.setContentSize({ 0, 0 }); }, { 0, 0 } },
        { "content shorter", [](ScrollView& s) { s.setContentSize({ 320, 700 }); }, { 0, 700 - 568 } },
        { "content longer", [](ScrollView& s) { s.setContentSize({ 320, 5000 }); }, { 0, 300 } },
        { "view taller", [](ScrollView& s) { s.setFrame({ 0, 0, 320, 1000 }); }, { 0, 1200 - 1000 } },
        { "view shorter", [](ScrollView& s) { s.setFrame({ 0, 0, 320, 400 }); }, { 0, 300 } },
    };
    for (const auto& c : cases) {
        auto scroll = kit::make<ScrollView>(Rect { 0, 0, 320, 568 });
        window->addSubview(scroll);
        scroll->setContentSize({ 320, 1200 });
        scroll->setContentOffset({ 0, 300 });
        // Checked right after the change and again after a layout pass, so clamping happens at the
        // change and layout does not move the offset again.
        c.change(*scroll);
        EXPECT_EQ(scroll->contentOffset(), c.expected) << c.name;
        window->layoutPass();
        EXPECT_EQ(scroll->contentOffset(), c.expected) << c.name;
        scroll->removeFromSuperview();
    }

    // While a finger holds the content it may stand outside the range; letting go brings it back.
    auto scroll = kit::make<ScrollView>(Rect { 0, 0, 320, 568 });
    window->addSubview(scroll);
    scroll->setContentSize({ 320, 1200 });
    // beginDrag and dragTo move the content 200 points without window touches. Removing all
    // content mid-drag leaves the offset at 200, and only endDrag lets it spring back to 0.
    scroll->beginDrag({ 160, 400 });
    scroll->dragTo({ 160, 200 }, 0.1);
    scroll->setContentSize({ 0, 0 });
    EXPECT_EQ(scroll->contentOffset(), (Point { 0, 200 })) << "not while dragging";
    scroll->endDrag({});
    advance(1);
    EXPECT_EQ(scroll->contentOffset(), (Point { 0, 0 }));
}
