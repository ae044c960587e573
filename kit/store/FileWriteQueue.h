#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "kit/core/WorkQueue.h"

namespace kit {

// Atomic file writes that the main thread hands off and never waits for: one background thread
// writes them as Files::writeAtomically does (a temporary file, flushed to disk, renamed over the
// target), in the order they were asked for. Until a write has landed, Files::read of its path
// gives the bytes being written, so a reader sees the newest version at once and never a part of
// one. `done` runs on the main run loop once the file is written (true) or could not be (false).
// Writes still queued when the process ends are finished first.
class FileWriteQueue {
public:
    static FileWriteQueue& shared();

    void writeAtomically(const std::string& path, std::string bytes, std::function<void(bool written)> done = nullptr);
    // The bytes of the newest write of `path` that has not landed yet.
    std::optional<std::string> pendingBytes(const std::string& path) const;
    // No write queued or running, and every `done` has run.
    bool isIdle() const;
    // Blocks until every write asked for so far has landed (their `done` may still be queued).
    void waitUntilWritten();

private:
    FileWriteQueue();

    struct Pending {
        uint64_t id { 0 };
        std::shared_ptr<const std::string> bytes;
    };
    mutable std::mutex m_mutex;
    std::condition_variable m_written;
    std::unordered_map<std::string, Pending> m_pending;
    uint64_t m_nextId { 0 };
    size_t m_writing { 0 };
    size_t m_unfinished { 0 };
    // Last: destroyed first, so that queued writes finish while the rest is still there.
    WorkQueue m_queue;
};

}
