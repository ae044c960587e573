#pragma once

#include <cstddef>

namespace kit::net {

// Counts network work that has started and not yet delivered its last event on the main thread
// (transfers, image loads). The scenario driver settles by running the main loop until this is 0.
size_t inFlight();
// Drops all unfinished transfers and image loads without further events (a reset between tests).
void cancelAll();

class NetworkActivity {
public:
    static void begin();
    static void end();
    static size_t count();
};

}
