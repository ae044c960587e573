/*
 * Checks the core View behaviour through the shared UiTest window: hit testing, sibling order,
 * touches passed up to superviews, tap recognizers next to buttons, control events, weak action
 * targets, when layout runs, converting points between views, and finding views by tag. Two small
 * View subclasses record the touches and layout passes they receive, so each test can compare
 * those records with what it expects. After these come the slider and progress controls and the
 * builders registered with InterfaceFile.
 */
#include "UiTestSupport.h"

#include <string>
#include <vector>

#include "kit/ui/Button.h"
#include "kit/ui/InterfaceFile.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/ProgressView.h"
#include "kit/ui/SearchBar.h"
#include "kit/ui/Slider.h"
#include "kit/ui/TapGestureRecognizer.h"

#include <cmath>
#include <type_traits>

namespace kit::test {

namespace {

// Only make<T>() builds views and controllers (it runs didCreate, which wires a search bar's
// typing): no class derived from them can be constructed another way.
static_assert(!std::is_constructible_v<View>);
// These checks only compile if every constructor is closed to outside code, which leaves make<T>()
// as the only way to build these types.
static_assert(!std::is_constructible_v<SearchBar>);
static_assert(!std::is_constructible_v<ViewController>);
static_assert(!std::is_constructible_v<NavigationController>);

// Records the touches that reach it (and passes nothing on).
class TouchLog : public View {
public:
    using View::View;
    // Holds the touch phases in the order they arrived; the overrides do not pass the touch on, so
    // a superview never sees touches this view handled.
    std::vector<std::string> events;
    void touchesBegan(const Touch&) override { events.push_back("began"); }
    void touchesMoved(const Touch&) override { events.push_back("moved"); }
    void touchesEnded(const Touch&) override { events.push_back("ended"); }
    void touchesCancelled(const Touch&) override { events.push_back("cancelled"); }
};

class LayoutCounter : public View {
public:
    using View::View;
    int passes { 0 };
    // Counts only the layoutSubviews calls; it does not call the base version.
    void layoutSubviews() override { ++passes; }
};

}

using ViewTest = UiTest;

TEST_F(ViewTest, HitTestingSkipsHiddenTransparentAndNonInteractiveSubtrees)
{
    struct Case {
        const char* name;
        // Captureless lambdas convert to this function pointer, which is why the cases can be
        // stored in a constant array.
        void (*configure)(View& parent, View& child);
        bool childGetsTouch;
        bool parentGetsTouch;
        // In window coordinates, (60, 60) is (40, 40) in the parent and (30, 30) in the child.
        Point at { 60, 60 };
    };
    // An alpha of 0.005 is skipped but 0.02 is hit, so the cutoff lies between them. In the
    // outside cases the child spans x 150 to 250 of the 200-wide parent: x 230 is outside the
    // parent and hits nothing, while x 190 is 170 in the parent and hits the child.
    const Case cases[] = {
        { "plain", [](View&, View&) {}, true, false },
        { "child hidden", [](View&, View& c) { c.setHidden(true); }, false, true },
        { "child transparent", [](View&, View& c) { c.setAlpha(0.005); }, false, true },
        { "child nearly transparent still hit", [](View&, View& c) { c.setAlpha(0.02); }, true, false },
        { "child not interactive", [](View&, View& c) { c.setUserInteractionEnabled(false); }, false, true },
        { "parent not interactive: whole subtree deaf", [](View& p, View&) { p.setUserInteractionEnabled(false); }, false, false },
        { "parent hidden", [](View& p, View&) { p.setHidden(true); }, false, false },
        { "child outside parent bounds is not hit", [](View&, View& c) { c.setFrame({ 150, 10, 100, 100 }); }, false, false, { 230, 60 } },
        { "child part inside parent bounds is hit", [](View&, View& c) { c.setFrame({ 150, 10, 100, 100 }); }, true, false, { 190, 60 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto parent = make<TouchLog>(Rect { 20, 20, 200, 200 });
        auto child = make<TouchLog>(Rect { 10, 10, 100, 100 });
        parent->addSubview(child);
        window->addSubview(parent);
        c.configure(*parent, *child);
        tap(c.at);
        EXPECT_EQ(!child->events.empty(), c.childGetsTouch);
        EXPECT_EQ(!parent->events.empty(), c.parentGetsTouch);
        // Removing the parent keeps the cases from stacking up in the window.
        parent->removeFromSuperview();
    }
}

TEST_F(ViewTest, FrontmostSiblingWinsAndOrderCanChange)
{
    auto back = make<TouchLog>(Rect { 0, 0, 100, 100 });
    auto front = make<TouchLog>(Rect { 0, 0, 100, 100 });
    window->addSubview(back);
    window->addSubview(front);
    tap({ 50, 50 });
    // A tap on the front view records two events, began and ended, while the view behind it
    // records none.
    EXPECT_EQ(front->events.size(), 2u);
    EXPECT_TRUE(back->events.empty());

    window->bringSubviewToFront(back.get());
    tap({ 50, 50 });
    EXPECT_EQ(back->events.size(), 2u);

    auto middle = make<TouchLog>(Rect { 0, 0, 100, 100 });
    // After bringSubviewToFront the order from back to front is front, then back; inserting below
    // back gives front, middle, back, which the index checks confirm.
    window->insertSubviewBelow(middle, back.get());
    ASSERT_GE(window->subviews().size(), 3u);
    auto& subviews = window->subviews();
    // Finds a view's position in the subviews list; the last entry is the frontmost one.
    auto indexOf = [&](View* v) { return std::find_if(subviews.begin(), subviews.end(), [&](auto& s) { return s.get() == v; }) - subviews.begin(); };
    EXPECT_EQ(indexOf(middle.get()) + 1, indexOf(back.get()));
    EXPECT_LT(indexOf(front.get()), indexOf(middle.get()));
}

TEST_F(ViewTest, UnhandledTouchesTravelToTheSuperview)
{
    auto parent = make<TouchLog>(Rect { 0, 0, 200, 200 });
    // A plain View does not handle the touch, so it passes up to the TouchLog parent.
    auto child = make<View>(Rect { 10, 10, 50, 50 });
    parent->addSubview(child);
    window->addSubview(parent);
    tap({ 20, 20 });
    EXPECT_EQ(parent->events, (std::vector<std::string> { "began", "ended" }));
}

TEST_F(ViewTest, TapRecognizerFiresAndCancelsTheTouchButLeavesButtonsAlone)
{
    auto area = make<TouchLog>(Rect { 0, 0, 300, 300 });
    window->addSubview(area);
    int taps = 0;
    area->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([&](GestureRecognizer&) { ++taps; }));
    auto button = make<Button>(Rect { 200, 200, 80, 40 });
    int presses = 0;
    button->addTarget(ControlEvent::TouchUpInside, [&](Control&) { ++presses; });
    area->addSubview(button);

    tap({ 50, 50 });
    EXPECT_EQ(taps, 1);
    // The recognizer fires at the end of the tap and cancels the view's touch, so the view sees
    // cancelled instead of ended.
    EXPECT_EQ(area->events, (std::vector<std::string> { "began", "cancelled" }));

    // (240, 220) lies inside the button, so the button gets the press and the area's recognizer
    // does not fire.
    tap({ 240, 220 });
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(presses, 1);

    // Moving 40 points between Began and Ended makes the touch a drag, so the recognizer does not
    // count it as a tap.
    window->sendTouch(TouchPhase::Began, { 50, 50 }, 0);
    window->sendTouch(TouchPhase::Moved, { 90, 50 }, 0);
    window->sendTouch(TouchPhase::Ended, { 90, 50 }, 0);
    EXPECT_EQ(taps, 1) << "a drag is not a tap";
}

TEST_F(ViewTest, ControlEventsFollowTheFinger)
{
    auto button = make<Button>(Rect { 100, 100, 100, 40 });
    window->addSubview(button);
    std::vector<std::string> events;
    button->addTarget(ControlEvent::TouchDown, [&](Control&) { events.push_back("down"); });
    button->addTarget(ControlEvent::TouchUpInside, [&](Control&) { events.push_back("up-inside"); });
    button->addTarget(ControlEvent::TouchUpOutside, [&](Control&) { events.push_back("up-outside"); });

    // A tap gives down and up-inside; a touch dragged out to y 300 gives down and up-outside; a
    // tap on the disabled button adds nothing.
    tap({ 150, 120 });
    window->sendTouch(TouchPhase::Began, { 150, 120 }, 0);
    window->sendTouch(TouchPhase::Moved, { 150, 300 }, 0);
    window->sendTouch(TouchPhase::Ended, { 150, 300 }, 0);
    button->setEnabled(false);
    tap({ 150, 120 });
    EXPECT_EQ(events, (std::vector<std::string> { "down", "up-inside", "down", "up-outside" }));
}

TEST_F(ViewTest, TargetsDoNotKeepTheReceiverAlive)
{
    struct Screen {
        int calls { 0 };
        void action(Control&) { ++calls; }
    };
    auto screen = std::make_shared<Screen>();
    auto button = make<Button>(Rect { 0, 0, 100, 40 });
    // The target is held as a weak_ptr together with a member function pointer, so the button does
    // not keep the screen alive.
    button->addTarget(std::weak_ptr<Screen>(screen), &Screen::action, ControlEvent::TouchUpInside);
    window->addSubview(button);
    tap({ 50, 20 });
    EXPECT_EQ(screen->calls, 1);
    std::weak_ptr<Screen> weak = screen;
    screen.reset();
    EXPECT_TRUE(weak.expired());
    // This tap comes after the receiver is gone and must not call it.
    tap({ 50, 20 });
}

// Layout runs only when the size changes, a subview is added or setNeedsLayout is called; moving
// the view or a pass with nothing changed leaves the count as it is.
TEST_F(ViewTest, LayoutRunsOnPassesAfterSizeChangesAndAdditions)
{
    auto view = make<LayoutCounter>(Rect { 0, 0, 100, 100 });
    window->addSubview(view);
    window->layoutPass();
    EXPECT_EQ(view->passes, 1);
    window->layoutPass();
    EXPECT_EQ(view->passes, 1) << "nothing changed";

    view->setFrame({ 10, 10, 100, 100 });
    window->layoutPass();
    EXPECT_EQ(view->passes, 1) << "a move alone does not lay out";

    view->setFrame({ 10, 10, 120, 100 });
    window->layoutPass();
    EXPECT_EQ(view->passes, 2);

    view->addSubview(make<View>());
    window->layoutPass();
    EXPECT_EQ(view->passes, 3);

    view->setNeedsLayout();
    view->layoutIfNeeded();
    EXPECT_EQ(view->passes, 4);
}

TEST_F(ViewTest, GeometryConvertsThroughBoundsOrigins)
{
    auto outer = make<View>(Rect { 10, 20, 200, 200 });
    auto inner = make<View>(Rect { 5, 5, 50, 50 });
    outer->addSubview(inner);
    window->addSubview(outer);
    // The point (1, 1) in inner is offset by inner's origin (5, 5) and then outer's origin (10,
    // 20), giving (16, 26).
    EXPECT_EQ(inner->convertToWindow({ 1, 1 }), (Point { 16, 26 }));
    outer->setBounds({ 0, 30, 200, 200 });
    // Moving outer's bounds origin to y 30 shifts its content up by 30, so 26 becomes -4; a null
    // view in convertPointFrom stands for the window.
    EXPECT_EQ(inner->convertToWindow({ 1, 1 }), (Point { 16, -4 }));
    EXPECT_EQ(inner->convertPointFrom({ 16, -4 }, nullptr), (Point { 1, 1 }));

    inner->setCenter({ 100, 100 });
    // A 50 by 50 view centred on (100, 100) has its origin at (75, 75).
    EXPECT_EQ(inner->frame(), (Rect { 75, 75, 50, 50 }));
    const double odd = 0.1 + 0.2;
    inner->setFrame({ odd, odd, odd, odd });
    EXPECT_EQ(inner->frame().x(), odd) << "frames are kept as set, not recomputed";
}

TEST_F(ViewTest, ViewWithTagFindsDescendants)
{
    auto root = make<View>();
    auto a = make<View>();
    auto b = make<View>();
    b->setTag(100);
    a->addSubview(b);
    root->addSubview(a);
    // viewWithTag searches grandchildren as well as children, and returns nullptr when no view has
    // the tag.
    EXPECT_EQ(root->viewWithTag(100), b.get());
    EXPECT_EQ(root->viewWithTag(7), nullptr);
}

}

namespace kit::test {

using ControlsTest = UiTest;

TEST_F(ControlsTest, SliderFollowsTheThumbAndReportsEveryMove)
{
    // The test relies on the 228-wide slider having a 200-point thumb travel, so each point is
    // 0.05 of the 0 to 10 range.
    auto slider = make<Slider>(Rect { 10, 100, 228, 20 });
    slider->setMaximumValue(10);
    slider->setValue(2);
    window->addSubview(slider);
    std::vector<double> values;
    slider->addTarget(ControlEvent::ValueChanged, [&](Control& c) { values.push_back(static_cast<Slider&>(c).value()); });

    // (200, 110) is on the track far to the right of the thumb, which sits near the left at value
    // 2.
    window->sendTouch(TouchPhase::Began, { 200, 110 }, 0);
    window->sendTouch(TouchPhase::Ended, { 200, 110 }, 0);
    EXPECT_TRUE(values.empty()) << "the track away from the thumb does nothing";

    Point thumb = slider->convertToWindow(slider->thumbRect().center());
    window->sendTouch(TouchPhase::Began, thumb, 0);
    window->sendTouch(TouchPhase::Moved, { thumb.x + 50, thumb.y }, 0);
    window->sendTouch(TouchPhase::Moved, { thumb.x + 1000, thumb.y }, 0);
    window->sendTouch(TouchPhase::Ended, { thumb.x + 1000, thumb.y }, 0);
    ASSERT_EQ(values.size(), 2u);
    // 50 points adds 2.5 to the starting value of 2; the second move goes far past the end and
    // stops at the maximum of 10. Ending the touch without moving reports nothing, which is why
    // there are exactly two values.
    EXPECT_DOUBLE_EQ(values[0], 4.5) << "50 points of a 200-point travel is a quarter of the range";
    EXPECT_DOUBLE_EQ(values[1], 10);

    // Setting a value below the range leaves it at the minimum, 0.
    slider->setValue(-3);
    EXPECT_EQ(slider->value(), 0);
}

TEST_F(ControlsTest, ProgressIsPinnedToZeroOne)
{
    auto bar = make<ProgressView>(Rect { 0, 0, 190, 9 });
    // The bar's height becomes 2 whatever frame height it is given.
    EXPECT_EQ(bar->frame().height(), 2);
    // Progress values are kept between 0 and 1, and NaN becomes 0.
    for (auto [in, out] : std::vector<std::pair<double, double>> { { 0.25, 0.25 }, { -3, 0 }, { 1.7, 1 }, { std::nan(""), 0 } }) {
        bar->setProgress(in);
        EXPECT_EQ(bar->progress(), out);
    }
}

TEST(InterfaceFileTest, BuildsRegisteredFilesAndAwakesTheirViews)
{
    struct Row : View {
        bool awake { false };
        void awakeFromNib() override { awake = true; }
    };
    // The builder returns a Row first and a plain View last; loading calls awakeFromNib on the
    // built views, and an unregistered name gives an empty list.
    InterfaceFile::registerBuilder("Rows", [] { return std::vector<std::shared_ptr<View>> { make<Row>(), make<View>() }; });
    auto first = InterfaceFile::firstObjectAs<Row>("Rows");
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->awake);
    EXPECT_FALSE(std::dynamic_pointer_cast<Row>(InterfaceFile::lastObject("Rows")));
    // Each lookup runs the builder again, so it returns new views and not the ones from the
    // previous call.
    EXPECT_NE(InterfaceFile::firstObject("Rows"), first) << "every load builds new views";
    EXPECT_TRUE(InterfaceFile::load("Missing").empty());
}

}
