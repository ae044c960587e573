/*
 * Checks how the server serves files under uploads. Every media path the JSON lists must come back
 * byte for byte, with a Content-Length that matches. Content-Type must follow the file kind. Audio
 * must answer single byte ranges. Paths that leave the uploads folder or name no file must get
 * 404. fileBytes reads the expected bytes straight from the test's data-folder copy and serves as
 * the reference for each comparison.
 */
#include "ServerFixture.h"

#include <fstream>
#include <iterator>

namespace {

class ServerMediaTest : public ServerFixture {
protected:
    std::string fileBytes(const std::string& relative) const
    {
        // relative_path drops the leading '/', so a URL path such as "/uploads/x" joins under
        // m_dataDir. A missing file reads as an empty string.
        std::ifstream in(m_dataDir / std::filesystem::path(relative).relative_path(), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
};

TEST_F(ServerMediaTest, EveryPathARecordNamesIsServedWhole)
{
    std::vector<std::string> paths;
    for (const auto& banner : getJson("/api/banners.json"))
        paths.push_back(banner.at("img_url"));
    for (const auto& piece : getJson("/api/musics.json"))
        paths.push_back(piece.at("file_url"));
    for (const auto& role : getJson("/api/reading_roles.json"))
        paths.push_back(role.at("file_url"));
    for (const auto& photo : getJson("/api/photo.json?page=1"))
        paths.push_back(photo.at("img_url"));
    for (const auto& reading : getJson("/api/results.json?student_id=4&page=1")) {
        paths.push_back(reading.at("read_aloud_file"));
        paths.push_back(reading.at("article").at("img_url"));
    }
    // More than 20 paths make sure every list above actually returned items.
    ASSERT_GT(paths.size(), 20u);

    for (const auto& path : paths) {
        auto reply = client().Get(path);
        ASSERT_TRUE(reply) << path;
        EXPECT_EQ(reply->status, 200) << path;
        std::string bytes = fileBytes(path);
        EXPECT_FALSE(bytes.empty()) << path;
        EXPECT_EQ(reply->get_header_value("Content-Length"), std::to_string(bytes.size())) << path;
        EXPECT_EQ(reply->body, bytes) << path;
    }
}

TEST_F(ServerMediaTest, ContentTypesFollowTheFileKind)
{
    struct Case {
        const char* path;
        const char* type;
        std::string magic;
    };
    const Case cases[] = {
        { "/uploads/photos/photo-1.png", "image/png", "\x89PNG" },
        { "/uploads/photos/photo-5.jpg", "image/jpeg", "\xFF\xD8\xFF" },
        { "/uploads/readings/sample-1.wav", "audio/wav", "RIFF" },
        { "/uploads/covers/%E6%98%A5%E6%99%93%20%E5%B0%81%E9%9D%A2.png", "image/png", "\x89PNG" },
    };
    for (const auto& c : cases) {
        auto reply = client().Get(c.path);
        ASSERT_TRUE(reply) << c.path;
        EXPECT_EQ(reply->status, 200) << c.path;
        EXPECT_EQ(reply->get_header_value("Content-Type"), c.type) << c.path;
        EXPECT_TRUE(reply->body.starts_with(c.magic)) << c.path;
    }
}

TEST_F(ServerMediaTest, AudioAnswersByteRanges)
{
    const std::string path = "/uploads/readings/sample-3.wav";
    const std::string bytes = fileBytes(path);
    const std::string size = std::to_string(bytes.size());
    struct Case {
        std::string range;
        int status;
        std::string contentRange;
        std::string body;
    };
    // For a 2000-byte file, "bytes=-16" means the last 16 bytes, giving "bytes 1984-1999/2000".
    // "bytes=1990-" gives 1990-1999. The second case needs a file of at least 1500 bytes.
    const Case cases[] = {
        { "bytes=0-99", 206, "bytes 0-99/" + size, bytes.substr(0, 100) },
        { "bytes=1000-1499", 206, "bytes 1000-1499/" + size, bytes.substr(1000, 500) },
        { "bytes=-16", 206, "bytes " + std::to_string(bytes.size() - 16) + "-" + std::to_string(bytes.size() - 1) + "/" + size,
            bytes.substr(bytes.size() - 16) },
        { "bytes=" + std::to_string(bytes.size() - 10) + "-", 206,
            "bytes " + std::to_string(bytes.size() - 10) + "-" + std::to_string(bytes.size() - 1) + "/" + size, bytes.substr(bytes.size() - 10) },
        { "bytes=" + size + "-", 416, "bytes */" + size, "" },
    };
    for (const auto& c : cases) {
        auto reply = client().Get(path, httplib::Headers { { "Range", c.range } });
        ASSERT_TRUE(reply) << c.range;
        EXPECT_EQ(reply->status, c.status) << c.range;
        EXPECT_EQ(reply->get_header_value("Content-Range"), c.contentRange) << c.range;
        EXPECT_EQ(reply->get_header_value("Content-Length"), std::to_string(c.body.size())) << c.range;
        EXPECT_EQ(reply->body, c.body) << c.range;
    }
}

TEST_F(ServerMediaTest, NothingOutsideTheUploadsFolderIsServed)
{
    // Raw, percent-encoded and nested ".." forms, a missing file, a directory, and a root path
    // outside uploads must all get 404. None may leak the database file's contents.
    for (const char* path : { "/uploads/../tamsola-server.db", "/uploads/%2e%2e/tamsola-server.db",
             "/uploads/readings/../../tamsola-server.db", "/uploads/readings/missing.wav", "/uploads/readings/",
             "/tamsola-server.db" }) {
        auto reply = client().Get(path);
        ASSERT_TRUE(reply) << path;
        EXPECT_EQ(reply->status, 404) << path;
        EXPECT_EQ(reply->body.find("SQLite"), std::string::npos) << path;
    }
}

}
