/*
 * Hosts the application in one SDL window. runShell adopts the main run loop and lets the
 * application's launch pause open the HostWindow. It then loops: it waits for SDL events or
 * run-loop work, turns pointer and key events into touches and text for the key window, runs the
 * run loop once, and paints through HostWindow when a repaint or an animation frame is due.
 * HostWindow owns the SDL window and a Cairo surface; that surface is either the framebuffer
 * itself or a buffer that is converted into it. Options come from shellOptionsFromArguments, and
 * the automatic scale comes from windowScaleToFit.
 */
#include "kit/shell/Shell.h"

#include <SDL.h>
#include <atomic>
#include <cairo.h>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "kit/core/Clock.h"
#include "kit/core/Log.h"
#include "kit/core/RunLoop.h"
#include "kit/media/AudioDevice.h"
#include "kit/render/Painter.h"
#include "kit/shell/QuitSignals.h"
#include "kit/ui/Screen.h"
#include "kit/ui/ViewAnimation.h"
#include "kit/ui/ViewRenderer.h"
#include "kit/ui/Window.h"

namespace kit {

ShellOptions shellOptionsFromArguments(int argc, char** argv)
{
    ShellOptions options;
    // i + 1 < argc makes sure a value follows each flag, so a flag given last is ignored. Unknown
    // words are skipped one at a time.
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--screen") == 0) {
            // An unknown preset keeps the default screen size.
            if (auto size = Screen::sizeFromPreset(argv[++i]))
                options.screen = *size;
        } else if (std::strcmp(argv[i], "--scale") == 0) {
            // atof gives 0 for text that is not a number, so a bad --scale keeps the automatic 0.
            // "10" becomes 8 and "0.1" becomes 0.25.
            double scale = std::atof(argv[++i]);
            if (scale > 0)
                options.scale = std::clamp(scale, 0.25, 8.0);
        } else if (std::strcmp(argv[i], "--run-for") == 0) {
            // Negative values become 0, which means no time limit.
            options.runFor = std::max(0.0, std::atof(argv[++i]));
        } else if (std::strcmp(argv[i], "--screenshot") == 0) {
            options.screenshotPath = argv[++i];
        }
    }
    return options;
}

double windowScaleToFit(Size screen, Size usable)
{
    if (screen.width <= 0 || screen.height <= 0)
        return 1;
    // The tighter axis decides. A 320x568 screen in 1000x1100 usable pixels gives min(3.125,
    // 1.937) = 1.937.
    double fits = std::min(usable.width / screen.width, usable.height / screen.height);
    // Rounds down to a multiple of 1/20. 1.937·20 = 38.74, which floors to 38, giving 1.9. The
    // 1e-9 keeps a ratio that should be exactly 1.95 but comes out as 38.9999999/20 from losing a
    // step.
    double stepped = std::floor(fits * 20 + 1e-9) / 20;
    // A fit below 1 still gives 1, even though the window then does not fit; a fit above 2 gives
    // 2.
    return std::clamp(stepped, 1.0, 2.0);
}

