#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "kit/net/TransferOrder.h"
#include "kit/net/URLError.h"

namespace kit {

// The one libcurl thread: runs every transfer on a curl multi handle and posts each event to
// the main run loop, where Transfer hands it to the caller. submit() and cancel() may be called
// from any thread; a cancelled transfer posts nothing more. TLS peers are verified. A reply is
// cut at its order's maximumBytes; redirects are followed only on the request's own scheme, host
// and port, and a redirect elsewhere fails the request before anything is sent there.
class HttpWorker {
public:
    static HttpWorker& shared();
    ~HttpWorker();

    void submit(uint64_t id, TransferOrder, std::shared_ptr<std::atomic<bool>> activityPending);
    void cancel(uint64_t id);

    struct Job;

private:
    HttpWorker();
    void run();
    void addJob(std::unique_ptr<Job>);
    void removeJob(uint64_t id);
    // Sends the job on to the address its redirect names, when that is on the job's own origin
    // and within the redirect count; otherwise the reason it fails.
    std::optional<URLError> follow(Job&);

    void* m_multi { nullptr };
    std::mutex m_mutex;
    std::deque<std::unique_ptr<Job>> m_incoming;
    std::vector<uint64_t> m_cancelled;
    bool m_stopping { false };
    std::map<uint64_t, std::unique_ptr<Job>> m_jobs;
    std::thread m_thread;
};

}
