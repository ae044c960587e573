#include "kit/shell/Shell.h"

#include <SDL.h>
#include <cairo.h>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kit/core/Log.h"
#include "kit/core/RunLoop.h"
#include "kit/ui/ActivityIndicatorView.h"
#include "kit/ui/Screen.h"
#include "kit/ui/ViewAnimation.h"
#include "kit/ui/ViewRenderer.h"
#include "kit/ui/Window.h"

namespace kit {

ShellOptions shellOptionsFromArguments(int argc, char** argv)
{
    ShellOptions options;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--screen") == 0) {
            if (auto size = Screen::sizeFromPreset(argv[++i]))
                options.screen = *size;
        } else if (std::strcmp(argv[i], "--run-for") == 0) {
            options.runFor = std::max(0.0, std::atof(argv[++i]));
        } else if (std::strcmp(argv[i], "--screenshot") == 0) {
            options.screenshotPath = argv[++i];
        }
    }
    return options;
}

static bool haveDisplay()
{
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (wayland && *wayland);
}

int runShell(std::function<void()> launchApp, ShellOptions options)
{
    if (!std::getenv("SDL_VIDEODRIVER") && !haveDisplay())
        setenv("SDL_VIDEODRIVER", "dummy", 1);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        log("SDL could not start: %@", SDL_GetError());
        return 1;
    }
    auto& loop = RunLoop::main();
    loop.adoptCurrentThread();
    Screen::main().setSize(options.screen);
    if (launchApp)
        launchApp();
    Window* window = Window::keyWindow();
    if (!window) {
        log("the application made no key window");
        SDL_Quit();
        return 1;
    }
    int pixelWidth = static_cast<int>(std::ceil(options.screen.width * options.scale));
    int pixelHeight = static_cast<int>(std::ceil(options.screen.height * options.scale));
    SDL_Window* sdlWindow = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, pixelWidth, pixelHeight, 0);
    if (!sdlWindow) {
        log("SDL could not open a window: %@", SDL_GetError());
        SDL_Quit();
        return 1;
    }
    SDL_Renderer* renderer = SDL_CreateRenderer(sdlWindow, -1, 0);
    if (!renderer)
        renderer = SDL_CreateRenderer(sdlWindow, -1, SDL_RENDERER_SOFTWARE);
    SDL_Texture* texture = renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, pixelWidth, pixelHeight) : nullptr;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pixelWidth, pixelHeight);

    auto startedAt = std::chrono::steady_clock::now();
    bool running = true;
    bool pointerDown = false;
    bool textInput = false;
    bool painted = false;
    auto toPoints = [&](int x, int y) { return Point { x / options.scale, y / options.scale }; };
    while (running) {
        SDL_Event event;
        int timeout = 16;
        if (auto next = loop.nextFireTime())
            timeout = std::clamp(static_cast<int>((*next - loop.now()) * 1000), 0, 16);
        bool got = SDL_WaitEventTimeout(&event, timeout);
        while (got) {
            Window* key = Window::keyWindow();
            switch (event.type) {
            case SDL_QUIT:
                running = false;
                break;
            case SDL_MOUSEBUTTONDOWN:
                if (event.button.button == SDL_BUTTON_LEFT && key) {
                    pointerDown = true;
                    key->sendTouch(TouchPhase::Began, toPoints(event.button.x, event.button.y), loop.now());
                }
                break;
            case SDL_MOUSEMOTION:
                if (pointerDown && key)
                    key->sendTouch(TouchPhase::Moved, toPoints(event.motion.x, event.motion.y), loop.now());
                break;
            case SDL_MOUSEBUTTONUP:
                if (event.button.button == SDL_BUTTON_LEFT && pointerDown && key) {
                    pointerDown = false;
                    key->sendTouch(TouchPhase::Ended, toPoints(event.button.x, event.button.y), loop.now());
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
                if (key && (event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_SHOWN))
                    key->markNeedsDisplay();
                break;
            default:
                break;
            }
            got = SDL_PollEvent(&event);
        }
        loop.runOnce(0);

        Window* key = Window::keyWindow();
        if (!key)
            break;
        View* responder = key->firstResponder();
        bool wantsText = responder && responder->isTextInput();
        if (wantsText != textInput) {
            textInput = wantsText;
            if (textInput)
                SDL_StartTextInput();
            else
                SDL_StopTextInput();
        }
        key->layoutPass();
        bool animating = ViewAnimation::anyRunning() || ActivityIndicatorView::animatingCount() > 0;
        if (key->needsDisplay() || animating || !painted) {
            key->clearNeedsDisplay();
            ViewRenderer::renderWindow(*key, surface, options.scale);
            if (texture) {
                SDL_UpdateTexture(texture, nullptr, cairo_image_surface_get_data(surface), cairo_image_surface_get_stride(surface));
                SDL_RenderClear(renderer);
                SDL_RenderCopy(renderer, texture, nullptr, nullptr);
                SDL_RenderPresent(renderer);
            }
            painted = true;
        }
        if (options.runFor > 0) {
            double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - startedAt).count();
            if (elapsed >= options.runFor)
                running = false;
        }
    }
    int status = 0;
    if (!options.screenshotPath.empty()) {
        if (Window* key = Window::keyWindow(); !key || !ViewRenderer::writePng(*key, options.screenshotPath, options.scale))
            status = 1;
    }
    cairo_surface_destroy(surface);
    if (texture)
        SDL_DestroyTexture(texture);
    if (renderer)
        SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(sdlWindow);
    SDL_Quit();
    return status;
}

}
