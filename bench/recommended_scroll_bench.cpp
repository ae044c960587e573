// The home screen's recommended list while it scrolls: each frame moves the list by a few points,
// lays it out (rows that come into sight get recycled cards) and repaints the window at 2x. The
// list holds the stand-in server's recommended readings with their pictures; the mean frame is
// reported against a memcpy of the same frame buffer.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cairo.h>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "home/MainViewController.h"
#include "kit/core/RunLoop.h"
#include "kit/net/NetworkActivity.h"
#include "kit/store/Paths.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/ProgressHUD.h"
#include "kit/ui/Screen.h"
#include "kit/ui/ViewRenderer.h"
#include "kit/ui/Window.h"
#include "models/Login.h"
#include "server/ReadingServer.h"
#include "support/Settings.h"

using namespace kit;

namespace {

// Runs during static initialisation, before any text is laid out. Because the overwrite flag is 0,
// a FONTCONFIG_FILE already set by the caller wins.
const bool fontsPinned = [] {
    setenv("FONTCONFIG_FILE", TAMSOLA_SOURCE_DIR "/resources/fonts.conf", 0);
    return true;
}();

// Points scrolled per frame. 400 iterations move the list 1600 points in all, bouncing at the
// ends.
constexpr double step = 4;

// Mean time of 50 copies of a buffer of the given size. ClobberMemory stops the compiler from
// dropping copies whose result is never read.
double memcpyMicroseconds(size_t bytes)
{
    std::vector<unsigned char> from(bytes, 1);
    std::vector<unsigned char> to(bytes, 0);
    const int rounds = 50;
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::ClobberMemory();
    }
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() / rounds;
}

}

// One stand-in server for the whole run: stopping one waits for the client's idle connections.
struct StandInServer {
    // Stays empty when mkdtemp fails; the benchmark checks it before using the server.
    std::filesystem::path folder;
    standin::ReadingServer server;

