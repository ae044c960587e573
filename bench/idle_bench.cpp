// The application idle in its shell: how often the main thread wakes up on a static screen (the
// sign-in screen) and on the home screen (whose banner turns a page every five seconds), and how
// soon work posted from another thread (as a network completion is) runs on the main thread.
// With SDL's dummy video driver, and in an X session when Xvfb is there.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "BenchApp.h"
#include "XServer.h"
#include "app/AppDelegate.h"
#include "kit/core/RunLoop.h"
#include "kit/shell/Shell.h"

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct IdleFigures {
    double wakeupsPerSecond { 0 };
    double medianDelayMs { 0 };
    double maxDelayMs { 0 };
    bool ran { false };
};

// Runs the application in its shell for `runFor` seconds. The main thread's passes are counted
// from one second after the first pass for `quiet` seconds; then `posts` pieces of work are
// posted from another thread, 50 ms apart, each noting how long it waited to run.
IdleFigures runIdle(bench::SignedIn signedIn, const bench::XSession* session, double quiet, int posts)
{
    bench::AppHome home(signedIn);
    bench::VideoTarget target(session);
    auto& loop = kit::RunLoop::main();
    loop.reset();
    loop.setClock(nullptr);

    std::mutex mutex;
    std::vector<Clock::time_point> passes;
    std::atomic<bool> started { false };
    Clock::time_point firstPass;
    auto observer = loop.addPassObserver([&] {
        std::lock_guard lock(mutex);
        if (passes.empty())
            firstPass = Clock::now();
        passes.push_back(Clock::now());
        started = true;
    });
    std::vector<double> delays;
    std::thread poster([&] {
        auto begun = Clock::now();
        while (!started && secondsSince(begun) < 20)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        Clock::time_point first;
        {
            std::lock_guard lock(mutex);
            first = firstPass;
        }
        std::this_thread::sleep_until(first + std::chrono::duration<double>(1 + quiet));
        for (int i = 0; i < posts; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            auto postedAt = Clock::now();
            loop.post([&delays, postedAt] { delays.push_back(secondsSince(postedAt) * 1000); });
        }
    });
    kit::ShellOptions options;
    options.screen = { 375, 667 };
    options.runFor = 1 + quiet + 0.05 * posts + 0.5;
    int status = kit::runShell([] { tamsola::AppDelegate::launch(); }, options);
    poster.join();

    IdleFigures figures;
    figures.ran = status == 0 && !passes.empty();
    int wakeups = 0;
    for (auto& pass : passes) {
        double at = std::chrono::duration<double>(pass - firstPass).count();
        if (at >= 1 && at < 1 + quiet)
            ++wakeups;
    }
    figures.wakeupsPerSecond = wakeups / quiet;
    if (!delays.empty()) {
        std::sort(delays.begin(), delays.end());
        figures.medianDelayMs = delays[delays.size() / 2];
        figures.maxDelayMs = delays.back();
    }
    return figures;
}

void report(benchmark::State& state, const IdleFigures& figures)
{
    if (!figures.ran) {
        state.SkipWithError("the shell did not run");
        return;
    }
    state.counters["wakeups_per_s"] = figures.wakeupsPerSecond;
    state.counters["post_to_run_median_ms"] = figures.medianDelayMs;
    state.counters["post_to_run_max_ms"] = figures.maxDelayMs;
}

}

static void BM_IdleSignInScreen(benchmark::State& state)
{
    IdleFigures figures;
    for (auto _ : state)
        figures = runIdle(bench::SignedIn::No, nullptr, 2, 20);
    report(state, figures);
}
BENCHMARK(BM_IdleSignInScreen)->Unit(benchmark::kSecond)->Iterations(1);

static void BM_IdleSignInScreenX11(benchmark::State& state)
{
    bench::XSession session;
    if (!session.running()) {
        state.SkipWithError("no Xvfb or no dbus-daemon");
        for (auto _ : state) {
        }
        return;
    }
    IdleFigures figures;
    for (auto _ : state)
        figures = runIdle(bench::SignedIn::No, &session, 2, 20);
    report(state, figures);
}
BENCHMARK(BM_IdleSignInScreenX11)->Unit(benchmark::kSecond)->Iterations(1);

// Five seconds hold one page turn of the banner (a few frames of animation).
static void BM_IdleHomeScreen(benchmark::State& state)
{
    IdleFigures figures;
    for (auto _ : state)
        figures = runIdle(bench::SignedIn::Yes, nullptr, 5, 10);
    report(state, figures);
}
BENCHMARK(BM_IdleHomeScreen)->Unit(benchmark::kSecond)->Iterations(1);
