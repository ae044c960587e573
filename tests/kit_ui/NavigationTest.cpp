/*
 * Tests of the navigation controller. PlainScreen controllers write each lifecycle callback, and
 * their JournalView writes each layout pass, into one shared journal. take() empties the journal,
 * so each expectation sees only what the steps since the last call caused. The fixture roots a
 * stack at screen A inside the test window. The tests then push and pop and compare the journal,
 * check the bar's titles, back button, tint and right item, and check where content sits under a
 * translucent, opaque or hidden bar. A last test checks that scroll view insets follow the
 * automatic-inset flag as it stands at layout time.
 */
#include "UiTestSupport.h"

#include <string>
#include <vector>

#include "kit/core/Localization.h"
#include "kit/ui/Button.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationBar.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/View.h"

namespace kit::test {

namespace {

// Shared by every screen and view in this file; the entries are kept in call order, which the
// tests compare exactly.
std::vector<std::string> journal;

// A screen's view that notes each layout pass in the journal.
class JournalView : public View {
public:
    JournalView(std::string name, const Rect& frame)
        : View(frame)
        , m_name(std::move(name))
    {
    }
    // Replaces the base layout with a journal entry, so a screen's "layout" appears once for each
    // pass the controller triggers.
    void layoutSubviews() override { journal.push_back(m_name + " layout"); }

private:
    std::string m_name;
};

class PlainScreen : public ViewController {
public:
    explicit PlainScreen(std::string name)
        : m_name(std::move(name))
    {
    }
    // The "gone" entry shows exactly when the navigation controller drops its last reference to a
    // screen.
    ~PlainScreen() override { journal.push_back(m_name + " gone"); }

protected:
    // Frames the view with the main screen's bounds, and viewDidLoad's "load" entry follows the
    // first access to view().
    void loadView() override { setView(make<JournalView>(m_name, kit::Screen::main().bounds())); }
    void viewDidLoad() override { journal.push_back(m_name + " load"); }
    void viewWillAppear(Animated) override { journal.push_back(m_name + " will-appear"); }
    void viewDidAppear(Animated) override { journal.push_back(m_name + " did-appear"); }
    void viewWillDisappear(Animated) override { journal.push_back(m_name + " will-disappear"); }
    void viewDidDisappear(Animated) override { journal.push_back(m_name + " did-disappear"); }

private:
    std::string m_name;
};

std::vector<std::string> take()
{
    // Moves the entries out and leaves the journal empty, so calls never see the same entry twice.
    return std::exchange(journal, {});
}

}

class NavigationTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        // Cleared before the root screen is made, so the first test's journal starts with A's own
        // load.
        journal.clear();
        nav = make<NavigationController>(make<PlainScreen>("A"));
        window->setRootViewController(nav);
    }
    void TearDown() override
    {
        // Detaches the controller from the window before dropping the fixture's reference, so
        // screens are released while the window still exists.
        window->setRootViewController(nullptr);
        nav.reset();
        UiTest::TearDown();
    }
    std::shared_ptr<NavigationController> nav;
};

TEST_F(NavigationTest, PushAndPopRunTheAppearanceCallbacksInOrder)
{
    // Screen A was loaded and shown during SetUp, when it became the window's root.
    EXPECT_EQ(take(), (std::vector<std::string> { "A load", "A will-appear", "A layout", "A did-appear" }));

    nav->pushViewController(make<PlainScreen>("B"), Animated::Yes);
    // An animated push sends every will-callback and B's layout at once; the did-callbacks wait
    // for the transition.
    EXPECT_EQ(take(), (std::vector<std::string> { "A will-disappear", "B load", "B will-appear", "B layout" }));
    EXPECT_TRUE(nav->isInTransition());
    auto b = nav->topViewController();
    // Midway through the slide, B's presented frame is still offset to the right.
    EXPECT_GT(b->view()->presentationFrame().x(), 0) << "slides in";
    advance(NavigationController::transitionDuration);
    EXPECT_EQ(take(), (std::vector<std::string> { "A did-disappear", "B did-appear" }));
    EXPECT_EQ(b->view()->presentationFrame().x(), 0);
    // Once B covers A, A's view is detached from the window although A stays on the stack.
    EXPECT_FALSE(nav->viewControllers()[0]->view()->superview()) << "the covered screen's view leaves the window";
    // Drops the local reference, so the stack alone keeps B alive and its "gone" entry comes only
    // when it is popped.
    b.reset();

    nav->pushViewController(make<PlainScreen>("C"), Animated::No);
    // Without animation, the whole sequence, including both did-callbacks, happens inside the push
    // call.
    EXPECT_EQ(take(), (std::vector<std::string> { "B will-disappear", "C load", "C will-appear", "C layout", "B did-disappear", "C did-appear" }));

    auto popped = nav->popToRootViewController(Animated::Yes);
    EXPECT_EQ(popped.size(), 2u);
    // The popped controllers are released here, yet "B gone" and "C gone" appear only after the
    // transition, so the controller keeps them until it finishes.
    popped.clear();
    // Only the top screen C gets disappear callbacks; B, covered in between, gets none.
    EXPECT_EQ(take(), (std::vector<std::string> { "C will-disappear", "A will-appear", "A layout" }));
    advance(NavigationController::transitionDuration);
    EXPECT_EQ(take(), (std::vector<std::string> { "C did-disappear", "A did-appear", "B gone", "C gone" }));
    EXPECT_EQ(nav->viewControllers().size(), 1u);
}

