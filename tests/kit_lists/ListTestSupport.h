#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "kit/core/Clock.h"
#include "kit/core/RunLoop.h"
#include "kit/ui/Touch.h"
#include "kit/ui/Window.h"

// A 320x568 window on a manual clock, with a finger that taps and drags as a person would:
// moves spread over time, so the views see real velocities.
class ListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        kit::RunLoop::main().adoptCurrentThread();
        kit::RunLoop::main().reset();
        kit::RunLoop::main().setClock(clock);
        window = kit::make<kit::Window>(kit::Rect { 0, 0, 320, 568 });
    }
    void TearDown() override
    {
        window.reset();
        kit::RunLoop::main().reset();
        kit::RunLoop::main().setClock(nullptr);
    }

    double now() const { return kit::RunLoop::main().now(); }
    void advance(double seconds) { kit::RunLoop::main().advance(seconds); }

    void tap(kit::Point p)
    {
        window->sendTouch(kit::TouchPhase::Began, p, now());
        advance(0.05);
        window->sendTouch(kit::TouchPhase::Ended, p, now());
    }

    // Drags in `steps` moves over `seconds`; with `hold` the finger rests before lifting, so
    // nothing is thrown.
    void drag(kit::Point from, kit::Point to, bool hold, int steps = 10, double seconds = 0.2)
    {
        window->sendTouch(kit::TouchPhase::Began, from, now());
        for (int i = 1; i <= steps; ++i) {
            advance(seconds / steps);
            double t = double(i) / steps;
            window->sendTouch(kit::TouchPhase::Moved, { from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t }, now());
        }
        if (hold)
            advance(0.3);
        window->sendTouch(kit::TouchPhase::Ended, to, now());
    }

    std::shared_ptr<kit::ManualClock> clock = std::make_shared<kit::ManualClock>();
    std::shared_ptr<kit::Window> window;
};
