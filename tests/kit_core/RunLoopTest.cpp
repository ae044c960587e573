#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "kit/core/DateFormat.h"
#include "kit/core/NotificationCenter.h"
#include "kit/core/Observable.h"
#include "kit/core/RunLoop.h"

using namespace kit;

class RunLoopTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RunLoop::main().adoptCurrentThread();
        RunLoop::main().reset();
        RunLoop::main().setClock(clock);
    }
    void TearDown() override
    {
        RunLoop::main().reset();
        RunLoop::main().setClock(nullptr);
    }
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
};

TEST_F(RunLoopTest, ManualClockFiresTimersInTimeOrder)
{
    auto& loop = RunLoop::main();
    std::vector<std::string> fired;
    loop.schedule(2, [&] { fired.push_back("overlay closed"); });
    loop.schedule(0.3, [&] { fired.push_back("animation done"); });
    int ticks = 0;
    auto tick = loop.scheduleRepeating(0.05, [&](Timer& t) {
        if (++ticks == 10)
            t.invalidate();
    });
    double start = clock->now();

    loop.advance(0.29);
    EXPECT_TRUE(fired.empty());
    loop.advance(0.01);
    EXPECT_EQ(fired, std::vector<std::string> { "animation done" });
    loop.advance(5);
    EXPECT_EQ(fired, (std::vector<std::string> { "animation done", "overlay closed" }));
    EXPECT_EQ(ticks, 10);
    EXPECT_FALSE(tick->isValid());
    EXPECT_DOUBLE_EQ(clock->now(), start + 5.3);
}

TEST_F(RunLoopTest, InvalidatedTimerNeverFiresAndPostsFromOtherThreadsRunOnMain)
{
    auto& loop = RunLoop::main();
    bool fired = false;
    loop.schedule(1, [&] { fired = true; })->invalidate();
    loop.advance(2);
    EXPECT_FALSE(fired);

    std::thread::id ranOn;
    std::thread worker([&] { loop.post([&] { ranOn = std::this_thread::get_id(); }); });
    worker.join();
    EXPECT_TRUE(loop.runUntil([&] { return ranOn != std::thread::id(); }, 2));
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST_F(RunLoopTest, ASleepingLoopWakesForWorkFromAnotherThreadAndTellsTheHost)
{
    auto& loop = RunLoop::main();
    loop.setClock(nullptr);
    std::atomic<int> hostWoken { 0 };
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
    loop.runOnce(30);
    worker.join();
    EXPECT_TRUE(ran);
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(20)) << "woken by the post, not by the time limit";
    EXPECT_EQ(hostWoken, 1);

    std::thread waker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        loop.wakeUp();
    });
    began = std::chrono::steady_clock::now();
    loop.waitForWork(30);
    waker.join();
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(20));
    loop.setWakeHandler(nullptr);
}

TEST(NotificationCenter, DeliversInOrderUntilTokenDies)
{
    NotificationCenter center;
    std::vector<std::string> seen;
    auto first = center.observe("排行榜刷新", [&](const Notification& n) { seen.push_back("a:" + n.userInfo["grade"].description()); });
    std::optional<ObserverToken> second = center.observe("排行榜刷新", [&](const Notification&) { seen.push_back("b"); });
    auto other = center.observe("推荐朗读刷新", [&](const Notification&) { seen.push_back("other"); });

    center.post("排行榜刷新", {}, Value::dictionary({ { "grade", "3" } }));
    second.reset();
    center.post("排行榜刷新");
    EXPECT_EQ(seen, (std::vector<std::string> { "a:3", "b", "a:(null)" }));
    EXPECT_EQ(center.observerCount("排行榜刷新"), 1u);
}

TEST(Observable, ReportsOldAndNewValue)
{
    Observable<double> progress(0);
    std::vector<std::pair<double, double>> changes;
    {
        auto token = progress.observe([&](double o, double n) { changes.emplace_back(o, n); });
        progress = 0.5;
        progress = 1;
    }
    progress = 0;
    EXPECT_EQ(changes, (std::vector<std::pair<double, double>> { { 0, 0.5 }, { 0.5, 1 } }));
}

TEST(DateFormat, PatternsInLocalAndUtc)
{
    setenv("TZ", "Asia/Shanghai", 1);
    tzset();
    // 2020-12-31 17:30:05 UTC is 2021-01-01 01:30:05 in UTC+8; the week-based year would differ.
    double t = 1609435805;
    EXPECT_EQ(formatDate(t, "yyyyMMddHHmmss"), "20210101013005");
    EXPECT_EQ(formatDate(t, "yyyy-MM-dd"), "2021-01-01");
    EXPECT_EQ(formatDate(t, "yyyy-MM-dd HH:mm:ss +0000", TimeZone::Utc), "2020-12-31 17:30:05 +0000");
}
