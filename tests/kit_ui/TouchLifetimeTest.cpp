/*
 * Checks that views, tables and screens which leave the window in the middle of a touch or a
 * request are not reached afterwards. The fixture adds a drag helper and cancels all transfers
 * before the base teardown. Each test holds the object under test only through a weak_ptr and
 * checks expired() to see when the window, the recognizers or a completion let it go. A follow-up
 * touch then shows that the window still works.
 */
#include "UiTestSupport.h"

#include <string>
#include <vector>

#include "kit/net/NetworkActivity.h"
#include "kit/net/RequestManager.h"
#include "kit/net/Transfer.h"
#include "kit/ui/Button.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/ProgressHUD.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/TableView.h"
#include "kit/ui/TapGestureRecognizer.h"
#include "kit/ui/ViewController.h"
#include "support/LoopbackServer.h"

namespace kit::test {

// Views and screens that go away while a finger is down or a request is out: the window, the
// recognizers and the completions must not reach them afterwards.
class TouchLifetimeTest : public UiTest {
protected:
    // Cancels the outstanding transfers first, so that no request from a test is still pending
    // when UiTest::TearDown resets the run loop and frees the window.
    void TearDown() override
    {
        Transfer::cancelAll();
        UiTest::TearDown();
    }
    // Sends a Began touch, then five Moved touches 0.02 seconds apart on the manual clock along a
    // straight line, then Ended. For example, dragging from y 300 to y 200 passes y 280, 260, 240,
    // 220 and 200 over 0.1 seconds.
    void drag(Point from, Point to)
    {
        window->sendTouch(TouchPhase::Began, from, clock->now());
        for (int i = 1; i <= 5; ++i) {
            advance(0.02);
            double t = i / 5.0;
            window->sendTouch(TouchPhase::Moved, { from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t }, clock->now());
        }
        window->sendTouch(TouchPhase::Ended, to, clock->now());
    }
};

TEST_F(TouchLifetimeTest, AnActionThatTakesAwayItsOwnScrollViewEndsTheTouchForIt)
{
    struct Case {
        const char* name;
        bool keptElsewhere;
        bool lift;
    };
    // The scroll view is either freed as soon as it is removed, because only the window held it,
    // or kept alive by an outside owner; the touch either lifts or is cancelled.
    const Case cases[] = {
        { "released, finger moves then lifts", false, true },
        { "released, finger moves then is cancelled", false, false },
        { "kept by its owner, finger moves then lifts", true, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto scroll = make<ScrollView>(Rect { 0, 0, 320, 568 });
        scroll->setContentSize({ 320, 2000 });
        auto outer = std::make_shared<TapGestureRecognizer>();
        int outerTaps = 0;
        outer->addTarget([&](GestureRecognizer&) { ++outerTaps; });
        window->addGestureRecognizer(outer);
        window->addSubview(scroll);
        auto button = make<Button>(Rect { 20, 100, 200, 60 });
        scroll->addSubview(button);
        // In the kept case, owner is the only strong reference apart from the view hierarchy once
        // the local pointers are reset below.
        std::shared_ptr<ScrollView> owner = c.keptElsewhere ? scroll : nullptr;
        std::weak_ptr<ScrollView> watched = scroll;
        // The action locks a weak_ptr so that the button's target does not itself keep the scroll
        // view alive.
        button->addTarget(ControlEvent::TouchDown, [&](Control&) {
            if (auto s = watched.lock())
                s->removeFromSuperview();
        });
        // Drops the local pointers so that the window's hierarchy decides how long the scroll view
        // and the button live.
        scroll.reset();
        button.reset();

        window->sendTouch(TouchPhase::Began, { 100, 130 }, clock->now());
        // The TouchDown action removes the scroll view under the finger, so it is freed in the
        // middle of the touch unless owner holds it.
        EXPECT_EQ(watched.expired(), !c.keptElsewhere);
        // Moving up by 10, then 40, then 90 points from y 130 goes too far for a tap while the
        // touch is still tied to the removed view.
        for (double y : { 120.0, 90.0, 40.0 }) {
            advance(0.02);
            window->sendTouch(TouchPhase::Moved, { 100, y }, clock->now());
        }
        window->sendTouch(c.lift ? TouchPhase::Ended : TouchPhase::Cancelled, { 100, 40 }, clock->now());
        // Whether the touch is lifted or cancelled, the window must no longer track it.
        EXPECT_FALSE(window->isTouchActive());
        if (owner) {
            EXPECT_EQ(owner->contentOffset(), (Point { 0, 0 })) << "a scroll view out of the window is not dragged";
            EXPECT_FALSE(owner->isDragging());
        }
        EXPECT_EQ(outerTaps, 0) << "the finger moved too far for a tap";

        // Removes the tap recognizer so that the follow-up drag tests only the new scroll view.
        window->removeGestureRecognizer(outer.get());
        auto next = make<ScrollView>(Rect { 0, 0, 320, 568 });
        next->setContentSize({ 320, 2000 });
        window->addSubview(next);
        // Dragging up by 100 points should scroll the new view, which shows that the earlier touch
        // left no stale state behind.
        drag({ 100, 300 }, { 100, 200 });
        EXPECT_GT(next->contentOffset().y, 0) << "the next touch scrolls as usual";
        next->removeFromSuperview();
        // Moves the manual clock forward 2 seconds so that anything the drag scheduled has run
        // before the next case builds a new hierarchy.
        advance(2);
    }
}

namespace {

// Rows that reload the table from didSelect, as a list that refills itself on a tap does.
class ReloadingRows : public TableViewDataSource, public TableViewDelegate {
public:
    // The row count changes on every selection: 30, 15, 7, 3, 1, then back to 30.
    long rows { 30 };
    std::vector<IndexPath> selected;
    long numberOfRowsInSection(TableView&, long) override { return rows; }
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& table, IndexPath path) override
    {
        auto cell = table.dequeueReusableCellWithIdentifier("row", path);
        // The cell text is the row count followed by the row index, so the tests can tell which
        // reload produced a cell.
        cell->textLabel()->setText(std::to_string(rows) + "/" + std::to_string(path.row));
        return cell;
    }
    void didSelectRowAtIndexPath(TableView& table, IndexPath path) override
    {
        selected.push_back(path);
        rows = rows > 1 ? rows / 2 : 30;
        // Reloading and laying out inside didSelect recycles the tapped cell while its touch is
        // still being delivered.
        table.reloadData();
        table.layoutIfNeeded();
        // onSelect runs after the reload, so it sees the new rows.
        if (onSelect)
            onSelect(table);
    }
    std::function<void(TableView&)> onSelect;
};

}

TEST_F(TouchLifetimeTest, ReloadingFromDidSelectRecyclesTheTappedCell)
{
    auto rows = std::make_shared<ReloadingRows>();
    auto table = make<TableView>(Rect { 0, 0, 320, 568 });
    table->setDataSource(rows);
    table->setDelegate(rows);
    window->addSubview(table);
    table->layoutIfNeeded();

    // The taps at y 10 and y 60 land on rows 0 and 1, as the checks below expect.
    tap({ 100, 10 });
    tap({ 100, 60 });
    ASSERT_EQ(rows->selected.size(), 2u);
    EXPECT_EQ(rows->selected[0].row, 0);
    EXPECT_EQ(rows->selected[1].row, 1);
    // Two selections took the count from 30 to 15 to 7, so all seven rows fit and the last one
    // reads "7/6".
    EXPECT_EQ(table->visibleCells().size(), 7u);
    EXPECT_EQ(table->cellForRowAtIndexPath({ 0, 6 })->textLabel()->text(), "7/6");

    // The tapped table itself goes in didSelect.
    std::weak_ptr<TableView> watched = table;
    // On the next selection the table removes itself from the window; after table.reset() the
    // hierarchy was its only owner, so it is freed during its own didSelect.
    rows->onSelect = [](TableView& t) { t.removeFromSuperview(); };
    table.reset();
    tap({ 100, 10 });
    // The third selection is still recorded, even though the table is gone by the time the touch
    // ends.
    EXPECT_EQ(rows->selected.size(), 3u);
    EXPECT_TRUE(watched.expired());
    EXPECT_FALSE(window->isTouchActive());
}

namespace {

// A screen that loads as the application's screens do: a progress overlay on its view, a GET
// whose completion keeps the screen until it runs, fills the table, hides the overlay.
class LoadingScreen : public ViewController {
public:
    // The URL that viewDidLoad sends its GET to; the test sets it before the screen is pushed.
    std::string address;
    // Points at a log owned by the test; the completion writes to it, so the log must outlive the
    // request.
    std::vector<std::string>* log { nullptr };
    std::shared_ptr<TableView> table;

protected:
    // Lays out the table, shows the overlay, then starts the request; the completion later fills
    // the same table and hides the same overlay.
    void viewDidLoad() override
    {
        table = make<TableView>(view()->bounds());
        view()->addSubview(table);
        ProgressHUD::showHUDAddedTo(*view(), Animated::No);
        // The manager is a local, but the test expects its completion to run after viewDidLoad
        // returns.
        RequestManager manager;
        manager.setResponseKind(ResponseKind::Raw);
        manager.get(
            address,
            [screen = self<LoadingScreen>()](const RequestManager::Reply& reply) {
                // Records whether the screen was still in a navigation stack when the reply came.
                screen->log->push_back(screen->navigationController() ? "done on screen" : "done off screen");
                screen->table->reloadData();
                ProgressHUD::hideHUDForView(*screen->view(), Animated::Yes);
                screen->log->push_back(reply.body);
            },
            [](const URLError&) {});
    }
};

}

TEST_F(TouchLifetimeTest, AScreenPoppedWhileItsRequestIsOutIsFreedAfterTheCompletion)
{
    test_support::LoopbackServer server;
    // With holdAt 0 the test expects the server to hold /list without answering until release();
    // held() counts the requests it is holding.
    server.set("/list", { .body = "rows", .holdAt = 0 });
    auto nav = make<NavigationController>(make<ViewController>());
    window->setRootViewController(nav);
    std::vector<std::string> log;
    std::weak_ptr<LoadingScreen> watched;
    {
        auto screen = make<LoadingScreen>();
        screen->address = server.url("/list");
        screen->log = &log;
        watched = screen;
        nav->pushViewController(screen, Animated::Yes);
        window->layoutPass();
    }
    // Waits up to 10 for the request to reach the server, so the pop below really happens while
    // the request is out.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return server.held() == 1; }, 10));
    nav->popViewController(Animated::Yes);
    advance(1);
    EXPECT_EQ(nav->viewControllers().size(), 1u);
    // Popped and given a second to animate, the screen should still be alive, because only the
    // completion's capture holds it now.
    EXPECT_FALSE(watched.expired()) << "the request keeps its screen until it answers";

    server.release();
    // Waits until no request is in flight, which means the completion has been handed its reply.
    ASSERT_TRUE(RunLoop::main().runUntil([] { return net::inFlight() == 0; }, 10));
    advance(1);
    // The completion ran after the pop, so it reports "done off screen" and then the body.
    EXPECT_EQ(log, (std::vector<std::string> { "done off screen", "rows" }));
    EXPECT_TRUE(watched.expired()) << "nothing keeps the screen once its completion has run";
    // A tap where the freed screen's table used to be must not reach any of its views.
    tap({ 160, 300 });
    window->setRootViewController(nullptr);
}

}
