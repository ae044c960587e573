#pragma once

#include <string>

#include "kit/store/Paths.h"
#include "support/TemporaryFolder.h"

// A fresh home folder for one test, made the application's home while the object lives and
// deleted afterwards.
class TemporaryHome {
public:
    TemporaryHome() { kit::Paths::setHome(m_folder.path()); }
    ~TemporaryHome() { kit::Paths::resetHome(); }
    TemporaryHome(const TemporaryHome&) = delete;
    TemporaryHome& operator=(const TemporaryHome&) = delete;

    const std::string& path() const { return m_folder.path(); }

private:
    TemporaryFolder m_folder { "tamsola-store-" };
};
