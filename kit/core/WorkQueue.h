#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace kit {

// One background thread running tasks in the order they were added (file reads and writes,
// image decoding), so that none of it blocks the main thread. Results go back with
// RunLoop::main().post. The destructor finishes the queued tasks and joins the thread.
class WorkQueue {
public:
    WorkQueue() = default;
    ~WorkQueue();
    WorkQueue(const WorkQueue&) = delete;
    WorkQueue& operator=(const WorkQueue&) = delete;

    void async(std::function<void()>);
    // Blocks until every task added so far has run (what they posted may still be queued).
    void waitUntilIdle();

private:
    void run();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<std::function<void()>> m_tasks;
    bool m_running { false };
    bool m_stopping { false };
    std::thread m_thread;
};

}
