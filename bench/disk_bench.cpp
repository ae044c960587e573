// The main thread while the application fetches through its cached GET and another process keeps
// the disk busy: 100 live GETs against the stand-in server, one after the other, each reply
// stored in the cache. The figure is the longest time the main thread could not answer: a probe
// is posted to it from another thread every millisecond and timed from posting to running. The
// same probe over as long a time with nothing to do gives the machine's own floor (a busy machine
// sometimes leaves the main thread unscheduled for a few milliseconds). A second benchmark times
// what the main thread does when the network status changes at launch (the application notes it
// in its preferences) while the disk is just as busy.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "BenchApp.h"
#include "app/AppDelegate.h"
#include "kit/core/RunLoop.h"
#include "kit/net/NetworkActivity.h"
#include "kit/net/Reachability.h"
#include "kit/store/FileWriteQueue.h"
#include "kit/testing/Driver.h"
#include "kit/testing/TestReachability.h"
#include "support/PerfectNetworkHandler.h"

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Another process that writes 8 MB at a time and flushes it to disk, over and over, beside the
// application's home folder.
class DiskWriter {
public:
    explicit DiskWriter(const std::string& folder)
        : m_path(folder + "/busy-disk")
    {
        m_pid = fork();
        if (m_pid != 0)
            return;
        int fd = open(m_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        std::vector<char> block(8 << 20, 'd');
        for (int round = 0; fd >= 0; ++round) {
            if (round % 16 == 0)
                (void)!lseek(fd, 0, SEEK_SET);
            if (write(fd, block.data(), block.size()) < 0)
                break;
            fdatasync(fd);
        }
        _exit(0);
    }
    ~DiskWriter()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        unlink(m_path.c_str());
    }

private:
    std::string m_path;
    pid_t m_pid { -1 };
};

}

static void BM_CachedGetsWhileTheDiskIsBusy(benchmark::State& state)
{
    auto& loop = kit::RunLoop::main();
    loop.adoptCurrentThread();
    loop.reset();
    loop.setClock(nullptr);
    bench::AppHome home(bench::SignedIn::No);
    std::string base = bench::server().baseUrl();
    double longestStall = 0;
    double longestIdle = 0;
    double seconds = 0;
    int completed = 0;
    for (auto _ : state) {
        DiskWriter writer(home.path());
        std::this_thread::sleep_for(std::chrono::milliseconds(200));

        std::atomic<bool> probing { true };
        std::vector<double> stalls;
        std::thread prober([&] {
            while (probing) {
                auto postedAt = Clock::now();
                loop.post([&stalls, postedAt] { stalls.push_back(millisecondsSince(postedAt)); });
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        auto idleStart = Clock::now();
        loop.runUntil([&] { return millisecondsSince(idleStart) > 300; }, 1);
        for (double stall : stalls)
            longestIdle = std::max(longestIdle, stall);
        stalls.clear();
        completed = 0;
        std::function<void(int)> fetch = [&](int page) {
            tamsola::PerfectNetworkHandler::getDataWithUrl(
                base + "/api/articles.json?grade_id=" + std::to_string(page % 6 + 1) + "&page=" + std::to_string(page),
                [&, page](const kit::Value&) {
                    if (++completed < 100)
                        fetch(page + 1);
                },
                [&, page] {
                    if (++completed < 100)
                        fetch(page + 1);
                });
        };
        auto start = Clock::now();
        fetch(1);
        loop.runUntil([&] { return completed >= 100; }, 120);
        seconds = millisecondsSince(start) / 1000;
        probing = false;
        prober.join();
        loop.runUntil([] { return kit::RunLoop::main().pendingPosts() == 0; }, 5);
        kit::FileWriteQueue::shared().waitUntilWritten();
        for (double stall : stalls)
            longestStall = std::max(longestStall, stall);
    }
    state.counters["gets"] = completed;
    state.counters["seconds"] = seconds;
    state.counters["longest_main_thread_stall_ms"] = longestStall;
    state.counters["longest_stall_doing_nothing_ms"] = longestIdle;
    loop.reset();
}
BENCHMARK(BM_CachedGetsWhileTheDiskIsBusy)->Unit(benchmark::kSecond)->Iterations(1);

// The launch's network status report and 19 changes after it, each handled on the main thread
// (the handler stores the status in the preferences); the figure is the longest of them.
static void BM_NetworkStatusChangeWhileTheDiskIsBusy(benchmark::State& state)
{
    bench::AppHome home(bench::SignedIn::No);
    auto reachability = std::dynamic_pointer_cast<kit::TestReachability>(kit::Reachability::shared());
    std::shared_ptr<tamsola::AppDelegate> app;
    kit::Driver driver([&app] { app = tamsola::AppDelegate::launch(); });
    driver.setSettledPredicate([] { return kit::net::inFlight() == 0; });
    driver.launch();
    driver.settle();
    double longest = 0;
    double total = 0;
    const int changes = 20;
    for (auto _ : state) {
        DiskWriter writer(home.path());
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        for (int i = 0; i < changes; ++i) {
            reachability->setStatus(i % 2 ? kit::NetworkStatus::ReachableViaWiFi : kit::NetworkStatus::ReachableViaWWAN);
            auto start = Clock::now();
            driver.advance(0);
            double took = millisecondsSince(start);
            longest = std::max(longest, took);
            total += took;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        kit::FileWriteQueue::shared().waitUntilWritten();
    }
    state.counters["longest_main_thread_ms"] = longest;
    state.counters["mean_main_thread_ms"] = total / changes;
    driver.settle();
    app.reset();
}
BENCHMARK(BM_NetworkStatusChangeWhileTheDiskIsBusy)->Unit(benchmark::kMillisecond)->Iterations(1);
