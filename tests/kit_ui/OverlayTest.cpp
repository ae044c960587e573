/*
 * Tests of alerts and progress overlays. Alerts are shown through a class-level queue with one
 * visible alert, and a delegate records each button tap as an alert tag and button index pair.
 * buttonTitled searches the window's tree for an on-screen button by title. Taps go through the
 * window to check that an alert or overlay absorbs touches meant for views below until it is
 * dismissed or removed. The overlay tests advance the test clock to check per-overlay hide delays
 * and fades, and check that a spinner stops counting as animating whenever its overlay leaves the
 * window.
 */
#include "UiTestSupport.h"

#include <string>
#include <vector>

#include "kit/ui/ActivityIndicatorView.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/AlertViewDelegate.h"
#include "kit/ui/Button.h"
#include "kit/ui/ProgressHUD.h"

namespace kit::test {

namespace {

class AlertLog : public AlertViewDelegate {
public:
    std::vector<std::pair<int, long>> clicks;
    // Records (alert tag, button index) pairs in arrival order, so tests can check which alert
    // each tap went to.
    void clickedButtonAtIndex(AlertView& alert, long index) override { clicks.push_back({ alert.tag(), index }); }
};

// Depth-first search, parent before subviews, that returns the first button matching the title
// that is also visible on screen, or nullptr; hidden or queued alerts' buttons are skipped.
Button* buttonTitled(View& root, const std::string& title)
{
    if (auto* button = dynamic_cast<Button*>(&root); button && button->currentTitle() == title && button->isVisibleOnScreen())
        return button;
    for (auto& subview : root.subviews()) {
        if (auto* found = buttonTitled(*subview, title))
            return found;
    }
    return nullptr;
}

}

using OverlayTest = UiTest;

TEST_F(OverlayTest, AlertsQueueAndReportTheButtonIndex)
{
    auto log = std::make_shared<AlertLog>();
    auto first = kit::make<AlertView>("提示", "是否确认上传作品", log, "上传", std::vector<std::string> { "取消" });
    first->setTag(1);
    auto second = kit::make<AlertView>("提示", "", log, "确定");
    second->setTag(2);
    first->show();
    second->show();
    // The local reference is dropped, so the queue alone keeps the first alert alive while it is
    // shown.
    first.reset();
    EXPECT_EQ(AlertView::visibleAlert()->tag(), 1);
    // The pending list counts the visible alert as well as the queued one.
    EXPECT_EQ(AlertView::pendingAlerts().size(), 2u);
    EXPECT_FALSE(buttonTitled(*window, "确定")) << "the second waits";

    auto below = make<Button>(Rect { 0, 0, 320, 568 });
    int belowTaps = 0;
    below->addTarget(ControlEvent::TouchUpInside, [&](Control&) { ++belowTaps; });
    // Added after the alert, yet the tap below never reaches it.
    window->addSubview(below);
    tap({ 5, 5 });
    EXPECT_EQ(belowTaps, 0) << "the alert stays above later views and takes every touch";

    Button* cancel = buttonTitled(*window, "取消");
    ASSERT_TRUE(cancel);
    tap(cancel->convertToWindow(cancel->bounds().center()));
    // The button from the list after the fourth constructor argument reports index 1; the fourth
    // argument's own button is index 0.
    EXPECT_EQ(log->clicks, (std::vector<std::pair<int, long>> { { 1, 1 } }));
    EXPECT_EQ(AlertView::visibleAlert()->tag(), 2);

    // Lays out the window so the second alert's buttons are on screen before the search.
    window->layoutPass();
    Button* ok = buttonTitled(*window, "确定");
    ASSERT_TRUE(ok);
    tap(ok->convertToWindow(ok->bounds().center()));
    EXPECT_EQ(log->clicks.back(), (std::pair<int, long> { 2, 0 }));
    EXPECT_FALSE(AlertView::visibleAlert());
    tap({ 5, 5 });
    // With no alert left, touches reach the full-window button again.
    EXPECT_EQ(belowTaps, 1);
}

TEST_F(OverlayTest, ProgressOverlaysStackCoverTheirViewAndGoAfterTheirDelay)
{
    auto screen = make<View>(Rect { 0, 0, 320, 568 });
    window->addSubview(screen);
    auto button = make<Button>(Rect { 0, 0, 320, 100 });
    int taps = 0;
    button->addTarget(ControlEvent::TouchUpInside, [&](Control&) { ++taps; });
    screen->addSubview(button);

    auto first = ProgressHUD::showHUDAddedTo(*screen, Animated::Yes);
    first->setMode(ProgressHUD::Mode::Text);
    first->setLabelText("与网络断开连接");
    first->setMargin(8);
    first->setYOffset(100);
    // Hides after 2 seconds from now (t = 0), so this overlay goes at t = 2.
    first->hide(Animated::No, 2);
    advance(1);
    // Shown at t = 1 with its own 2-second delay, so it goes at t = 3; the two delays run
    // independently.
    auto second = ProgressHUD::showHUDAddedTo(*screen, Animated::No);
    second->setLabelText("请稍候");
    second->hide(Animated::No, 2);
    // Lays out both overlays so the box frame is computed before it is checked.
    screen->layoutIfNeeded();

    // The overlay covers its whole view, which is how it blocks taps on the button beneath.
    EXPECT_EQ(first->frame(), screen->bounds());
    Rect box = first->boxFrame();
    EXPECT_DOUBLE_EQ(box.midX(), 160);
    // The box is centred in the 568-point-tall view and moved down by the y offset: 284 + 100 =
    // 384.
    EXPECT_NEAR(box.midY(), 284 + 100, 0.5);
    tap({ 50, 50 });
    EXPECT_EQ(taps, 0);

    // The clock is now at t = 2.01, past the first overlay's deadline but before the second's.
    advance(1.01);
    EXPECT_FALSE(first->superview()) << "the first goes after its own 2 seconds";
    EXPECT_EQ(second->superview(), screen.get());
    tap({ 50, 50 });
    // The second overlay still covers the button, so taps stay blocked.
    EXPECT_EQ(taps, 0);
    // The clock is now at t = 3.01, past the second overlay's deadline.
    advance(1);
    EXPECT_FALSE(second->superview());
    tap({ 50, 50 });
    EXPECT_EQ(taps, 1);
}

TEST_F(OverlayTest, AnimatedHideFadesThenRemoves)
{
    auto hud = ProgressHUD::showHUDAddedTo(*window, Animated::Yes);
    advance(ProgressHUD::animationDuration);
    EXPECT_DOUBLE_EQ(hud->presentationAlpha(), 1);
    // An animated hide fades over animationDuration and keeps the overlay in its superview until
    // the fade ends.
    hud->hide(Animated::Yes);
    advance(ProgressHUD::animationDuration / 2);
    EXPECT_GT(hud->presentationAlpha(), 0);
    EXPECT_LT(hud->presentationAlpha(), 1);
    EXPECT_EQ(hud->superview(), window.get());
    advance(ProgressHUD::animationDuration);
    EXPECT_FALSE(hud->superview());
    // Removing the overlay also stops its activity indicator.
    EXPECT_EQ(ActivityIndicatorView::animatingCount(), 0);
}

TEST_F(OverlayTest, ASpinnerTakenOffTheScreenStopsAskingForFrames)
{
    auto kept = ProgressHUD::showHUDAddedTo(*window, Animated::No);
    // A non-animated overlay starts its spinner at once, and the class counts each spinner that is
    // animating.
    EXPECT_EQ(ActivityIndicatorView::animatingCount(), 1);
    kept->removeFromSuperview();
    // The count drops on removal from the window, even though the overlay object is still alive.
    EXPECT_EQ(ActivityIndicatorView::animatingCount(), 0) << "a removed overlay that is still referenced";
    window->addSubview(kept);
    EXPECT_EQ(ActivityIndicatorView::animatingCount(), 1);
    kept.reset();
    // The overlay is the window's last subview, having been added last, and with no outside
    // reference left its removal ends the count.
    window->subviews().back()->removeFromSuperview();
    EXPECT_EQ(ActivityIndicatorView::animatingCount(), 0);
}

}
