#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kit/net/Reachability.h"

namespace kit {

// Reachability of a desktop, polled on a background thread (getifaddrs, once a second).
// Reachable means: some interface other than loopback is up and running and holds an IPv4 or
// IPv6 address that is not link-local — a wireless interface (one with /sys/class/net/NAME/wireless,
// or named "wl…") counts as Wi-Fi, a mobile-broadband one ("ww…", "rmnet…", "ppp…") as
// cellular, and any other (wired) as Wi-Fi; Wi-Fi wins when both are up. A machine whose
// configured server is on loopback ("localhost", 127.0.0.0/8, ::1) also counts as reachable by
// Wi-Fi while its loopback interface is up, so that it works with no other network at all.
// Must be owned by a shared_ptr.
class SystemReachability final : public Reachability, public std::enable_shared_from_this<SystemReachability> {
public:
    struct Interface {
        std::string name;
        bool up { false };
        bool running { false };
        bool loopback { false };
        bool hasRoutableAddress { false };
        bool wireless { false };
    };

    // serverUrl: the server base URL the application talks to (may be empty).
    explicit SystemReachability(std::string serverUrl = {});
    ~SystemReachability() override;

    void startMonitoring() override;
    void stopMonitoring() override;

    static NetworkStatus classify(const std::vector<Interface>&, bool serverIsLoopback);
    static std::vector<Interface> interfaces();
    static bool isLoopbackHost(const std::string& host);

private:
    bool m_serverIsLoopback { false };
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop { false };
    std::thread m_thread;
};

}
