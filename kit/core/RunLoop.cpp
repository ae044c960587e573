/*
 * Runs the loop in passes: each pass drains posted work, fires timers due on the clock in (fire
 * time, sequence) order, waits on an eventfd only when nothing ran, and then calls the pass
 * observers. Other threads touch only the posted queue, the sleeping flag and the wake handler,
 * all under m_mutex, and they wake a sleeping loop by writing the eventfd. With a manual clock,
 * advanceTo() steps the clock to each due timer's own time in turn.
 */
#include "kit/core/RunLoop.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace kit {

RunLoop& RunLoop::main()
{
    // Never destroyed: threads that outlive the application's end (a decode, a helper program's
    // completion) may still post to it while the process's statics are being torn down.
    static auto* loop = new RunLoop;
    return *loop;
}

RunLoop::RunLoop()
    : m_clock(std::make_shared<SystemClock>())
    , m_mainThread(std::this_thread::get_id())
    , m_wakeFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
}

void RunLoop::setClock(std::shared_ptr<Clock> clock)
{
    m_clock = clock ? std::move(clock) : std::make_shared<SystemClock>();
}

void RunLoop::post(std::function<void()> work)
{
    bool sleeping;
    std::shared_ptr<const std::function<void()>> handler;
    {
        std::lock_guard lock(m_mutex);
        m_posted.push_back(std::move(work));
        // The sleeping flag is read under the same lock as the push: a loop that already set it is
        // woken through the eventfd, and one that has not yet set it sees this work in
        // waitForWork's own check and does not sleep.
        sleeping = m_sleeping;
        if (!isMainThread())
            handler = m_wakeHandler;
    }
    if (sleeping)
        wakeUp();
    if (handler)
        (*handler)();
}

void RunLoop::setWakeHandler(std::function<void()> handler)
{
    std::lock_guard lock(m_mutex);
    m_wakeHandler = handler ? std::make_shared<const std::function<void()>>(std::move(handler)) : nullptr;
}

void RunLoop::wakeUp()
{
    if (m_wakeFd < 0)
        return;
    uint64_t one = 1;
    [[maybe_unused]] auto written = write(m_wakeFd, &one, sizeof one);
}

void RunLoop::waitForWork(double seconds)
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_posted.empty() || m_quit)
            return;
        m_sleeping = true;
    }
    int timeout = -1;
    if (seconds >= 0)
        timeout = static_cast<int>(std::min(std::ceil(seconds * 1000), 86400000.0));
    if (m_wakeFd >= 0) {
        pollfd fd { m_wakeFd, POLLIN, 0 };
        int ready = poll(&fd, 1, timeout);
        if (ready > 0) {
            uint64_t count;
            [[maybe_unused]] auto drained = read(m_wakeFd, &count, sizeof count);
        }
    } else if (timeout > 0) {
        // Without an eventfd a wait lasts at most 10 ms, so posted work is noticed on the next
        // pass; an unlimited or zero timeout does not sleep here.
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(timeout, 10)));
    }
    std::lock_guard lock(m_mutex);
    m_sleeping = false;
}

void Timer::invalidate()
{
    if (!m_valid)
        return;
    m_valid = false;
    if (m_queued)
        RunLoop::main().forget(*this);
}

std::shared_ptr<Timer> RunLoop::addTimer(double fireTime, double interval, std::function<void(Timer&)> action)
{
    auto timer = std::make_shared<Timer>();
    timer->m_action = std::move(action);
    timer->m_interval = interval;
    timer->m_repeats = interval > 0;
    timer->m_fireTime = fireTime;
    enqueue(timer);
    return timer;
}

void RunLoop::enqueue(const std::shared_ptr<Timer>& timer)
{
    // The sequence orders timers with equal fire times by insertion and, together with the time,
    // forms the key that forget() looks up.
    timer->m_sequence = m_sequence++;
    timer->m_queued = true;
    m_timers.emplace(std::make_pair(timer->m_fireTime, timer->m_sequence), timer);
}

// A stopped timer leaves the queue at once, and with it what its action holds.
void RunLoop::forget(const Timer& timer)
{
    auto it = m_timers.find({ timer.m_fireTime, timer.m_sequence });
    if (it == m_timers.end() || it->second.get() != &timer)
        return;
    // The action may own other timers: it goes after the queue is consistent again.
    auto keep = std::move(it->second);
    keep->m_queued = false;
    m_timers.erase(it);
}

TimerHandle RunLoop::schedule(double delay, std::function<void()> action)
{
    return TimerHandle(addTimer(now() + std::max(0.0, delay), 0, [action = std::move(action)](Timer&) { action(); }));
}

TimerHandle RunLoop::scheduleRepeating(double interval, std::function<void(Timer&)> action)
{
    // A floor of 0.1 ms keeps the interval positive, so the timer repeats and fireDueTimers always
    // moves its time forward.
    interval = std::max(interval, 0.0001);
    return TimerHandle(addTimer(now() + interval, interval, std::move(action)));
}

