#pragma once

#include "server/ReadingFilter.h"
#include "server/SqliteDatabase.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace standin {

// The server's data: an SQLite file with users, schools, articles, media records and readings.
// Every public call is serialised by one mutex, so handler threads may share the store.
// Replies are built here in the JSON shapes the application reads.
class ContentStore {
public:
    explicit ContentStore(const std::filesystem::path& databaseFile);

    // True when the schema was created by this call (an empty data folder).
    bool createdFresh() const { return m_createdFresh; }
    SqliteDatabase& database() { return m_db; }
    std::mutex& mutex() { return m_mutex; }

    std::optional<nlohmann::json> signIn(const std::string& userId, const std::string& password);

    // Lists of plain {"id", "name", "created_at"} objects.
    enum class NamedList {
        Grades,
        Subjects,
        Districts,
        MusicStyles,
        PhotoStyles,
    };
    nlohmann::json namedList(NamedList which);

    nlohmann::json banners();
    nlohmann::json articles(int64_t gradeId, int64_t page);
    nlohmann::json musics(int64_t styleId);
    nlohmann::json photos(int64_t styleId, int64_t page);
    nlohmann::json readingRoles();
    nlohmann::json schools(int64_t districtId);
    nlohmann::json teamClasses(int64_t schoolId, int64_t gradeId);
    nlohmann::json readings(const ReadingFilter& filter, int64_t page);

    struct UploadFields {
        std::optional<int64_t> studentId, articleId, musicId, photoId, readingRoleId;
        std::string readAloudFile;
        std::string devicePath;
    };
    // Returns the new reading's id, or an error text for the reply.
    std::variant<int64_t, std::string> createReading(const UploadFields& fields);
    std::variant<int64_t, std::string> addComment(std::optional<int64_t> readingId, std::optional<int64_t> articleId,
        std::optional<int64_t> studentId, const std::string& comment);
    std::optional<std::string> rate(int64_t readingId, std::optional<int64_t> score, std::optional<int64_t> teacherId);
    std::optional<std::string> praise(std::optional<int64_t> readingId, std::optional<int64_t> userId, bool teacher);

    struct ShareDetails {
        std::string title, author, studentName, school, teamClass, readAloudFile, imgUrl;
    };
    std::optional<ShareDetails> shareDetails(int64_t readingId);

    static constexpr int64_t readingPageSize = 10;
    static constexpr int64_t articlePageSize = 6;
    static constexpr int64_t photoPageSize = 12;

    static std::string timeText(std::chrono::system_clock::time_point);

private:
    void createSchema();
    bool userHasRole(int64_t userId, const char* role);

    SqliteDatabase m_db;
    std::mutex m_mutex;
    bool m_createdFresh { false };
};

}
