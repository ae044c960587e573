#pragma once

#include <memory>
#include <string>

#include "kit/core/Value.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Window.h"
#include "support/AppFixture.h"

namespace tamsola {
class MainViewController;
class Slider;
}

// The filter fields of a list address while every choice is "all".
inline const std::string allChoices = "subject_id=0&district_id=0&school_id=0&grade_id=0&team_class_id=0";

// The home screen as a user reaches it: the application starts with the account file of a
// sample user in place and so signs in at once, against the stand-in server.
class HomeTest : public AppFixture {
protected:
    void TearDown() override;

    // Starts the application signed in as the sample student, or as the sample teacher when
    // isTeacher is "true" (an empty isTeacher leaves the role out of the account file); network
    // work is not yet settled when this returns.
    void showHome(kit::Size screen = { 375, 667 }, const std::string& isTeacher = "false");
    void showHomeAndSettle(kit::Size screen = { 375, 667 }, const std::string& isTeacher = "false");
    // Quits and starts the application again over the same home folder.
    void restart();

    kit::Window* window() const;
    kit::Value uploadDic() const;
    // The targets the server received on the articles tab's three endpoints, in order.
    std::vector<std::string> articleRequests() const;
    // The targets the server received for one path since the last call (or the last clearing).
    std::vector<std::string> takeRequests(const std::string& path);
    // Whether a waiting overlay shows on the home screen.
    bool overlayShown() const;

    std::shared_ptr<tamsola::MainViewController> home;
};

// An article record with a text of `length` UTF-16 units and a name of `nameLength`.
std::shared_ptr<tamsola::Slider> articleWithLengths(size_t length, size_t nameLength = 3);
