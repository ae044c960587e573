// Repaint of the application's own busiest screens at 2x, signed in against the stand-in server:
// the home screen's first frame after a launch with empty picture and text caches (the cold
// frame), the whole home screen (banner, grade strip, article tiles), the long article page and
// the reading detail page, each set against a memcpy of the same frame measured in the same run; and the frames the shell paints
// when only part of the screen changes (a banner page turn, a playback progress tick), with the
// share of the frame's pixels they paint.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cairo.h>
#include <chrono>
#include <cstring>
#include <vector>

#include "BenchApp.h"
#include "app/AppDelegate.h"
#include <httplib.h>

#include "home/MainViewController.h"
#include "home/ReadBookCollectionViewCell.h"
#include "kit/core/RunLoop.h"
#include "kit/net/ImageLoader.h"
#include "kit/net/NetworkActivity.h"
#include "kit/render/Image.h"
#include "kit/render/TextLayout.h"
#include "kit/testing/Driver.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/ViewRenderer.h"
#include "kit/ui/Window.h"
#include "models/Login.h"
#include "models/ReadingEntryLists.h"
#include "models/Slider.h"
#include "review/RecReadInViewController.h"
#include "studio/ReadViewController.h"
#include "studio/SoundReadViewController.h"

namespace {

using Clock = std::chrono::steady_clock;

double microsecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

// The application on the phone screen, driven on the manual clock.
struct Session {
    bench::AppHome home { bench::SignedIn::Yes };
    std::shared_ptr<tamsola::AppDelegate> app;
    kit::Driver driver { [this] { app = tamsola::AppDelegate::launch(); } };

    Session()
    {
        bench::launchAndSettle(driver);
    }
    ~Session()
    {
        driver.settle();
        app.reset();
    }
    kit::Window& window() { return *driver.window(); }

    // Opens the detail page of a rated reading of a long article, with a long comment, as a
    // teacher's ranking list opens it.
    bool openDetailPage()
    {
        httplib::Client client(bench::server().baseUrl());
        kit::Value entry;
        for (int page = 1; page <= 5 && entry.isNil(); ++page) {
            auto reply = client.Get("/api/rank.json?teacher_id=1&rank_list=all&page=" + std::to_string(page));
            auto entries = reply ? kit::Value::parseJson(reply->body) : std::nullopt;
            for (size_t i = 0; entries && i < entries->count(); ++i) {
                if ((*entries)[i]["id"].integerValue() == 9)
                    entry = (*entries)[i];
            }
        }
        auto* nav = dynamic_cast<kit::NavigationController*>(app->window->rootViewController().get());
        if (entry.isNil() || !nav)
            return false;
        auto page = kit::make<tamsola::RecReadInViewController>();
        page->setEntry(tamsola::ReadingEntryLists::parseEntry(entry, tamsola::RuleSet::M));
        page->comment->comment = "出师表好长，我读了三遍，每一遍都有新的体会，下次还要读得更有感情一些。";
        page->idd = 1;
        page->is_teacher = "true";
        page->isRank = "YES";
        nav->pushViewController(page, kit::Animated::No);
        driver.settle();
        return page->bgImageView->image() != nullptr;
    }

    // Opens the article with the longest text among the tiles of the sixth grade.
    bool openLongestArticle()
    {
        if (!driver.tap("六年级"))
            return false;
        driver.settle();
        driver.wait(3);
        driver.settle();
        std::shared_ptr<kit::CollectionViewCell> longest;
        size_t length = 0;
        auto* nav = dynamic_cast<kit::NavigationController*>(app->window->rootViewController().get());
        auto home = nav ? std::dynamic_pointer_cast<tamsola::MainViewController>(nav->topViewController()) : nullptr;
        if (!home || !home->collectionView)
            return false;
        for (auto path : home->collectionView->indexPathsForVisibleItems()) {
            auto cell = home->collectionView->cellForItemAtIndexPath(path);
            if (!std::dynamic_pointer_cast<tamsola::ReadBookCollectionViewCell>(cell) || path.item() >= long(home->artArr.size()))
                continue;
            size_t content = home->artArr[size_t(path.item())]->content.text().size();
            if (!longest || content > length) {
                longest = cell;
                length = content;
            }
        }
        if (!longest)
            return false;
        driver.tapView(*longest);
        driver.settle();
        return std::dynamic_pointer_cast<tamsola::ReadViewController>(nav->topViewController()) != nullptr;
    }
};

struct Frame {
    cairo_surface_t* surface { nullptr };
    std::vector<unsigned char> from;
    std::vector<unsigned char> to;

