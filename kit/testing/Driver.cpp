/*
 * Drives the application from a test script on the main run loop with a manual clock, so clock
 * time moves only when the driver advances it. Input reaches the key window as touches, text and
 * returns. After each action the loop is advanced by zero seconds and the window is laid out
 * again. letBackgroundWorkFinish(), wait() and settle() wait for the caller's settled predicate,
 * the loop's posts and the file-write queue to go quiet, moving clock time where needed. runLine()
 * parses one command, runScript() runs a script line by line until the first failure or a quit
 * signal, and runDriverMain() parses the command line and runs it all.
 */
#include "kit/testing/Driver.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

#include "kit/core/Clock.h"
#include "kit/core/RunLoop.h"
#include "kit/render/Image.h"
#include "kit/shell/QuitSignals.h"
#include "kit/store/FileWriteQueue.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/Screen.h"
#include "kit/ui/ViewAnimation.h"
#include "kit/ui/ViewRenderer.h"
#include "kit/ui/Window.h"

namespace kit {

Driver::Driver(std::function<void()> launchApp, std::function<void()> endApp)
    : m_launchApp(std::move(launchApp))
    , m_endApp(std::move(endApp))
    , m_settled([] { return true; })
    , m_clock(std::make_shared<ManualClock>())
{
    // This thread becomes the main loop's thread. The loop is emptied and given the manual clock,
    // and the animation timeline starts afresh, so each Driver begins from the same state.
    RunLoop::main().adoptCurrentThread();
    RunLoop::main().reset();
    RunLoop::main().setClock(m_clock);
    ViewAnimation::resetTimeline();
}

Driver::~Driver()
{
    // The app is ended before alerts are removed and the loop is reset, so its end callback runs
    // against the state it left.
    end();
    AlertView::removeAll();
    RunLoop::main().reset();
}

void Driver::setScreenSize(Size size)
{
    m_screen = size;
}

void Driver::setSettledPredicate(std::function<bool()> settled)
{
    // A null predicate means the app always counts as settled.
    m_settled = settled ? std::move(settled) : [] { return true; };
}

void Driver::launch()
{
    if (m_launched)
        return;
    // The screen size is applied only here, so setScreenSize() after launch changes only m_screen.
    Screen::main().setSize(m_screen);
    m_launched = true;
    if (m_launchApp)
        m_launchApp();
    // A zero-second advance lets work posted during launch run before the first layout.
    RunLoop::main().advance(0);
    layout();
}

void Driver::end()
{
    // The end callback runs at most once and only after a launch, so both runDriverMain and the
    // destructor may call end().
    if (!m_launched || m_ended)
        return;
    m_ended = true;
    if (m_endApp)
        m_endApp();
}

Window* Driver::window() const
{
    return Window::keyWindow();
}

void Driver::layout()
{
    if (auto* w = window())
        w->layoutPass();
}

static void collect(View& view, std::vector<View*>& out)
{
    // Hidden or nearly transparent views (alpha at most 0.01) are skipped together with their
    // whole subtree.
    if (view.isHidden() || view.alpha() <= 0.01)
        return;
    // Depth-first: each parent comes before its subviews, which follow in subviews() order.
    out.push_back(&view);
    for (auto& subview : view.subviews())
        collect(*subview, out);
}

Rect Driver::visibleRect(const View& view) const
{
    Window* w = window();
    // A view outside the key window gets an empty rect, so visibleViews() and tapView() treat it
    // as not shown.
    if (!w || view.window() != w)
        return {};
    return view.visibleRectInWindow();
}

std::vector<View*> Driver::visibleViews() const
{
    std::vector<View*> all;
    if (Window* w = window()) {
        // Laid out first so the frames are current.
        w->layoutPass();
        collect(*w, all);
    }
    std::vector<View*> visible;
    // Walked backwards, so subviews come before their parents. For example, when a label inside a
    // button shows the same text, findView() returns the label.
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        if (!visibleRect(**it).isEmpty())
            visible.push_back(*it);
    }
    return visible;
}

View* Driver::findView(const std::string& text) const
{
    for (View* v : visibleViews()) {
        if (v->visibleText() == text)
            return v;
    }
    return nullptr;
}

