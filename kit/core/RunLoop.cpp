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
    static RunLoop loop;
    return loop;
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
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(timeout, 10)));
    }
    std::lock_guard lock(m_mutex);
    m_sleeping = false;
}

std::shared_ptr<Timer> RunLoop::schedule(double delay, std::function<void()> action)
{
    auto timer = std::make_shared<Timer>();
    timer->m_action = [action = std::move(action)](Timer&) { action(); };
    timer->m_fireTime = now() + std::max(0.0, delay);
    m_timers.emplace(std::make_pair(timer->m_fireTime, m_sequence++), timer);
    return timer;
}

std::shared_ptr<Timer> RunLoop::scheduleRepeating(double interval, std::function<void(Timer&)> action)
{
    auto timer = std::make_shared<Timer>();
    timer->m_action = std::move(action);
    timer->m_interval = std::max(interval, 0.0001);
    timer->m_repeats = true;
    timer->m_fireTime = now() + timer->m_interval;
    m_timers.emplace(std::make_pair(timer->m_fireTime, m_sequence++), timer);
    return timer;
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
    while (!m_timers.empty() && m_timers.begin()->first.first <= t) {
        auto timer = m_timers.begin()->second;
        m_timers.erase(m_timers.begin());
        if (!timer->m_valid)
            continue;
        if (timer->m_repeats) {
            timer->m_fireTime += timer->m_interval;
            if (timer->m_fireTime <= t - timer->m_interval)
                timer->m_fireTime = t + timer->m_interval;
            m_timers.emplace(std::make_pair(timer->m_fireTime, m_sequence++), timer);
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
        manual->set(std::max(manual->now(), m_timers.begin()->first.first));
        fireDueTimers();
    }
    manual->set(target);
    drainPosted();
    notifyPass();
}

bool RunLoop::runUntil(const std::function<bool()>& pred, double realTimeout)
{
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
    for (auto& [key, timer] : m_timers)
        timer->m_valid = false;
    m_timers.clear();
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
