#include "ServerFixture.h"

#include <map>
#include <string_view>

#include "api/Endpoints.h"

using nlohmann::json;
using tamsola::api::Method;

namespace {

// What a reply of the stand-in server holds.
enum class Shape {
    // A JSON array whose every element is an object.
    ListOfObjects,
    Object,
    // The body is not parsed at all.
    Anything,
};

// One request of the application to an endpoint, as the application sends it.
struct Call {
    // Appended after "?" when non-empty.
    std::string query;
    std::vector<std::pair<std::string, std::string>> fields;
    // Replaces "{id}" in the endpoint's path.
    std::string id;
    Shape shape;
    // A non-empty list: sample content the endpoint serves without any record of the caller's.
    bool sampleContent { false };
};

// Every endpoint of the application's table needs a call here: a new endpoint without one
// fails the walk below. "{reading}" stands for the id of a reading uploaded for the walk.
const std::map<std::string_view, Call>& calls()
{
    // Built once, on the first call. Its keys view string literals, which live for the whole
    // program.
    static const std::map<std::string_view, Call> table {
        { "login", { "", { { "user_id", "s1001" }, { "password", "123456" } }, "", Shape::Object } },
        { "banners", { "", {}, "", Shape::ListOfObjects, true } },
        { "grade", { "", {}, "", Shape::ListOfObjects, true } },
        { "articles", { "library_id=1&student_id=1&grade_id=4&page=1", {}, "", Shape::ListOfObjects } },
        { "recommend", { "student_id=4&page=1", {}, "", Shape::ListOfObjects } },
        { "rank", { "teacher_id=1&subject_id=0&district_id=0&school_id=0&grade_id=0&team_class_id=0&page=1&rank_list=all", {}, "", Shape::ListOfObjects } },
        { "results", { "student_id=4&page=1", {}, "", Shape::ListOfObjects } },
        { "search", { "student_id=4&keyword=%E6%98%A5&page=1", {}, "", Shape::ListOfObjects } },
        { "subjects", { "", {}, "", Shape::ListOfObjects, true } },
        { "districts", { "", {}, "", Shape::ListOfObjects, true } },
        { "schools", { "district_id=1", {}, "", Shape::ListOfObjects } },
        { "grades", { "", {}, "", Shape::ListOfObjects, true } },
        { "team_classes", { "school_id=1&grade_id=3", {}, "", Shape::ListOfObjects } },
        { "photo", { "page=1", {}, "", Shape::ListOfObjects, true } },
        { "photo_styles", { "", {}, "", Shape::ListOfObjects, true } },
        { "musics", { "", {}, "", Shape::ListOfObjects, true } },
        { "music_styles", { "", {}, "", Shape::ListOfObjects, true } },
        { "reading_roles", { "", {}, "", Shape::ListOfObjects, true } },
        { "upload", { "", { { "article_id", "17" }, { "music_id", "3" }, { "student_id", "4" } }, "", Shape::Object } },
        { "article_rates", { "", { { "article_id", "17" }, { "comment", "好" }, { "read_aloud_id", "{reading}" }, { "student_id", "4" } }, "", Shape::Anything } },
        { "rate", { "", { { "rate", "4" }, { "teacher_id", "1" } }, "2", Shape::Anything } },
        { "praise", { "", { { "read_aloud_id", "2" }, { "student_id", "4" } }, "", Shape::Anything } },
    };
    return table;
}

// Only the first "{id}" is replaced. A path such as /api/results/{id}.json with id "2" becomes
// /api/results/2.json, and query "page=1" then yields /api/results/2.json?page=1.
std::string target(const tamsola::api::Endpoint& endpoint, const Call& call)
{
    std::string path(endpoint.path);
    if (auto at = path.find("{id}"); at != std::string::npos)
        path.replace(at, 4, call.id);
    return call.query.empty() ? path : path + "?" + call.query;
}

class ServerEndpointTableTest : public ServerFixture {
protected:
    httplib::Result send(const tamsola::api::Endpoint& endpoint, const Call& call) const
    {
        std::string to = target(endpoint, call);
        switch (endpoint.method) {
        case Method::Get:
            return client().Get(to);
        case Method::Put:
            return putForm(to, call.fields);
        case Method::Post:
            // Leaves the switch so the two kinds of POST are told apart below.
            break;
        }
        if (std::string_view(endpoint.name) != "upload")
            return postForm(to, call.fields);
        // The upload is the one multipart form: its text fields, then the take.
        httplib::MultipartFormDataItems items;
        for (const auto& [name, value] : call.fields)
            items.push_back({ name, value, "", "" });
        // Built with an explicit length of 12 so the embedded NUL bytes are kept; a C-string
        // constructor would stop at the first one.
        items.push_back({ "file_url", std::string("RIFF\x24\0\0\0WAVE", 12) + std::string(64, '\x80'), "2024-05-01 09:31:02 +0000.wav", "application/octet-stream" });
        return client().Post(to, items);
    }
};

}

