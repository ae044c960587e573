/*
 * Starts the reading server on the given port and data folder and prints its address. It then
 * sleeps until SIGINT or SIGTERM, stops the server and exits 0. Bad arguments exit 2 with the
 * usage text, and a failed start exits 1.
 */
#include "server/ReadingServer.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t stopRequested = 0;

void requestStop(int)
{
    stopRequested = 1;
}

int usage()
{
    std::fprintf(stderr, "usage: tamsola-server --port N --data DIR [--fault-switches]\n"
                         "  --port 0 picks a free port; the first line on stdout names the address.\n"
                         "  --fault-switches opens the fault switches (POST /__fault, /__fault/clear).\n");
    return 2;
}

}

int main(int argc, char** argv)
{
    int port = -1;
    std::string dataDir;
    bool faultSwitches = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // A flag whose value is missing falls through to usage, as does a port that stoi cannot
        // read.
        if (arg == "--port" && i + 1 < argc) {
            try {
                port = std::stoi(argv[++i]);
            } catch (...) {
                return usage();
            }
        } else if (arg == "--data" && i + 1 < argc) {
            dataDir = argv[++i];
        } else if (arg == "--fault-switches") {
            faultSwitches = true;
        } else {
            return usage();
        }
    }
    if (port < 0 || port > 65535 || dataDir.empty())
        return usage();

    // Ignored so that writing to a closed connection fails with an error instead of killing the
    // process.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGINT, requestStop);
    std::signal(SIGTERM, requestStop);

    standin::ReadingServer server;
    server.setAdminEnabled(faultSwitches);
    try {
        int bound = server.start(dataDir, port);
        // Flushed at once because this first stdout line is the address a caller waits for, and a
        // piped stdout is buffered.
        std::printf("listening on http://127.0.0.1:%d\n", bound);
        std::fflush(stdout);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "tamsola-server: %s\n", error.what());
        return 1;
    }
    // pause returns after each handled signal, and the loop re-checks the flag the handler sets.
    while (!stopRequested)
        pause();
    server.stop();
    return 0;
}