TEST_F(NavigationTest, PopToIndexAndToAController)
{
    for (const char* name : { "B", "C", "D" })
        nav->pushViewController(make<PlainScreen>(name), Animated::No);
    take();
    // Index 1 is B, the first screen above root A, so C and D are popped and released in that
    // order.
    nav->popToIndex(1, Animated::No);
    EXPECT_EQ(take(), (std::vector<std::string> { "D will-disappear", "B will-appear", "B layout", "D did-disappear", "B did-appear", "C gone", "D gone" }));
    auto a = nav->viewControllers()[0];
    nav->pushViewController(make<PlainScreen>("E"), Animated::No);
    take();
    // Pops E, leaving A on top.
    nav->popToViewController(a.get(), Animated::No);
    EXPECT_EQ(nav->topViewController(), a);
    // Popping to the controller already on top pops nothing and returns an empty list.
    EXPECT_TRUE(nav->popToViewController(a.get(), Animated::No).empty());
    // popViewController reports false on a stack that holds only the root.
    EXPECT_FALSE(nav->popViewController(Animated::No)) << "the root stays";
}

TEST_F(NavigationTest, BarShowsTitlesBackButtonAndRightItem)
{
    auto bar = nav->navigationBar();
    // This title becomes the back button text once another screen is pushed over A.
    nav->viewControllers()[0]->setTitle("首页");
    auto b = make<PlainScreen>("B");
    auto titleLabel = make<Label>(Rect { 0, 0, 80, 20 });
    titleLabel->setText("选择音乐");
    b->navigationItem().setTitleView(titleLabel);
    auto share = make<Button>(Rect { 0, 0, 24, 24 });
    b->navigationItem().setRightBarButtonItem(std::make_shared<BarButtonItem>(share));
    nav->pushViewController(b, Animated::No);
    // Lays out the window so the bar places the title view and the right item before their frames
    // are read.
    window->layoutPass();

    EXPECT_EQ(titleLabel->superview(), bar.get());
    // 160 is the middle of the 320-point-wide bar.
    EXPECT_DOUBLE_EQ(titleLabel->frame().midX(), 160) << "the bar centres the title view";
    // The right item's right edge is kept 16 points inside the bar's 320-point width: 320 - 16 =
    // 304.
    EXPECT_EQ(share->frame().maxX(), 320 - 16);
    ASSERT_FALSE(bar->backButton()->isHidden());
    EXPECT_NE(bar->backButton()->currentTitle().find("首页"), std::string::npos);
    EXPECT_EQ(bar->backButton()->titleLabel()->textColor(), Color::systemBlue());
    bar->setTintColor(Color::white());
    // Changing the bar's tint recolours the back button that already exists.
    EXPECT_EQ(bar->backButton()->titleLabel()->textColor(), Color::white()) << "bar items follow the bar's tint";

    // Over a screen without a title (B shows a title view only): the platform's own word.
    nav->pushViewController(make<PlainScreen>("C"), Animated::No);
    // The string pairs a single angle-quote sign with the English fallback word.
    EXPECT_EQ(bar->backButton()->currentTitle(), "\u2039 Back");
    nav->popViewController(Animated::No);
    Localization::setLanguage(Language::SimplifiedChinese);
    nav->pushViewController(make<PlainScreen>("D"), Animated::No);
    // The fallback word comes from the language active when the screen is pushed.
    EXPECT_EQ(bar->backButton()->currentTitle(), "\u2039 返回");
    // The language is global, so it is restored before the test ends to keep later tests in
    // English.
    Localization::setLanguage(Language::English);
    nav->popViewController(Animated::No);

    // Taps the centre of the back button, converted to window coordinates, so the hit goes through
    // the window's normal touch path.
    Point back = bar->backButton()->convertToWindow(bar->backButton()->bounds().center());
    tap(back);
    // Back pops with animation, so the stack shrinks only after the transition.
    advance(NavigationController::transitionDuration);
    EXPECT_EQ(nav->viewControllers().size(), 1u);
    EXPECT_TRUE(bar->backButton()->isHidden());
}

