/*
 * Tests the reachability monitors in three ways. A scripted monitor posts its reports to the main
 * loop. Pure rules turn a list of interfaces, plus whether the server host is loopback, into a
 * status. The system monitor is run with a loopback host.
 */
#include "NetTest.h"
#include "kit/net/SystemReachability.h"
#include "kit/testing/TestReachability.h"

using namespace kit;

using Status = NetworkStatus;
using Interface = SystemReachability::Interface;

class ReachabilityTest : public NetTest { };

TEST_F(ReachabilityTest, TestMonitorReportsFirstStatusAndEveryChangeOnTheMainLoop)
{
    auto monitor = std::make_shared<TestReachability>(Status::ReachableViaWiFi);
    std::vector<Status> reports;
    monitor->setReachabilityStatusChangeHandler([&](Status s) { reports.push_back(s); });
    monitor->setStatus(Status::ReachableViaWWAN);
    monitor->startMonitoring();
    EXPECT_TRUE(reports.empty()) << "reports come from the main loop, not inside the call";
    // runOnce(0) runs posted work without waiting, and the first report only arrives here.
    RunLoop::main().runOnce(0);
    // Repeating the current status adds no report, since WWAN appears once in the expected list.
    // The three changes queued before a single loop turn all arrive in order.
    monitor->setStatus(Status::ReachableViaWWAN);
    monitor->setStatus(Status::NotReachable);
    monitor->setStatus(Status::ReachableViaWiFi);
    RunLoop::main().runOnce(0);
    EXPECT_EQ(reports, (std::vector<Status> { Status::ReachableViaWWAN, Status::NotReachable, Status::ReachableViaWiFi }));
    EXPECT_EQ(monitor->networkReachabilityStatus(), Status::ReachableViaWiFi);

    monitor->stopMonitoring();
    // While stopped, changes are not reported. The restart below reports the current status once.
    monitor->setStatus(Status::NotReachable);
    RunLoop::main().runOnce(0);
    EXPECT_EQ(reports.size(), 3u);
    monitor->startMonitoring();
    RunLoop::main().runOnce(0);
    EXPECT_EQ(reports.back(), Status::NotReachable) << "a restart reports the current status again";
    EXPECT_EQ(reports.size(), 4u);
}

TEST(SystemReachabilityRules, WhatCountsAsReachable)
{
    auto nic = [](std::string name, bool up, bool routable, bool wireless = false) {
        return Interface { std::move(name), up, up, false, routable, wireless };
    };
    auto lo = Interface { "lo", true, true, true, false, false };
    auto loDown = Interface { "lo", false, false, true, false, false };
    struct Case {
        std::vector<Interface> interfaces;
        bool serverIsLoopback;
        Status status;
    };
    // Reading the table: a machine with only loopback counts as WiFi only when the server is
    // loopback and lo is up. Any other interface must be up and routable. Names such as wwan0 and
    // ppp0 give WWAN, unless a wireless interface is also up, in which case WiFi wins.
    const Case cases[] = {
        { { lo }, false, Status::NotReachable },
        { { lo }, true, Status::ReachableViaWiFi },
        { { loDown }, true, Status::NotReachable },
        { { lo, nic("eth0", true, true) }, false, Status::ReachableViaWiFi },
        { { lo, nic("eth0", true, false) }, false, Status::NotReachable },
        { { lo, nic("eth0", false, true) }, false, Status::NotReachable },
        { { lo, nic("wlp2s0", true, true, true) }, false, Status::ReachableViaWiFi },
        { { lo, nic("wwan0", true, true) }, false, Status::ReachableViaWWAN },
        { { lo, nic("ppp0", true, true) }, true, Status::ReachableViaWWAN },
        { { lo, nic("wwan0", true, true), nic("wlan0", true, true, true) }, false, Status::ReachableViaWiFi },
        { {}, true, Status::NotReachable },
    };
    for (auto& c : cases)
        EXPECT_EQ(SystemReachability::classify(c.interfaces, c.serverIsLoopback), c.status);

    // Any 127.x address, ::1, localhost and its subdomains count as loopback. A name that merely
    // contains localhost elsewhere, such as localhost.example.org, does not.
    for (auto host : { "localhost", "127.0.0.1", "127.4.5.6", "::1", "api.localhost" })
        EXPECT_TRUE(SystemReachability::isLoopbackHost(host)) << host;
    for (auto host : { "", "128.0.0.1", "example.org", "localhost.example.org", "::2", "10.0.0.1" })
        EXPECT_FALSE(SystemReachability::isLoopbackHost(host)) << host;
}

TEST_F(ReachabilityTest, SystemMonitorWithALoopbackServerReportsReachableSoonAfterStart)
{
    // No server is started here, so the test depends on the host being loopback, not on a
    // connection being made.
    auto monitor = std::make_shared<SystemReachability>("http://127.0.0.1:8080");
    std::vector<Status> reports;
    monitor->setReachabilityStatusChangeHandler([&](Status s) { reports.push_back(s); });
    monitor->startMonitoring();
    // Waits up to 5 real seconds for the first report.
    ASSERT_TRUE(runUntil([&] { return !reports.empty(); }, 5));
    EXPECT_NE(reports.front(), Status::NotReachable);
    EXPECT_TRUE(monitor->isReachable());
    monitor->stopMonitoring();
}
