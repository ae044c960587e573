// The application idle in its shell: how often the process wakes up on a still screen, and how
// soon work posted from another thread (as a network completion is) runs on the main thread.
// The screens are the signed-out sign-in screen and the signed-in ones, reached by taps once the
// stand-in server's replies are on screen: the home screen (whose banner turns a page every five
// seconds), an article page, the recommended and rankings tabs, a recommended reading's detail
// page and the side menu. With SDL's dummy video driver, and in an X session when Xvfb is there.
//
// Wake-ups are counted by the kernel, not by the run loop: the voluntary context switches of the
// main thread (each one a sleep that something ended) and of every thread of the process but
// the benchmark's own and the in-process stand-in server's. Beside them, the run loop's passes
// (a frame of an animation is one).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <dirent.h>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "BenchApp.h"
#include "XServer.h"
#include "app/AppDelegate.h"
#include "kit/core/RunLoop.h"
#include "kit/shell/Shell.h"
#include "kit/ui/Touch.h"
#include "kit/ui/View.h"
#include "kit/ui/Window.h"

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

long currentThreadId()
{
    return static_cast<long>(syscall(SYS_gettid));
}

// One number from a line "name value" of a /proc file (-1 when absent).
long procField(const std::string& path, const std::string& name)
{
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line)) {
        if (line.compare(0, name.size(), name) == 0)
            return std::stol(line.substr(name.size()));
    }
    return -1;
}

long voluntarySwitches(long tid)
{
    return procField("/proc/self/task/" + std::to_string(tid) + "/status", "voluntary_ctxt_switches:");
}

std::set<long> threadIds()
{
    std::set<long> ids;
    if (DIR* tasks = opendir("/proc/self/task")) {
        while (dirent* entry = readdir(tasks)) {
            if (long tid = std::atol(entry->d_name); tid > 0)
                ids.insert(tid);
        }
        closedir(tasks);
    }
    return ids;
}

// Voluntary context switches of every thread of the process but those in `except`, by thread.
std::map<long, long> processSwitches(const std::set<long>& except)
{
    std::map<long, long> switches;
    if (DIR* tasks = opendir("/proc/self/task")) {
        while (dirent* entry = readdir(tasks)) {
            long tid = std::atol(entry->d_name);
            if (tid <= 0 || except.count(tid))
                continue;
            if (long count = voluntarySwitches(tid); count >= 0)
                switches[tid] = count;
        }
        closedir(tasks);
    }
    return switches;
}

// Switches between two samples, threads that started in between counted from zero.
long switchesBetween(const std::map<long, long>& before, const std::map<long, long>& after)
{
    long total = 0;
    for (auto& [tid, count] : after) {
        auto it = before.find(tid);
        total += count - (it == before.end() ? 0 : it->second);
    }
    return total;
}

// The frontmost view in sight whose text contains `text`, on the main thread.
kit::View* findShown(const std::string& text)
{
    kit::Window* window = kit::Window::keyWindow();
    kit::View* found = nullptr;
    std::function<void(kit::View&)> walk = [&](kit::View& view) {
        if (view.isHidden())
            return;
        std::string shown = view.visibleText();
        if (!shown.empty() && shown.find(text) != std::string::npos && !view.visibleRectInWindow().isEmpty())
            found = &view;
        for (auto& subview : view.subviews())
            walk(*subview);
    };
    if (window)
        walk(*window);
    return found;
}

// What the benchmark does to reach a screen: tap a view by its text (or a point), then wait
// until a text is in sight.
struct Step {
    std::string tap;
    kit::Point tapAt;
    std::string expect;
};

enum class Screen {
    SignIn,
    Home,
    Article,
    Recommended,
    Rankings,
    Detail,
    Menu,
};

std::vector<Step> stepsTo(Screen screen)
{
    const Step home { {}, {}, "静夜思" };
    const Step recommended { "推荐朗读", {}, "--" };
    switch (screen) {
    case Screen::SignIn:
        return { { {}, {}, "登录" } };
    case Screen::Home:
        return { home };
    case Screen::Article:
        return { home, { "静夜思", {}, "文章阅读" } };
    case Screen::Recommended:
        return { home, recommended };
    case Screen::Rankings:
        return { home, { "排行榜", {}, "班" } };
    case Screen::Detail:
        return { home, recommended, { "--", {}, "‹ 返回" } };
    case Screen::Menu:
        return { home, { {}, { 22, 42 }, "退出登录" } };
    }
    return {};
}

struct IdleFigures {
    double wakeupsPerSecond { 0 };
    double processWakeupsPerSecond { 0 };
    double passesPerSecond { 0 };
    double medianDelayMs { 0 };
    double maxDelayMs { 0 };
    bool ran { false };
    std::string failed;
};