    StandInServer()
    {
        // mkdtemp replaces the X characters in the string's own buffer, so made becomes the real
        // folder name.
        std::string made = (std::filesystem::temp_directory_path() / "tamsola-bench-XXXXXX").string();
        if (!mkdtemp(made.data()))
            return;
        folder = made;
        server.setLogging(false);
        server.start(folder / "server");
    }
    // Stops the server before deleting its folder, because its data lives under folder/server. As
    // a static, this runs once at exit.
    ~StandInServer()
    {
        server.stop();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

static void BM_RecommendedListScrolling(benchmark::State& state)
{
    (void)fontsPinned;
    static StandInServer standIn;
    if (standIn.folder.empty()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    static int run = 0;
    // Each repetition gets a new, empty home folder (home1, home2, and so on), so stores written
    // in one round are not picked up by the next.
    auto home = standIn.folder / ("home" + std::to_string(++run));
    Paths::setHome(home.string());
    tamsola::Settings settings;
    settings.serverBaseUrl = standIn.server.baseUrl();
    tamsola::Settings::setCurrent(settings);
    auto& loop = RunLoop::main();
    loop.adoptCurrentThread();

    // The 375×667 screen renders at 2x into a 750×1334 frame buffer.
    Screen::main().setSize({ 375, 667 });
    auto window = make<Window>(Screen::main().bounds());
    auto navigation = make<NavigationController>(make<ViewController>());
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    auto student = std::make_shared<tamsola::Login>();
    // The login's id matches the student_id of 4 in the dictionary passed to the screen.
    student->idd = 4;
    student->name = "王小明";
    student->is_teacher = "false";
    auto screen = make<tamsola::MainViewController>(student, Value::dictionary({ { "student_id", 4 } }));
    navigation->pushViewController(screen, Animated::No);
    window->layoutPass();
    // Shifts the screen's paging view one full screen width across, to the page that holds the
    // recommended list.
    screen->scrollView->setContentOffset({ Screen::main().size().width, 0 }, Animated::No);
    // A second page makes the list longer than three screens.
    bool loaded = loop.runUntil([&] { return screen->entryLists->size() >= 10 && !ProgressHUD::hudForView(*screen->view()); }, 20);
    // Asks for the next page of readings; the following wait needs more than ten rows. loaded
    // stays false if the first wait already failed.
    screen->getRecoData1();
    loaded = loaded && loop.runUntil([&] { return screen->entryLists->size() > 10; }, 20);
    if (!loaded) {
        state.SkipWithError("the stand-in server's recommended list did not arrive");
        return;
    }
    auto& table = *screen->recoTableView;
    table.reloadData();
    // Clamped at 0, so a list no taller than the table gives end 0.
    double end = std::max(0.0, table.contentSize().height - table.bounds().height());
    // Scrolls through the list in half-table steps, waiting at each stop for network requests to
    // finish, so every row's picture is loaded before timing. For example, end 1400 with a table
    // 600 tall gives stops at 0, 300, 600, 900 and 1200.
    for (double y = 0; y <= end; y += table.bounds().height() / 2) {
        table.setContentOffset({ 0, y });
        window->layoutPass();
        loop.runUntil([] { return net::inFlight() == 0; }, 10);
    }
    table.setContentOffset({ 0, 0 });

    int width = int(window->frame().width() * 2);
    int height = int(window->frame().height() * 2);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    window->layoutPass();
    // The first frame is painted before timing starts. If RENDER_BENCH_PNG is set, it is saved as
    // that prefix followed by "recommended.png".
    ViewRenderer::renderWindow(*window, surface);
    if (const char* png = std::getenv("RENDER_BENCH_PNG"))
        cairo_surface_write_to_png(surface, (std::string(png) + "recommended.png").c_str());
    double copy = memcpyMicroseconds(size_t(cairo_image_surface_get_stride(surface)) * size_t(height));

    double y = 0;
    double direction = 1;
    double total = 0;
    int64_t frames = 0;
    size_t liveCells = 0;
    for (auto _ : state) {
        // Reverses direction when the next step would pass either end. For example, with end 10 at
        // y 8, the next y would be 12, so the list turns and goes to 4.
        if (y + direction * step > end || y + direction * step < 0)
            direction = -direction;
        y += direction * step;
        auto start = std::chrono::steady_clock::now();
        table.setContentOffset({ 0, y });
        window->layoutPass();
        // Marks the whole window dirty, so each frame is a full repaint rather than only the
        // changed parts.
        window->markNeedsDisplay();
        ViewRenderer::renderWindow(*window, surface);
        total += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
        ++frames;
        // The highest number of cells alive at any time. Recycled cards should keep this near the
        // number of rows in view.
        liveCells = std::max(liveCells, table.liveCellCount());
    }
    // Averages a copy timed before the frames with one timed after, smoothing out changes in
    // machine load.
    copy = (copy + memcpyMicroseconds(size_t(cairo_image_surface_get_stride(surface)) * size_t(height))) / 2;
    // The guard keeps the division defined if the state ran no iterations.
    double frame = total / double(std::max<int64_t>(frames, 1));
    state.counters["rows"] = double(screen->entryLists->size());
    state.counters["live_cells"] = double(liveCells);
    state.counters["frame_us"] = frame;
    state.counters["memcpy_us"] = copy;
    state.counters["ratio_to_memcpy"] = frame / copy;
    cairo_surface_destroy(surface);

    // Detaches the view tree before the screen is released. Pending requests are then given a
    // short wait so none is still working when the home folder is removed.
    window->setRootViewController(nullptr);
    screen.reset();
    loop.runUntil([] { return net::inFlight() == 0; }, 5);
    Paths::resetHome();
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
}
// A fixed number of frames (one pass down the list and a little back) keeps the set-up, which
// loads the list and its pictures, to once per repetition.
BENCHMARK(BM_RecommendedListScrolling)->Unit(benchmark::kMillisecond)->Iterations(400)->Repetitions(5)->ReportAggregatesOnly(true);