std::vector<View*> Driver::findViewsContaining(const std::string& text) const
{
    std::vector<View*> found;
    for (View* v : visibleViews()) {
        std::string shown = v->visibleText();
        // Views with no text are skipped, so an empty search text matches only views that show
        // something.
        if (!shown.empty() && shown.find(text) != std::string::npos)
            found.push_back(v);
    }
    return found;
}

bool Driver::tap(const std::string& text, std::string* error)
{
    View* view = findView(text);
    if (!view) {
        if (error)
            *error = "no visible view shows \"" + text + "\"";
        return false;
    }
    tapView(*view);
    return true;
}

void Driver::tapView(const View& view)
{
    Rect visible = visibleRect(view);
    Point center = view.convertToWindow(view.bounds().center());
    // When the view's centre is clipped away, the tap goes to the middle of its visible part
    // instead. When nothing of the view is visible, the centre is tapped anyway.
    if (!visible.isEmpty() && !visible.contains(center))
        center = visible.center();
    tapAt(center);
}

bool Driver::tapImage(const std::string& name, int nth, std::string* error)
{
    auto image = Image::named(name);
    std::vector<View*> found;
    // An image name that does not load matches nothing.
    if (image) {
        for (View* v : visibleViews()) {
            auto* imageView = dynamic_cast<ImageView*>(v);
            auto* button = dynamic_cast<Button*>(v);
            if ((imageView && imageView->image() == image) || (button && button->backgroundImage() == image))
                found.push_back(v);
        }
    }
    // Matches are sorted top to bottom, then left to right, by their visible rects, so nth counts
    // in reading order. For example, with icons at y 100, 100 and 40, number 1 is the one at y 40.
    // Ties keep their visibleViews() order.
    std::stable_sort(found.begin(), found.end(), [&](View* a, View* b) {
        Rect ra = visibleRect(*a), rb = visibleRect(*b);
        return ra.origin.y != rb.origin.y ? ra.origin.y < rb.origin.y : ra.origin.x < rb.origin.x;
    });
    // nth counts from 1.
    if (nth < 1 || static_cast<size_t>(nth) > found.size()) {
        if (error)
            *error = "no visible view shows image \"" + name + "\" (number " + std::to_string(nth) + ")";
        return false;
    }
    tapView(*found[nth - 1]);
    return true;
}

void Driver::tapAt(Point point)
{
    Window* w = window();
    if (!w)
        return;
    // Both touches carry the same clock time. The window is looked up again for the end touch,
    // since the first touch may have changed the key window.
    w->sendTouch(TouchPhase::Began, point, RunLoop::main().now());
    RunLoop::main().advance(0);
    if (Window* again = window())
        again->sendTouch(TouchPhase::Ended, point, RunLoop::main().now());
    RunLoop::main().advance(0);
    layout();
}

bool Driver::type(const std::string& text, std::string* error)
{
    Window* w = window();
    if (!w || !w->firstResponder()) {
        if (error)
            *error = "nothing is focused to type into";
        return false;
    }
    size_t i = 0;
    while (i < text.size()) {
        // A newline is sent as a return, not as text.
        if (text[i] == '\n') {
            if (Window* current = window())
                current->sendReturn();
            ++i;
        } else {
            // One UTF-8 character goes at a time, its length taken from the lead byte: 0xF0 and
            // above is four bytes, 0xE0 three, 0xC0 two, anything else one. For example, "é" (0xC3
            // 0xA9) goes as one piece. substr clips a character cut short at the end.
            size_t n = 1;
            unsigned char c = static_cast<unsigned char>(text[i]);
            if (c >= 0xF0)
                n = 4;
            else if (c >= 0xE0)
                n = 3;
            else if (c >= 0xC0)
                n = 2;
            if (Window* current = window())
                current->sendText(text.substr(i, n));
            i += n;
        }
        // A zero advance after each piece lets its effects run before the next.
        RunLoop::main().advance(0);
    }
    layout();
    return true;
}

