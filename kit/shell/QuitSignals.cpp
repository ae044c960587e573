/*
 * Puts one handler on the quit signals for the object's lifetime and puts the saved handlers back
 * in the destructor. The handler and received() share a single flag.
 */
#include "kit/shell/QuitSignals.h"

#include "kit/core/RunLoop.h"

namespace kit {

namespace {

// A volatile sig_atomic_t can be written from the signal handler and read on the main thread.
volatile std::sig_atomic_t s_received = 0;

void onQuitSignal(int)
{
    s_received = 1;
    // Wakes the run loop so that a waiting loop returns and the shell checks received().
    RunLoop::main().wakeUp();
}

}

QuitSignals::QuitSignals()
{
    // Cleared here so that a signal caught by an earlier object does not count.
    s_received = 0;
    struct sigaction action { };
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    const int signals[] = { SIGINT, SIGTERM, SIGHUP };
    for (size_t i = 0; i < 3; ++i) {
        auto& saved = m_saved[i];
        saved.signal = signals[i];
        // Reads the current action first, so that an ignored signal is left alone and the old
        // action can be restored.
        if (sigaction(saved.signal, nullptr, &saved.action) != 0 || saved.action.sa_handler == SIG_IGN)
            continue;
        saved.replaced = sigaction(saved.signal, &action, nullptr) == 0;
    }
}

QuitSignals::~QuitSignals()
{
    for (auto& saved : m_saved) {
        if (saved.replaced)
            sigaction(saved.signal, &saved.action, nullptr);
    }
}

bool QuitSignals::received()
{
    return s_received != 0;
}

}
