/*
 * Polls the machine's network interfaces on a background thread and reports each change of the
 * derived status on the main run loop. interfaces() merges every getifaddrs entry of one name into
 * one Interface, classify() turns that list into a NetworkStatus, and the monitoring thread runs
 * the two about once a second, posting only when the status differs from the last one. m_mutex
 * guards m_stop: startMonitoring clears it, and stopMonitoring sets it, wakes the thread and joins
 * it. A posted report holds the object only weakly, so one that runs after the object is gone does
 * nothing.
 */
#include "kit/net/SystemReachability.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <chrono>
#include <filesystem>
#include <map>

#include "kit/core/RunLoop.h"
#include "kit/net/Url.h"

namespace kit {

namespace {

bool isRoutable(const sockaddr* address)
{
    if (!address)
        return false;
    if (address->sa_family == AF_INET)
        return true;
    if (address->sa_family == AF_INET6) {
        auto* in6 = reinterpret_cast<const sockaddr_in6*>(address);
        // Only IPv6 link-local (fe80::/10) and loopback (::1) addresses are refused; every IPv4
        // address, loopback included, counts as routable.
        return !IN6_IS_ADDR_LINKLOCAL(&in6->sin6_addr) && !IN6_IS_ADDR_LOOPBACK(&in6->sin6_addr);
    }
    return false;
}

bool startsWith(const std::string& s, const char* prefix)
{
    return s.rfind(prefix, 0) == 0;
}

bool isCellularName(const std::string& name)
{
    // Mobile broadband is told apart by name prefix alone; classify also requires that the
    // interface is not wireless.
    return startsWith(name, "ww") || startsWith(name, "rmnet") || startsWith(name, "ppp");
}

}

SystemReachability::SystemReachability(std::string serverUrl)
    : m_serverIsLoopback(isLoopbackHost(net::urlHost(serverUrl)))
{
}

SystemReachability::~SystemReachability()
{
    stopMonitoring();
}

bool SystemReachability::isLoopbackHost(const std::string& host)
{
    // The size check needs at least one character before ".localhost" (10 characters), so
    // "api.localhost" matches but ".localhost" alone does not.
    if (host == "localhost" || (host.size() > 10 && host.ends_with(".localhost")))
        return true;
    in_addr v4 {};
    if (inet_pton(AF_INET, host.c_str(), &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6 {};
    if (inet_pton(AF_INET6, host.c_str(), &v6) == 1)
        return IN6_IS_ADDR_LOOPBACK(&v6);
    return false;
}

std::vector<SystemReachability::Interface> SystemReachability::interfaces()
{
    std::map<std::string, Interface> byName;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return {};
    for (auto* entry = list; entry; entry = entry->ifa_next) {
        if (!entry->ifa_name)
            continue;
        // getifaddrs lists an interface once per address, so the flags and routability of its
        // entries are OR-ed into one item per name; the map also orders the result by name.
        auto& item = byName[entry->ifa_name];
        item.name = entry->ifa_name;
        item.up = item.up || (entry->ifa_flags & IFF_UP);
        item.running = item.running || (entry->ifa_flags & IFF_RUNNING);
        item.loopback = item.loopback || (entry->ifa_flags & IFF_LOOPBACK);
        item.hasRoutableAddress = item.hasRoutableAddress || isRoutable(entry->ifa_addr);
    }
    freeifaddrs(list);
    std::vector<Interface> result;
    for (auto& [name, item] : byName) {
        std::error_code error;
        // The error_code overload makes a failing sysfs lookup count as "not there" instead of
        // throwing; the "wl" prefix still marks such an interface wireless.
        item.wireless = std::filesystem::exists("/sys/class/net/" + name + "/wireless", error) || startsWith(name, "wl");
        result.push_back(item);
    }
    return result;
}

NetworkStatus SystemReachability::classify(const std::vector<Interface>& interfaces, bool serverIsLoopback)
{
    bool wifi = false;
    bool cellular = false;
    bool loopbackUp = false;
    for (auto& item : interfaces) {
        if (!item.up || !item.running)
            continue;
        if (item.loopback) {
            loopbackUp = true;
            continue;
        }
        if (!item.hasRoutableAddress)
            continue;
        // Example: "wwan0", up and running with a global address and no sysfs wireless directory,
        // is cellular; "eth0" or "wlan0" counts as Wi-Fi, which outranks cellular below.
        if (!item.wireless && isCellularName(item.name))
            cellular = true;
        else
            wifi = true;
    }
    if (wifi)
        return NetworkStatus::ReachableViaWiFi;
    if (cellular)
        return NetworkStatus::ReachableViaWWAN;
    // Loopback is only a last resort, used when no other interface qualified and the server itself
    // is on loopback.
    if (serverIsLoopback && loopbackUp)
        return NetworkStatus::ReachableViaWiFi;
    return NetworkStatus::NotReachable;
}

void SystemReachability::startMonitoring()
{
    // Joins any earlier thread first, because assigning to a std::thread that is still joinable
    // calls std::terminate.
    stopMonitoring();
    resetReports();
    {
        std::lock_guard lock(m_mutex);
        m_stop = false;
    }
    m_thread = std::thread([this, weak = weak_from_this()] {
        // Starts at Unknown, which classify never returns, so the first poll is always reported.
        NetworkStatus last = NetworkStatus::Unknown;
        std::unique_lock lock(m_mutex);
        while (!m_stop) {
            // The mutex is released while polling, so stopMonitoring can set m_stop without
            // waiting for getifaddrs and sysfs.
            lock.unlock();
            auto status = classify(interfaces(), m_serverIsLoopback);
            if (status != last) {
                last = status;
                RunLoop::main().post([weak, status] {
                    if (auto self = weak.lock())
                        self->report(status);
                });
            }
            lock.lock();
            // The predicate is checked under the mutex before waiting, so a stop that lands
            // between polls ends the wait at once instead of after a second.
            m_wake.wait_for(lock, std::chrono::seconds(1), [this] { return m_stop; });
        }
    });
}

void SystemReachability::stopMonitoring()
{
    {
        std::lock_guard lock(m_mutex);
        // Set under the same mutex that the wait predicate reads, so the notify below cannot be
        // missed; the join then waits for at most one poll in progress.
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

}