TEST_F(ServerEndpointTableTest, ServesEveryEndpointOfTheApplicationWithItsMethod)
{
    // Uploaded first so that its read_aloud_id can replace "{reading}" in later calls; dump()
    // gives the id's JSON text.
    auto uploaded = send(tamsola::api::endpoint::upload, calls().at("upload"));
    ASSERT_TRUE(uploaded);
    auto uploadReply = json::parse(uploaded->body, nullptr, false);
    ASSERT_TRUE(uploadReply.is_object() && uploadReply.contains("read_aloud_id")) << uploaded->body;
    std::string readingId = uploadReply.at("read_aloud_id").dump();

    for (const auto& endpoint : tamsola::api::all) {
        SCOPED_TRACE(std::string(endpoint.name));
        auto found = calls().find(endpoint.name);
        // Stops the whole test, naming the endpoint through SCOPED_TRACE.
        ASSERT_NE(found, calls().end()) << "no call for this endpoint";
        // A copy, so substituting the id leaves the static table unchanged for later endpoints.
        Call call = found->second;
        for (auto& [name, value] : call.fields) {
            if (value == "{reading}")
                value = readingId;
        }

        auto reply = send(endpoint, call);
        ASSERT_TRUE(reply);
        EXPECT_GE(reply->status, 200);
        EXPECT_LT(reply->status, 300) << reply->body;
        // What the server received is what the application's table says of the endpoint.
        auto received = m_server->receivedRequests();
        // The last recorded request is this call's. endpointFor must map its method and path back
        // to this very entry, compared by address.
        ASSERT_FALSE(received.empty());
        EXPECT_EQ(tamsola::api::endpointFor(received.back().method, received.back().path), &endpoint) << received.back().target;

        if (call.shape == Shape::Anything)
            continue;
        auto body = json::parse(reply->body, nullptr, false);
        ASSERT_FALSE(body.is_discarded()) << reply->body;
        if (call.shape == Shape::Object) {
            EXPECT_TRUE(body.is_object()) << reply->body;
            continue;
        }
        ASSERT_TRUE(body.is_array()) << reply->body;
        for (const auto& element : body)
            EXPECT_TRUE(element.is_object()) << element.dump();
        // Only endpoints marked sampleContent must return a non-empty list; the others are not
        // required to.
        if (call.sampleContent) {
            EXPECT_FALSE(body.empty());
        }
    }
}

TEST_F(ServerEndpointTableTest, AnEndpointAskedWithAnotherMethodIsNotServed)
{
    for (const auto& endpoint : tamsola::api::all) {
        SCOPED_TRACE(std::string(endpoint.name));
        // Only where the table has no endpoint with that method on the same path.
        std::string path(endpoint.path);
        // Any id makes the path concrete here.
        if (auto at = path.find("{id}"); at != std::string::npos)
            path.replace(at, 4, "2");
        for (const char* method : { "GET", "POST", "PUT" }) {
            // Skips any method the table itself serves on this path.
            if (tamsola::api::endpointFor(method, path))
                continue;
            // Each remaining method is sent with no form or an empty one and must get 404.
            auto reply = std::string_view(method) == "GET" ? client().Get(path)
                : std::string_view(method) == "POST"       ? postForm(path, {})
                                                           : putForm(path, {});
            ASSERT_TRUE(reply);
            EXPECT_EQ(reply->status, 404) << method << " " << path;
        }
    }
}
