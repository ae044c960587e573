// Whatever bytes arrive on a connection of the stand-in server, as one or more requests, are
// answered or refused: no crash, no undefined behaviour, and no handler failing inside (a 500).
// The server runs on a copy of its sample data folder, renewed every few thousand inputs so that
// uploads, comments and praises do not pile up; fault switches are off (a delay would stall).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "server/ReadingServer.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t inputsPerDataFolder = 5000;

fs::path root;
std::unique_ptr<standin::ReadingServer> server;
size_t inputsSinceRenewal = 0;

void renewServer()
{
    if (server)
        server->stop();
    server.reset();
    fs::remove_all(root / "work");
    fs::copy(root / "sample", root / "work", fs::copy_options::recursive);
    server = std::make_unique<standin::ReadingServer>();
    server->setLogging(false);
    server->setAdminEnabled(false);
    server->start(root / "work");
    inputsSinceRenewal = 0;
}

void removeRoot()
{
    if (server)
        server->stop();
    std::error_code error;
    fs::remove_all(root, error);
}

}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    root = fs::temp_directory_path() / ("tamsola-server-fuzz-" + std::to_string(::getpid()));
    {
        standin::ReadingServer sample;
        sample.setLogging(false);
        sample.start(root / "sample");
        sample.stop();
    }
    renewServer();
    std::atexit(removeRoot);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (++inputsSinceRenewal > inputsPerDataFolder)
        renewServer();
    std::string reply = server->serveBytes(std::string_view(reinterpret_cast<const char*>(data), size));
    // The record of received requests grows by design; emptied, each input frees what it took.
    server->clearReceivedRequests();
    if (reply.find("HTTP/1.1 500 ") != std::string::npos) {
        std::fprintf(stderr, "a handler failed inside:\n%.2000s\n", reply.c_str());
        std::abort();
    }
    return 0;
}
