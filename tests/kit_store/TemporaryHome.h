#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "kit/store/Paths.h"

// A fresh home folder for one test, made the application's home while the object lives and
// deleted afterwards.
class TemporaryHome {
public:
    TemporaryHome()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "tamsola-store-XXXXXX").string();
        m_path = ::mkdtemp(pattern.data());
        kit::Paths::setHome(m_path);
    }
    ~TemporaryHome()
    {
        kit::Paths::resetHome();
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    TemporaryHome(const TemporaryHome&) = delete;
    TemporaryHome& operator=(const TemporaryHome&) = delete;

    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};
