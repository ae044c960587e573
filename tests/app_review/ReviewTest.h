#pragma once

#include <memory>
#include <ostream>
#include <string>

#include "kit/core/Geometry.h"
#include "kit/core/Value.h"
#include "support/AppFixture.h"

namespace kit {
inline void PrintTo(const Rect& r, std::ostream* out)
{
    *out << "(" << r.x() << ", " << r.y() << ", " << r.width() << ", " << r.height() << ")";
}
}

namespace kit {
class NullAudioDevice;
class View;
}
namespace tamsola {
class Login;
class RecReadInViewController;
}

// The reading detail page as a user reaches it: the application signed in from the account file
// of a sample teacher or student against the stand-in server, the home screen showing, and the
// page pushed over it the way a reading list pushes it. Sound goes to the null audio device; the
// wall clock follows the manual clock from 2024-12-30 12:00:00 UTC.
class ReviewTest : public AppFixture {
protected:
    static constexpr double startTime = 1735560000;

    enum class Origin {
        Recommended,
        Mine,
        Rank,
        Search,
    };

    void SetUp() override;
    void TearDown() override;

    // Launches signed in: the sample teacher (id 1) when isTeacher is "true", else the sample
    // student (id 4); the page's role text is isTeacher as given.
    void signIn(kit::Size screen = { 375, 667 }, const std::string& isTeacher = "true");
    // The stand-in server's reading entry with this id, as the signed-in user sees it.
    kit::Value entry(int64_t id);
    // A sample entry with the keys of `changes` set on it (nil stands for JSON null).
    kit::Value entryWith(int64_t id, const kit::Value& changes);
    // Creates the page for the entry as a reading list does (records of the recommended and
    // search lists), sets the origin flag and pushes it, animated; waits until it is on top.
    std::shared_ptr<tamsola::RecReadInViewController> open(const kit::Value& entry, Origin = Origin::Recommended);
    // The back button, as a user leaves the page.
    void leave();

    void tapView(const kit::View&);
    void tapAlertButton(const std::string& title);
    // Lets the streamed recording arrive (real seconds), then lets the manual clock catch up.
    bool waitForRecording();
    // The progress timer as the user sees it: steps the clock by 1 ms until the slider moves,
    // then returns the time until it moves again (0 when it does not within 0.2 s).
    double tickPeriod();

    std::shared_ptr<tamsola::RecReadInViewController> page;
    std::shared_ptr<kit::NullAudioDevice> device;
    kit::Size screenSize { 375, 667 };
    std::string role;
};
