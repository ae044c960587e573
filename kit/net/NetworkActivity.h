#pragma once

#include <cstddef>

namespace kit::net {

// Counts network work that has started and not yet delivered its last event on the main thread
// (transfers, image loads), each piece once.
size_t inFlight();
// Real seconds of silence after which a transfer counts as held by its server: long enough for a
// loopback server that is merely slow, even on a machine loaded by a parallel or sanitizer test
// run (tests that hold a reply back for a moment hold it for at most a second).
inline constexpr double defaultHeldAfter = 5;
// The work in flight other than transfers that a server holds: those that have sent and received
// nothing for `heldAfter` seconds of real time. The scenario driver runs the main loop until this
// is 0 before it moves the clock on, so that replies on their way arrive first while a request
// the server holds stays open until its time-out fires on the clock.
size_t busy(double heldAfter = defaultHeldAfter);
// Drops all unfinished transfers and image loads without further events (a reset between tests).
void cancelAll();

class NetworkActivity {
public:
    static void begin();
    static void end();
    static size_t count();
};

}
