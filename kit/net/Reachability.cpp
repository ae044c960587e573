/*
 * Keeps the process's monitor in a function-local static, made on the first shared() call unless
 * setShared() filled it, and filters reports so that the handler hears the first status and each
 * change.
 */
#include "kit/net/Reachability.h"

#include "kit/net/SystemReachability.h"

namespace kit {

namespace {
std::shared_ptr<Reachability>& sharedMonitor()
{
    static std::shared_ptr<Reachability> monitor;
    return monitor;
}
}

std::shared_ptr<Reachability> Reachability::shared()
{
    auto& monitor = sharedMonitor();
    if (!monitor)
        monitor = std::make_shared<SystemReachability>();
    return monitor;
}

void Reachability::setShared(std::shared_ptr<Reachability> monitor)
{
    sharedMonitor() = std::move(monitor);
}

void Reachability::report(NetworkStatus status)
{
    if (m_reported && status == m_status)
        return;
    m_reported = true;
    m_status = status;
    // The handler is copied first, so it stays alive while it runs even if it replaces itself.
    if (auto handler = m_handler)
        handler(status);
}

}
