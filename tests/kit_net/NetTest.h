#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "kit/core/Clock.h"
#include "kit/core/RunLoop.h"
#include "kit/net/NetworkActivity.h"
#include "kit/net/Transfer.h"

// Main run loop on a manual clock (time-outs move only when a test advances it); network work
// itself runs in real time on the worker, and settle() waits for it to be delivered.
class NetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto& loop = kit::RunLoop::main();
        loop.adoptCurrentThread();
        loop.reset();
        loop.setClock(m_clock);
    }

    void TearDown() override
    {
        kit::Transfer::cancelAll();
        kit::RunLoop::main().reset();
        kit::RunLoop::main().setClock(nullptr);
    }

    // Runs the main loop until all network work has delivered its last event.
    bool settle(double realTimeout = 10)
    {
        return kit::RunLoop::main().runUntil([] { return kit::net::inFlight() == 0; }, realTimeout);
    }

    template<typename Pred>
    bool runUntil(Pred pred, double realTimeout = 10)
    {
        return kit::RunLoop::main().runUntil(pred, realTimeout);
    }

    std::shared_ptr<kit::ManualClock> m_clock { std::make_shared<kit::ManualClock>() };
};
