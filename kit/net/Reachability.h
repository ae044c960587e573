#pragma once

#include <functional>
#include <memory>

namespace kit {

enum class NetworkStatus {
    Unknown,
    NotReachable,
    ReachableViaWWAN,
    ReachableViaWiFi,
};

// Watches whether the network can be reached at all. After startMonitoring() it reports the
// current status once, soon, and again after every change, always on the main thread, to the
// status-change handler. One real implementation (SystemReachability) and one that tests drive
// (TestReachability). shared() is the process's monitor: a SystemReachability unless
// setShared() installed another one first.
class Reachability {
public:
    using StatusHandler = std::function<void(NetworkStatus)>;

    virtual ~Reachability() = default;

    static std::shared_ptr<Reachability> shared();
    static void setShared(std::shared_ptr<Reachability>);

    virtual void startMonitoring() = 0;
    virtual void stopMonitoring() = 0;

    void setReachabilityStatusChangeHandler(StatusHandler handler) { m_handler = std::move(handler); }
    NetworkStatus networkReachabilityStatus() const { return m_status; }
    bool isReachable() const { return m_status == NetworkStatus::ReachableViaWWAN || m_status == NetworkStatus::ReachableViaWiFi; }

protected:
    // Main thread: records the status and calls the handler when it is the first report since
    // monitoring started or differs from the last one.
    void report(NetworkStatus);
    void resetReports() { m_reported = false; }

private:
    StatusHandler m_handler;
    NetworkStatus m_status { NetworkStatus::Unknown };
    bool m_reported { false };
};

}
