/*
 * Keeps every transfer in flight in a registry keyed by id and turns the events that HttpWorker
 * posts into handler calls on the main thread. start registers the transfer, arms its time-out
 * timer and submits the order. Each deliver function looks the id up again, so an event for a
 * finished or cancelled transfer is ignored. The terminal paths move the handlers out, run one of
 * them, then finishTransfer removes the entry and ends the network-activity count begun in start.
 */
#include "kit/net/Transfer.h"

#include <algorithm>
#include <limits>
#include <map>

#include "kit/core/RunLoop.h"
#include "kit/net/HttpWorker.h"
#include "kit/net/NetworkActivity.h"
#include "kit/net/Url.h"

namespace kit {

namespace {

// The transfers in flight. Never destroyed: the application cancels every transfer when it ends,
// and anything that still cancels one after that, even from a destructor at exit, finds the
// registry there and empty.
std::map<uint64_t, std::unique_ptr<Transfer>>& registry()
{
    static auto* transfers = new std::map<uint64_t, std::unique_ptr<Transfer>>();
    return *transfers;
}

// Ids start at 1 and only grow, so 0 never names a transfer.
uint64_t g_nextId { 1 };

}

uint64_t Transfer::start(TransferOrder transferSpec, double timeout, Handlers handlers)
{
    uint64_t id = g_nextId++;
    auto transfer = std::make_unique<Transfer>();
    transfer->m_handlers = std::move(handlers);
    transfer->m_timeout = timeout > 0 ? timeout : 60;
    transfer->m_lastActivity = RunLoop::main().now();
    // An absolute time on the run loop's clock; infinity leaves only the idle time-out in dueAt.
    transfer->m_deadlineAt = transferSpec.deadline > 0 ? transfer->m_lastActivity + transferSpec.deadline : std::numeric_limits<double>::infinity();
    // The worker gets its own reference to the flag, so it can still set it after this Transfer is
    // destroyed.
    auto pending = transfer->activityPending;
    auto* raw = transfer.get();
    registry().emplace(id, std::move(transfer));
    net::NetworkActivity::begin();

    if (!net::isValidUrl(transferSpec.url)) {
        // The transfer is already registered and counted, so the failure goes through
        // deliverFailure, which undoes both; posting it keeps the handler from running inside
        // start.
        RunLoop::main().post([id] { deliverFailure(id, URLError(URLError::Code::BadURL)); });
        return id;
    }
    raw->armTimer(id, raw->dueAt());
    HttpWorker::shared().submit(id, std::move(transferSpec), std::move(pending));
    return id;
}

void Transfer::armTimer(uint64_t id, double at)
{
    // Example: with a timeout of 30, a deadline of 120 and a start at t=0, the timer is set for
    // 30; if data arrives at t=25, the callback at 30 finds min(55, 120) = 55 and re-arms for 55
    // instead of failing.
    m_timer = RunLoop::main().schedule(at - RunLoop::main().now(), [id] {
        auto* transfer = find(id);
        if (!transfer)
            return;
        double due = transfer->dueAt();
        if (RunLoop::main().now() < due) {
            transfer->armTimer(id, due);
            return;
        }
        // The worker is cancelled before the failure is delivered, so nothing more for this id is
        // produced.
        HttpWorker::shared().cancel(id);
        deliverFailure(id, URLError(URLError::Code::TimedOut));
    });
}

double Transfer::dueAt() const
{
    return std::min(m_lastActivity + m_timeout, m_deadlineAt);
}

Transfer* Transfer::find(uint64_t id)
{
    auto it = registry().find(id);
    return it == registry().end() ? nullptr : it->second.get();
}

bool Transfer::isActive(uint64_t id)
{
    return find(id) != nullptr;
}

size_t Transfer::heldCount(double quietSeconds)
{
    // Uses steady_clock rather than the run loop's clock; m_lastRealActivity starts at
    // construction, so a transfer with no events at all counts as held after quietSeconds.
    auto quietSince = std::chrono::steady_clock::now() - std::chrono::duration<double>(quietSeconds);
    size_t held = 0;
    for (auto& [id, transfer] : registry()) {
        if (transfer->m_lastRealActivity <= quietSince)
            ++held;
    }
    return held;
}

void Transfer::touch()
{
    m_lastActivity = RunLoop::main().now();
    m_lastRealActivity = std::chrono::steady_clock::now();
}

void Transfer::finishTransfer(uint64_t id)
{
    auto it = registry().find(id);
    if (it == registry().end())
        return;
    // Out of the registry first: the handlers may hold what cancels other transfers as it goes.
    auto transfer = std::move(it->second);
    registry().erase(it);
    net::NetworkActivity::end();
    transfer.reset();
}

void Transfer::cancel(uint64_t id)
{
    if (!find(id))
        return;
    HttpWorker::shared().cancel(id);
    finishTransfer(id);
}

void Transfer::cancelAll()
{
    // What a cancelled transfer's handlers held may cancel or start others as it goes: repeat
    // until none is left.
    while (!registry().empty())
        cancel(registry().begin()->first);
}

void Transfer::deliverResponse(uint64_t id, URLResponse response)
{
    auto* transfer = find(id);
    // Only the first response reaches the handler; deliverFinish relies on this flag to send one
    // itself when none came.
    if (!transfer || transfer->m_responded)
        return;
    transfer->m_responded = true;
    transfer->touch();
    if (auto handler = transfer->m_handlers.response)
        handler(response);
}

void Transfer::deliverData(uint64_t id, std::string piece)
{
    auto* transfer = find(id);
    if (!transfer)
        return;
    transfer->touch();
    if (auto handler = transfer->m_handlers.data)
        handler(piece);
}

void Transfer::deliverActivity(uint64_t id)
{
    auto* transfer = find(id);
    if (!transfer)
        return;
    // Clearing the flag lets the worker queue its next notice; activity only pushes back the idle
    // time-out and calls no handler.
    transfer->activityPending->store(false);
    transfer->touch();
}

void Transfer::deliverFinish(uint64_t id, URLResponse response, std::string body)
{
    auto* transfer = find(id);
    if (!transfer)
        return;
    if (!transfer->m_responded) {
        deliverResponse(id, response);
        // The response handler may have cancelled this transfer and destroyed it, so it is looked
        // up again.
        transfer = find(id);
        if (!transfer)
            return;
    }
    // The handlers are moved out before one runs, so a cancel from inside it or the finishTransfer
    // below does not destroy the function that is still running.
    auto handlers = std::move(transfer->m_handlers);
    if (handlers.finish)
        handlers.finish(response, std::move(body));
    finishTransfer(id);
}

void Transfer::deliverFailure(uint64_t id, URLError error)
{
    auto* transfer = find(id);
    if (!transfer)
        return;
    auto handlers = std::move(transfer->m_handlers);
    if (handlers.fail)
        handlers.fail(error);
    finishTransfer(id);
}

}