void Driver::swipe(Point from, Point to, int steps, double seconds)
{
    Window* w = window();
    if (!w)
        return;
    // At least one step, so seconds / steps never divides by zero.
    steps = std::max(1, steps);
    auto& loop = RunLoop::main();
    w->sendTouch(TouchPhase::Began, from, loop.now());
    for (int i = 1; i <= steps; ++i) {
        // The clock moves before each move, so the last move reaches `to` once the full duration
        // has passed. For example, 4 steps over 0.2 s send moves at 25%, 50%, 75% and 100% of the
        // way, 0.05 s apart.
        loop.advance(seconds / steps);
        double t = double(i) / steps;
        Point p { from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t };
        if (Window* current = window())
            current->sendTouch(TouchPhase::Moved, p, loop.now());
    }
    if (Window* current = window())
        current->sendTouch(TouchPhase::Ended, to, loop.now());
    loop.advance(0);
    layout();
}

bool Driver::letBackgroundWorkFinish()
{
    auto& loop = RunLoop::main();
    // Stops at a quit signal or once the app, the loop's posts and the file queue are all quiet,
    // and gives up after m_realTimeout. Returns runUntil's answer.
    return loop.runUntil([this] { return QuitSignals::received() || (m_settled() && RunLoop::main().pendingPosts() == 0 && FileWriteQueue::shared().isIdle()); },
        m_realTimeout);
}

void Driver::advance(double seconds)
{
    RunLoop::main().advance(seconds);
    layout();
}

void Driver::wait(double seconds)
{
    // Clock time moves in 0.05 s steps, and background work is let finish after each step. For
    // example, wait 0.12 advances to 0.05, 0.10 and then 0.12 past the start.
    static constexpr double step = 0.05;
    auto& loop = RunLoop::main();
    // A negative time counts as zero, so only background work is let finish.
    double end = loop.now() + std::max(0.0, seconds);
    letBackgroundWorkFinish();
    while (loop.now() < end && !QuitSignals::received()) {
        loop.advanceTo(std::min(loop.now() + step, end));
        letBackgroundWorkFinish();
    }
    loop.advance(0);
    layout();
}

void Driver::idle(double seconds)
{
    // Unlike wait(), this does not step the clock itself. The loop runs with `seconds` as
    // runUntil's limit, ended early only by a quit signal.
    RunLoop::main().runUntil([] { return QuitSignals::received(); }, seconds);
    layout();
}

void Driver::settle()
{
    // Clock time given to movement in one go: far more than any animation or fling takes.
    static constexpr double longestMovement = 30;
    auto& loop = RunLoop::main();
    // At most 20 rounds. Each round lets background work finish, then either plays running
    // animations forward or stops once everything is quiet. After the last round it gives up
    // without a signal.
    for (int round = 0; round < 20; ++round) {
        letBackgroundWorkFinish();
        loop.advance(0);
        layout();
        if (ViewAnimation::anyRunning()) {
            // Animations advance frame by frame for up to 30 clock seconds. The round then starts
            // over, since ended animations may post work or start new ones.
            double limit = loop.now() + longestMovement;
            while (ViewAnimation::anyRunning() && loop.now() < limit) {
                loop.advance(frameInterval);
                letBackgroundWorkFinish();
                layout();
            }
            continue;
        }
        // Counts as settled only when no animation runs and the predicate, the loop's posts and
        // the file queue all agree.
        if (m_settled() && loop.pendingPosts() == 0 && FileWriteQueue::shared().isIdle())
            break;
    }
    layout();
}

bool Driver::expect(const std::string& text) const
{
    return !findViewsContaining(text).empty();
}

bool Driver::expectAlert(const std::string& text) const
{
    // The visible alert's title or message is matched by substring; button titles are not
    // searched.
    auto alert = AlertView::visibleAlert();
    if (!alert)
        return false;
    return alert->title().find(text) != std::string::npos || alert->message().find(text) != std::string::npos;
}

bool Driver::screenshot(const std::string& path)
{
    Window* w = window();
    return w && ViewRenderer::writePng(*w, path);
}