namespace {

// Animation frames are paced at 60 per second.
constexpr double frameInterval = 1.0 / 60;

bool haveDisplay()
{
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // A display counts only when its variable is set and not empty.
    return (x && *x) || (wayland && *wayland);
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The system clock, except that the application's launch pause first lends its time to the
// shell's own set-up (window system, window, fonts): the pause still lasts as long as asked.
class LaunchClock final : public Clock {
public:
    explicit LaunchClock(std::function<void()> setUp)
        : m_setUp(std::move(setUp))
    {
    }
    double now() const override { return m_system.now(); }
    void sleep(double seconds) override
    {
        // The deadline is fixed before the set-up runs, so the set-up's time comes out of the
        // pause. A 1 s pause with a 0.3 s set-up sleeps for the remaining 0.7 s; a set-up longer
        // than the pause passes a negative remainder.
        double until = now() + seconds;
        // exchange empties m_setUp, so the set-up runs at most once, on the first sleep.
        if (auto setUp = std::exchange(m_setUp, nullptr))
            setUp();
        m_system.sleep(until - now());
    }

private:
    SystemClock m_system;
    std::function<void()> m_setUp;
};

// The SDL window and the pixels it shows. The view tree is painted straight into the window's
// framebuffer when its pixel format is Cairo's; only what changed is sent to the display.
class HostWindow {
public:
    ~HostWindow() { close(); }

    bool open(const ShellOptions& options)
    {
        // A reading application lets the screen saver run; asking to suspend it goes over D-Bus.
        SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
        // The window system's own framebuffer (shared memory under X11) instead of a GL renderer.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            log("SDL could not start: %@", SDL_GetError());
            return false;
        }
        m_videoStarted = true;
        const char* driver = SDL_GetCurrentVideoDriver();
        // The dummy and offscreen drivers show nothing, so both count as headless.
        m_headless = driver && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0);
        m_screen = options.screen;
        m_autoScale = options.scale <= 0;
        // The automatic scale is 2 when headless. Otherwise it is the fit to the usable area with
        // no frame subtracted, because borders are not known yet and refitToFrame corrects it
        // later. m_window is still null here, so usableArea looks at display 0.
        m_scale = m_autoScale ? (m_headless ? 2 : windowScaleToFit(m_screen, usableArea({}))) : options.scale;
        // The window size in pixels is the screen in points times the scale.
        m_window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, pixelWidth(), pixelHeight(), 0);
        if (!m_window) {
            log("SDL could not open a window: %@", SDL_GetError());
            return false;
        }
        Screen::main().setScale(m_scale);
        return attachFramebuffer();
    }

    void close()
    {
        // The Cairo surface goes before the window, because it may point into the window's
        // framebuffer pixels.
        detachFramebuffer();
        if (m_window)
            SDL_DestroyWindow(m_window);
        m_window = nullptr;
        // close also runs from the destructor after runShell has called it. The cleared pointer
        // and flag make a second call do nothing.
        if (m_videoStarted)
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
        m_videoStarted = false;
    }

    bool isOpen() const { return m_window && m_surface; }
    bool isHeadless() const { return m_headless; }
    double scale() const { return m_scale; }
    // Converts window pixels to points: at scale 2, pixel (100, 40) becomes point (50, 20).
    Point toPoints(int x, int y) const { return { x / m_scale, y / m_scale }; }

    // Paints what changed in the window (everything after a change of framebuffer) and shows it.
    void paint(Window& window)
    {
        if (!isOpen())
            return;
        // Another window's pixels are on screen: this one's record of what it painted is stale.
        bool full = std::exchange(m_needsFullPaint, false) || std::exchange(m_lastPainted, &window) != &window;
        // renderDamage gets full when everything must be redrawn and returns the pixel rectangles
        // it painted.
        auto painted = ViewRenderer::renderDamage(window, m_surface, m_scale, full);
        // When nothing was painted, nothing is sent to the display and m_paintedOnce stays as it
        // was.
        if (painted.empty())
            return;
        // With a pixel format other than Cairo's, the painting went into a separate buffer, so the
        // painted rectangles are copied into the framebuffer before they are shown.
        if (m_converted)
            convertToFramebuffer(painted);
        std::vector<SDL_Rect> rects;
        rects.reserve(painted.size());
        for (auto& r : painted)
            rects.push_back({ r.x, r.y, r.width, r.height });
        // Only the painted rectangles are sent to the display.
        SDL_UpdateWindowSurfaceRects(m_window, rects.data(), static_cast<int>(rects.size()));
        // reshow resends pixels only after this first real paint.
        m_paintedOnce = true;
    }

    // The display shows the window again: send it the pixels it already has.
    void reshow()
    {
        if (m_window && m_paintedOnce)
            SDL_UpdateWindowSurface(m_window);
    }

    // The framebuffer went away (a resize): take the new one and paint everything again.
    void framebufferChanged()
    {
        // The old surface is sized and pointed at the old framebuffer, so it is dropped before the
        // new one is taken.
        detachFramebuffer();
        attachFramebuffer();
    }

    // Once the window has its frame from the window manager: if it no longer fits, take the
    // largest scale that does.
    bool refitToFrame()
    {
        // Only an automatic scale in a real window is refitted.
        if (!m_autoScale || m_headless || !m_window)
            return false;
        int top = 0, left = 0, bottom = 0, right = 0;
        // If the borders are unknown, or all are zero, there is no frame to fit around.
        if (SDL_GetWindowBordersSize(m_window, &top, &left, &bottom, &right) != 0 || top + bottom + left + right == 0)
            return false;
        double scale = windowScaleToFit(m_screen, usableArea({ double(left + right), double(top + bottom) }));
        // The scale only ever shrinks here.
        if (scale >= m_scale)
            return false;
        m_scale = scale;
        Screen::main().setScale(m_scale);
        // The window is resized to the new scale, so the framebuffer and surface have to be taken
        // again.
        SDL_SetWindowSize(m_window, pixelWidth(), pixelHeight());
        framebufferChanged();
        return true;
    }