TEST_F(NavigationTest, ContentLiesUnderATranslucentBarAndBelowAnOpaqueOne)
{
    auto content = nav->topViewController()->view();
    window->layoutPass();
    // A translucent bar, the default here, lets content start at the window's top edge.
    EXPECT_EQ(content->convertToWindow({ 0, 0 }), (Point { 0, 0 }));
    nav->navigationBar()->setTranslucent(false);
    window->layoutPass();
    // An opaque bar pushes the content's origin 64 points down.
    EXPECT_EQ(content->convertToWindow({ 0, 0 }), (Point { 0, 64 }));
    nav->setNavigationBarHidden(true);
    window->layoutPass();
    EXPECT_TRUE(nav->navigationBar()->isHidden());
    // A hidden bar gives the content the full height again.
    EXPECT_EQ(content->convertToWindow({ 0, 0 }), (Point { 0, 0 }));
}

}

namespace kit::test {

namespace {

// A screen built on a full-screen scroll view that hides the bar and turns the automatic insets
// off when it is about to appear, as a sign-in form does.
class FormScreen : public ViewController {
public:
    // Public so the test can read its insets; it is set in viewDidLoad, so it stays null until the
    // view loads.
    std::shared_ptr<ScrollView> scroll;

protected:
    void viewDidLoad() override
    {
        scroll = make<ScrollView>(view()->bounds());
        view()->addSubview(scroll);
    }
    void viewWillAppear(Animated) override
    {
        // Runs on every appearance, including a return after a pop, so the bar is hidden again and
        // the flag is turned off again each time.
        navigationController()->setNavigationBarHidden(true);
        setAutomaticallyAdjustsScrollViewInsets(false);
    }
};

}

// Uses the plain UiTest fixture, so the test builds its own navigation controller and clears the
// window's root at the end.
TEST_F(UiTest, InsetsFollowTheFlagAsItStandsWhenTheScreenIsLaidOut)
{
    auto form = make<FormScreen>();
    auto nav = make<NavigationController>(form);
    window->setRootViewController(nav);
    window->layoutPass();
    // The flag was turned off in viewWillAppear, before the first layout pass, so no automatic
    // inset is applied.
    EXPECT_EQ(form->scroll->automaticInset(), EdgeInsets {});
    EXPECT_EQ(form->scroll->contentOffset(), (Point { 0, 0 }));
    EXPECT_EQ(form->scroll->convertToWindow({ 0, 0 }), (Point { 0, 0 }));

    // A screen that keeps the flag on gets the status inset under a hidden bar.
    auto plain = make<ViewController>();
    auto list = make<ScrollView>(plain->view()->bounds());
    plain->view()->addSubview(list);
    nav->pushViewController(plain, Animated::No);
    window->layoutPass();
    // With the flag on and the bar hidden, only the status area's height is inset, and the content
    // offset moves up by the same amount to start at the inset.
    EXPECT_EQ(list->automaticInset().top, NavigationBar::statusHeight);
    EXPECT_EQ(list->contentOffset().y, -NavigationBar::statusHeight);

    // Popping back re-runs FormScreen's viewWillAppear, so the form's insets stay zero after the
    // next layout.
    nav->popViewController(Animated::No);
    window->layoutPass();
    EXPECT_EQ(form->scroll->automaticInset(), EdgeInsets {});
    EXPECT_EQ(form->scroll->contentOffset(), (Point { 0, 0 }));
    window->setRootViewController(nullptr);
}

}
