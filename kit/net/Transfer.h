#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "kit/core/Forward.h"
#include "kit/core/Timer.h"
#include "kit/net/TransferOrder.h"
#include "kit/net/URLError.h"
#include "kit/net/URLResponse.h"

namespace kit {

// The main-thread side of one HTTP transfer run by the HttpWorker. Every event reaches the
// handlers on the main thread, in order: response, data pieces (streamed transfers only), then
// exactly one of finish or fail. After cancel() or the last event nothing more arrives and the
// handlers are released. The time-out is an idle time-out on the main run loop's clock: the
// transfer fails with TimedOut when nothing was sent or received for that long, and a reply
// that comes later is dropped. A transfer whose order has a deadline also fails with TimedOut
// once that long has passed on the clock since it started, however busy it was. All static
// functions belong to the main thread.
class Transfer {
public:
    struct Handlers {
        std::function<void(const URLResponse&)> response;
        std::function<void(std::string_view)> data;
        std::function<void(const URLResponse&, std::string body)> finish;
        std::function<void(const URLError&)> fail;
    };

    static uint64_t start(TransferOrder, double timeout, Handlers);
    static void cancel(uint64_t id);
    static void cancelAll();
    static bool isActive(uint64_t id);
    // Transfers that have sent and received nothing for `quietSeconds` of real time: their
    // server is holding them.
    static size_t heldCount(double quietSeconds);

    // Posted by the worker; they run on the main thread.
    static void deliverResponse(uint64_t id, URLResponse);
    static void deliverData(uint64_t id, std::string piece);
    static void deliverActivity(uint64_t id);
    static void deliverFinish(uint64_t id, URLResponse, std::string body);
    static void deliverFailure(uint64_t id, URLError);

    // Set by the worker when it posts an activity notice, cleared when the notice is handled,
    // so that at most one is queued.
    std::shared_ptr<std::atomic<bool>> activityPending { std::make_shared<std::atomic<bool>>(false) };

private:
    static Transfer* find(uint64_t id);
    static void finishTransfer(uint64_t id);
    void touch();
    void armTimer(uint64_t id, double at);
    double dueAt() const;

    Handlers m_handlers;
    double m_timeout { 60 };
    double m_lastActivity { 0 };
    double m_deadlineAt { 0 };
    std::chrono::steady_clock::time_point m_lastRealActivity { std::chrono::steady_clock::now() };
    TimerHandle m_timer;
    bool m_responded { false };
};

}
