#pragma once

#include "server/ReadingServer.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/TemporaryFolder.h"

// Starts the stand-in server in-process on a free port over a fresh copy of the sample data
// folder, and talks to it over real HTTP on 127.0.0.1.
class ServerFixture : public ::testing::Test {
protected:
    using Fields = std::vector<std::pair<std::string, std::string>>;

    void SetUp() override;
    void TearDown() override;

    httplib::Client client(time_t readTimeoutSeconds = 10) const;
    nlohmann::json getJson(const std::string& target) const;
    httplib::Result postForm(const std::string& path, const Fields& fields) const;
    httplib::Result putForm(const std::string& path, const Fields& fields) const;
    static std::string encodeForm(const Fields& fields);

    // The sample accounts' numeric ids.
    static constexpr int64_t teacherLi = 1, teacherZhang = 2, teacherChen = 3;
    static constexpr int64_t studentWang = 4, studentLi = 5, studentZhao = 6, studentSun = 7, studentZhou = 8,
                             studentQian = 9, officeAccount = 10;

    std::optional<TemporaryFolder> m_folder;
    std::filesystem::path m_dataDir;
    std::unique_ptr<standin::ReadingServer> m_server;
};
