#pragma once

#include <memory>
#include <string>

#include "kit/core/Value.h"
#include "kit/shell/Driver.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Window.h"
#include "support/AppFixture.h"

namespace tamsola {
class Login;
class MainViewController;
class Slider;
}

// The home screen as sign-in leaves it: a window of the chosen phone size whose navigation
// stack holds the sign-in screen's place at index 0 and the home screen above it, against the
// stand-in server, driven through kit's Driver on its manual clock.
class HomeTest : public AppFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // Signs in as the sample student (or teacher) and shows the home screen; network work is
    // not yet settled when this returns.
    void launch(kit::Size screen = { 375, 667 }, const std::string& isTeacher = "false");
    // Launches and lets the start-up chain finish.
    void launchAndSettle(kit::Size screen = { 375, 667 }, const std::string& isTeacher = "false");

    // The paths and queries the server received for the articles tab's three endpoints, in order.
    std::vector<std::string> articleRequests() const;

    kit::Size screenSize() const { return m_screen; }
    kit::Rect frameInWindow(const kit::View&) const;
    void writeScreenshot(const std::string& name);

    std::unique_ptr<kit::Driver> driver;
    std::shared_ptr<kit::Window> window;
    std::shared_ptr<kit::NavigationController> navigation;
    std::shared_ptr<tamsola::MainViewController> home;
    std::shared_ptr<tamsola::Login> login;
    kit::Value uploadDic;

private:
    kit::Size m_screen;
};

// An article record with a text of `length` UTF-16 units and a name of `nameLength`.
std::shared_ptr<tamsola::Slider> articleWithLengths(size_t length, size_t nameLength = 3);
