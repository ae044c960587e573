#pragma once

#include "kit/net/Reachability.h"

namespace kit {

// Reachability that a test drives: setStatus() changes the status; while monitoring, the
// first report and every change reach the handler on the main thread (posted, like the real one).
// Must be owned by a shared_ptr.
class TestReachability final : public Reachability, public std::enable_shared_from_this<TestReachability> {
public:
    explicit TestReachability(NetworkStatus initial = NetworkStatus::ReachableViaWiFi)
        : m_current(initial)
    {
    }

    void startMonitoring() override;
    void stopMonitoring() override;
    void setStatus(NetworkStatus);
    bool isMonitoring() const { return m_monitoring; }

private:
    void postReport();

    NetworkStatus m_current;
    bool m_monitoring { false };
    unsigned m_generation { 0 };
};

}
