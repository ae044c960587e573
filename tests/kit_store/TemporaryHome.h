#pragma once

#include <string>

#include "kit/store/FileWriteQueue.h"
#include "kit/store/Paths.h"
#include "support/TemporaryFolder.h"

// A fresh home folder for one test, made the application's home while the object lives and
// deleted afterwards, once the background writes asked for so far have landed.
class TemporaryHome {
public:
    TemporaryHome() { kit::Paths::setHome(m_folder.path()); }
    ~TemporaryHome()
    {
        kit::FileWriteQueue::shared().waitUntilWritten();
        kit::Paths::resetHome();
    }
    TemporaryHome(const TemporaryHome&) = delete;
    TemporaryHome& operator=(const TemporaryHome&) = delete;

    const std::string& path() const { return m_folder.path(); }

private:
    TemporaryFolder m_folder { "tamsola-store-" };
};
