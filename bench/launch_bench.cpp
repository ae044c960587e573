// Launch of the application as a whole process in an X session (a private Xvfb with a session
// bus), against the stand-in server: from the start of the process to its exit after its first frame
// (--run-for 0.01), less the application's one-second launch pause. Signed out (the sign-in
// screen) and signed in (the home screen, which starts its requests). Whole-process figures:
// they include loading the program and shutting it down.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "BenchApp.h"
#include "XServer.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Runs the application once; the whole process's wall seconds, or a negative number when it
// failed.
double launchOnce(const bench::XSession& session, const std::string& home)
{
    std::vector<std::string> variables;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        for (const char* dropped : { "DISPLAY=", "SDL_VIDEODRIVER=", "TAMSOLA_", "DBUS_SESSION_BUS_ADDRESS=" }) {
            if (entry.rfind(dropped, 0) == 0) {
                entry.clear();
                break;
            }
        }
        if (!entry.empty())
            variables.push_back(entry);
    }
    variables.push_back("DISPLAY=" + session.x.display());
    variables.push_back("DBUS_SESSION_BUS_ADDRESS=" + session.bus.address());
    variables.push_back("TAMSOLA_SERVER_URL=" + bench::server().baseUrl());
    variables.push_back("TAMSOLA_HOME=" + home);
    std::vector<char*> envp;
    for (auto& v : variables)
        envp.push_back(v.data());
    envp.push_back(nullptr);
    std::string program = TAMSOLA_APP_PATH;
    std::string runFor = "--run-for";
    std::string duration = "0.01";
    char* argv[] = { program.data(), runFor.data(), duration.data(), nullptr };

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    auto start = Clock::now();
    pid_t pid;
    int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

void launch(benchmark::State& state, bench::SignedIn signedIn)
{
    bench::XSession session;
    if (!session.running()) {
        state.SkipWithError("no Xvfb or no dbus-daemon");
        for (auto _ : state) {
        }
        return;
    }
    std::vector<double> beyondPause;
    for (auto _ : state) {
        bench::AppHome home(signedIn);
        double seconds = launchOnce(session, home.path());
        if (seconds < 0) {
            state.SkipWithError("the application did not run");
            return;
        }
        beyondPause.push_back((seconds - 1.0) * 1000);
    }
    std::sort(beyondPause.begin(), beyondPause.end());
    state.counters["beyond_pause_median_ms"] = beyondPause[beyondPause.size() / 2];
    state.counters["beyond_pause_min_ms"] = beyondPause.front();
    state.counters["beyond_pause_max_ms"] = beyondPause.back();
}

}

static void BM_LaunchX11SignedOut(benchmark::State& state)
{
    launch(state, bench::SignedIn::No);
}
BENCHMARK(BM_LaunchX11SignedOut)->Unit(benchmark::kMillisecond)->Iterations(5);

static void BM_LaunchX11SignedIn(benchmark::State& state)
{
    launch(state, bench::SignedIn::Yes);
}
BENCHMARK(BM_LaunchX11SignedIn)->Unit(benchmark::kMillisecond)->Iterations(5);
