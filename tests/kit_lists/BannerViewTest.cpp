/*
 * Tests a banner view that turns through images on a five-second timer, with the ListTest helpers
 * advance, tap and drag driving test time and touches. The fixture installs a class-wide URL image
 * loader that only records each requested URL, places a 320 by 165 banner in the window and gives
 * it a Taps delegate that records selected indexes. Shown titles are found by walking the banner's
 * view tree for visible labels whose window origin lies within the 320-point width. A
 * parameterised suite puts the banner inside a scroll view under a navigation controller and
 * checks that each way of taking it out of sight pauses the timer until it is back.
 */
#include "ListTestSupport.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kit/ui/BannerView.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/ViewController.h"

using namespace kit;

namespace {

// Records, in order, every index the banner reports as selected, so tests can compare the whole
// sequence.
class Taps : public BannerViewDelegate {
public:
    std::vector<long> indexes;
    void didSelectItemAtIndex(BannerView&, long index) override { indexes.push_back(index); }
};

// The texts a person sees inside the window's bounds.
void collectShownTexts(const View& view, std::vector<std::string>& texts)
{
    // Returning here skips the whole subtree, so a label under a hidden parent never counts as
    // shown.
    if (view.isHidden())
        return;
    if (auto* label = dynamic_cast<const Label*>(&view)) {
        // Only the label's own origin is tested against 0..320, so labels of pages lying to the
        // left or right of the window are left out.
        Point origin = label->convertToWindow({ 0, 0 });
        if (!label->text().empty() && origin.x >= 0 && origin.x < 320)
            texts.push_back(label->text());
    }
    for (auto& subview : view.subviews())
        collectShownTexts(*subview, texts);
}

class BannerTest : public ListTest {
protected:
    void SetUp() override
    {
        ListTest::SetUp();
        // The loader never sets an image, so only the list of requested URLs changes; it is set on
        // the class rather than the banner, which is why TearDown resets it before the captured
        // fixture goes away.
        BannerView::setURLImageLoader([this](const std::shared_ptr<ImageView>&, const std::string& url) { requested.push_back(url); });
        banner = kit::make<BannerView>(Rect { 0, 0, 320, 165 });
        banner->setPageControlAlignment(BannerPageControlAlignment::Right);
        banner->setPageDotSize({ 5, 5 });
        banner->setDelegate(taps);
        window->addSubview(banner);
    }
    void TearDown() override
    {
        BannerView::setURLImageLoader(nullptr);
        ListTest::TearDown();
    }
    std::vector<std::string> shownTitles()
    {
        // The layout pass runs first so label positions reflect the current page before they are
        // read.
        window->layoutPass();
        std::vector<std::string> texts;
        collectShownTexts(*banner, texts);
        return texts;
    }

    std::vector<std::string> requested;
    std::shared_ptr<Taps> taps = std::make_shared<Taps>();
    std::shared_ptr<BannerView> banner;
};

}

TEST_F(BannerTest, AdvancesEveryFiveSecondsAndLoopsBackToTheFirst)
{
    banner->setImageURLs({ "http://127.0.0.1/a.jpg", "http://127.0.0.1/b.jpg", "http://127.0.0.1/c.jpg" });
    banner->setTitles({ "甲", "乙", "丙" });
    EXPECT_EQ(banner->imageURLs().size(), 3u);
    EXPECT_EQ(banner->titles(), (std::vector<std::string> { "甲", "乙", "丙" }));
    EXPECT_EQ(shownTitles(), std::vector<std::string> { "甲" });

    // At 4.9 s the first page is still current; the step fires at exactly 5 s.
    advance(4.9);
    EXPECT_EQ(banner->currentIndex(), 0);
    advance(0.1);
    // From 5 s each pass checks the new index, waits 0.5 s for the slide so the title is in sight,
    // then waits 4.5 s to reach the next step: index 1 at 5 s, 2 at 10 s, back to 0 at 15 s and 1
    // at 20 s.
    for (auto [index, title] : std::vector<std::pair<long, std::string>> { { 1, "乙" }, { 2, "丙" }, { 0, "甲" } }) {
        EXPECT_EQ(banner->currentIndex(), index);
        advance(0.5); // the slide to the image
        EXPECT_EQ(shownTitles(), std::vector<std::string> { title });
        advance(4.5);
    }
    EXPECT_EQ(banner->currentIndex(), 1);
    // The loader must have been asked for the third image at some point during the run.
    EXPECT_NE(std::find(requested.begin(), requested.end(), "http://127.0.0.1/c.jpg"), requested.end());
}

TEST_F(BannerTest, TapsReportTheIndexShownAndDragsTurnThePage)
{
    banner->setImageURLs({ "a", "b", "c", "d" });
    window->layoutPass();
    // A tap at x 100 on the first page reports index 0; dragging from x 250 to x 50 then turns to
    // the next page.
    tap({ 100, 80 });
    drag({ 250, 80 }, { 50, 80 }, true);
    advance(1);
    EXPECT_EQ(banner->currentIndex(), 1);
    tap({ 100, 80 });
    // Two drags from left to right go from page 1 to 0 and then wrap to the last page, 3.
    drag({ 50, 80 }, { 250, 80 }, true);
    advance(1);
    drag({ 50, 80 }, { 250, 80 }, true);
    advance(1);
    EXPECT_EQ(banner->currentIndex(), 3) << "before the first comes the last";
    tap({ 100, 80 });
    EXPECT_EQ(taps->indexes, (std::vector<long> { 0, 1, 3 }));

    // The last drag happens at 2 s of test time; with the timer restarted when it settles, no step
    // has come by 6.5 s, yet one has by 7.5 s.
    advance(3.5);
    EXPECT_EQ(banner->currentIndex(), 3) << "the five seconds start again when the drag settles";
    advance(1);
    EXPECT_EQ(banner->currentIndex(), 0);
}

