// Load on the stand-in server as a class of phones puts it: the same list asked for over and
// over on 8 keep-alive connections (libcurl's multi interface), on loopback. Goal for the
// articles list: at least 5,000 requests a second. Every batch is bounded in time; a reply that
// is not a 200 with a body, or a batch that overruns, fails the benchmark.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "server/ReadingServer.h"

namespace {

namespace fs = std::filesystem;

constexpr int connections = 8;
constexpr int requestsPerBatch = 1000;
constexpr double goalRequestsPerSecond = 5000;
constexpr auto batchDeadline = std::chrono::seconds(20);

// One server for the whole run, over a fresh data folder (its first start draws the media).
class LoadServer {
public:
    static LoadServer& shared()
    {
        static LoadServer server;
        return server;
    }
    std::string url(const std::string& target) const { return m_server.baseUrl() + target; }

    ~LoadServer()
    {
        m_server.stop();
        std::error_code error;
        fs::remove_all(m_dataDir, error);
    }

private:
    LoadServer()
    {
        std::random_device random;
        m_dataDir = fs::temp_directory_path() / ("tamsola-server-load-" + std::to_string(random()));
        m_server.setLogging(false);
        m_server.start(m_dataDir);
    }

    fs::path m_dataDir;
    standin::ReadingServer m_server;
};

size_t countBytes(char*, size_t size, size_t count, void* total)
{
    *static_cast<size_t*>(total) += size * count;
    return size * count;
}

struct Transfer {
    CURL* handle { nullptr };
    size_t bytes { 0 };
};

// Sends `requests` GETs of `url` over `connections` reused connections; returns an error text
// or an empty string. New connections opened are added to `connects`.
std::string runBatch(CURLM* multi, std::vector<Transfer>& transfers, int requests, long& connects)
{
    int started = 0, finished = 0;
    for (auto& transfer : transfers) {
        if (started == requests)
            break;
        transfer.bytes = 0;
        curl_multi_add_handle(multi, transfer.handle);
        ++started;
    }
    auto deadline = std::chrono::steady_clock::now() + batchDeadline;
    while (finished < requests) {
        if (std::chrono::steady_clock::now() > deadline)
            return "the batch overran its deadline";
        int running = 0;
        if (curl_multi_perform(multi, &running) != CURLM_OK)
            return "curl_multi_perform failed";
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
            if (message->msg != CURLMSG_DONE)
                continue;
            CURL* handle = message->easy_handle;
            long status = 0, opened = 0;
            curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
            curl_easy_getinfo(handle, CURLINFO_NUM_CONNECTS, &opened);
            connects += opened;
            Transfer* transfer = nullptr;
            curl_easy_getinfo(handle, CURLINFO_PRIVATE, &transfer);
            if (message->data.result != CURLE_OK)
                return std::string("transfer failed: ") + curl_easy_strerror(message->data.result);
            if (status != 200 || transfer->bytes == 0)
                return "reply " + std::to_string(status) + " with " + std::to_string(transfer->bytes) + " bytes";
            curl_multi_remove_handle(multi, handle);
            ++finished;
            if (started < requests) {
                transfer->bytes = 0;
                curl_multi_add_handle(multi, handle);
                ++started;
            }
        }
        if (finished < requests && curl_multi_poll(multi, nullptr, 0, 100, nullptr) != CURLM_OK)
            return "curl_multi_poll failed";
    }
    return {};
}

void loadList(benchmark::State& state, const std::string& target, double goal)
{
    const std::string url = LoadServer::shared().url(target);
    CURLM* multi = curl_multi_init();
    curl_multi_setopt(multi, CURLMOPT_MAX_HOST_CONNECTIONS, long(connections));
    std::vector<Transfer> transfers(connections);
    for (auto& transfer : transfers) {
        transfer.handle = curl_easy_init();
        curl_easy_setopt(transfer.handle, CURLOPT_URL, url.c_str());
        curl_easy_setopt(transfer.handle, CURLOPT_WRITEFUNCTION, countBytes);
        curl_easy_setopt(transfer.handle, CURLOPT_WRITEDATA, &transfer.bytes);
        curl_easy_setopt(transfer.handle, CURLOPT_PRIVATE, &transfer);
        curl_easy_setopt(transfer.handle, CURLOPT_TIMEOUT_MS, 10000L);
        curl_easy_setopt(transfer.handle, CURLOPT_TCP_NODELAY, 1L);
    }

    long connects = 0;
    int64_t requests = 0;
    for (auto _ : state) {
        std::string error = runBatch(multi, transfers, requestsPerBatch, connects);
        if (!error.empty()) {
            state.SkipWithError(error.c_str());
            break;
        }
        requests += requestsPerBatch;
    }

    for (auto& transfer : transfers) {
        curl_multi_remove_handle(multi, transfer.handle);
        curl_easy_cleanup(transfer.handle);
    }
    curl_multi_cleanup(multi);

    state.SetItemsProcessed(requests);
    state.counters["requests_per_second"] = benchmark::Counter(double(requests), benchmark::Counter::kIsRate);
    state.counters["connections_opened"] = double(connects);
    if (goal > 0)
        state.counters["goal_requests_per_second"] = goal;
}

void BM_ArticlesListKeepAlive8(benchmark::State& state)
{
    loadList(state, "/api/articles.json?library_id=1&student_id=1&grade_id=1&page=1", goalRequestsPerSecond);
}
BENCHMARK(BM_ArticlesListKeepAlive8)->UseRealTime()->Unit(benchmark::kMillisecond);

// The heaviest list reply, for comparison (no goal of its own).
void BM_RecommendedListKeepAlive8(benchmark::State& state)
{
    loadList(state,
        "/api/recommend.json?student_id=4&subject_id=0&district_id=0&school_id=0&grade_id=0&team_class_id=0&page=1", 0);
}
BENCHMARK(BM_RecommendedListKeepAlive8)->UseRealTime()->Unit(benchmark::kMillisecond);

}