// Runs the application in its shell, walks `steps` (each given up to 20 seconds), lets the screen
// come to rest for two seconds, counts wake-ups for `quiet` seconds, then posts `posts` pieces of
// work from another thread, 50 ms apart, each noting how long it waited to run, and quits.
IdleFigures runIdle(Screen screen, const bench::XSession* session, double quiet, int posts)
{
    bench::AppHome home(screen == Screen::SignIn ? bench::SignedIn::No : bench::SignedIn::Yes);
    bench::VideoTarget target(session);
    auto& loop = kit::RunLoop::main();
    loop.reset();
    loop.setClock(nullptr);

    std::atomic<long> mainThread { 0 };
    // The stand-in server's threads (and those of earlier runs) are not the application's.
    std::set<long> notTheApplication = threadIds();
    notTheApplication.erase(currentThreadId());
    std::atomic<long> passes { 0 };
    auto observer = loop.addPassObserver([&] { ++passes; });
    std::mutex mutex;
    std::vector<double> delays;
    IdleFigures figures;

    // Runs `work` on the main thread and waits for its answer.
    auto onMain = [&](std::function<bool()> work) {
        auto answer = std::make_shared<std::atomic<int>>(0);
        loop.post([answer, work] { *answer = work() ? 1 : 2; });
        auto begun = Clock::now();
        while (*answer == 0 && secondsSince(begun) < 10)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return *answer == 1;
    };
    auto touch = [&](kit::TouchPhase phase, kit::Point at) {
        onMain([phase, at, &loop] {
            if (auto* window = kit::Window::keyWindow())
                window->sendTouch(phase, at, loop.now());
            return true;
        });
    };

    std::thread script([&] {
        notTheApplication.insert(currentThreadId());
        auto begun = Clock::now();
        while (mainThread == 0 && secondsSince(begun) < 20)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        auto finish = [&] { loop.post([&loop] { loop.quit(); }); };
        for (const Step& step : stepsTo(screen)) {
            if (!step.tap.empty() || step.tapAt != kit::Point {}) {
                kit::Point at = step.tapAt;
                if (!step.tap.empty()) {
                    onMain([&] {
                        kit::View* view = findShown(step.tap);
                        if (view)
                            at = view->visibleRectInWindow().center();
                        return view != nullptr;
                    });
                }
                touch(kit::TouchPhase::Began, at);
                touch(kit::TouchPhase::Ended, at);
            }
            auto waiting = Clock::now();
            while (!onMain([&] { return findShown(step.expect) != nullptr; })) {
                if (secondsSince(waiting) > 20) {
                    figures.failed = "\"" + step.expect + "\" never came into sight";
                    finish();
                    return;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        }
        std::this_thread::sleep_for(std::chrono::seconds(2));

        long main = mainThread;
        long mainBefore = voluntarySwitches(main);
        auto processBefore = processSwitches(notTheApplication);
        long passesBefore = passes;
        std::this_thread::sleep_for(std::chrono::duration<double>(quiet));
        long mainWakeups = voluntarySwitches(main) - mainBefore;
        long processWakeups = switchesBetween(processBefore, processSwitches(notTheApplication));
        figures.passesPerSecond = (passes - passesBefore) / quiet;
        figures.wakeupsPerSecond = mainWakeups / quiet;
        figures.processWakeupsPerSecond = processWakeups / quiet;

        for (int i = 0; i < posts; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            auto postedAt = Clock::now();
            loop.post([&, postedAt] {
                std::lock_guard lock(mutex);
                delays.push_back(secondsSince(postedAt) * 1000);
            });
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        figures.ran = true;
        finish();
    });
    kit::ShellOptions options;
    options.screen = { 375, 667 };
    options.runFor = 120;
    int status = kit::runShell(
        [&] {
            mainThread = currentThreadId();
            tamsola::AppDelegate::launch();
        },
        options);
    script.join();

    figures.ran = figures.ran && status == 0;
    std::lock_guard lock(mutex);
    if (!delays.empty()) {
        std::sort(delays.begin(), delays.end());
        figures.medianDelayMs = delays[delays.size() / 2];
        figures.maxDelayMs = delays.back();
    }
    return figures;
}

void measure(benchmark::State& state, Screen screen, bool inX, double quiet)
{
    std::unique_ptr<bench::XSession> session;
    if (inX) {
        session = std::make_unique<bench::XSession>();
        if (!session->running()) {
            state.SkipWithError("no Xvfb or no dbus-daemon");
            for (auto _ : state) {
            }
            return;
        }
    }
    IdleFigures figures;
    for (auto _ : state)
        figures = runIdle(screen, session.get(), quiet, 10);
    if (!figures.ran) {
        state.SkipWithError(figures.failed.empty() ? "the shell did not run" : figures.failed.c_str());
        return;
    }
    state.counters["wakeups_per_s"] = figures.wakeupsPerSecond;
    state.counters["process_wakeups_per_s"] = figures.processWakeupsPerSecond;
    state.counters["passes_per_s"] = figures.passesPerSecond;
    state.counters["post_to_run_median_ms"] = figures.medianDelayMs;
    state.counters["post_to_run_max_ms"] = figures.maxDelayMs;
}

}

// Ten seconds on the home screen hold two page turns of the banner (a few frames each); five on
// the others.
#define IDLE_BENCHMARK(name, screen, quiet)                            \
    static void BM_Idle##name(benchmark::State& state)                 \
    {                                                                  \
        measure(state, screen, false, quiet);                          \
    }                                                                  \
    BENCHMARK(BM_Idle##name)->Unit(benchmark::kSecond)->Iterations(1); \
    static void BM_Idle##name##X11(benchmark::State& state)            \
    {                                                                  \
        measure(state, screen, true, quiet);                           \
    }                                                                  \
    BENCHMARK(BM_Idle##name##X11)->Unit(benchmark::kSecond)->Iterations(1);

IDLE_BENCHMARK(SignInScreen, Screen::SignIn, 3)
IDLE_BENCHMARK(HomeScreen, Screen::Home, 10)
IDLE_BENCHMARK(ArticlePage, Screen::Article, 5)
IDLE_BENCHMARK(RecommendedTab, Screen::Recommended, 5)
IDLE_BENCHMARK(RankingsTab, Screen::Rankings, 5)
IDLE_BENCHMARK(DetailPage, Screen::Detail, 5)
IDLE_BENCHMARK(Menu, Screen::Menu, 5)
