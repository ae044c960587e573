/*
 * Gives SystemClock its time from the monotonic steady clock in seconds, and sleeps for real only
 * when asked for more than zero seconds.
 */
#include "kit/core/Clock.h"

#include <chrono>
#include <thread>

namespace kit {

double SystemClock::now() const
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void SystemClock::sleep(double seconds)
{
    if (seconds > 0)
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

}
