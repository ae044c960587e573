#pragma once

#include <csignal>

namespace kit {

// SIGINT, SIGTERM and SIGHUP as a request to quit, for as long as an object of this class lives:
// such a signal only notes the request and wakes the main run loop, so that the process ends its
// application in order and exits on its own. A signal that was ignored stays ignored; the earlier
// handlers come back when the object goes. One object at a time.
class QuitSignals {
public:
    QuitSignals();
    ~QuitSignals();
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

    // Whether a quit signal came since the object was made.
    static bool received();

private:
    struct Saved {
        int signal { 0 };
        struct sigaction action { };
        bool replaced { false };
    };
    Saved m_saved[3];
};

}