private:
    // The 1e-9 stops a product such as 320·1.95, which can come out just above 624, from rounding
    // up to 625 pixels.
    int pixelWidth() const { return static_cast<int>(std::ceil(m_screen.width * m_scale - 1e-9)); }
    int pixelHeight() const { return static_cast<int>(std::ceil(m_screen.height * m_scale - 1e-9)); }

    Size usableArea(Size frame) const
    {
        // SDL_GetWindowDisplayIndex is negative on error; that case falls back to display 0.
        int display = m_window ? std::max(0, SDL_GetWindowDisplayIndex(m_window)) : 0;
        SDL_Rect usable {};
        if (SDL_GetDisplayUsableBounds(display, &usable) != 0 || usable.w <= 0 || usable.h <= 0)
            return { m_screen.width * 2, m_screen.height * 2 };
        return { usable.w - frame.width, usable.h - frame.height };
    }

    bool attachFramebuffer()
    {
        m_framebuffer = SDL_GetWindowSurface(m_window);
        if (!m_framebuffer) {
            log("SDL gave the window no framebuffer: %@", SDL_GetError());
            return false;
        }
        Uint32 format = m_framebuffer->format->format;
        // Cairo's RGB24 and ARGB32 are 32-bit native-endian pixels laid out like SDL's RGB888 and
        // ARGB8888. Any other format is drawn into its own surface and converted.
        m_converted = format != SDL_PIXELFORMAT_RGB888 && format != SDL_PIXELFORMAT_ARGB8888;
        if (m_converted) {
            m_surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, m_framebuffer->w, m_framebuffer->h);
        } else {
            // The framebuffer stays locked while Cairo draws into its pixels; detachFramebuffer
            // unlocks it.
            if (SDL_MUSTLOCK(m_framebuffer))
                SDL_LockSurface(m_framebuffer);
            m_surface = cairo_image_surface_create_for_data(static_cast<unsigned char*>(m_framebuffer->pixels),
                format == SDL_PIXELFORMAT_RGB888 ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32, m_framebuffer->w, m_framebuffer->h,
                m_framebuffer->pitch);
        }
        // A new framebuffer holds none of the old pixels, so the next paint is full.
        m_needsFullPaint = true;
        return true;
    }

    void detachFramebuffer()
    {
        if (m_surface)
            cairo_surface_destroy(m_surface);
        m_surface = nullptr;
        // Only the direct case locked the surface, so only that case unlocks it.
        if (m_framebuffer && !m_converted && SDL_MUSTLOCK(m_framebuffer))
            SDL_UnlockSurface(m_framebuffer);
        m_framebuffer = nullptr;
    }

    void convertToFramebuffer(const std::vector<ViewRenderer::PixelRect>& rects)
    {
        const unsigned char* data = cairo_image_surface_get_data(m_surface);
        int stride = cairo_image_surface_get_stride(m_surface);
        if (SDL_MUSTLOCK(m_framebuffer))
            SDL_LockSurface(m_framebuffer);
        auto* pixels = static_cast<unsigned char*>(m_framebuffer->pixels);
        int bytes = m_framebuffer->format->BytesPerPixel;
        for (auto& r : rects) {
            // The source steps 4 bytes per pixel (ARGB32), and the target uses the framebuffer's
            // own pixel size and pitch. A rectangle at x 10, y 2 starts 2·stride + 40 bytes into
            // the Cairo data.
            SDL_ConvertPixels(r.width, r.height, SDL_PIXELFORMAT_ARGB8888, data + r.y * stride + r.x * 4, stride,
                m_framebuffer->format->format, pixels + r.y * m_framebuffer->pitch + r.x * bytes, m_framebuffer->pitch);
        }
        if (SDL_MUSTLOCK(m_framebuffer))
            SDL_UnlockSurface(m_framebuffer);
    }

    SDL_Window* m_window { nullptr };
    SDL_Surface* m_framebuffer { nullptr };
    cairo_surface_t* m_surface { nullptr };
    Size m_screen;
    double m_scale { 2 };
    bool m_autoScale { true };
    bool m_headless { false };
    bool m_converted { false };
    bool m_videoStarted { false };
    bool m_needsFullPaint { true };
    bool m_paintedOnce { false };
    // Only compared with the window being painted, never dereferenced.
    const Window* m_lastPainted { nullptr };
};

