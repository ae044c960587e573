#pragma once

#include <atomic>
#include <mutex>

namespace kit {

// Where time comes from: the system clock in the application, a manual clock in tests.
// now() is in seconds on a monotonic scale.
class Clock {
public:
    virtual ~Clock() = default;
    virtual double now() const = 0;
    // Blocks the caller for a while (the application's one deliberate pause); on a manual
    // clock this simply moves time on.
    virtual void sleep(double seconds) = 0;
    virtual bool isManual() const { return false; }
};

class SystemClock final : public Clock {
public:
    double now() const override;
    void sleep(double seconds) override;
};

// Time moves only when a test says so (RunLoop::advance fires timers on the way).
class ManualClock final : public Clock {
public:
    double now() const override { return m_now.load(); }
    void sleep(double seconds) override { set(now() + seconds); }
    bool isManual() const override { return true; }
    void set(double t) { m_now.store(t); }

private:
    std::atomic<double> m_now { 1000.0 };
};

}
