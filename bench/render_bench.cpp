// Full repaint of a busy phone screen at 2x, against a memcpy of the same frame buffer.
#include <benchmark/benchmark.h>

#include <cairo.h>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "kit/core/RunLoop.h"
#include "kit/render/Image.h"
#include "kit/store/Paths.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationBar.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/ProgressView.h"
#include "kit/ui/Screen.h"
#include "kit/ui/Slider.h"
#include "kit/ui/ViewRenderer.h"
#include "kit/ui/Window.h"
#include "models/Login.h"
#include "models/ReadingEntryLists.h"
#include "review/RecReadInViewController.h"
#include "server/ReadingServer.h"
#include "support/Settings.h"

#include <filesystem>
#include <httplib.h>

using namespace kit;

namespace {

// Set during static initialisation, before any text is laid out. A FONTCONFIG_FILE from the
// environment is kept because the overwrite flag is 0.
const bool fontsPinned = [] {
    setenv("FONTCONFIG_FILE", TAMSOLA_SOURCE_DIR "/resources/fonts.conf", 0);
    return true;
}();

const Color green = Color::rgb255(143, 195, 46);

// A feed screen: a bar, a tab strip, eight rows with an avatar, three labels, stars and a
// praise button, a slider and a progress bar.
std::shared_ptr<Window> busyScreen()
{
    // Rows sit at y = 110 + 68 × row and are 62 tall, leaving 6-point gaps; the eighth row starts
    // at 586. The tab strip is 40 tall and starts at 64.
    Screen::main().setSize({ 375, 667 });
    auto window = make<Window>();
    window->setBackgroundColor(Color::white());
    auto screen = make<ViewController>();
    screen->setTitle("Tamsola");
    auto nav = make<NavigationController>(screen);
    nav->navigationBar()->setBarTintColor(green);
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
    auto view = screen->view();
    view->setBackgroundColor(Color::rgb255(242, 242, 242));
    auto strip = make<View>(Rect { 0, 64, 375, 40 });
    strip->setBackgroundColor(Color::rgb255(201, 238, 142));
    view->addSubview(strip);
    const char* tabs[] = { "热门文章", "推荐朗读", "排行榜" };
    for (int i = 0; i < 3; ++i) {
        // Three tabs of 125 points each fill the 375-point width.
        auto tab = make<Button>(Rect { 125.0 * i, 0, 125, 40 });
        tab->setTitle(tabs[i]);
        tab->setTitleColor(Color::black());
        strip->addSubview(tab);
    }
    for (int row = 0; row < 8; ++row) {
        auto cell = make<View>(Rect { 8, 110 + row * 68.0, 359, 62 });
        cell->setBackgroundColor(Color::white());
        cell->setCornerRadius(6);
        cell->setShadowOpacity(0.2);
        cell->setShadowOffset({ 0, 1 });
        view->addSubview(cell);
        auto avatar = make<ImageView>(Rect { 8, 8, 46, 46 });
        avatar->setImage(Image::named("bg_default"));
        // A radius of 23 on a 46-point square, with clipping, turns the avatar into a circle.
        avatar->setCornerRadius(23);
        avatar->setClipsToBounds(true);
        cell->addSubview(avatar);
        auto title = make<Label>(Rect { 62, 6, 200, 20 });
        title->setText("春晓 · 孟浩然");
        title->setFont(Font::boldSystemFont(15));
        cell->addSubview(title);
        auto detail = make<Label>(Rect { 62, 28, 220, 30 });
        detail->setText("春眠不觉晓，处处闻啼鸟。夜来风雨声，花落知多少。");
        detail->setFont(Font::systemFont(11));
        detail->setNumberOfLines(2);
        detail->setTextColor(Color::darkGray());
        cell->addSubview(detail);
        // Three coloured stars then two grey ones, 12 points apart and 11 wide each.
        for (int s = 0; s < 5; ++s) {
            auto star = make<ImageView>(Rect { 290 + s * 12.0, 8, 11, 11 });
            star->setImage(Image::named(s < 3 ? "icon_star_24color" : "icon_star_24gray"));
            cell->addSubview(star);
        }
        auto praise = make<Button>(Rect { 300, 30, 50, 24 });
        praise->setImage(Image::named("icon_praise_Magenta"));
        praise->setTitle("12");
        praise->setTitleColor(Color::gray());
        praise->setFont(Font::systemFont(11));
        cell->addSubview(praise);
    }
    auto slider = make<Slider>(Rect { 20, 560, 335, 30 });
    slider->setValue(0.3);
    view->addSubview(slider);
    auto progress = make<ProgressView>(Rect { 20, 610, 335, 2 });
    progress->setProgress(0.6);
    view->addSubview(progress);
    // Lays out the tree once so every frame is set before the first render.
    window->layoutPass();
    return window;
}

double memcpyMicroseconds(std::vector<unsigned char>& from, std::vector<unsigned char>& to)
{
    const int rounds = 50;
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::ClobberMemory();
    }
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() / rounds;
}

}

