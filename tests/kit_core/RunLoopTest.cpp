/*
 * Tests kit's main run loop together with its timers, timer handles, posting and waking across
 * threads, and a few other kit core pieces: WorkQueue, NotificationCenter, Observable and
 * formatDate. The fixture binds RunLoop::main() to the test thread, clears it, and gives it a
 * ManualClock, so that advance() moves time forward and fires due timers in time order. TearDown
 * clears the loop again and removes the clock. The timer tests hold that a timer runs only as long
 * as the TimerHandle that owns it, while work given to postAfter has no handle and runs when it
 * falls due.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "kit/core/DateFormat.h"
#include "kit/core/NotificationCenter.h"
#include "kit/core/Observable.h"
#include "kit/core/RunLoop.h"
#include "kit/core/WorkQueue.h"

using namespace kit;

class RunLoopTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Binds the main loop to the thread the test runs on; the cross-thread tests then check
        // that posted work runs on this thread.
        RunLoop::main().adoptCurrentThread();
        RunLoop::main().reset();
        RunLoop::main().setClock(clock);
    }
    void TearDown() override
    {
        RunLoop::main().reset();
        RunLoop::main().setClock(nullptr);
    }
    // Each test gets its own clock, so time starts afresh in every test.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
};

TEST_F(RunLoopTest, ManualClockFiresTimersInTimeOrder)
{
    auto& loop = RunLoop::main();
    std::vector<std::string> fired;
    // Three timers are set: a posted action at 2 s, a one-shot at 0.3 s, and a 0.05 s repeating
    // timer that stops itself on its tenth tick, at 0.5 s.
    loop.postAfter(2, [&] { fired.push_back("overlay closed"); });
    auto animation = loop.schedule(0.3, [&] { fired.push_back("animation done"); });
    int ticks = 0;
    // The repeating timer invalidates itself through the Timer passed to its callback, with no
    // need for the handle.
    auto tick = loop.scheduleRepeating(0.05, [&](Timer& t) {
        if (++ticks == 10)
            t.invalidate();
    });
    double start = clock->now();

    // 0.29 s is short of the 0.3 s timer. The next 0.01 s reaches its fire time.
    loop.advance(0.29);
    EXPECT_TRUE(fired.empty());
    loop.advance(0.01);
    EXPECT_EQ(fired, std::vector<std::string> { "animation done" });
    // Five more seconds covers the 2 s post and the remaining ticks. The clock then stands at 0.29
    // + 0.01 + 5 = 5.3 s after the start.
    loop.advance(5);
    EXPECT_EQ(fired, (std::vector<std::string> { "animation done", "overlay closed" }));
    EXPECT_EQ(ticks, 10);
    EXPECT_FALSE(tick.isActive());
    EXPECT_FALSE(animation.isActive()) << "a one-shot timer is done once it has fired";
    EXPECT_DOUBLE_EQ(clock->now(), start + 5.3);
}

TEST_F(RunLoopTest, StoppedTimerNeverFiresAndPostsFromOtherThreadsRunOnMain)
{
    auto& loop = RunLoop::main();
    bool fired = false;
    auto timer = loop.schedule(1, [&] { fired = true; });
    // A timer stopped before its fire time is dropped, so advancing past that time runs nothing.
    timer.stop();
    loop.advance(2);
    EXPECT_FALSE(fired);

    std::thread::id ranOn;
    // The action is posted from another thread. runUntil pumps the main loop until the condition
    // holds or the limit of 2 runs out.
    std::thread worker([&] { loop.post([&] { ranOn = std::this_thread::get_id(); }); });
    worker.join();
    EXPECT_TRUE(loop.runUntil([&] { return ranOn != std::thread::id(); }, 2));
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST_F(RunLoopTest, ATimerRunsAsLongAsTheHandleThatOwnsIt)
{
    auto& loop = RunLoop::main();
    // Each case acts on the handle after the first tick. It gives the ticks expected in the next
    // second (4 at one tick every 0.25 s, or 0 once the timer is gone) and which handles should be
    // active afterwards.
    struct Case {
        const char* name;
        // Does something to the handle of a timer that ticks every 0.25 s, after its first tick.
        void (*act)(TimerHandle& handle, TimerHandle& other);
        int ticksAfter;
        bool handleActive;
        bool otherActive;
    };
    const Case cases[] = {
        { "left alone", [](TimerHandle&, TimerHandle&) {}, 4, true, false },
        { "stopped", [](TimerHandle& h, TimerHandle&) { h.stop(); }, 0, false, false },
        { "destroyed", [](TimerHandle& h, TimerHandle&) { TimerHandle gone = std::move(h); }, 0, false, false },
        { "another timer assigned over it", [](TimerHandle& h, TimerHandle&) { h = RunLoop::main().schedule(100, [] {}); }, 0, true, false },
        { "moved to another handle", [](TimerHandle& h, TimerHandle& other) { other = std::move(h); }, 4, false, true },
        { "moved-from handle stopped and reassigned",
            [](TimerHandle& h, TimerHandle& other) {
                other = std::move(h);
                h.stop();
                h = TimerHandle();
            },
            4, false, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int ticks = 0;
        auto handle = loop.scheduleRepeating(0.25, [&](Timer&) { ++ticks; });
        TimerHandle other;
        // The first tick comes at 0.25 s, before the case acts on the handle.
        loop.advance(0.25);
        ASSERT_EQ(ticks, 1);
        c.act(handle, other);
        EXPECT_EQ(handle.isActive(), c.handleActive);
        EXPECT_EQ(other.isActive(), c.otherActive);
        loop.advance(1);
        EXPECT_EQ(ticks, 1 + c.ticksAfter);
        // Stopping both handles and advancing again must add no ticks and leave no timer pending,
        // so nextFireTime is empty.
        handle.stop();
        other.stop();
        loop.advance(1);
        EXPECT_EQ(ticks, 1 + c.ticksAfter);
        EXPECT_EQ(loop.nextFireTime(), std::nullopt);
    }
}

TEST_F(RunLoopTest, ARepeatingTimerStoppedFromItsOwnCallbackFiresNoMore)
{
    auto& loop = RunLoop::main();
    struct Owner {
        TimerHandle timer;
        int ticks { 0 };
    };
    // Stopped through its handle, by dropping the handle, and by the owner that goes.
    for (int way = 0; way < 3; ++way) {
        SCOPED_TRACE(way);
        auto owner = std::make_shared<Owner>();
        std::weak_ptr<Owner> watched = owner;
        int ticks = 0;
        // owner is captured by reference, so in the third way the callback resets the last
        // shared_ptr, destroying the Owner and its handle from inside the timer's own callback.
        owner->timer = loop.scheduleRepeating(0.05, [&](Timer&) {
            if (++ticks < 3)
                return;
            if (way == 0)
                owner->timer.stop();
            else if (way == 1)
                owner->timer = TimerHandle();
            else
                owner.reset();
        });
        // A second of 0.05 s ticks would be 20 ticks; a count of 3 shows that each way of stopping
        // takes effect at once.
        loop.advance(1);
        EXPECT_EQ(ticks, 3);
        EXPECT_EQ(loop.nextFireTime(), std::nullopt);
        // Only the third way frees the Owner; the other two keep it alive through the local owner.
        EXPECT_EQ(watched.expired(), way == 2);
    }
}

TEST_F(RunLoopTest, AStoppedTimerLetsGoOfWhatItsActionHolds)
{
    auto& loop = RunLoop::main();
    auto held = std::make_shared<int>(7);
    std::weak_ptr<int> watched = held;
    // The action's copy of held is now the only owner of the int, as the next lines show.
    auto timer = loop.schedule(60, [held] {});
    held.reset();
    EXPECT_FALSE(watched.expired());
    // Stopping the timer must destroy its action, and with it the last owner of the int.
    timer.stop();
    EXPECT_TRUE(watched.expired());

    bool ran = false;
    loop.postAfter(0.5, [&] { ran = true; });
    loop.advance(0.5);
    EXPECT_TRUE(ran) << "delayed work has no handle to lose";
}

TEST_F(RunLoopTest, ASleepingLoopWakesForWorkFromAnotherThreadAndTellsTheHost)
{
    auto& loop = RunLoop::main();
    // The clock is removed so that the loop waits in real time.
    loop.setClock(nullptr);
    std::atomic<int> hostWoken { 0 };
    // The handler counts the wake-ups passed on to the host.
    loop.setWakeHandler([&] { ++hostWoken; });
    loop.post([] {});
    EXPECT_EQ(hostWoken, 0) << "the main thread's own posts need no waking";
    loop.runOnce(0);

    auto began = std::chrono::steady_clock::now();
    bool ran = false;
    std::thread worker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        loop.post([&] { ran = true; });
    });
    // runOnce(30) may wait for up to 30 seconds. The worker's post about 50 ms in must end the
    // wait.
    loop.runOnce(30);
    worker.join();
    EXPECT_TRUE(ran);
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(20)) << "woken by the post, not by the time limit";
    // A single post from another thread gives exactly one host wake-up.
    EXPECT_EQ(hostWoken, 1);

    std::thread waker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        loop.wakeUp();
    });
    began = std::chrono::steady_clock::now();
    // waitForWork must return on wakeUp alone, with no work posted.
    loop.waitForWork(30);
    waker.join();
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(20));
    loop.setWakeHandler(nullptr);
}

// The application's end waits for the decoding thread this way before the process tears down.
TEST(WorkQueue, WaitUntilIdleReturnsOnlyOnceTheRunningAndQueuedTasksHaveRun)
{
    WorkQueue queue;
    std::atomic<bool> started { false }, release { false };
    std::atomic<int> done { 0 };
    // The first task holds the queue's worker until release is set; the second task waits behind
    // it.
    queue.async([&] {
        started = true;
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ++done;
    });
    queue.async([&] { ++done; });
    // Waiting until the first task has started means waitUntilIdle is called while a task is
    // running and another is queued.
    while (!started)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        release = true;
    });
    queue.waitUntilIdle();
    EXPECT_EQ(done, 2);
    releaser.join();
    // A second wait, on a queue that is already idle, must also return.
    queue.waitUntilIdle();
}

TEST(NotificationCenter, DeliversInOrderUntilTokenDies)
{
    NotificationCenter center;
    std::vector<std::string> seen;
    // A missing key's description prints "(null)", which is where the third entry "a:(null)" comes
    // from.
    auto first = center.observe("排行榜刷新", [&](const Notification& n) { seen.push_back("a:" + n.userInfo["grade"].description()); });
    std::optional<ObserverToken> second = center.observe("排行榜刷新", [&](const Notification&) { seen.push_back("b"); });
    auto other = center.observe("推荐朗读刷新", [&](const Notification&) { seen.push_back("other"); });

    center.post("排行榜刷新", {}, Value::dictionary({ { "grade", "3" } }));
    // Resetting the optional destroys the token, so b does not see the second post.
    second.reset();
    center.post("排行榜刷新");
    // Observers of one name are called in the order they registered, a then b.
    EXPECT_EQ(seen, (std::vector<std::string> { "a:3", "b", "a:(null)" }));
    // Observers of other names are not counted, and b's has been removed.
    EXPECT_EQ(center.observerCount("排行榜刷新"), 1u);
}

TEST(Observable, ReportsOldAndNewValue)
{
    Observable<double> progress(0);
    std::vector<std::pair<double, double>> changes;
    {
        // Changes are reported only while the token lives, so the later assignment of 0 is not
        // recorded.
        auto token = progress.observe([&](double o, double n) { changes.emplace_back(o, n); });
        progress = 0.5;
        progress = 1;
    }
    progress = 0;
    EXPECT_EQ(changes, (std::vector<std::pair<double, double>> { { 0, 0.5 }, { 0.5, 1 } }));
}

TEST(DateFormat, PatternsInLocalAndUtc)
{
    // Sets the process time zone, so the local-time patterns below format in UTC+8.
    setenv("TZ", "Asia/Shanghai", 1);
    tzset();
    // 2020-12-31 17:30:05 UTC is 2021-01-01 01:30:05 in UTC+8; the week-based year would differ.
    double t = 1609435805;
    EXPECT_EQ(formatDate(t, "yyyyMMddHHmmss"), "20210101013005");
    EXPECT_EQ(formatDate(t, "yyyy-MM-dd"), "2021-01-01");
    // TimeZone::Utc formats in UTC whatever TZ says.
    EXPECT_EQ(formatDate(t, "yyyy-MM-dd HH:mm:ss +0000", TimeZone::Utc), "2020-12-31 17:30:05 +0000");
}
