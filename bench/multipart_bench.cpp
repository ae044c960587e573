// Multipart upload of a 50 MB file to a loopback server in a child process; reports the
// client's peak resident memory growth during the upload (goal: at most 8 MB), read from
// VmHWM after resetting the high-water mark.
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "kit/core/RunLoop.h"
#include "kit/net/RequestManager.h"

namespace {

// The file size is 50 MiB, which is 52,428,800 bytes. An upload only counts as complete when the
// server reports exactly this many bytes of file data. It is also a whole number of the 1 MiB
// blocks that makeFile writes.
constexpr size_t fileBytes = 50u * 1024 * 1024;

// Returns the number on the first /proc/self/status line that starts with name, or -1 if no line
// matches. The name passed in includes its colon. For a line "VmHWM:\t  20480 kB", the substring
// starts after the colon and one more character, and stol skips the remaining blanks and stops at
// " kB", giving 20480.
long statusField(const char* name)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(name, 0) == 0)
            return std::stol(line.substr(std::strlen(name) + 1));
    }
    return -1;
}

// Writing to clear_refs resets the kernel's peak-resident figure to the current one. The result
// tells the caller whether that write went through, so it can choose a baseline that still makes
// sense if it did not.
bool resetHighWaterMark()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    return static_cast<bool>(clear.flush());
}

// The server runs in a forked child so that its buffers never appear in this process's
// /proc/self/status. Only the client's memory is measured.
struct ChildServer {
    pid_t pid { -1 };
    int port { 0 };

    ChildServer()
    {
        // The pipe carries the child's port number to the parent. If pipe fails, pid stays -1 and
        // port stays 0, and the benchmark skips itself.
        int pipeFds[2];
        if (pipe(pipeFds) != 0)
            return;
        // If fork fails it returns -1. The parent then closes the only write end, so read sees
        // end-of-file and sets port to 0.
        pid = fork();
        if (pid == 0) {
            close(pipeFds[0]);
            httplib::Server server;
            // The handler reads the multipart body as a stream through two callbacks and keeps
            // only counters, never the data. It replies with JSON such as
            // {"bytes":52428800,"parts":4}.
            server.Post("/api/results.json", [](const httplib::Request&, httplib::Response& response, const httplib::ContentReader& reader) {
                size_t bytes = 0;
                size_t parts = 0;
                bool inFile = false;
                reader(
                    [&](const httplib::MultipartFormData& part) {
                        ++parts;
                        // This flag is set again at every part header. Bytes of plain fields such
                        // as article_id are therefore skipped, and only parts that carry a
                        // filename add to the count.
                        inFile = !part.filename.empty();
                        return true;
                    },
                    [&](const char*, size_t length) {
                        if (inFile)
                            bytes += length;
                        return true;
                    });
                response.set_content("{\"bytes\":" + std::to_string(bytes) + ",\"parts\":" + std::to_string(parts) + "}", "application/json");
            });
            // The port is bound before its number is sent, so the parent can connect as soon as
            // its read returns.
            int boundPort = server.bind_to_any_port("127.0.0.1");
            (void)!write(pipeFds[1], &boundPort, sizeof boundPort);
            close(pipeFds[1]);
            server.listen_after_bind();
            // _exit ends the child without running the static destructors and exit handlers it
            // copied from the benchmark process. This includes this same static ChildServer.
            _exit(0);
        }
        close(pipeFds[1]);
        if (read(pipeFds[0], &port, sizeof port) != sizeof port)
            port = 0;
        close(pipeFds[0]);
    }

    // Runs at program exit, because the benchmark holds the server in a static. waitpid reaps the
    // child after SIGTERM so that it does not linger.
    ~ChildServer()
    {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
};

// Writes fifty 1 MiB blocks of a repeating non-zero byte pattern to a temporary file. The process
// id in the name keeps parallel runs apart. Returns the path; the caller removes the file.
std::string makeFile()
{
    auto path = (std::filesystem::temp_directory_path() / ("multipart_bench_" + std::to_string(getpid()) + ".wav")).string();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::string block(1024 * 1024, '\0');
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<char>(i * 31);
    for (size_t written = 0; written < fileBytes; written += block.size())
        out.write(block.data(), static_cast<std::streamsize>(block.size()));
    return path;
}

// Posts the text fields and the file part, then spins the main run loop until one of the callbacks
// fires or the wait limit passes. Returns true only when a reply arrived. On failure,
// receivedBytes keeps its old value.
bool upload(const std::string& url, const std::string& path, int64_t& receivedBytes)
{
    auto fields = kit::Value::dictionary({
        { "article_id", kit::Value(1) },
        { "file_url", kit::Value(path) },
        { "student_id", kit::Value(2) },
    });
    bool done = false;
    bool ok = false;
    kit::RequestManager().postMultipart(
        url, fields, { { "file_url", path, "2026-01-01 00:00:00 +0000.wav" } },
        [&](const kit::RequestManager::Reply& reply) {
            done = ok = true;
            receivedBytes = reply.json["bytes"].integerValue();
        },
        [&](const kit::URLError& error) {
            done = true;
            std::fprintf(stderr, "upload failed: %s\n", error.description().c_str());
        });
    kit::RunLoop::main().runUntil([&] { return done; }, 120);
    return ok;
}

// Skips the whole run if the child server could not report a port.
void BM_MultipartUpload50MB(benchmark::State& state)
{
    kit::RunLoop::main().adoptCurrentThread();
    static ChildServer server;
    if (server.port == 0) {
        state.SkipWithError("no loopback server");
        return;
    }
    auto url = "http://127.0.0.1:" + std::to_string(server.port) + "/api/results.json";
    auto path = makeFile();
    int64_t received = 0;
    // A first, unmeasured upload makes one-time costs happen before any peak is taken, so they are
    // not counted as growth in the timed rounds.
    upload(url, path, received);

    long worstGrowthKb = 0;
    for (auto _ : state) {
        state.PauseTiming();
        bool reset = resetHighWaterMark();
        // After a successful reset, VmHWM equals VmRSS, so the current RSS is the baseline. If the
        // reset failed, the old peak is used instead, so only growth beyond that peak is counted.
        long baseline = statusField(reset ? "VmRSS:" : "VmHWM:");
        state.ResumeTiming();
        if (!upload(url, path, received) || received != static_cast<int64_t>(fileBytes)) {
            state.SkipWithError("upload failed");
            break;
        }
        state.PauseTiming();
        // Growth is in kB. For example, a baseline of 20480 and a later VmHWM of 26624 give 6144
        // kB, which is reported as 6.00 MB.
        worstGrowthKb = std::max(worstGrowthKb, statusField("VmHWM:") - baseline);
        state.ResumeTiming();
    }
    std::filesystem::remove(path);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(fileBytes));
    state.counters["peak_growth_MB"] = static_cast<double>(worstGrowthKb) / 1024.0;
    std::printf("multipart upload of 50 MB: peak resident memory growth %.2f MB (goal <= 8 MB)\n", static_cast<double>(worstGrowthKb) / 1024.0);
}

}

// Three fixed rounds are run. Real time is used because the upload mostly waits on sockets inside
// the run loop rather than using CPU.
BENCHMARK(BM_MultipartUpload50MB)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
