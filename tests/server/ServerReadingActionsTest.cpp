/*
 * Drives the write endpoints of the seeded server and checks what they change: a multipart upload
 * creates a reading, a form post attaches a comment, a form post adds a praise, and a PUT rates a
 * reading. Each action is tested both on valid input and on input it must refuse with no change.
 * The server's receivedRequests record is used to check how requests were parsed. Results are read
 * back through the list endpoints with newestOwnReading and recommendedEntry. A restart test
 * checks that changes persist in the data folder.
 */
#include "ServerFixture.h"

#include <fstream>
#include <iterator>

using namespace std::string_literals;

using nlohmann::json;

namespace {

class ServerReadingActionsTest : public ServerFixture {
protected:
    json newestOwnReading(int64_t studentId) const
    {
        json list = getJson("/api/results.json?student_id=" + std::to_string(studentId) + "&page=1");
        // An empty list gives a null json, and at() on null then throws, failing the test.
        return list.empty() ? json() : list.front();
    }

    json recommendedEntry(int64_t readingId, const std::string& viewer) const
    {
        // Four pages of ten hold the 30 sample readings plus a few new ones. A reading that is not
        // found gives null.
        for (int page = 1; page < 5; ++page) {
            for (const auto& item : getJson("/api/recommend.json?" + viewer + "&subject_id=0&district_id=0&school_id=0"
                                                                              "&grade_id=0&team_class_id=0&page="
                     + std::to_string(page))) {
                if (item.at("id") == readingId)
                    return item;
            }
        }
        return json();
    }

    std::string readFile(const std::filesystem::path& file) const
    {
        std::ifstream in(file, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    // A full upload as the recording screen sends it: text fields by name, then the take.
    httplib::Result upload(const std::string& studentId, const std::string& take) const
    {
        // Two parts share the name "file_url": a text field sent first, then the file part that
        // carries the take.
        httplib::MultipartFormDataItems items {
            { "article_id", "17", "", "" },
            { "background_img_id", "5", "", "" },
            { "file_url", "/home/user/Library/Caches/Rec/2024-05-01 09:30:00.wav", "", "" },
            { "music_id", "3", "", "" },
            { "reading_role_id", "2", "", "" },
            { "student_id", studentId, "", "" },
            { "file_url", take, "2024-05-01 09:31:02 +0000.wav", "application/octet-stream" },
        };
        return client().Post("/api/results.json", items);
    }
};

TEST_F(ServerReadingActionsTest, UploadStoresTheTakeAndCreatesAReading)
{
    // The "s" suffix keeps the embedded NUL bytes. A plain C string would end at the first \0.
    std::string take = "RIFF\x24\0\0\0WAVEfmt take bytes \x01\x02\x03"s + std::string(5000, '\x80');
    auto reply = upload("4", take);
    ASSERT_TRUE(reply);
    ASSERT_EQ(reply->status, 200);
    json body = json::parse(reply->body);
    ASSERT_TRUE(body.at("read_aloud_id").is_number_integer());
    int64_t id = body.at("read_aloud_id");

    json reading = newestOwnReading(studentWang);
    ASSERT_EQ(reading.at("id"), id);
    EXPECT_EQ(reading.at("article").at("title"), "桃花源记");
    EXPECT_EQ(reading.at("photo").at("id"), 5);
    EXPECT_EQ(reading.at("reading_role").at("name"), "配乐朗读");
    EXPECT_EQ(reading.at("music_name"), "高山流水");
    EXPECT_EQ(reading.at("rate"), 0);
    EXPECT_TRUE(reading.at("checker").is_null());
    EXPECT_TRUE(reading.at("comment").is_null());
    EXPECT_EQ(reading.at("praise"), 0);

    auto path = reading.at("read_aloud_file").get<std::string>();
    EXPECT_TRUE(path.ends_with(".wav"));
    // The stored file sits under the data folder at the path the reading names, and it holds
    // exactly the uploaded bytes.
    EXPECT_EQ(readFile(m_dataDir / std::filesystem::path(path).relative_path()), take);
    auto served = client().Get(path);
    ASSERT_TRUE(served);
    EXPECT_EQ(served->body, take);

    EXPECT_EQ(recommendedEntry(id, "teacher_id=1").at("student").at("name"), "王小明");
    // The new reading is first on teacher 1's class list, since that list is newest first.
    EXPECT_EQ(getJson("/api/results.json?teacher_id=1&page=1").front().at("id"), id);
}

TEST_F(ServerReadingActionsTest, UploadIsRecordedPartByPart)
{
    upload("4", "take");
    // The server keeps each request it received for a path, so the test can inspect how it was
    // parsed.
    auto received = m_server->receivedRequests("/api/results.json");
    ASSERT_EQ(received.size(), 1u);
    const auto& request = received[0];
    EXPECT_TRUE(request.contentType.starts_with("multipart/form-data; boundary="));
    std::vector<std::string> names;
    for (const auto& part : request.parts)
        names.push_back(part.name);
    EXPECT_EQ(names, (std::vector<std::string> { "article_id", "background_img_id", "file_url", "music_id", "reading_role_id", "student_id", "file_url" }));
    // field() returns the text part and file() the file part, even though both are named
    // "file_url".
    EXPECT_EQ(request.field("file_url"), "/home/user/Library/Caches/Rec/2024-05-01 09:30:00.wav");
    EXPECT_EQ(request.field("student_id"), "4");
    const auto* file = request.file("file_url");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->filename, "2024-05-01 09:31:02 +0000.wav");
    EXPECT_EQ(file->contentType, "application/octet-stream");
    EXPECT_EQ(file->content, "take");
}

TEST_F(ServerReadingActionsTest, UploadsThatCannotMakeAReadingAreRefused)
{
    struct Case {
        const char* what;
        httplib::MultipartFormDataItems items;
    };
    const Case cases[] = {
        { "no take", { { "article_id", "1", "", "" }, { "student_id", "4", "", "" } } },
        { "no student", { { "article_id", "1", "", "" }, { "file_url", "x", "a.wav", "application/octet-stream" } } },
        { "a teacher", { { "article_id", "1", "", "" }, { "student_id", "1", "", "" }, { "file_url", "x", "a.wav", "application/octet-stream" } } },
        { "unknown article", { { "article_id", "999", "", "" }, { "student_id", "4", "", "" }, { "file_url", "x", "a.wav", "application/octet-stream" } } },
        { "unknown music", { { "article_id", "1", "", "" }, { "music_id", "999", "", "" }, { "student_id", "4", "", "" }, { "file_url", "x", "a.wav", "application/octet-stream" } } },
    };
    // The readings folder is counted so the test can confirm that no refused upload leaves a file
    // behind.
    auto before = std::distance(std::filesystem::directory_iterator(m_dataDir / "uploads/readings"), {});
    for (const auto& c : cases) {
        auto reply = client().Post("/api/results.json", c.items);
        ASSERT_TRUE(reply) << c.what;
        EXPECT_EQ(reply->status, 422) << c.what;
        EXPECT_TRUE(json::parse(reply->body).contains("error")) << c.what;
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_dataDir / "uploads/readings"), {}), before);
    // Reading 17 is still student 4's newest, so no reading was created.
    EXPECT_EQ(newestOwnReading(studentWang).at("id"), 17);
}