void RunLoop::postAfter(double delay, std::function<void()> action)
{
    addTimer(now() + std::max(0.0, delay), 0, [action = std::move(action)](Timer&) { action(); });
}

bool RunLoop::drainPosted()
{
    bool ran = false;
    for (;;) {
        std::function<void()> work;
        {
            std::lock_guard lock(m_mutex);
            if (m_posted.empty())
                break;
            // Each item is taken under the lock and run outside it, so work may post more work,
            // which this same drain also runs.
            work = std::move(m_posted.front());
            m_posted.pop_front();
        }
        work();
        ran = true;
    }
    return ran;
}

bool RunLoop::fireDueTimers()
{
    bool ran = false;
    double t = now();
    // Due means at or before the time read once at the start; timers that come due while actions
    // run wait for the next call.
    while (!m_timers.empty() && m_timers.begin()->first.first <= t) {
        auto timer = m_timers.begin()->second;
        m_timers.erase(m_timers.begin());
        timer->m_queued = false;
        if (!timer->m_valid)
            continue;
        if (timer->m_repeats) {
            timer->m_fireTime += timer->m_interval;
            // A timer late by more than one interval skips the missed fires: with interval 1, fire
            // time 10 and now 15, the new time 11 is at or before 14, so the timer next fires at
            // 16.
            if (timer->m_fireTime <= t - timer->m_interval)
                timer->m_fireTime = t + timer->m_interval;
            // The timer is queued again before its action runs, so an invalidate() from inside the
            // action finds it and removes it.
            enqueue(timer);
        } else {
            timer->m_valid = false;
        }
        timer->m_action(*timer);
        ran = true;
        drainPosted();
    }
    return ran;
}

void RunLoop::notifyPass()
{
    auto observers = m_passObservers;
    for (auto& [id, fn] : observers)
        fn();
}

bool RunLoop::runOnce(double maxWait)
{
    bool ran = drainPosted();
    ran |= fireDueTimers();
    if (!ran && maxWait != 0) {
        double wait = maxWait;
        if (!m_clock->isManual()) {
            // On the system clock the wait also ends at the next timer: maxWait -1 with a timer
            // due in 0.2 s waits 0.2 s.
            if (auto next = nextFireTime())
                wait = wait < 0 ? std::max(0.0, *next - now()) : std::min(wait, std::max(0.0, *next - now()));
        }
        waitForWork(wait);
        ran |= drainPosted();
        ran |= fireDueTimers();
    }
    notifyPass();
    return ran;
}

void RunLoop::run()
{
    m_quit = false;
    while (!m_quit)
        runOnce(-1);
}

void RunLoop::quit()
{
    m_quit = true;
    wakeUp();
}

bool RunLoop::quitRequested() const
{
    return m_quit;
}

void RunLoop::advance(double seconds)
{
    advanceTo(now() + std::max(0.0, seconds));
}

void RunLoop::advanceTo(double target)
{
    auto* manual = dynamic_cast<ManualClock*>(m_clock.get());
    if (!manual) {
        runOnce(0);
        return;
    }
    target = std::max(target, manual->now());
    drainPosted();
    while (!m_timers.empty() && m_timers.begin()->first.first <= target) {
        // The clock is set to each timer's own fire time before it fires, so its action sees that
        // time; the max keeps time from moving back.
        manual->set(std::max(manual->now(), m_timers.begin()->first.first));
        fireDueTimers();
    }
    manual->set(target);
    drainPosted();
    notifyPass();
}

bool RunLoop::runUntil(const std::function<bool()>& pred, double realTimeout)
{
    // The timeout is measured on the steady clock, so it holds under a manual clock as well.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(realTimeout);
    while (!pred()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        runOnce(0.01);
    }
    return true;
}

void RunLoop::reset()
{
    {
        std::lock_guard lock(m_mutex);
        m_posted.clear();
        m_quit = false;
    }
    dropTimers();
}

void RunLoop::dropTimers()
{
    // The map is swapped out first and each timer's flags cleared, so handles report their timers
    // stopped; the timers are freed when the local map goes.
    auto timers = std::exchange(m_timers, {});
    for (auto& [key, timer] : timers) {
        timer->m_valid = false;
        timer->m_queued = false;
    }
}

size_t RunLoop::pendingPosts() const
{
    std::lock_guard lock(m_mutex);
    return m_posted.size();
}

std::optional<double> RunLoop::nextFireTime() const
{
    for (auto& [key, timer] : m_timers) {
        if (timer->m_valid)
            return key.first;
    }
    return std::nullopt;
}

ObserverToken RunLoop::addPassObserver(std::function<void()> fn)
{
    uint64_t id = m_nextObserver++;
    m_passObservers.emplace(id, std::move(fn));
    return ObserverToken([this, id] { m_passObservers.erase(id); });
}

}
