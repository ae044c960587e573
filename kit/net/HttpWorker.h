#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "kit/net/TransferSpec.h"

namespace kit {

// The one libcurl thread: runs every transfer on a curl multi handle and posts each event to
// the main run loop, where Transfer hands it to the caller. submit() and cancel() may be called
// from any thread; a cancelled transfer posts nothing more. TLS peers are verified.
class HttpWorker {
public:
    static HttpWorker& shared();
    ~HttpWorker();

    void submit(uint64_t id, TransferSpec, std::shared_ptr<std::atomic<bool>> activityPending);
    void cancel(uint64_t id);

    struct Job;

private:
    HttpWorker();
    void run();
    void addJob(std::unique_ptr<Job>);
    void removeJob(uint64_t id);

    void* m_multi { nullptr };
    std::mutex m_mutex;
    std::deque<std::unique_ptr<Job>> m_incoming;
    std::vector<uint64_t> m_cancelled;
    bool m_stopping { false };
    std::map<uint64_t, std::unique_ptr<Job>> m_jobs;
    std::thread m_thread;
};

}