TEST_F(ServerReadingActionsTest, CommentIsAttachedToTheReading)
{
    auto reply = postForm("/api/article_rates.json",
        { { "article_id", "2" }, { "comment", "第一次读，读得不好 & 还要练" }, { "read_aloud_id", "2" }, { "student_id", "4" } });
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
    EXPECT_TRUE(json::parse(reply->body).is_object());
    EXPECT_EQ(recommendedEntry(2, "student_id=4").at("comment").at("comment"), "第一次读，读得不好 & 还要练");

    auto received = m_server->receivedRequests("/api/article_rates.json");
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].fields,
        (standin::ReceivedRequest::Pairs { { "article_id", "2" }, { "comment", "第一次读，读得不好 & 还要练" },
            { "read_aloud_id", "2" }, { "student_id", "4" } }));
}

TEST_F(ServerReadingActionsTest, CommentsWithoutAReadingAreRefused)
{
    // Refused cases: no reading id, an unknown reading, another student's reading, and no comment.
    const ServerFixture::Fields cases[] = {
        { { "article_id", "2" }, { "comment", "x" }, { "student_id", "4" } },
        { { "article_id", "2" }, { "comment", "x" }, { "read_aloud_id", "999" }, { "student_id", "4" } },
        { { "article_id", "2" }, { "comment", "x" }, { "read_aloud_id", "2" }, { "student_id", "5" } },
        { { "article_id", "2" }, { "read_aloud_id", "2" }, { "student_id", "4" } },
    };
    for (const auto& fields : cases) {
        auto reply = postForm("/api/article_rates.json", fields);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, 422) << encodeForm(fields);
    }
    EXPECT_TRUE(recommendedEntry(2, "student_id=4").at("comment").is_null());
}

TEST_F(ServerReadingActionsTest, PraiseCountsOncePerUser)
{
    // The same student praises twice. The second praise must not add to the count.
    for (int i = 0; i < 2; ++i) {
        auto reply = postForm("/api/praise.json", { { "student_id", "6" }, { "read_aloud_id", "2" } });
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, 200);
    }
    auto teacher = postForm("/api/praise.json", { { "teacher_id", "2" }, { "read_aloud_id", "2" } });
    ASSERT_TRUE(teacher);
    EXPECT_EQ(teacher->status, 200);

    // Student 6 and teacher 2 together give a count of 2.
    EXPECT_EQ(recommendedEntry(2, "student_id=6").at("praise"), 2);
    EXPECT_EQ(recommendedEntry(2, "student_id=6").at("is_praised"), 1);
    EXPECT_EQ(recommendedEntry(2, "teacher_id=2").at("is_praised"), 1);
    // is_praised depends on the viewer: student 4 did not praise reading 2.
    EXPECT_EQ(recommendedEntry(2, "student_id=4").at("is_praised"), 0);
}

