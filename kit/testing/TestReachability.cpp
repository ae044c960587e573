/*
 * Posts status reports to the main run loop. Each post carries the generation it was made in, so a
 * report still queued when monitoring stops or restarts is dropped when it runs.
 */
#include "kit/testing/TestReachability.h"

#include "kit/core/RunLoop.h"

namespace kit {

void TestReachability::startMonitoring()
{
    m_monitoring = true;
    ++m_generation;
    resetReports();
    postReport();
}

void TestReachability::stopMonitoring()
{
    m_monitoring = false;
    ++m_generation;
}

void TestReachability::setStatus(NetworkStatus status)
{
    m_current = status;
    if (m_monitoring)
        postReport();
}

void TestReachability::postReport()
{
    // Only a weak reference is captured, so a report that runs after the object is gone does
    // nothing.
    RunLoop::main().post([weak = weak_from_this(), generation = m_generation, status = m_current] {
        auto self = weak.lock();
        if (!self || !self->m_monitoring || self->m_generation != generation)
            return;
        self->report(status);
    });
}

}
