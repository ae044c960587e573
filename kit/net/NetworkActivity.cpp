/*
 * A process-wide atomic count of network work in flight, with helpers that read it, leave out
 * transfers their server holds, and cancel image loads and transfers together.
 */
#include "kit/net/NetworkActivity.h"

#include <atomic>

#include "kit/net/ImageLoader.h"
#include "kit/net/Transfer.h"

namespace kit::net {

namespace {
std::atomic<size_t> g_count { 0 };
}

void NetworkActivity::begin()
{
    ++g_count;
}

void NetworkActivity::end()
{
    --g_count;
}

size_t NetworkActivity::count()
{
    return g_count.load();
}

size_t inFlight()
{
    return NetworkActivity::count();
}

size_t busy(double heldAfter)
{
    size_t held = Transfer::heldCount(heldAfter);
    size_t all = NetworkActivity::count();
    // Clamped at zero so the unsigned result cannot wrap when the held count exceeds the total.
    return all > held ? all - held : 0;
}

void cancelAll()
{
    ImageLoader::shared().cancelAll();
    Transfer::cancelAll();
}

}