TEST_F(ServerReadingActionsTest, PraisesWithoutAUserOrReadingAreRefused)
{
    // Student 1 and teacher 4 are refused because id 1 is a teacher and id 4 is a student.
    const ServerFixture::Fields cases[] = {
        {},
        { { "read_aloud_id", "2" } },
        { { "student_id", "6" } },
        { { "student_id", "6" }, { "read_aloud_id", "999" } },
        { { "student_id", "1" }, { "read_aloud_id", "2" } },
        { { "teacher_id", "4" }, { "read_aloud_id", "2" } },
    };
    for (const auto& fields : cases) {
        auto reply = postForm("/api/praise.json", fields);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, 422) << encodeForm(fields);
    }
    EXPECT_EQ(recommendedEntry(2, "student_id=6").at("praise"), 0);
}

TEST_F(ServerReadingActionsTest, RatingSetsScoreCheckerAndTime)
{
    auto reply = putForm("/api/results/2.json", { { "rate", "4" }, { "teacher_id", "2" } });
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
    EXPECT_TRUE(json::parse(reply->body).is_object());

    json rated = recommendedEntry(2, "student_id=4");
    EXPECT_EQ(rated.at("rate"), 4);
    EXPECT_EQ(rated.at("checker").at("teacher_name"), "张老师");
    EXPECT_TRUE(rated.at("rate_time").is_string());

    auto received = m_server->receivedRequests("/api/results/2.json");
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].method, "PUT");
    EXPECT_EQ(received[0].field("rate"), "4");
}

TEST_F(ServerReadingActionsTest, RatingsOutOfRangeOrByNonTeachersAreRefused)
{
    struct Case {
        const char* path;
        ServerFixture::Fields fields;
        int status;
    };
    // Rates 0, 6, non-numeric and missing are refused, as is a student id given as the teacher. An
    // unknown reading gives 404, not 422.
    const Case cases[] = {
        { "/api/results/2.json", { { "rate", "0" }, { "teacher_id", "1" } }, 422 },
        { "/api/results/2.json", { { "rate", "6" }, { "teacher_id", "1" } }, 422 },
        { "/api/results/2.json", { { "rate", "x" }, { "teacher_id", "1" } }, 422 },
        { "/api/results/2.json", { { "teacher_id", "1" } }, 422 },
        { "/api/results/2.json", { { "rate", "3" }, { "teacher_id", "4" } }, 422 },
        { "/api/results/999.json", { { "rate", "3" }, { "teacher_id", "1" } }, 404 },
    };
    for (const auto& c : cases) {
        auto reply = putForm(c.path, c.fields);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, c.status) << c.path << " " << encodeForm(c.fields);
    }
    EXPECT_EQ(recommendedEntry(2, "student_id=4").at("rate"), 0);
}

TEST_F(ServerReadingActionsTest, ChangesOutliveARestartWithoutReseeding)
{
    // The upload adds a 13th reading for student 4, which moves page 2 from 2 to 3 items.
    upload("4", "take");
    postForm("/api/praise.json", { { "student_id", "6" }, { "read_aloud_id", "2" } });
    m_server->stop();
    m_server->start(m_dataDir);

    EXPECT_EQ(getJson("/api/results.json?student_id=4&page=2").size(), 3u);
    EXPECT_EQ(recommendedEntry(2, "student_id=6").at("praise"), 1);
    // The grade list still has six entries after the restart, so starting on a seeded folder does
    // not seed it again.
    EXPECT_EQ(getJson("/api/grade.json").size(), 6u);
}

TEST_F(ServerReadingActionsTest, SharePageNamesTheReading)
{
    auto page = client().Get("/welcome/share?result_id=5");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");
    EXPECT_NE(page->body.find("桃花源记"), std::string::npos);
    EXPECT_NE(page->body.find("孙丽"), std::string::npos);
    EXPECT_NE(page->body.find("/uploads/readings/sample-5.wav"), std::string::npos);

    auto amr = client().Get("/welcome/share?result_id=6");
    ASSERT_TRUE(amr);
    // Reading 6 lists a .amr file, yet its share page links a .mp3 path.
    EXPECT_NE(amr->body.find("/uploads/readings/sample-6.mp3"), std::string::npos);

    // An unknown id, a non-numeric id and a missing id all get 404.
    for (const char* missing : { "/welcome/share?result_id=999", "/welcome/share?result_id=abc", "/welcome/share" }) {
        auto reply = client().Get(missing);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, 404) << missing;
    }
}

}
