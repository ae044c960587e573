/*
 * Checks view animation against a test clock: the model value changes at once while the
 * presentation value follows an ease in-out curve, a delay holds the start, and completions run
 * from the run loop once time is up, even for a zero duration.
 */
#include "UiTestSupport.h"

#include "kit/ui/View.h"
#include "kit/ui/ViewAnimation.h"

namespace kit::test {

using AnimationTest = UiTest;

TEST_F(AnimationTest, FramesMoveOnTheClockAndCompletionsRunWhenTimeIsUp)
{
    auto panel = make<View>(Rect { 0, 568, 320, 142 });
    window->addSubview(panel);
    int completions = 0;
    View::animate(
        0.2, [&] { panel->setFrame({ 0, 426, 320, 142 }); }, [&](bool finished) {
        EXPECT_TRUE(finished);
        ++completions; });
    EXPECT_EQ(panel->frame(), (Rect { 0, 426, 320, 142 })) << "the model value changes at once";
    EXPECT_EQ(panel->presentationFrame().y(), 568);
    advance(0.1);
    // From y 568 to 426 over 0.2 s, half the time with ease in-out lands at the midpoint: (568 +
    // 426) / 2 = 497.
    EXPECT_NEAR(panel->presentationFrame().y(), 497, 0.01) << "half way at half time (ease in-out)";
    EXPECT_EQ(completions, 0);
    advance(0.1);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(panel->presentationFrame(), panel->frame());
    EXPECT_FALSE(ViewAnimation::anyRunning());
}

TEST_F(AnimationTest, AlphaAndDelayAndZeroDuration)
{
    auto view = make<View>(Rect { 0, 0, 10, 10 });
    window->addSubview(view);
    View::animate(
        0.3, 0.5, [&] { view->setAlpha(0); }, nullptr);
    // With a 0.5 s delay and a 0.3 s run, nothing has moved at 0.4; at 0.65 the run is 0.15 s in,
    // which is half; by 0.85 it is past its end at 0.8.
    advance(0.4);
    EXPECT_EQ(view->presentationAlpha(), 1) << "waits for its delay";
    advance(0.25);
    EXPECT_NEAR(view->presentationAlpha(), 0.5, 0.01);
    advance(0.2);
    EXPECT_EQ(view->presentationAlpha(), 0);

    bool done = false;
    View::animate(
        0, [&] { view->setAlpha(1); }, [&](bool) { done = true; });
    EXPECT_EQ(view->presentationAlpha(), 1);
    EXPECT_FALSE(done) << "completion comes from the run loop, not inline";
    advance(0);
    EXPECT_TRUE(done);
}

}
