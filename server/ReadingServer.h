#pragma once

#include "server/Fault.h"
#include "server/HttpLimits.h"
#include "server/ReceivedRequest.h"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace standin {

// The stand-in school reading server, on 127.0.0.1 only. It answers every request the
// application makes from an SQLite store with sample content under its data folder, keeps a
// record of what it received, and misbehaves on request through fault switches per path.
// Handlers run on the HTTP library's worker threads; the fault and record methods are thread-safe,
// start() and stop() belong to the owner.
class ReadingServer {
public:
    explicit ReadingServer(HttpLimits limits = HttpLimits());
    ~ReadingServer();
    ReadingServer(const ReadingServer&) = delete;
    ReadingServer& operator=(const ReadingServer&) = delete;

    // Opens (or creates and fills) the data folder and starts listening; port 0 picks a free
    // port. Returns the port. Throws std::runtime_error when the folder or the port fails.
    int start(const std::filesystem::path& dataDir, int port = 0);
    // Stops listening and waits for the worker threads; delayed replies are cut short.
    void stop();

    int port() const;
    // "http://127.0.0.1:<port>", without a trailing "/".
    std::string baseUrl() const;
    std::filesystem::path dataDir() const;

    // A path is matched exactly ("/api/login.json"), or by prefix when it ends with "*"
    // ("/api/results/*"). Admin paths under "/__" are never faulted.
    void setFault(const std::string& path, Fault fault);
    void clearFault(const std::string& path);
    void clearFaults();

    std::vector<ReceivedRequest> receivedRequests() const;
    std::vector<ReceivedRequest> receivedRequests(const std::string& path) const;
    void clearReceivedRequests();

    // One line per request on stderr ("GET /api/grade.json 200"); on by default.
    void setLogging(bool on);
    // The admin paths under "/__" (fault switches over HTTP); off unless turned on. Off, they
    // answer 404 like any unknown path. The methods above work either way.
    void setAdminEnabled(bool on);

    // Answers the requests in `request` as if they had arrived on one connection, and returns
    // the bytes that would have gone back. No socket is involved: for fuzzing the request handling.
    std::string serveBytes(std::string_view request);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}