TEST_F(BannerTest, OneImageStandsStillAndNoImagesShowNothing)
{
    // With no images a tap reports no index.
    tap({ 100, 80 });
    EXPECT_TRUE(taps->indexes.empty());
    banner->setImageURLs({ "only" });
    // With a single image 20 s of time turns no page, the URL is requested exactly once and a drag
    // does not move off it.
    advance(20);
    EXPECT_EQ(banner->currentIndex(), 0);
    EXPECT_EQ(requested, std::vector<std::string> { "only" });
    drag({ 250, 80 }, { 50, 80 }, true);
    EXPECT_EQ(banner->currentIndex(), 0);
}

// Where the banner goes out of sight and back: each way stops its timer (the next step finds it
// out of sight and turns no page) and starts it again, a whole interval later, once it is back.
struct OutOfSight {
    // Used as the suffix of each generated test name.
    const char* name;
    // Each function gets the list, the navigation controller and the banner, though each way uses
    // only some of them.
    std::function<void(ScrollView& list, NavigationController&, View& banner)> hide;
    std::function<void(ScrollView& list, NavigationController&, View& banner)> show;
};

class BannerOutOfSightTest : public ListTest, public ::testing::WithParamInterface<OutOfSight> {
protected:
    void SetUp() override
    {
        ListTest::SetUp();
        // A loader that does nothing, so these tests only watch paging.
        BannerView::setURLImageLoader([](const std::shared_ptr<ImageView>&, const std::string&) {});
        auto home = kit::make<ViewController>();
        navigation = kit::make<NavigationController>(home);
        window->setRootViewController(navigation);
        // The layout pass comes before reading the home view's bounds so the list is made at that
        // view's laid-out size.
        window->layoutPass();
        list = kit::make<ScrollView>(home->view()->bounds());
        // A content height of 2000 leaves room to scroll the 165-point banner fully above the
        // viewport.
        list->setContentSize({ 320, 2000 });
        home->view()->addSubview(list);
        banner = kit::make<BannerView>(Rect { 0, 0, 320, 165 });
        list->addSubview(banner);
        banner->setImageURLs({ "a", "b", "c" });
        window->layoutPass();
    }
    void TearDown() override
    {
        BannerView::setURLImageLoader(nullptr);
        ListTest::TearDown();
    }
    std::shared_ptr<NavigationController> navigation;
    std::shared_ptr<ScrollView> list;
    std::shared_ptr<BannerView> banner;
};

TEST_P(BannerOutOfSightTest, StepsPauseWhileTheBannerIsOutOfSight)
{
    advance(5);
    ASSERT_EQ(banner->currentIndex(), 1);
    advance(1);

    GetParam().hide(*list, *navigation, *banner);
    // By 11 s the step due at 10 s has come and found the banner out of sight, so the index stays
    // 1 and auto-scrolling is off.
    advance(1);
    window->layoutPass();
    advance(4);
    EXPECT_EQ(banner->currentIndex(), 1) << "no page turns out of sight";
    EXPECT_FALSE(banner->isAutoScrolling());
    advance(30);
    EXPECT_EQ(banner->currentIndex(), 1);
    // No timer remains scheduled on the main run loop while the banner is out of sight.
    EXPECT_EQ(RunLoop::main().nextFireTime(), std::nullopt) << "nothing left to wake the run loop";

    GetParam().show(*list, *navigation, *banner);
    window->layoutPass();
    // Advancing by zero runs what is already due without moving the clock, which is where the
    // timer is started again.
    advance(0);
    EXPECT_TRUE(banner->isAutoScrolling());
    double back = now();
    advance(4.9);
    EXPECT_EQ(banner->currentIndex(), 1);
    // Advancing exactly to five seconds after the banner came back shows the first step falls a
    // whole interval later.
    advance(back + 5 - now());
    EXPECT_EQ(banner->currentIndex(), 2);
}

// Offset 400 puts the banner (0 to 165) above the viewport and offset 100 brings its lower part
// back; the other two ways push and pop a screen with animation, or hide and show the list that
// holds the banner.
INSTANTIATE_TEST_SUITE_P(Ways, BannerOutOfSightTest,
    ::testing::Values(
        OutOfSight {
            "ScrolledAway",
            [](ScrollView& list, NavigationController&, View&) { list.setContentOffset({ 0, 400 }); },
            [](ScrollView& list, NavigationController&, View&) { list.setContentOffset({ 0, 100 }); } },
        OutOfSight {
            "CoveredByAPushedScreen",
            [](ScrollView&, NavigationController& navigation, View&) { navigation.pushViewController(kit::make<ViewController>(), Animated::Yes); },
            [](ScrollView&, NavigationController& navigation, View&) { navigation.popViewController(Animated::Yes); } },
        OutOfSight {
            "InAHiddenList",
            [](ScrollView& list, NavigationController&, View&) { list.setHidden(true); },
            [](ScrollView& list, NavigationController&, View&) { list.setHidden(false); } }),
    [](const ::testing::TestParamInfo<OutOfSight>& info) { return std::string(info.param.name); });
