/*
 * Runs tasks in the order they were added on a single worker thread, started lazily. async queues
 * a task under the mutex and wakes the worker. run executes one task at a time with the lock
 * released. The destructor sets m_stopping, and the worker runs all queued tasks before it returns
 * and is joined.
 */
#include "kit/core/WorkQueue.h"

namespace kit {

WorkQueue::~WorkQueue()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void WorkQueue::async(std::function<void()> task)
{
    {
        std::lock_guard lock(m_mutex);
        m_tasks.push_back(std::move(task));
        // The thread starts on the first task, so a queue that is never used never creates one.
        if (!m_thread.joinable())
            m_thread = std::thread([this] { run(); });
    }
    m_wake.notify_all();
}

void WorkQueue::waitUntilIdle()
{
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return m_tasks.empty() && !m_running; });
}

void WorkQueue::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || !m_tasks.empty(); });
        if (m_tasks.empty())
            return;
        auto task = std::move(m_tasks.front());
        m_tasks.pop_front();
        m_running = true;
        lock.unlock();
        task();
        // The task is destroyed before relocking, so its captures' destructors never run while the
        // mutex is held.
        task = nullptr;
        lock.lock();
        m_running = false;
        if (m_tasks.empty())
            m_idle.notify_all();
    }
}

}
