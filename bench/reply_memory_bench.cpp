// Peak memory of the signed-in home screen taking one large reply: the article list of its
// start-up chain answered with the sample articles repeated up to the size asked for (the API
// reply cap, and the sample's own size as the baseline), through the real transfer layer, the
// cached GET and the screen. Each run starts with the process's peak resident size reset
// (/proc/self/clear_refs), so the figure is the peak of that launch alone:
// `peak_over_reply` = (peak of the large launch - peak of the plain launch) / reply size.
#include <benchmark/benchmark.h>

#include <fstream>
#include <httplib.h>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "BenchApp.h"
#include "app/AppDelegate.h"
#include "home/MainViewController.h"
#include "kit/net/NetworkActivity.h"
#include "kit/net/ReplyLimits.h"
#include "kit/testing/Driver.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Window.h"

namespace {

// Resident kilobytes: the peak since the last reset (VmHWM), or now (VmRSS).
double residentMegabytes(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with(field))
            return std::stod(line.substr(std::string(field).size())) / 1024;
    }
    return 0;
}

bool resetPeak()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    return static_cast<bool>(clear.flush());
}

// The sample articles repeated, with fresh ids, until the reply holds `bytes`.
std::string articleReply(const std::string& sample, size_t bytes)
{
    auto page = nlohmann::json::parse(sample, nullptr, false);
    if (!page.is_array() || page.empty() || bytes <= sample.size())
        return sample;
    auto reply = nlohmann::json::array();
    size_t size = 2;
    for (int64_t i = 0; size < bytes; ++i) {
        auto entry = page[static_cast<size_t>(i) % page.size()];
        entry["id"] = i + 1;
        size_t grown = size + entry.dump().size() + 1;
        if (grown > bytes)
            break;
        size = grown;
        reply.push_back(std::move(entry));
    }
    return reply.dump();
}

// In front of the stand-in server: the article list comes from `articles`, the rest from the
// stand-in server as it answers.
class ArticleServer {
public:
    explicit ArticleServer(std::string articles)
        : m_articles(std::move(articles))
    {
        m_server.Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
            if (request.path == "/api/articles.json") {
                response.set_content(m_articles, "application/json");
                return;
            }
            httplib::Client client(bench::server().baseUrl());
            auto answer = client.Get(request.target.c_str());
            if (!answer) {
                response.status = 502;
                return;
            }
            response.status = answer->status;
            response.set_content(answer->body, answer->get_header_value("Content-Type").c_str());
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
    }
    ~ArticleServer()
    {
        m_server.stop();
        m_thread.join();
    }
    std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(m_port); }

private:
    std::string m_articles;
    httplib::Server m_server;
    int m_port { 0 };
    std::thread m_thread;
};

// Launches the signed-in home screen against `articles`; the peak resident megabytes of it.
double launchPeak(const std::string& articles, size_t& shown)
{
    ArticleServer front(articles);
    bench::AppHome home(bench::SignedIn::Yes);
    auto settings = tamsola::Settings::current();
    settings.serverBaseUrl = front.baseUrl();
    tamsola::Settings::setCurrent(settings);
    resetPeak();
    double peak = 0;
    {
        std::shared_ptr<tamsola::AppDelegate> app;
        kit::Driver driver([&app] { app = tamsola::AppDelegate::launch(); });
        bench::launchAndSettle(driver);
        peak = residentMegabytes("VmHWM:");
        shown = 0;
        if (auto* navigation = dynamic_cast<kit::NavigationController*>(app->window->rootViewController().get())) {
            auto& controllers = navigation->viewControllers();
            if (controllers.size() > 1) {
                if (auto screen = std::dynamic_pointer_cast<tamsola::MainViewController>(controllers[1]))
                    shown = screen->artArr.size();
            }
        }
        app.reset();
    }
    return peak;
}

}

static void BM_HomeScreenReplyAtCap(benchmark::State& state)
{
    if (!resetPeak()) {
        state.SkipWithError("the peak resident size cannot be reset here");
        return;
    }
    httplib::Client client(bench::server().baseUrl());
    auto answer = client.Get("/api/articles.json?library_id=1&student_id=1&grade_id=1&page=1");
    std::string sample = answer ? answer->body : "[]";
    // Slightly under the cap, as the largest reply that is still accepted.
    std::string large = articleReply(sample, size_t(kit::net::apiReplyBytes) - 1024);
    size_t plainShown = 0, largeShown = 0;
    double plain = 0, peak = 0;
    for (auto _ : state) {
        plain = launchPeak(sample, plainShown);
        peak = launchPeak(large, largeShown);
    }
    double replyMegabytes = double(large.size()) / (1 << 20);
    state.counters["reply_mb"] = replyMegabytes;
    state.counters["articles_shown"] = double(largeShown);
    state.counters["plain_peak_mb"] = plain;
    state.counters["peak_mb"] = peak;
    state.counters["peak_over_reply"] = (peak - plain) / replyMegabytes;
}
BENCHMARK(BM_HomeScreenReplyAtCap)->Unit(benchmark::kMillisecond)->Iterations(1);
