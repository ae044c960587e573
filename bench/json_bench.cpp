// Replies parsed once: a 1,000-entry reading reply (the stand-in server's reading entries) into
// the eight lists of a reading list, against nlohmann::json::parse of the same bytes in the same
// run; and a cached 100 KB reply replayed as a failed request replays it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <httplib.h>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "BenchApp.h"
#include "kit/store/Files.h"
#include "models/ReadingEntryLists.h"
#include "support/PerfectNetworkHandler.h"

namespace {

using Clock = std::chrono::steady_clock;

// Microseconds as a double, so runs shorter than one microsecond still keep their fraction.
double microsecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

// Takes its own copy to sort; returns 0 for no values, and for an even count the upper of the two
// middle ones (four values give index 2).
double medianOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// The first page of the recommended readings from the stand-in server, its entries repeated
// (with fresh ids) until the reply holds `entries` of them, or reaches `bytes`.
std::string readingReply(size_t entries, size_t bytes = SIZE_MAX)
{
    httplib::Client client(bench::server().baseUrl());
    auto answer = client.Get("/api/recommend.json?page=1");
    // Parsing without exceptions: a missing reply or bad JSON gives a non-array value, and the
    // function returns an empty array.
    auto page = answer ? nlohmann::json::parse(answer->body, nullptr, false) : nlohmann::json();
    if (!page.is_array() || page.empty())
        return "[]";
    auto reply = nlohmann::json::array();
    // The running size counts the two brackets, then each entry's text plus one separator; the
    // loop stops once that count reaches `bytes`, so a reply can pass it by up to one entry.
    size_t size = 2;
    for (size_t i = 0; i < entries && size < bytes; ++i) {
        // Entries cycle through the page (index 5 of a 3-entry page is entry 2), and the ids are
        // renumbered from 1 so repeated entries differ.
        auto entry = page[i % page.size()];
        entry["id"] = int64_t(i + 1);
        size += entry.dump().size() + 1;
        reply.push_back(std::move(entry));
    }
    return reply.dump();
}

}

static void BM_ReadingReplyIntoLists(benchmark::State& state)
{
    std::string reply = readingReply(1000);
    std::vector<double> nlohmannTimes, listTimes;
    size_t loaded = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        auto document = nlohmann::json::parse(reply);
        benchmark::DoNotOptimize(document);
        nlohmannTimes.push_back(microsecondsSince(start));

        start = Clock::now();
        // The lists' timing includes building them and kit's own parse of the same bytes, so it
        // compares with the bare nlohmann parse above.
        tamsola::ReadingEntryLists lists(tamsola::RuleSet::R);
        loaded = lists.load(kit::Value::parseJson(reply).value_or(kit::Value()), tamsola::ListLoad::Replace);
        listTimes.push_back(microsecondsSince(start));
    }
    double bare = medianOf(nlohmannTimes);
    double lists = medianOf(listTimes);
    state.counters["entries"] = double(loaded);
    state.counters["reply_kb"] = double(reply.size()) / 1024;
    state.counters["nlohmann_parse_us"] = bare;
    state.counters["into_lists_us"] = lists;
    // Above 1 means the path into the lists took longer than nlohmann alone: a median of 300 us
    // against 150 us gives 2.
    state.counters["ratio_to_nlohmann"] = lists / bare;
}
BENCHMARK(BM_ReadingReplyIntoLists)->Unit(benchmark::kMillisecond)->MinTime(0.5);

static void BM_CachedReplay100KB(benchmark::State& state)
{
    bench::AppHome home(bench::SignedIn::No);
    std::string url = bench::server().baseUrl() + "/api/recommend.json?page=1";
    // No entry limit; only the roughly 100 KB size ends the reply.
    std::string reply = readingReply(SIZE_MAX, 100 * 1024);
    // Written where the handler looks up the cache for this URL, so that the replay below reads
    // these bytes.
    if (!kit::Files::writeAtomically(tamsola::PerfectNetworkHandler::cacheFilePath(url), reply)) {
        state.SkipWithError("cannot write the cache file");
        return;
    }
    std::vector<double> replayTimes, listTimes;
    size_t loaded = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        kit::Value replayed;
        tamsola::PerfectNetworkHandler::replayCache(
            url, [&](const kit::Value& value) { replayed = value; }, nullptr);
        replayTimes.push_back(microsecondsSince(start));
        tamsola::ReadingEntryLists lists(tamsola::RuleSet::R);
        loaded = lists.load(replayed, tamsola::ListLoad::Replace);
        // Timed from the same start as the replay, so this figure includes the replay as well as
        // the load.
        listTimes.push_back(microsecondsSince(start));
    }
    state.counters["reply_kb"] = double(reply.size()) / 1024;
    state.counters["entries"] = double(loaded);
    state.counters["replay_us"] = medianOf(replayTimes);
    state.counters["replay_into_lists_us"] = medianOf(listTimes);
}
BENCHMARK(BM_CachedReplay100KB)->Unit(benchmark::kMillisecond)->MinTime(0.5);
