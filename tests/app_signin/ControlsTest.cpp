/*
 * Tests small shared UI pieces. Tap controls are placed in a Stage window and driven by synthetic
 * touches. Fixed subview geometry is checked for TouchView, ImageButtonView, CircleButton and
 * StarRatingView. The ChangeFrame and CalculateHeightFromString layout helpers are also covered.
 * Stage records the sender of every action call, so a test can count firings and check the
 * argument. Each touch carries a timestamp 0.05 s after the previous one, so events arrive in time
 * order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "kit/render/Image.h"
#include "kit/render/TextLayout.h"
#include "kit/ui/Window.h"
#include "support/CalculateHeightFromString.h"
#include "support/ChangeFrame.h"
#include "support/CircleButton.h"
#include "support/ImageButtonView.h"
#include "support/StarRatingView.h"
#include "support/TouchView.h"

using kit::Rect;
using kit::TouchPhase;
using namespace tamsola;

namespace {

// A window with one control at (10, 10); taps are sent in window points.
struct Stage {
    // At 320x568, the point (200, 300) lies inside the window but outside every control placed at
    // (10, 10), whose sides are at most 60.
    std::shared_ptr<kit::Window> window { kit::make<kit::Window>(Rect(0, 0, 320, 568)) };
    std::vector<kit::View*> senders;
    double time { 0 };

    void add(std::shared_ptr<kit::View> control, TapTarget& target)
    {
        window->addSubview(std::move(control));
        // The action goes on the target passed in, which is the control itself here. Every firing
        // appends its sender, null included.
        target.setAction([this](kit::View* sender) { senders.push_back(sender); });
    }
    // time is bumped before each send, so the first touch is stamped 0.05 s.
    void touch(TouchPhase phase, double x, double y) { window->sendTouch(phase, { x, y }, time += 0.05); }
};

}

TEST(Controls, TapControlsFireOnTouchDownOnlyWithTheirArgument)
{
    struct Case {
        const char* name;
        std::shared_ptr<kit::View> control;
        TapTarget* target;
        bool passesItself;
    };
    auto touchView = kit::make<TouchView>(Rect(10, 10, 44, 44));
    auto imageButton = kit::make<ImageButtonView>(Rect(10, 10, 60, 60));
    auto circle = kit::make<CircleButton>(Rect(10, 10, 50, 50));
    // TouchView fires with a null sender and the other two pass themselves. All three frames
    // contain (30, 30).
    const Case cases[] = {
        { "TouchView", touchView, touchView.get(), false },
        { "ImageButtonView", imageButton, imageButton.get(), true },
        { "CircleButton", circle, circle.get(), true },
    };
    for (auto& c : cases) {
        Stage stage;
        stage.add(c.control, *c.target);

        // One sender is recorded right after Began, before any Ended arrives.
        stage.touch(TouchPhase::Began, 30, 30);
        ASSERT_EQ(stage.senders.size(), 1u) << c.name;
        EXPECT_EQ(stage.senders[0], c.passesItself ? c.control.get() : nullptr) << c.name;
        // Dragging to (200, 300) and lifting there must add nothing, since the firing already
        // happened on touch down.
        stage.touch(TouchPhase::Moved, 200, 300);
        stage.touch(TouchPhase::Ended, 200, 300);
        EXPECT_EQ(stage.senders.size(), 1u) << c.name << ": lifting after a drag away fires nothing";

        stage.touch(TouchPhase::Began, 30, 30);
        stage.touch(TouchPhase::Ended, 30, 30);
        EXPECT_EQ(stage.senders.size(), 2u) << c.name << ": a second tap fires again";

        // Once interaction is off, a full tap must leave the count at 2.
        c.control->setUserInteractionEnabled(false);
        stage.touch(TouchPhase::Began, 30, 30);
        stage.touch(TouchPhase::Ended, 30, 30);
        EXPECT_EQ(stage.senders.size(), 2u) << c.name << ": inert while interaction is off";
    }
}

TEST(Controls, TargetThatIsGoneReceivesNothing)
{
    // The screens count their taps in the test's own table, which outlives them: a call into a
    // screen that is gone would still show up there.
    std::vector<int> taps(2, 0);
    struct Screen {
        int* taps;
        void tapped(kit::View*) { ++*taps; }
    };
    Stage stage;
    auto button = kit::make<CircleButton>(Rect(10, 10, 50, 50));
    stage.window->addSubview(button);
    auto screen = std::make_shared<Screen>(Screen { &taps[0] });
    // The target is held as a weak_ptr plus a member function. After the shared_ptr is reset, the
    // button must skip the call rather than reach a destroyed Screen.
    button->setTarget(std::weak_ptr<Screen>(screen), &Screen::tapped);
    stage.touch(TouchPhase::Began, 30, 30);
    stage.touch(TouchPhase::Ended, 30, 30);
    EXPECT_EQ(taps[0], 1);

    screen.reset();
    stage.touch(TouchPhase::Began, 30, 30);
    stage.touch(TouchPhase::Ended, 30, 30);
    EXPECT_EQ(taps[0], 1) << "the screen that is gone was called";

    // The new Screen counts into taps[1], so {1, 1} shows the old target got no further call and
    // the new one got exactly one.
    auto next = std::make_shared<Screen>(Screen { &taps[1] });
    button->setTarget(std::weak_ptr<Screen>(next), &Screen::tapped);
    stage.touch(TouchPhase::Began, 30, 30);
    stage.touch(TouchPhase::Ended, 30, 30);
    EXPECT_EQ(taps, (std::vector<int> { 1, 1 })) << "the button keeps working for a new target";
}

TEST(Controls, GeometryAtTheGivenSizes)
{
    // The image frame is fixed: (6, 14, 32, 32) at 44x60, and unchanged after resizing to 100x100.
    auto touch = kit::make<TouchView>(Rect(0, 0, 44, 60));
    EXPECT_EQ(touch->myImageView->frame(), Rect(6, 14, 32, 32));
    EXPECT_EQ(touch->myImageView->contentMode(), kit::ContentMode::ScaleAspectFit);
    touch->setFrame(Rect(0, 0, 100, 100));
    EXPECT_EQ(touch->myImageView->frame(), Rect(6, 14, 32, 32));

    auto imageButton = kit::make<ImageButtonView>(Rect(0, 0, 60, 60));
    EXPECT_EQ(imageButton->myImageView->frame(), Rect(14, 10, 32, 32));
    EXPECT_EQ(imageButton->myLabel->frame(), Rect(0, 40, 60, 20));
    EXPECT_EQ(imageButton->myLabel->font(), kit::Font::systemFont(12));
    EXPECT_EQ(imageButton->myLabel->textAlignment(), kit::TextAlignment::Center);
    EXPECT_EQ(imageButton->myLabel->textColor(), kit::Color::white());
    EXPECT_EQ(imageButton->myLabel->text(), "");
    EXPECT_EQ(imageButton->myImageView->image(), nullptr);

    struct CircleCase {
        Rect frame;
        double radius;
        Rect label;
    };
    // The corner radius is half the shorter side (25 for 50x50, 20 for 100x40). The label is inset
    // 5 on each side, so 100x40 gives 90x30.
    for (auto& c : { CircleCase { Rect(0, 0, 50, 50), 25, Rect(5, 5, 40, 40) }, CircleCase { Rect(0, 0, 100, 40), 20, Rect(5, 5, 90, 30) } }) {
        auto circle = kit::make<CircleButton>(c.frame);
        EXPECT_EQ(circle->bgImageView->frame(), Rect(0, 0, c.frame.width(), c.frame.height()));
        EXPECT_EQ(circle->bgImageView->cornerRadius(), c.radius);
        EXPECT_EQ(circle->myLabel->frame(), c.label);
    }
}

TEST(Controls, StarRatingShowsLitStarsAndKeepsThemForOutOfRangeNumbers)
{
    auto color = kit::Image::named("icon_star_24color");
    auto gray = kit::Image::named("icon_star_24gray");
    ASSERT_TRUE(color && gray);

    // A view whose star number was never set has no images and zero frames on all five stars.
    auto never = kit::make<StarRatingView>(Rect(0, 0, 100, 20));
    for (auto& star : { never->star1, never->star2, never->star3, never->star4, never->star5 }) {
        EXPECT_EQ(star->image(), nullptr);
        EXPECT_EQ(star->frame(), Rect());
    }

    struct Step {
        int64_t n;
        int lit;
    };
    auto stars = kit::make<StarRatingView>(Rect(0, 0, 100, 20));
    // Out-of-range numbers keep the previous lit count: 7 and -1 after 3 still light three, and 6
    // after 5 lights five. starNumber() still reports each number as given.
    for (auto step : { Step { 3, 3 }, Step { 7, 3 }, Step { -1, 3 }, Step { 0, 0 }, Step { 5, 5 }, Step { 6, 5 }, Step { 1, 1 } }) {
        stars->setStarNumber(step.n);
        EXPECT_EQ(stars->starNumber(), step.n);
        int k = 0;
        for (auto& star : { stars->star1, stars->star2, stars->star3, stars->star4, stars->star5 }) {
            // Each star is a square as tall as the view, laid side by side; star k sits at x = 20k
            // in a 100x20 view.
            EXPECT_EQ(star->frame(), Rect(k * 20, 0, 20, 20)) << step.n;
            EXPECT_EQ(star->image(), k < step.lit ? color : gray) << "n " << step.n << " star " << k + 1;
            ++k;
        }
    }
    // Shrinking to 50x10 gives 10-point stars, so star5 sits at x 40. 9 is out of range, so star1
    // stays lit from the earlier 1.
    stars->setFrame(Rect(0, 0, 50, 10));
    stars->setStarNumber(9);
    EXPECT_EQ(stars->star5->frame(), Rect(40, 0, 10, 10));
    EXPECT_EQ(stars->star1->image(), color);
}

TEST(LayoutHelpers, ChangeFrameReplacesOnePart)
{
    struct Case {
        void (*change)(kit::View&, double);
        Rect expected;
    };
    // Each setter replaces one part of (10, 20, 30, 40) with 100 and leaves the other parts. The
    // four getters must read back the changed frame.
    const Case cases[] = {
        { ChangeFrame::changeFrameX, Rect(100, 20, 30, 40) },
        { ChangeFrame::changeFrameY, Rect(10, 100, 30, 40) },
        { ChangeFrame::changeWidth, Rect(10, 20, 100, 40) },
        { ChangeFrame::changeHeight, Rect(10, 20, 30, 100) },
    };
    for (auto& c : cases) {
        auto view = kit::make<kit::View>(Rect(10, 20, 30, 40));
        c.change(*view, 100);
        EXPECT_EQ(view->frame(), c.expected);
        EXPECT_EQ(ChangeFrame::frameX(*view), c.expected.x());
        EXPECT_EQ(ChangeFrame::frameY(*view), c.expected.y());
        EXPECT_EQ(ChangeFrame::width(*view), c.expected.width());
        EXPECT_EQ(ChangeFrame::height(*view), c.expected.height());
    }
}

TEST(LayoutHelpers, ChangeFrameByMovesTheOriginAndGrowsTheSize)
{
    struct Case {
        FrameDelta delta;
        Rect expected;
    };
    // The delta is added to x, y, width and height; for example, {-3, -8, 5, 5} on (10, 20, 30,
    // 40) gives (7, 12, 35, 45).
    const Case cases[] = {
        { { 0, 0, 0, 0 }, Rect(10, 20, 30, 40) },
        { { -7, 0, 0, 0 }, Rect(3, 20, 30, 40) },
        { { 0, -7.5, 0, 0 }, Rect(10, 12.5, 30, 40) },
        { { 0, 0, -15, 0 }, Rect(10, 20, 15, 40) },
        { { 0, 0, 0, 10 }, Rect(10, 20, 30, 50) },
        { { -3, -8, 5, 5 }, Rect(7, 12, 35, 45) },
    };
    for (auto& c : cases) {
        auto view = kit::make<kit::View>(Rect(10, 20, 30, 40));
        ChangeFrame::changeFrameBy(*view, c.delta);
        EXPECT_EQ(view->frame(), c.expected);
    }
}

TEST(LayoutHelpers, TextSizeWrapsAtTheMaximumWidth)
{
    auto font = kit::Font::systemFont(15);
    double line = kit::TextLayout::lineHeight(font);
    auto one = CalculateHeightFromString::sizeOfTextWithMaxSize("静夜思", { 300, 1000 }, font);
    // A short title fits on one line, so its height is exactly one line height.
    EXPECT_DOUBLE_EQ(one.height, line);
    EXPECT_LT(one.width, 300);

    std::string poem = "床前明月光，疑是地上霜。举头望明月，低头思故乡。";
    auto wrapped = CalculateHeightFromString::sizeWithText(poem, { 100, 1000 }, font);
    EXPECT_LE(wrapped.width, 100);
    EXPECT_GE(wrapped.height, 3 * line);
    // An integral height-to-line ratio shows the wrapped text takes whole lines. The two size
    // functions must agree for the same text, bound and font.
    EXPECT_DOUBLE_EQ(wrapped.height / line, std::round(wrapped.height / line));
    EXPECT_EQ(wrapped, CalculateHeightFromString::sizeOfTextWithMaxSize(poem, { 100, 1000 }, font));
}
