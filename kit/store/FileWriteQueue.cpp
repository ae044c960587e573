/*
 * Hands atomic writes and removals to one background work queue. enqueue records each change in
 * m_pending under a fresh id, so Files::read serves it at once, then posts the job. The job writes
 * or removes the file, drops the entry unless a later change replaced it, and posts `done` to the
 * main run loop. m_writing counts jobs not yet landed, for waitUntilWritten; m_unfinished also
 * counts `done` callbacks still to run, for isIdle.
 */
#include "kit/store/FileWriteQueue.h"

#include "kit/core/RunLoop.h"
#include "kit/store/Files.h"

namespace kit {

FileWriteQueue& FileWriteQueue::shared()
{
    static FileWriteQueue queue;
    return queue;
}

FileWriteQueue::FileWriteQueue() = default;

void FileWriteQueue::writeAtomically(const std::string& path, std::string bytes, std::function<void(bool)> done)
{
    enqueue(path, std::make_shared<const std::string>(std::move(bytes)), std::move(done));
}

void FileWriteQueue::remove(const std::string& path)
{
    enqueue(path, nullptr, nullptr);
}

void FileWriteQueue::enqueue(const std::string& path, std::shared_ptr<const std::string> shared, std::function<void(bool)> done)
{
    uint64_t id;
    {
        std::lock_guard lock(m_mutex);
        id = ++m_nextId;
        m_pending[path] = { id, shared };
        ++m_writing;
        ++m_unfinished;
    }
    m_queue.async([this, path, id, shared, done = std::move(done)] {
        bool written = shared ? Files::writeAtomically(path, *shared) : Files::remove(path);
        {
            std::lock_guard lock(m_mutex);
            // Only this job's own entry is erased: after a write with id 3 and a removal with id 4
            // of one path, job 3 leaves {4, null}, so readers keep seeing the removal.
            if (auto it = m_pending.find(path); it != m_pending.end() && it->second.id == id)
                m_pending.erase(it);
            --m_writing;
            if (!done)
                --m_unfinished;
        }
        m_written.notify_all();
        if (done) {
            RunLoop::main().post([this, done, written] {
                done(written);
                std::lock_guard lock(m_mutex);
                --m_unfinished;
            });
        }
    });
}

std::optional<FileWriteQueue::PendingChange> FileWriteQueue::pendingChange(const std::string& path) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_pending.find(path);
    if (it == m_pending.end())
        return std::nullopt;
    if (!it->second.bytes)
        return PendingChange { true, {} };
    return PendingChange { false, *it->second.bytes };
}

bool FileWriteQueue::isIdle() const
{
    std::lock_guard lock(m_mutex);
    return m_unfinished == 0;
}

void FileWriteQueue::waitUntilWritten()
{
    std::unique_lock lock(m_mutex);
    m_written.wait(lock, [this] { return m_writing == 0; });
}

}
