#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

#include "kit/core/Forward.h"

namespace kit {

// A one-shot or repeating timer on the main run loop. invalidate() stops it for good; the run
// loop keeps it alive while it is scheduled. Owners hold it through a TimerHandle.
class Timer {
public:
    void invalidate();
    bool isValid() const { return m_valid; }
    double interval() const { return m_interval; }
    bool repeats() const { return m_repeats; }
    double fireTime() const { return m_fireTime; }

private:
    friend class RunLoop;
    std::function<void(Timer&)> m_action;
    double m_interval { 0 };
    double m_fireTime { 0 };
    uint64_t m_sequence { 0 };
    bool m_repeats { false };
    bool m_valid { true };
    bool m_queued { false };
};

// The owner's hold on a scheduled timer: the timer stops when the handle is destroyed, when
// another timer is assigned over it, or on stop(). Move-only; a moved-from or default handle
// holds nothing. It does not keep the timer alive: once a one-shot timer has fired (or the run
// loop was reset) the handle is inactive.
class [[nodiscard]] TimerHandle {
public:
    TimerHandle() = default;
    TimerHandle(TimerHandle&& other) noexcept
        : m_timer(std::exchange(other.m_timer, {}))
    {
    }
    TimerHandle& operator=(TimerHandle&& other) noexcept
    {
        if (this != &other) {
            stop();
            m_timer = std::exchange(other.m_timer, {});
        }
        return *this;
    }
    TimerHandle(const TimerHandle&) = delete;
    TimerHandle& operator=(const TimerHandle&) = delete;
    ~TimerHandle() { stop(); }

    void stop()
    {
        if (auto timer = std::exchange(m_timer, {}).lock())
            timer->invalidate();
    }
    bool isActive() const
    {
        auto timer = m_timer.lock();
        return timer && timer->isValid();
    }

private:
    friend class RunLoop;
    explicit TimerHandle(std::weak_ptr<Timer> timer)
        : m_timer(std::move(timer))
    {
    }
    std::weak_ptr<Timer> m_timer;
};

}
