#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/core/Forward.h"
#include "kit/core/Geometry.h"
#include "kit/ui/Forward.h"

namespace kit {

// Runs the application in-process, headless, on a manual clock, and acts on it as a user
// would: finds views by their text, taps (through hit-testing), types into the first
// responder, swipes, lets time pass, checks what is on screen and writes PNG screenshots.
// Tests use it directly; `tamsola-drive` runs it from a plain-text script, one command a line:
//   launch | tap "TEXT" | tap-at X Y | tap-image NAME [N] | type "TEXT" | wait SECONDS | idle SECONDS | settle |
//   expect "TEXT" | expect-no "TEXT" | expect-alert "TEXT" | swipe X1 Y1 X2 Y2 | screenshot PATH
// with `#` comments and `\n`, `\"`, `\\` inside quotes. A quit signal (see QuitSignals) cuts a
// wait short and ends the script there, as its last line would.
class Driver {
public:
    // `endApp` ends the application: end() calls it once, and so does the destructor if end()
    // was not called, while the run loop and everything else are still there.
    explicit Driver(std::function<void()> launchApp, std::function<void()> endApp = nullptr);
    ~Driver();
    Driver(const Driver&) = delete;
    Driver& operator=(const Driver&) = delete;

    // Before launch: the screen size (one of the phone sizes, 320x568 by default).
    void setScreenSize(Size);
    // Whether background work (network requests) has finished; `wait` and `settle` let it, and
    // the file writes handed to FileWriteQueue. The application's predicate leaves out requests
    // that a server holds, so that `wait` moves the clock on to their time-outs.
    void setSettledPredicate(std::function<bool()>);
    // Real seconds that wait/settle give background work before going on (default 30).
    void setRealTimeout(double seconds) { m_realTimeout = seconds; }
    std::shared_ptr<ManualClock> clock() const { return m_clock; }

    void launch();
    bool isLaunched() const { return m_launched; }
    void end();
    Window* window() const;

    // Views on screen (visible, inside the window), front to back.
    std::vector<View*> visibleViews() const;
    View* findView(const std::string& text) const;
    std::vector<View*> findViewsContaining(const std::string& text) const;
    template<typename T>
    std::vector<T*> viewsOfType() const
    {
        std::vector<T*> found;
        for (View* v : visibleViews()) {
            if (auto* t = dynamic_cast<T*>(v))
                found.push_back(t);
        }
        return found;
    }
    // The on-screen part of a view, in window points (empty when none).
    Rect visibleRect(const View&) const;

    // Actions. tap() fails (false, with a reason) when no visible view shows exactly `text`.
    bool tap(const std::string& text, std::string* error = nullptr);
    void tapView(const View&);
    void tapAt(Point);
    // Taps the Nth (from 1, in reading order) visible view that shows the named image: an image
    // view showing it or a button with it as its background.
    bool tapImage(const std::string& name, int nth, std::string* error = nullptr);
    bool type(const std::string& text, std::string* error = nullptr);
    void swipe(Point from, Point to, int steps = 10, double seconds = 0.2);
    // Moves time on by `seconds`, in small steps, letting background work finish at each.
    void wait(double seconds);
    // Lets background work run for `seconds` of real time while the clock stands still (a
    // transfer that a server holds stays in flight), or until a quit signal comes.
    void idle(double seconds);
    // Lets background work and posted work finish, and everything on screen come to rest: view
    // animations, scroll offsets gliding or decelerating, the keyboard, pushes and pops. Time
    // moves on frame by frame while anything moves.
    void settle();
    static constexpr double frameInterval = 1.0 / 60;
    void advance(double seconds);
    void layout();

    bool expect(const std::string& text) const;
    bool expectAlert(const std::string& text) const;
    bool screenshot(const std::string& path);
    // The texts on screen, one a line (alert first), for failure reports.
    std::string screenDescription() const;

    // Script: runs every line; on the first failure writes the line number, the reason and what
    // was on screen to `errors` and returns false.
    bool runLine(const std::string& line, std::string& error);
    bool runScript(std::istream& script, std::ostream& errors);

    // Splits a script line into words; quoted words keep spaces and take \n, \" and \\ escapes.
    static bool splitLine(const std::string& line, std::vector<std::string>& words, std::string& error);

private:
    bool letBackgroundWorkFinish();

    std::function<void()> m_launchApp;
    std::function<void()> m_endApp;
    std::function<bool()> m_settled;
    std::shared_ptr<ManualClock> m_clock;
    Size m_screen { 320, 568 };
    double m_realTimeout { 30 };
    bool m_launched { false };
    bool m_ended { false };
};

// The command line of tamsola-drive [--screen WxH] [--server URL] [--home DIR] SCRIPT. The
// server and the home folder are the application's to use; the driver only passes them on.
struct DriverArguments {
    std::optional<Size> screen;
    std::string server;
    std::string home;
    std::string script;
};

// Reads the command line, lets `configure` (optional) set the application up from it and
// adjust the driver (the screen is already set when --screen was given), then runs the script
// and ends the application with `endApp`. SIGINT, SIGTERM and SIGHUP end the script early, and
// the application in order. Returns 0 when the script passed or was ended by a signal, 1 when
// it failed and 2 for a bad command line.
int runDriverMain(int argc, char** argv, std::function<void()> launchApp,
    std::function<void(Driver&, const DriverArguments&)> configure = nullptr, std::function<void()> endApp = nullptr);

}