// Loads the system font and lays out a few glyphs at the window's scale, so that the first
// frame does not wait for the font set-up.
void prepareText(double scale)
{
    // The drawn pixels are thrown away, so a tiny surface is enough.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, scale, scale);
    Painter painter(cr, scale);
    painter.drawText("登录 Tamsola", { 0, 0, 200, 30 }, Font::systemFont(15), Color::black());
    painter.drawText("登录", { 0, 0, 200, 30 }, Font::boldSystemFont(15), Color::black());
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

}

int runShell(std::function<void()> launchApp, ShellOptions options, std::function<void()> endApp)
{
    // A driver the user set is kept. With neither an X11 nor a Wayland display, the dummy driver
    // lets SDL start without one.
    if (!std::getenv("SDL_VIDEODRIVER") && !haveDisplay())
        setenv("SDL_VIDEODRIVER", "dummy", 1);
    auto& loop = RunLoop::main();
    // Adopted before launchApp, so the application's timers and posts belong to this thread.
    loop.adoptCurrentThread();
    Screen::main().setSize(options.screen);

    HostWindow host;
    bool setUpDone = false;
    bool setUpFailed = false;
    // Runs inside the first launch sleep, or straight after launchApp when the application never
    // slept.
    auto setUp = [&] {
        setUpDone = true;
        setUpFailed = !host.open(options);
        if (!setUpFailed)
            prepareText(host.scale());
    };
    // The LaunchClock is in place only while launchApp runs and is handed back with
    // setClock(nullptr) afterwards.
    loop.setClock(std::make_shared<LaunchClock>(setUp));
    if (launchApp)
        launchApp();
    loop.setClock(nullptr);
    if (!setUpDone)
        setUp();
    // When the set-up failed it has already logged why. Either way the application is ended and
    // the exit code is 1.
    if (setUpFailed || !Window::keyWindow()) {
        if (!setUpFailed)
            log("the application made no key window");
        if (endApp)
            endApp();
        return 1;
    }

    // Work posted from other threads wakes the loop: through SDL's event queue when it waits
    // there, through the run loop's own wait with the dummy driver (which has no events).
    Uint32 wakeEvent = SDL_RegisterEvents(1);
    std::atomic<bool> wakePending { false };
    // With the dummy driver the shell sleeps on the run loop, where SDL's own handlers (which
    // turn SIGINT and SIGTERM into SDL_QUIT) cannot reach it: these end the run instead.
    std::optional<QuitSignals> signals;
    if (host.isHeadless()) {
        signals.emplace();
    } else if (wakeEvent != Uint32(-1)) {
        loop.setWakeHandler([wakeEvent, &wakePending] {
            // wakePending turns many posts into one pushed event until the loop clears it after
            // draining the queue.
            if (wakePending.exchange(true))
                return;
            SDL_Event event {};
            event.type = wakeEvent;
            SDL_PushEvent(&event);
        });
    }

    auto startedAt = std::chrono::steady_clock::now();
    bool running = true;
    bool pointerDown = false;
    bool textInput = false;
    bool wasAnimating = false;
    bool refitted = false;
    double nextFrame = 0;
    SDL_StopTextInput();
    while (running) {
        Window* key = Window::keyWindow();
        bool animating = ViewAnimation::anyRunning();
        double wait = -1;
        // wait is −1 for no limit; each source may lower it, never below 0. A timer in 0.3 s and a
        // frame in 0.016 s give 0.016.
        auto waitAtMost = [&wait](double seconds) {
            seconds = std::max(0.0, seconds);
            wait = wait < 0 ? seconds : std::min(wait, seconds);
        };
        // Waits no time when a repaint is pending without animation, when work is posted, or when
        // animation has just started or stopped. While animating, repaints follow the frame pace
        // instead.
        if ((key && key->needsDisplay() && !animating) || loop.pendingPosts() > 0 || wasAnimating != animating)
            waitAtMost(0);
        if (animating)
            waitAtMost(nextFrame - loop.now());
        if (auto next = loop.nextFireTime())
            waitAtMost(*next - loop.now());
        if (options.runFor > 0)
            waitAtMost(options.runFor - secondsSince(startedAt));

        SDL_Event event;
        bool got;
        if (host.isHeadless()) {
            // Headless: the shell blocks in the run loop, which posts and quit signals wake, and
            // then only polls SDL.
            loop.waitForWork(wait);
            got = SDL_PollEvent(&event);
        } else {
            // Milliseconds are rounded up, so a 0.0004 s wait becomes 1 ms rather than 0; −1 waits
            // without limit.
            got = SDL_WaitEventTimeout(&event, wait < 0 ? -1 : static_cast<int>(std::ceil(wait * 1000)));
        }
        while (got) {
            // Read again for each event, because handling one may change the key window.
            key = Window::keyWindow();
            switch (event.type) {
            case SDL_QUIT:
                running = false;
                break;
            case SDL_MOUSEBUTTONDOWN:
                // Only the left button counts, and pointerDown keeps every Moved and Ended after a
                // Began.
                if (event.button.button == SDL_BUTTON_LEFT && key) {
                    pointerDown = true;
                    key->sendTouch(TouchPhase::Began, host.toPoints(event.button.x, event.button.y), loop.now());
                }
                break;
            case SDL_MOUSEMOTION:
                if (pointerDown && key)
                    key->sendTouch(TouchPhase::Moved, host.toPoints(event.motion.x, event.motion.y), loop.now());
                break;
            case SDL_MOUSEBUTTONUP:
                if (event.button.button == SDL_BUTTON_LEFT && pointerDown && key) {
                    pointerDown = false;
                    key->sendTouch(TouchPhase::Ended, host.toPoints(event.button.x, event.button.y), loop.now());
                }
                break;
            case SDL_TEXTINPUT:
                if (key)
                    key->sendText(event.text.text);
                break;
            case SDL_KEYDOWN:
                if (!key)
                    break;
                if (event.key.keysym.sym == SDLK_BACKSPACE)
                    key->sendBackspace();
                else if (event.key.keysym.sym == SDLK_RETURN || event.key.keysym.sym == SDLK_KP_ENTER)
                    key->sendReturn();
                break;
            case SDL_WINDOWEVENT:
                if (event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_SHOWN)
                    host.reshow();
                else if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                    host.framebufferChanged();
                break;
            default:
                break;
            }
            got = SDL_PollEvent(&event);
        }
        // Cleared only after the queue is drained, so a later post pushes a new wake event.
        wakePending = false;
        // Runs due timers and posted work without waiting.
        loop.runOnce(0);
        if (QuitSignals::received() || loop.quitRequested())
            running = false;

        key = Window::keyWindow();
        // With no key window left, the loop ends at once without painting.
        if (!key)
            break;
        View* responder = key->firstResponder();
        bool wantsText = responder && responder->isTextInput();
        // SDL text input follows whether the first responder takes text, and is switched only when
        // that changes.
        if (wantsText != textInput) {
            textInput = wantsText;
            if (textInput)
                SDL_StartTextInput();
            else
                SDL_StopTextInput();
        }
        // Layout runs before the paint decision, because it may mark the window as needing
        // display.
        key->layoutPass();
        animating = ViewAnimation::anyRunning();
        // While animating, paints are held to frameInterval; otherwise a pending repaint is due at
        // once.
        bool frameDue = !animating || loop.now() >= nextFrame;
        // The last condition gives one paint when animation starts or stops, even with nothing
        // marked.
        if ((key->needsDisplay() && frameDue) || (animating && frameDue) || wasAnimating != animating) {
            key->clearNeedsDisplay();
            host.paint(*key);
            nextFrame = loop.now() + frameInterval;
            wasAnimating = animating;
            // Only after the first paint: SDL_PumpEvents lets the window manager's frame arrive,
            // then the scale may shrink, and the whole window is marked for a repaint.
            if (!refitted) {
                refitted = true;
                SDL_PumpEvents();
                if (host.refitToFrame())
                    key->markNeedsDisplay();
            }
        }
        // Checked after painting, so the last frame is drawn before the run ends.
        if (options.runFor > 0 && secondsSince(startedAt) >= options.runFor)
            running = false;
    }
    int status = 0;
    if (!options.screenshotPath.empty()) {
        // Written after the loop and before endApp; a missing key window or a failed write makes
        // the exit code 1.
        if (Window* key = Window::keyWindow(); !key || !ViewRenderer::writePng(*key, options.screenshotPath, host.scale()))
            status = 1;
    }
    // The application ends while the run loop, the window system and the audio device are there.
    if (endApp)
        endApp();
    // The handler captures the local wakePending and is removed before the loop's state and SDL
    // go.
    loop.setWakeHandler(nullptr);
    AudioDevice::setShared(nullptr);
    host.close();
    // Runs after host.close, which has already quit the video subsystem.
    SDL_Quit();
    return status;
}

}
