#include "ServerFixture.h"

#include <thread>

using nlohmann::json;
using standin::Fault;

namespace {

class ServerFaultTest : public ServerFixture { };

TEST_F(ServerFaultTest, EachKindChangesTheReply)
{
    struct Case {
        Fault::Kind kind;
        int status;
        std::string contentType;
        std::function<void(const std::string&)> checkBody;
    };
    const Case cases[] = {
        { Fault::Kind::ServerError, 500, "text/html; charset=utf-8", [](const std::string& body) {
             EXPECT_TRUE(json::parse(body, nullptr, false).is_discarded());
         } },
        { Fault::Kind::HtmlBody, 200, "text/html; charset=utf-8", [](const std::string& body) {
             EXPECT_TRUE(body.starts_with("<!DOCTYPE html>"));
             EXPECT_TRUE(json::parse(body, nullptr, false).is_discarded());
         } },
        { Fault::Kind::ObjectForArray, 200, "application/json; charset=utf-8", [](const std::string& body) {
             EXPECT_TRUE(json::parse(body).is_object());
         } },
        { Fault::Kind::SignInText, 200, "application/json; charset=utf-8", [](const std::string& body) {
             EXPECT_EQ(json::parse(body), (json { { "text", "用户名或密码错误" } }));
         } },
    };
    for (const auto& c : cases) {
        // Each pass sets its kind on the same path, replacing the one before.
        m_server->setFault("/api/grade.json", Fault { c.kind });
        auto reply = client().Get("/api/grade.json");
        ASSERT_TRUE(reply) << Fault::nameOf(c.kind);
        EXPECT_EQ(reply->status, c.status) << Fault::nameOf(c.kind);
        EXPECT_EQ(reply->get_header_value("Content-Type"), c.contentType) << Fault::nameOf(c.kind);
        c.checkBody(reply->body);
    }
    // With the fault gone the reply is the normal grade list of six records.
    m_server->clearFault("/api/grade.json");
    EXPECT_EQ(getJson("/api/grade.json").size(), 6u);
}

// These alter the normal reply after the request was served.
TEST_F(ServerFaultTest, AlteredRepliesKeepTheirShapeButNotTheirValues)
{
    auto normal = getJson("/api/grade.json");
    ASSERT_TRUE(normal.is_array());
    ASSERT_FALSE(normal.empty());
    ASSERT_TRUE(normal[0]["id"].is_number());
    ASSERT_TRUE(normal[0]["name"].is_string());

    // WrongTypes keeps each record's keys but turns an id into its JSON text and a name into its
    // length in bytes. For example, id 4 becomes "4", and a name of 9 UTF-8 bytes becomes 9.
    m_server->setFault("/api/grade.json", Fault { Fault::Kind::WrongTypes });
    auto retyped = getJson("/api/grade.json");
    ASSERT_EQ(retyped.size(), normal.size());
    for (size_t i = 0; i < normal.size(); ++i) {
        ASSERT_EQ(retyped[i].size(), normal[i].size());
        EXPECT_EQ(retyped[i]["id"], normal[i]["id"].dump());
        EXPECT_EQ(retyped[i]["name"], normal[i]["name"].get<std::string>().size());
    }

    // Nulls keeps every key and nulls each value. The sign-in reply below, an object, keeps its
    // "id" key the same way.
    m_server->setFault("/api/grade.json", Fault { Fault::Kind::Nulls });
    auto nulls = getJson("/api/grade.json");
    ASSERT_EQ(nulls.size(), normal.size());
    for (const auto& record : nulls) {
        EXPECT_EQ(record.size(), normal[0].size());
        for (const auto& value : record)
            EXPECT_TRUE(value.is_null());
    }

    m_server->setFault("/api/login.json", Fault { Fault::Kind::Nulls });
    auto signIn = postForm("/api/login.json", { { "user_id", "s1001" }, { "password", "123456" } });
    ASSERT_TRUE(signIn);
    auto reply = json::parse(signIn->body);
    ASSERT_TRUE(reply.is_object());
    EXPECT_TRUE(reply.contains("id"));
    EXPECT_TRUE(reply["id"].is_null());
}

// The headers announce the whole body; half of it comes, then the connection closes.
TEST_F(ServerFaultTest, TruncatedBodyEndsHalfWayThroughWhatItAnnounces)
{
    auto music = getJson("/api/musics.json");
    ASSERT_FALSE(music.empty());
    // A media path taken from the music list, so truncation is checked on a file as well as on
    // JSON.
    std::string mediaPath = music[0]["file_url"].get<std::string>();
    for (const std::string& path : { std::string("/api/grade.json"), mediaPath }) {
        SCOPED_TRACE(path);
        // Clears the previous pass's fault so the whole body is fetched unaltered.
        m_server->clearFaults();
        auto whole = client().Get(path);
        ASSERT_TRUE(whole);
        ASSERT_EQ(whole->status, 200);

        m_server->setFault(path, Fault { Fault::Kind::TruncatedBody });
        std::string bytes;
        // The content receiver keeps each chunk as it arrives, so the half body can be compared
        // although the call itself fails.
        auto cut = client().Get(path, [&](const char* data, size_t length) {
            bytes.append(data, length);
            return true;
        });
        EXPECT_FALSE(cut) << "the library's client refuses a body shorter than announced";
        // Integer division: a 1001-byte body is cut to its first 500 bytes.
        EXPECT_EQ(bytes, whole->body.substr(0, whole->body.size() / 2));
        // The server records the request as served with 200 even though the client got only half.
        EXPECT_EQ(m_server->receivedRequests(path).back().status, 200);
    }
}

TEST_F(ServerFaultTest, ClearingTheFaultsLetsADelayedRequestAnswer)
{
    Fault fault { Fault::Kind::Delay };
    fault.delaySeconds = 600;
    m_server->setFault("/api/grade.json", fault);
    int status = 0;
    std::string body;
    // status and body are written by this thread and read only after join, which orders the two.
    std::thread request([&] {
        if (auto reply = client(30).Get("/api/grade.json")) {
            status = reply->status;
            body = reply->body;
        }
    });
    // Waits until the server has recorded the request, so the clearing below happens while the
    // reply is held back.
    while (m_server->receivedRequests("/api/grade.json").empty())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Releases the held request. Without it the thread ends only when the client gives up, and
    // status stays 0.
    m_server->clearFaults();
    request.join();
    EXPECT_EQ(status, 200);
    EXPECT_EQ(json::parse(body, nullptr, false).size(), 6u);
}

TEST_F(ServerFaultTest, SignInTextRefusesAGoodPassword)
{
    m_server->setFault("/api/login.json", Fault { Fault::Kind::SignInText });
    auto reply = postForm("/api/login.json", { { "user_id", "s1001" }, { "password", "123456" } });
    ASSERT_TRUE(reply);
    EXPECT_TRUE(json::parse(reply->body).contains("text"));
    // The refusal comes from the fault, not from a lost request: the server still recorded the
    // user_id sent.
    EXPECT_EQ(m_server->receivedRequests("/api/login.json").at(0).field("user_id"), "s1001");
}

TEST_F(ServerFaultTest, DroppedConnectionGivesNoReply)
{
    m_server->setFault("/api/articles.json", Fault { Fault::Kind::DropConnection });
    auto reply = client().Get("/api/articles.json?library_id=1&grade_id=1&page=1");
    EXPECT_FALSE(reply);
    auto received = m_server->receivedRequests("/api/articles.json");
    ASSERT_EQ(received.size(), 1u);
    // A dropped connection is recorded with status 0, and its query stays readable.
    EXPECT_EQ(received[0].status, 0);
    EXPECT_EQ(received[0].queryValue("grade_id"), "1");
}

TEST_F(ServerFaultTest, DelayOutlastsTheClientAndStopCutsItShort)
{
    Fault fault { Fault::Kind::Delay };
    fault.delaySeconds = 600;
    m_server->setFault("/api/banners.json", fault);
    // client(1) gives up first, with a read error rather than a connection error.
    auto reply = client(1).Get("/api/banners.json");
    EXPECT_FALSE(reply);
    EXPECT_EQ(reply.error(), httplib::Error::Read);
    // Stops the server while the 600-second delay is still pending.
    m_server->stop();
}

TEST_F(ServerFaultTest, ShortDelayThenAnswersNormally)
{
    Fault fault { Fault::Kind::Delay };
    // Fractional seconds are accepted: after 50 ms the normal six records come.
    fault.delaySeconds = 0.05;
    m_server->setFault("/api/grade.json", fault);
    EXPECT_EQ(getJson("/api/grade.json").size(), 6u);
}

TEST_F(ServerFaultTest, CountedFaultSwitchesItselfOff)
{
    Fault fault { Fault::Kind::ServerError };
    // times = 2 makes the fault apply to two requests and then switch itself off, giving 500, 500,
    // then 200; the trailing * matches /api/results/2.json.
    fault.times = 2;
    m_server->setFault("/api/results/*", fault);
    std::vector<int> statuses;
    for (int i = 0; i < 3; ++i)
        statuses.push_back(putForm("/api/results/2.json", { { "rate", "3" }, { "teacher_id", "1" } })->status);
    EXPECT_EQ(statuses, (std::vector<int> { 500, 500, 200 }));
}

TEST_F(ServerFaultTest, AdminEndpointSetsAndClearsFaults)
{
    // The admin form takes a path, a kind by its text name, and optionally seconds and times.
    auto set = postForm("/__fault", { { "path", "/api/musics.json" }, { "kind", "status500" } });
    ASSERT_TRUE(set);
    EXPECT_EQ(set->status, 200);
    EXPECT_EQ(client().Get("/api/musics.json")->status, 500);

    postForm("/__fault", { { "path", "/api/subjects.json" }, { "kind", "delay" }, { "seconds", "0.01" }, { "times", "1" } });
    EXPECT_EQ(getJson("/api/subjects.json").size(), 3u);

    EXPECT_EQ(postForm("/__fault/clear", {})->status, 200);
    EXPECT_EQ(client().Get("/api/musics.json")->status, 200);

    // Each bad form is refused with 400: an unknown kind, a missing path, or seconds that are not
    // a number.
    for (const ServerFixture::Fields& bad : { ServerFixture::Fields { { "path", "/api/musics.json" }, { "kind", "melt" } },
             ServerFixture::Fields { { "kind", "drop" } },
             ServerFixture::Fields { { "path", "/x" }, { "kind", "delay" }, { "seconds", "soon" } } })
        EXPECT_EQ(postForm("/__fault", bad)->status, 400) << encodeForm(bad);

    // Admin requests are kept out of the record of received requests.
    for (const auto& request : m_server->receivedRequests())
        EXPECT_FALSE(request.path.starts_with("/__")) << request.path;
}

// A server started without its fault switches turned on (the command line's --fault-switches)
// answers the admin paths like any unknown path, and nothing posted there changes a reply.
TEST_F(ServerFaultTest, FaultSwitchesAreClosedUnlessTurnedOn)
{
    m_server->stop();
    // Built without arguments; the posts below show such a server keeps its fault switches off.
    m_server = std::make_unique<standin::ReadingServer>();
    m_server->setLogging(false);
    m_server->start(m_dataDir);

    EXPECT_EQ(postForm("/__fault", { { "path", "/api/musics.json" }, { "kind", "status500" } })->status, 404);
    EXPECT_EQ(postForm("/__fault", { { "path", "/api/*" }, { "kind", "drop" } })->status, 404);
    EXPECT_EQ(postForm("/__fault/clear", {})->status, 404);
    EXPECT_EQ(client().Get("/api/musics.json")->status, 200);
    // The two posts to /__fault are recorded like requests to any unknown path. The one to
    // /__fault/clear has its own path and is not counted here.
    EXPECT_EQ(m_server->receivedRequests("/__fault").size(), 2u);

    // Turning the switches on while the server runs opens the admin paths at once.
    m_server->setAdminEnabled(true);
    EXPECT_EQ(postForm("/__fault", { { "path", "/api/musics.json" }, { "kind", "status500" } })->status, 200);
    EXPECT_EQ(client().Get("/api/musics.json")->status, 500);
}

TEST_F(ServerFaultTest, UnknownPathsAnswer404JsonAndAreRecorded)
{
    auto get = client().Get("/api/nothing.json?page=1");
    auto post = postForm("/api/nothing.json", { { "a", "1" } });
    for (const auto& reply : { &get, &post }) {
        ASSERT_TRUE(*reply);
        EXPECT_EQ((*reply)->status, 404);
        EXPECT_TRUE(json::parse((*reply)->body).contains("error"));
    }
    auto received = m_server->receivedRequests("/api/nothing.json");
    ASSERT_EQ(received.size(), 2u);
    // Query and form values are recorded even for a path no handler serves, together with the 404
    // status.
    EXPECT_EQ(received[0].queryValue("page"), "1");
    EXPECT_EQ(received[1].field("a"), "1");
    EXPECT_EQ(received[1].status, 404);
}

}