    explicit Frame(kit::Window& window, double scale = 2)
    {
        int width = int(window.bounds().width() * scale);
        int height = int(window.bounds().height() * scale);
        surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
        size_t bytes = size_t(cairo_image_surface_get_stride(surface)) * size_t(height);
        from.assign(bytes, 1);
        to.assign(bytes, 0);
    }
    ~Frame() { cairo_surface_destroy(surface); }

    // The fastest of a few rounds of copies of the whole frame.
    double memcpyMicroseconds()
    {
        double best = 1e9;
        for (int round = 0; round < 5; ++round) {
            const int copies = 20;
            auto start = Clock::now();
            for (int i = 0; i < copies; ++i) {
                std::memcpy(to.data(), from.data(), from.size());
                benchmark::ClobberMemory();
            }
            best = std::min(best, microsecondsSince(start) / copies);
        }
        return best;
    }
};

double medianOf(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void fullRepaint(benchmark::State& state, Session& session, const char* name)
{
    Frame frame(session.window());
    kit::ViewRenderer::renderWindow(session.window(), frame.surface);
    if (const char* folder = std::getenv("REPAINT_BENCH_PNG_DIR"))
        cairo_surface_write_to_png(frame.surface, (std::string(folder) + "/" + name + ".png").c_str());
    double copy = frame.memcpyMicroseconds();
    std::vector<double> times;
    for (auto _ : state) {
        auto start = Clock::now();
        session.window().markNeedsDisplay();
        kit::ViewRenderer::renderWindow(session.window(), frame.surface);
        times.push_back(microsecondsSince(start));
    }
    copy = std::min(copy, frame.memcpyMicroseconds());
    double median = medianOf(times);
    state.counters["frame_us"] = median;
    state.counters["memcpy_us"] = copy;
    state.counters["ratio_to_memcpy"] = median / copy;
}

}

// The first frame of the home screen, as a launch paints it: every picture has arrived, nothing
// of it or of the texts was painted before. Each round launches afresh with the picture and text
// caches emptied; the first round also pays for the process's first use of the fonts.
static void BM_FirstFrameHome(benchmark::State& state)
{
    std::vector<double> times;
    double first = 0;
    for (auto _ : state) {
        state.PauseTiming();
        kit::ImageLoader::shared().clearMemory();
        kit::Image::clearNamedCache();
        kit::TextLayout::clearCache();
        {
            Session session;
            Frame frame(session.window());
            state.ResumeTiming();
            auto start = Clock::now();
            kit::ViewRenderer::renderWindow(session.window(), frame.surface);
            times.push_back(microsecondsSince(start));
            state.PauseTiming();
        }
        if (times.size() == 1)
            first = times.front();
        state.ResumeTiming();
    }
    state.counters["first_frame_us"] = medianOf(times);
    state.counters["first_frame_max_us"] = *std::max_element(times.begin(), times.end());
    state.counters["process_first_frame_us"] = first;
}
BENCHMARK(BM_FirstFrameHome)->Unit(benchmark::kMillisecond)->Iterations(7);

static void BM_RepaintHome(benchmark::State& state)
{
    Session session;
    fullRepaint(state, session, "home");
}
BENCHMARK(BM_RepaintHome)->Unit(benchmark::kMillisecond)->Iterations(200);

static void BM_RepaintArticlePage(benchmark::State& state)
{
    Session session;
    if (!session.openLongestArticle()) {
        state.SkipWithError("no article page");
        return;
    }
    fullRepaint(state, session, "article");
}
BENCHMARK(BM_RepaintArticlePage)->Unit(benchmark::kMillisecond)->Iterations(200);

static void BM_RepaintDetailPage(benchmark::State& state)
{
    Session session;
    if (!session.openDetailPage()) {
        state.SkipWithError("no detail page: the stand-in server has no reading 9 or its picture");
        return;
    }
    fullRepaint(state, session, "detail");
}
BENCHMARK(BM_RepaintDetailPage)->Unit(benchmark::kMillisecond)->Iterations(200);

// Frames painted as the shell paints them (only what changed) onto one surface: their times and
// the largest share of the frame's pixels one of them painted.
struct PartialFrames {
    kit::Window& window;
    Frame frame { window };
    double pixels { 0 };
    std::vector<double> times;
    double maxShare { 0 };