std::string Driver::screenDescription() const
{
    std::ostringstream out;
    if (auto alert = AlertView::visibleAlert()) {
        out << "  alert: \"" << alert->title() << "\"";
        if (!alert->message().empty())
            out << " / \"" << alert->message() << "\"";
        out << " [";
        for (long i = 0; i < alert->numberOfButtons(); ++i)
            out << (i ? ", " : "") << '"' << alert->buttonTitleAtIndex(i) << '"';
        out << "]\n";
    }
    auto views = visibleViews();
    std::vector<std::string> seen;
    // Walked backwards again, so parents come before their subviews. Each text is listed once,
    // with the rect of the first view showing it.
    for (auto it = views.rbegin(); it != views.rend(); ++it) {
        std::string text = (*it)->visibleText();
        if (text.empty() || std::find(seen.begin(), seen.end(), text) != seen.end())
            continue;
        seen.push_back(text);
        Rect r = visibleRect(**it);
        out << "  \"" << text << "\" at (" << r.x() << ", " << r.y() << ", " << r.width() << ", " << r.height() << ")\n";
    }
    if (!window())
        out << "  (no window)\n";
    return out.str();
}

bool Driver::splitLine(const std::string& line, std::vector<std::string>& words, std::string& error)
{
    // Words are split on spaces, tabs and carriage returns, and a '#' at the start of a word ends
    // the line. Inside double quotes, a backslash takes the next character as it is, except that
    // \n becomes a newline. For example, tap "Say \"hi\"" # x gives tap and Say "hi". A quoted ""
    // gives an empty word.
    words.clear();
    size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        if (c == '#')
            break;
        std::string word;
        if (c == '"') {
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char d = line[i++];
                if (d == '"') {
                    closed = true;
                    break;
                }
                if (d == '\\' && i < line.size()) {
                    char e = line[i++];
                    word += e == 'n' ? '\n' : e;
                } else {
                    word += d;
                }
            }
            if (!closed) {
                error = "unterminated quote";
                return false;
            }
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
                word += line[i++];
        }
        words.push_back(std::move(word));
    }
    return true;
}

static bool parseNumber(const std::string& text, double& value)
{
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    // The whole text must be one finite number: "1.5" passes, while "1.5s", "", "inf" and "nan"
    // fail.
    return !text.empty() && end && *end == 0 && std::isfinite(value);
}

bool Driver::runLine(const std::string& line, std::string& error)
{
    std::vector<std::string> words;
    if (!splitLine(line, words, error))
        return false;
    if (words.empty())
        return true;
    const std::string& command = words[0];
    auto wantArgs = [&](size_t n) {
        // words holds at least the command here, so the subtraction cannot wrap.
        if (words.size() - 1 != n) {
            error = command + " takes " + std::to_string(n) + (n == 1 ? " argument" : " arguments");
            return false;
        }
        return true;
    };
    std::vector<double> numbers;
    auto wantNumbers = [&](size_t n) {
        if (!wantArgs(n))
            return false;
        numbers.clear();
        for (size_t i = 1; i <= n; ++i) {
            double v;
            if (!parseNumber(words[i], v)) {
                error = "not a number: " + words[i];
                return false;
            }
            numbers.push_back(v);
        }
        return true;
    };
    if (command == "launch") {
        if (!wantArgs(0))
            return false;
        launch();
        return true;
    }
    // Only launch works before the app has been launched.
    if (!m_launched) {
        error = "the application is not launched (use launch first)";
        return false;
    }
    if (command == "tap")
        return wantArgs(1) && tap(words[1], &error);
    if (command == "tap-image") {
        if (words.size() != 2 && words.size() != 3) {
            error = "tap-image takes an image name and an optional number";
            return false;
        }
        double nth = 1;
        if (words.size() == 3 && !parseNumber(words[2], nth)) {
            error = "not a number: " + words[2];
            return false;
        }
        // The number is truncated to an int, so "2.7" picks the second match.
        return tapImage(words[1], static_cast<int>(nth), &error);
    }
    if (command == "tap-at") {
        if (!wantNumbers(2))
            return false;
        tapAt({ numbers[0], numbers[1] });
        return true;
    }
    if (command == "type")
        return wantArgs(1) && type(words[1], &error);
    if (command == "wait") {
        if (!wantNumbers(1))
            return false;
        if (numbers[0] < 0) {
            error = "negative wait";
            return false;
        }
        wait(numbers[0]);
        return true;
    }
    if (command == "idle") {
        if (!wantNumbers(1))
            return false;
        if (numbers[0] < 0) {
            error = "negative idle";
            return false;
        }
        idle(numbers[0]);
        return true;
    }
    if (command == "settle") {
        if (!wantArgs(0))
            return false;
        settle();
        return true;
    }
    if (command == "expect") {
        if (!wantArgs(1))
            return false;
        // expect passes when any visible view's text, or the alert's title or message, contains
        // the words. expect-no fails when either does.
        if (!expect(words[1]) && !expectAlert(words[1])) {
            error = "\"" + words[1] + "\" is not on screen";
            return false;
        }
        return true;
    }
    if (command == "expect-no") {
        if (!wantArgs(1))
            return false;
        if (expect(words[1]) || expectAlert(words[1])) {
            error = "\"" + words[1] + "\" is on screen";
            return false;
        }
        return true;
    }
    if (command == "expect-alert") {
        if (!wantArgs(1))
            return false;
        if (!expectAlert(words[1])) {
            error = AlertView::visibleAlert() ? "the alert does not show \"" + words[1] + "\"" : "no alert is shown";
            return false;
        }
        return true;
    }
    if (command == "swipe") {
        if (!wantNumbers(4))
            return false;
        // No step count or duration is passed, so the swipe uses its defaults.
        swipe({ numbers[0], numbers[1] }, { numbers[2], numbers[3] });
        return true;
    }
    if (command == "screenshot") {
        if (!wantArgs(1))
            return false;
        if (!screenshot(words[1])) {
            error = "could not write " + words[1];
            return false;
        }
        return true;
    }
    error = "unknown command: " + command;
    return false;
}

