#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "kit/core/Clock.h"
#include "kit/core/ObserverToken.h"
#include "kit/core/Timer.h"

namespace kit {

// The main thread's loop: a queue of work (post() is safe from any thread), delayed work and
// timers on a Clock, and observers that run after each pass (the shell repaints there).
// Everything but post(), quit() and wakeUp() belongs to the main thread. A waiting loop sleeps
// on an eventfd: work posted from another thread wakes it at once, and so does wakeUp(),
// which is safe to call from a signal handler.
class RunLoop {
public:
    static RunLoop& main();

    void setClock(std::shared_ptr<Clock>);
    Clock& clock() const { return *m_clock; }
    double now() const { return m_clock->now(); }

    void post(std::function<void()>);
    // Called (on the posting thread) for every post from a thread other than the main thread,
    // so that a host waiting somewhere else (the window system's event queue) wakes up too.
    void setWakeHandler(std::function<void()>);
    // Timers that belong to an owner: they run until the returned handle goes or is stopped.
    // A repeating action may stop its own timer through the Timer it is given.
    TimerHandle schedule(double delay, std::function<void()>);
    TimerHandle scheduleRepeating(double interval, std::function<void(Timer&)>);
    // Work that belongs to no owner: it runs once after `delay` seconds, nothing stops it, and
    // it keeps what it captures until then.
    void postAfter(double delay, std::function<void()>);

    // Runs what is due, then waits up to maxWait real seconds for posted work (on the system
    // clock also for the next timer). Returns true when anything ran.
    bool runOnce(double maxWait = 0);
    // Runs until quit(), sleeping until the next timer or posted work.
    void run();
    void quit();
    bool quitRequested() const;
    // Sleeps until work is posted, wakeUp() or quit() is called, or `seconds` of real time pass
    // (a negative `seconds` waits without a limit). Returns at once when work is waiting.
    void waitForWork(double seconds);
    // Ends a waitForWork() early. Async-signal-safe.
    void wakeUp();

    // Manual clock only: moves time on by seconds, firing timers in time order on the way and
    // running posted work between them.
    void advance(double seconds);
    // Manual clock only: as advance(), up to an absolute time (no rounding drift over steps).
    void advanceTo(double time);
    // Runs posted work until pred() holds or realTimeout seconds of real time pass.
    bool runUntil(const std::function<bool()>& pred, double realTimeout);

    bool isMainThread() const { return std::this_thread::get_id() == m_mainThread; }
    // Claims the calling thread as the main thread (tests and the shell call it at start).
    void adoptCurrentThread() { m_mainThread = std::this_thread::get_id(); }

    // Drops all pending work and timers (between tests).
    void reset();

    size_t pendingPosts() const;
    size_t scheduledTimers() const { return m_timers.size(); }
    std::optional<double> nextFireTime() const;

    [[nodiscard]] ObserverToken addPassObserver(std::function<void()>);

private:
    friend class Timer;
    RunLoop();
    ~RunLoop() { dropTimers(); }
    std::shared_ptr<Timer> addTimer(double fireTime, double interval, std::function<void(Timer&)>);
    void enqueue(const std::shared_ptr<Timer>&);
    void forget(const Timer&);
    void dropTimers();
    bool drainPosted();
    bool fireDueTimers();
    void notifyPass();

    std::shared_ptr<Clock> m_clock;
    std::thread::id m_mainThread;
    mutable std::mutex m_mutex;
    int m_wakeFd { -1 };
    bool m_sleeping { false };
    std::shared_ptr<const std::function<void()>> m_wakeHandler;
    std::deque<std::function<void()>> m_posted;
    std::multimap<std::pair<double, uint64_t>, std::shared_ptr<Timer>> m_timers;
    uint64_t m_sequence { 0 };
    std::atomic<bool> m_quit { false };
    std::map<uint64_t, std::function<void()>> m_passObservers;
    uint64_t m_nextObserver { 0 };
};

}
