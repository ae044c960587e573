// Memory of the signed-in home screen when the server's article covers are huge pictures: every
// cover of the stand-in server is replaced by one 4096x4096 PNG (a small file, as a picture of
// few colours is), the application launches and shows the articles grid, and the process's
// resident memory is read once nine tiles have shown their covers (down the grid, then the next
// grades'), with its peak. Figures in MB; `covers_shown` counts the tiles that showed a cover.
#include <benchmark/benchmark.h>

#include <cairo.h>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "BenchApp.h"
#include "app/AppDelegate.h"
#include "home/MainViewController.h"
#include "home/ReadBookCollectionViewCell.h"
#include "kit/net/ImageLoader.h"
#include "kit/net/NetworkActivity.h"
#include "kit/render/Image.h"
#include "kit/testing/Driver.h"
#include "kit/ui/CollectionView.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/ViewRenderer.h"
#include "kit/ui/Window.h"

namespace {

// A status line of /proc/self/status in MB (VmRSS, VmHWM).
double statusMegabytes(const std::string& key)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(key + ":", 0) == 0) {
            std::istringstream fields(line.substr(key.size() + 1));
            double kilobytes = 0;
            fields >> kilobytes;
            return kilobytes / 1024;
        }
    }
    return 0;
}

// A 4096x4096 picture of a few flat colours: tens of kilobytes as a PNG.
std::string hugeCoverPng()
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 4096, 4096);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 0.55, 0.76, 0.18);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0.95, 0.95, 0.85);
    for (int i = 0; i < 8; ++i)
        cairo_rectangle(cr, 256 + i * 448, 512, 224, 3072);
    cairo_fill(cr);
    cairo_destroy(cr);
    std::string bytes;
    cairo_surface_write_to_png_stream(
        surface,
        [](void* closure, const unsigned char* data, unsigned int length) {
            static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
            return CAIRO_STATUS_SUCCESS;
        },
        &bytes);
    cairo_surface_destroy(surface);
    return bytes;
}

}

static void BM_HomeWithHugeCovers(benchmark::State& state)
{
    std::string cover = hugeCoverPng();
    namespace fs = std::filesystem;
    (void)bench::server();
    int replaced = 0;
    for (auto& entry : fs::directory_iterator(fs::path(bench::serverHolder().dataDir) / "uploads" / "covers")) {
        std::ofstream(entry.path(), std::ios::binary | std::ios::trunc) << cover;
        ++replaced;
    }
    double before = statusMegabytes("VmRSS");
    double resident = 0;
    int shown = 0;
    for (auto _ : state) {
        bench::AppHome home { bench::SignedIn::Yes };
        std::shared_ptr<tamsola::AppDelegate> app;
        kit::Driver driver { [&] { app = tamsola::AppDelegate::launch(); } };
        bench::launchAndSettle(driver);
        // Down the grid until nine tiles have shown their covers, painting each stop.
        auto* nav = dynamic_cast<kit::NavigationController*>(app->window->rootViewController().get());
        auto main = nav ? std::dynamic_pointer_cast<tamsola::MainViewController>(nav->topViewController()) : nullptr;
        if (!main || !main->collectionView) {
            state.SkipWithError("no articles grid");
            return;
        }
        std::set<std::pair<int, long>> seen;
        const char* grades[] = { nullptr, "二年级", "三年级", "四年级", "五年级", "六年级" };
        for (int grade = 0; grade < 6 && seen.size() < 9; ++grade) {
            if (grades[grade]) {
                driver.tap(grades[grade]);
                driver.settle();
                driver.wait(3);
                driver.settle();
            }
            for (double y = 0; seen.size() < 9 && y < 4000; y += 150) {
                main->collectionView->setContentOffset({ 0, y });
                driver.settle();
                (void)kit::ViewRenderer::snapshot(*driver.window());
                for (auto path : main->collectionView->indexPathsForVisibleItems()) {
                    auto cell = std::dynamic_pointer_cast<tamsola::ReadBookCollectionViewCell>(main->collectionView->cellForItemAtIndexPath(path));
                    if (cell && cell->cover->image())
                        seen.insert({ grade, path.item() });
                }
                if (main->collectionView->contentOffset().y < y)
                    break;
            }
        }
        shown = int(seen.size());
        resident = statusMegabytes("VmRSS");
        driver.settle();
        app.reset();
    }
    state.counters["covers_replaced"] = replaced;
    state.counters["cover_png_kb"] = double(cover.size()) / 1024;
    state.counters["covers_shown"] = shown;
    state.counters["rss_before_mb"] = before;
    state.counters["rss_mb"] = resident;
    state.counters["rss_growth_mb"] = resident - before;
    state.counters["peak_rss_mb"] = statusMegabytes("VmHWM");
    state.counters["image_cache_mb"] = double(kit::ImageLoader::shared().memoryUsed()) / (1024 * 1024);
}
BENCHMARK(BM_HomeWithHugeCovers)->Unit(benchmark::kMillisecond)->Iterations(1);
