#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "kit/core/Clock.h"
#include "kit/core/RunLoop.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/Screen.h"
#include "kit/ui/Touch.h"
#include "kit/ui/Window.h"

namespace kit::test {

// Text layout in tests uses the repository's font configuration, not the machine's.
inline const bool fontsPinned = [] {
    setenv("FONTCONFIG_FILE", TAMSOLA_SOURCE_DIR "/resources/fonts.conf", 0);
    return true;
}();

// A key window on a 320x568 screen with the run loop on a manual clock.
class UiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RunLoop::main().adoptCurrentThread();
        RunLoop::main().reset();
        RunLoop::main().setClock(clock);
        Screen::main().setSize({ 320, 568 });
        window = make<Window>();
        window->setBackgroundColor(Color::white());
        window->makeKeyAndVisible();
    }
    void TearDown() override
    {
        AlertView::removeAll();
        RunLoop::main().reset();
        window.reset();
        RunLoop::main().setClock(nullptr);
    }
    void tap(Point p)
    {
        window->sendTouch(TouchPhase::Began, p, clock->now());
        window->sendTouch(TouchPhase::Ended, p, clock->now());
    }
    void advance(double seconds) { RunLoop::main().advance(seconds); }

    std::shared_ptr<ManualClock> clock { std::make_shared<ManualClock>() };
    std::shared_ptr<Window> window;
};

}
