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
// target), and removes files as Files::remove does, in the order they were asked for. Until a
// change has landed, Files::read of its path gives the bytes being written (nothing for a
// removal), so a reader sees the newest version at once and never a part of one. `done` runs on
// the main run loop once the file is written (true) or could not be (false). Changes still queued
// when the process ends are finished first.
class FileWriteQueue {
public:
    static FileWriteQueue& shared();

    void writeAtomically(const std::string& path, std::string bytes, std::function<void(bool written)> done = nullptr);
    void remove(const std::string& path);

    // What a reader of `path` sees while the newest change of it has not landed yet: the bytes
    // being written, or nothing at all (`removed`) for a removal.
    struct PendingChange {
        bool removed { false };
        std::string bytes;
    };
    std::optional<PendingChange> pendingChange(const std::string& path) const;
    // No write queued or running, and every `done` has run.
    bool isIdle() const;
    // Blocks until every write asked for so far has landed (their `done` may still be queued).
    void waitUntilWritten();

private:
    FileWriteQueue();

    // Null bytes: a removal.
    struct Pending {
        uint64_t id { 0 };
        std::shared_ptr<const std::string> bytes;
    };
    void enqueue(const std::string& path, std::shared_ptr<const std::string> bytes, std::function<void(bool)> done);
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