// Repaints the whole window at 2x as long as the benchmark asks, and reports the mean frame time
// and its ratio to a memcpy of the same frame buffer. RENDER_BENCH_PNG=<prefix> writes the
// first frame to <prefix><name>.png.
static void measureRepaint(benchmark::State& state, Window& window, const char* name)
{
    // The frame buffer is twice the window size, 750×1334 for the phone screen. Its byte count
    // uses cairo's stride, so the memcpy copies exactly as much memory as the surface holds.
    int width = int(window.frame().width() * 2);
    int height = int(window.frame().height() * 2);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    size_t bytes = size_t(cairo_image_surface_get_stride(surface)) * size_t(height);
    std::vector<unsigned char> from(bytes, 1);
    std::vector<unsigned char> to(bytes, 0);
    // The first frame is rendered before timing starts. It can also be saved as a PNG.
    ViewRenderer::renderWindow(window, surface);
    if (const char* png = std::getenv("RENDER_BENCH_PNG"))
        cairo_surface_write_to_png(surface, (std::string(png) + name + ".png").c_str());
    double copy = memcpyMicroseconds(from, to);
    double total = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        // Marks the whole window dirty so every iteration repaints all of it.
        window.markNeedsDisplay();
        ViewRenderer::renderWindow(window, surface);
        total += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
        ++frames;
    }
    // Averages the copy time measured before the frames with the one measured after.
    copy = (copy + memcpyMicroseconds(from, to)) / 2;
    double frame = total / std::max<int64_t>(frames, 1);
    state.counters["frame_us"] = frame;
    state.counters["memcpy_us"] = copy;
    state.counters["ratio_to_memcpy"] = frame / copy;
    cairo_surface_destroy(surface);
}

static void BM_FullRepaintBusyScreen(benchmark::State& state)
{
    auto window = busyScreen();
    measureRepaint(state, *window, "busy");
    // Detaches the root controller before the window is released at the end of the function.
    window->setRootViewController(nullptr);
}
BENCHMARK(BM_FullRepaintBusyScreen)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The reading detail page as a reading list opens it: a rated reading of a long article with a
// long comment, its picture loaded from the stand-in server (started once, in a temporary folder
// that is gone again before anything is measured). Null when the server has no such reading.
static Window* detailPageWindow()
{
    // Built once, on the first call. Later repetitions reuse this window. The server and its
    // folder are gone before the function returns, so the picture must already be loaded by then.
    static std::shared_ptr<Window> window = []() -> std::shared_ptr<Window> {
        namespace fs = std::filesystem;
        std::string folder = (fs::temp_directory_path() / "tamsola-bench-XXXXXX").string();
        if (!mkdtemp(folder.data()))
            return nullptr;
        Paths::setHome(folder + "/home");
        standin::ReadingServer server;
        server.setLogging(false);
        server.start(folder + "/server");
        tamsola::Settings settings;
        settings.serverBaseUrl = server.baseUrl();
        tamsola::Settings::setCurrent(settings);
        RunLoop::main().adoptCurrentThread();

        httplib::Client client("127.0.0.1", server.port());
        Value entry;
        // Searches up to five ranking pages for the entry whose id is 9, stopping after the first
        // page that has it. A failed request or unparsable body leaves that page unsearched.
        for (int page = 1; page <= 5 && entry.isNil(); ++page) {
            auto reply = client.Get("/api/rank.json?teacher_id=1&subject_id=0&district_id=0&school_id=0&grade_id=0&team_class_id=0&rank_list=all&page="
                + std::to_string(page));
            auto entries = reply ? Value::parseJson(reply->body) : std::nullopt;
            for (size_t i = 0; entries && i < entries->count(); ++i) {
                if ((*entries)[i]["id"].integerValue() == 9)
                    entry = (*entries)[i];
            }
        }
        std::shared_ptr<Window> shown;
        // If no such entry is found, shown stays null, and the benchmark skips with an error.
        if (!entry.isNil()) {
            Screen::main().setSize({ 375, 667 });
            shown = make<Window>();
            auto navigation = make<NavigationController>(make<ViewController>());
            shown->setRootViewController(navigation);
            shown->makeKeyAndVisible();
            auto page = make<tamsola::RecReadInViewController>();
            page->setEntry(tamsola::ReadingEntryLists::parseEntry(entry, tamsola::RuleSet::M));
            page->comment->comment = "出师表好长，我读了三遍，每一遍都有新的体会，下次还要读得更有感情一些。";
            page->idd = 1;
            page->is_teacher = "true";
            page->isRank = "YES";
            navigation->pushViewController(page, Animated::No);
            shown->layoutPass();
            // Waits, up to the limit, for the background picture to arrive, because the server is
            // stopped right after.
            RunLoop::main().runUntil([&] { return page->bgImageView->image() != nullptr; }, 20);
        }
        // The cleanup runs whether or not a page was built.
        server.stop();
        Paths::resetHome();
        std::error_code ignored;
        fs::remove_all(folder, ignored);
        return shown;
    }();
    // The static shared_ptr keeps the window alive until exit, so the raw pointer stays valid
    // across repetitions.
    return window.get();
}

static void BM_FullRepaintDetailPage(benchmark::State& state)
{
    auto* window = detailPageWindow();
    if (!window) {
        state.SkipWithError("no detail page: the stand-in server did not start or has no reading 9");
        return;
    }
    measureRepaint(state, *window, "detail");
}
BENCHMARK(BM_FullRepaintDetailPage)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

static void BM_FrameBufferMemcpy(benchmark::State& state)
{
    // 750 × 1334 pixels of 4 bytes is 4,002,000 bytes, the size of the 2x phone frame the repaint
    // benchmarks copy.
    size_t bytes = size_t(750) * 1334 * 4;
    std::vector<unsigned char> from(bytes, 1);
    std::vector<unsigned char> to(bytes, 0);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
// Five repetitions are run, reporting only their mean, median and spread, as for the repaint
// benchmarks above.
BENCHMARK(BM_FrameBufferMemcpy)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