    explicit PartialFrames(kit::Window& w)
        : window(w)
    {
        kit::ViewRenderer::renderDamage(window, frame.surface, 2, true);
        pixels = double(cairo_image_surface_get_width(frame.surface)) * cairo_image_surface_get_height(frame.surface);
    }
    void paint()
    {
        auto start = Clock::now();
        auto rects = kit::ViewRenderer::renderDamage(window, frame.surface, 2);
        double elapsed = microsecondsSince(start);
        if (rects.empty())
            return;
        double painted = 0;
        for (auto& r : rects)
            painted += double(r.width) * r.height;
        maxShare = std::max(maxShare, painted / pixels);
        times.push_back(elapsed);
    }
    void report(benchmark::State& state, const char* what)
    {
        double median = medianOf(times);
        double copy = frame.memcpyMicroseconds();
        state.counters[what] = double(times.size());
        state.counters["frame_us"] = median;
        state.counters["memcpy_us"] = copy;
        state.counters["ratio_to_memcpy"] = median / copy;
        state.counters["painted_share_max"] = maxShare;
    }
};

// The banner turns a page every five seconds: the frames of the turn, as the shell paints them
// (only what changed), against a whole frame.
static void BM_BannerStep(benchmark::State& state)
{
    Session session;
    PartialFrames frames(session.window());
    for (auto _ : state) {
        // From just before one page turn to its end, at sixty frames a second.
        auto& loop = kit::RunLoop::main();
        if (auto next = loop.nextFireTime())
            session.driver.advance(std::max(0.0, *next - loop.now()));
        for (int i = 0; i < 30; ++i) {
            session.driver.advance(1.0 / 60);
            frames.paint();
        }
    }
    frames.report(state, "frames");
}
BENCHMARK(BM_BannerStep)->Unit(benchmark::kMillisecond)->Iterations(3);

// Playing a take back on the recording screen: every 0.05 s the progress slider moves. Reached
// as a user reaches it, from the home screen through the pickers, with one take recorded.
static void BM_ProgressTick(benchmark::State& state)
{
    Session session;
    const char* lines[] = { "tap \"静夜思\"", "wait 1", "tap \"开始\\n朗读\"", "wait 1", "settle", "tap \"春江花月\"", "settle",
        "tap \"下一步\"", "wait 1", "settle", "tap-at 70 170", "settle", "tap \"下一步\"", "wait 1", "settle", "tap \"独自朗读\"",
        "tap \"开始阅读\"", "settle", "wait 1", "settle", "tap \"同意\"", "wait 1", "tap-at 187 637", "wait 3", "tap-at 187 637",
        "wait 1" };
    for (const char* line : lines) {
        std::string error;
        if (!session.driver.runLine(line, error)) {
            state.SkipWithError(("the recording screen was not reached: " + error).c_str());
            return;
        }
    }
    auto* nav = dynamic_cast<kit::NavigationController*>(session.app->window->rootViewController().get());
    auto screen = nav ? std::dynamic_pointer_cast<tamsola::SoundReadViewController>(nav->topViewController()) : nullptr;
    if (!screen) {
        state.SkipWithError("no recording screen");
        return;
    }
    PartialFrames frames(session.window());
    for (auto _ : state) {
        screen->playButtonAction();
        kit::ViewRenderer::renderDamage(frames.window, frames.frame.surface, 2);
        for (int i = 0; i < 20; ++i) {
            session.driver.advance(tamsola::SoundReadViewController::progressInterval);
            frames.paint();
        }
        screen->playButtonAction();
        kit::ViewRenderer::renderDamage(frames.window, frames.frame.surface, 2);
    }
    frames.report(state, "ticks");
}
BENCHMARK(BM_ProgressTick)->Unit(benchmark::kMillisecond)->Iterations(3);