bool Driver::runScript(std::istream& script, std::ostream& errors)
{
    std::string line;
    int number = 0;
    // Once a quit signal has been received, no further line is run, and the script counts as
    // passed.
    while (!QuitSignals::received() && std::getline(script, line)) {
        ++number;
        std::string error;
        // A quit signal cuts a wait short: the script ends there, as it does at its last line.
        if (!runLine(line, error) && !QuitSignals::received()) {
            // The report gives the line number counted from 1, the line, the reason and the screen
            // as screenDescription() shows it.
            errors << "line " << number << ": " << line << "\n  " << error << "\non screen:\n"
                   << screenDescription();
            return false;
        }
    }
    return true;
}

// Exit codes: 0 for success or --help, 1 for a failed script, and 2 for bad arguments or an
// unreadable script.
int runDriverMain(int argc, char** argv, std::function<void()> launchApp, std::function<void(Driver&, const DriverArguments&)> configure,
    std::function<void()> endApp)
{
    const char* usage = "usage: tamsola-drive [--screen WxH] [--server URL] [--home DIR] SCRIPT\n";
    DriverArguments arguments;
    std::string& scriptPath = arguments.script;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Takes the next argument as the option's value, or null when argv ends.
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        if (arg == "--screen") {
            const char* v = value();
            arguments.screen = v ? Screen::sizeFromPreset(v) : std::nullopt;
            if (!arguments.screen) {
                std::cerr << "bad --screen (want WxH, e.g. 375x667)\n"
                          << usage;
                return 2;
            }
        } else if (arg == "--server" || arg == "--home") {
            const char* v = value();
            if (!v) {
                std::cerr << usage;
                return 2;
            }
            (arg == "--server" ? arguments.server : arguments.home) = v;
        } else if (arg == "--help" || arg == "-h") {
            std::cout << usage;
            return 0;
        } else if (scriptPath.empty() && (arg.empty() || arg[0] != '-')) {
            scriptPath = arg;
        } else {
            std::cerr << "unknown argument: " << arg << "\n"
                      << usage;
            return 2;
        }
    }
    if (scriptPath.empty()) {
        std::cerr << usage;
        return 2;
    }
    std::ifstream script(scriptPath);
    if (!script) {
        std::cerr << "cannot read " << scriptPath << "\n";
        return 2;
    }
    Driver driver(std::move(launchApp), std::move(endApp));
    if (arguments.screen)
        driver.setScreenSize(*arguments.screen);
    // configure gets the parsed arguments and the driver before the script runs.
    if (configure)
        configure(driver, arguments);
    QuitSignals signals;
    bool ok = driver.runScript(script, std::cerr);
    // The app is ended even when the script failed, before the driver's destructor runs.
    driver.end();
    return ok ? 0 : 1;
}

}
