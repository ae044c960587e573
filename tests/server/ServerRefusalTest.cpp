/*
 * Integration tests that send a running reading server requests it must refuse and check the
 * status of each refusal. They also check that nothing refused was stored and that a page number
 * near the 64-bit limit gives an empty list. Stored bytes that are not UTF-8 must come back as
 * replacement sequences, request paths must not break the log, uploads must go to disk, and slow
 * or silent clients must be cut off. Most cases go through `exchange`, which writes raw bytes on a
 * fresh socket so malformed requests reach the server unchanged. Other cases use the fixture's
 * HTTP client and `getJson`.
 */
#include "RawConnection.h"
#include "ServerFixture.h"

#include "server/SqliteDatabase.h"

#include <chrono>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

using nlohmann::json;
using namespace std::chrono_literals;

namespace {

// Builds a raw HTTP/1.1 request with `Connection: close`, so the server closes the socket after
// replying and `receiveAll` can return.
std::string request(const std::string& method, const std::string& target, const std::string& headers = "",
    const std::string& body = "")
{
    std::string text = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" + headers;
    // POST and PUT always get a length header, so an empty form still says `Content-Length: 0`; a
    // GET gets one only when it has a body.
    if (!body.empty() || method == "POST" || method == "PUT")
        text += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    return text + "\r\n" + body;
}

std::string form(const std::string& method, const std::string& target, const std::string& body)
{
    return request(method, target, "Content-Type: application/x-www-form-urlencoded\r\n", body);
}

// For count 3 this yields `Range: bytes=0-1,10-11,20-21`: each range is two bytes long, and the
// ranges start ten bytes apart so none overlap.
std::string ranges(int count)
{
    std::string header = "Range: bytes=";
    for (int i = 0; i < count; ++i)
        header += (i ? "," : "") + std::to_string(i * 10) + "-" + std::to_string(i * 10 + 1);
    return header + "\r\n";
}

std::string repeated(const std::string& text, size_t times)
{
    std::string out;
    for (size_t i = 0; i < times; ++i)
        out += text;
    return out;
}

class ServerRefusalTest : public ServerFixture {
protected:
    // One request per connection; the reply is every byte the server sends until it closes.
    std::string exchange(const std::string& bytes)
    {
        RawConnection connection(m_server->port());
        connection.send(bytes);
        return connection.receiveAll();
    }

    // One of s1001's readings, as "my readings" lists it.
    json ownReading(int64_t id) const
    {
        // Reading ids are looked up on the first two pages of student 4's results, since a reading
        // may sit on either page.
        for (int page = 1; page <= 2; ++page) {
            for (const auto& reading : getJson("/api/results.json?student_id=4&page=" + std::to_string(page))) {
                if (reading.at("id") == id)
                    return reading;
            }
        }
        // Records a failure and returns a placeholder whose empty comment and rate -1 match none
        // of the values the tests expect.
        ADD_FAILURE() << "no reading " << id;
        return json::object({ { "comment", "" }, { "rate", -1 } });
    }
};

TEST_F(ServerRefusalTest, RequestsTheServerCannotKeepAreRefused)
{
    const std::string comment = "/api/article_rates.json";
    const std::string ownFields = "article_id=2&student_id=4&read_aloud_id=2";
    // "中" is %E4%B8%AD: one UTF-16 code unit.
    const std::string chinese500 = repeated("%E4%B8%AD", 500);
    // The text field `file_url` carries the byte 0xFF in its path, so the upload must be refused
    // before the file part with the same name is kept.
    std::string multipart = "--b\r\nContent-Disposition: form-data; name=\"student_id\"\r\n\r\n4\r\n"
                            "--b\r\nContent-Disposition: form-data; name=\"article_id\"\r\n\r\n1\r\n"
                            "--b\r\nContent-Disposition: form-data; name=\"file_url\"\r\n\r\n/Rec/a\xff.wav\r\n"
                            "--b\r\nContent-Disposition: form-data; name=\"file_url\"; filename=\"a.wav\"\r\n"
                            "Content-Type: application/octet-stream\r\n\r\nRIFF\r\n--b--\r\n";
    struct Case {
        const char* what;
        std::string request;
        int status;
    };
    // Each case runs on its own connection, so a refusal that closes the socket cannot affect the
    // next case.
    const Case cases[] = {
        { "a comment that is not UTF-8", form("POST", comment, ownFields + "&comment=ab%FFcd"), 422 },
        { "a comment with a lone surrogate", form("POST", comment, ownFields + "&comment=%ED%A0%80"), 422 },
        { "a comment of 501 characters", form("POST", comment, ownFields + "&comment=" + chinese500 + "x"), 422 },
        { "a comment without a student", form("POST", comment, "article_id=2&read_aloud_id=2&comment=x"), 422 },
        { "a comment without an article", form("POST", comment, "student_id=4&read_aloud_id=2&comment=x"), 422 },
        { "a comment on another student's reading", form("POST", comment, "article_id=1&student_id=5&read_aloud_id=1&comment=x"), 422 },
        { "a rating without a teacher", form("PUT", "/api/results/2.json", "rate=3"), 422 },
        { "a rating by a student", form("PUT", "/api/results/2.json", "rate=3&teacher_id=4"), 422 },
        { "an upload whose device path is not UTF-8", request("POST", "/api/results.json", "Content-Type: multipart/form-data; boundary=b\r\n", multipart), 422 },
        { "a form over 1 MiB", form("POST", comment, ownFields + "&comment=" + std::string(1100 * 1024, 'a')), 413 },
        { "a body declared over 64 MiB and never sent",
            "POST /api/results.json HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: multipart/form-data; boundary=b\r\n"
            "Content-Length: 67108865\r\n\r\n",
            413 },
        { "a GET with a body", request("GET", "/api/grade.json", "", "x=1"), 400 },
        { "a length that is no number", "POST " + comment + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 12abc\r\n\r\n", 400 },
        { "nine ranges of a take", request("GET", "/uploads/readings/sample-1.wav", ranges(9)), 416 },
        { "ranges that overlap", request("GET", "/uploads/readings/sample-1.wav", "Range: bytes=0-,0-\r\n"), 416 },
        { "nine ranges of a list", request("GET", "/api/grade.json", ranges(9)), 416 },
        { "eight ranges of a take", request("GET", "/uploads/readings/sample-1.wav", ranges(8)), 206 },
        { "a NUL in a media path", request("GET", "/uploads/readings/sample-1.wav%00.txt"), 404 },
        { "headers over 64 KiB", request("GET", "/api/grade.json", repeated("X-Filler: " + std::string(1000, 'a') + "\r\n", 70)), 400 },
        { "a delay of infinite seconds", form("POST", "/__fault", "path=/api/grade.json&kind=delay&seconds=inf"), 400 },
        { "a delay of 1e308 seconds", form("POST", "/__fault", "path=/api/grade.json&kind=delay&seconds=1e308"), 400 },
        { "a delay of -1 seconds", form("POST", "/__fault", "path=/api/grade.json&kind=delay&seconds=-1"), 400 },
    };
    // The first 300 bytes of the reply go into the failure message to show what the server
    // answered instead.
    for (const auto& c : cases) {
        std::string reply = exchange(c.request);
        EXPECT_EQ(statusOf(reply), c.status) << c.what << "\n"
                                             << reply.substr(0, 300);
    }

    // Nothing of it was kept, and the lists still answer.
    json reading = ownReading(2);
    EXPECT_TRUE(reading.at("comment").is_null());
    EXPECT_EQ(reading.at("rate"), 0);
    // Reading 1's existing comment must be unchanged, and the grade list must still return its six
    // entries.
    EXPECT_EQ(ownReading(1).at("comment").at("comment"), "我最喜欢这首诗了！");
    EXPECT_EQ(getJson("/api/grade.json").size(), 6u);
}

TEST_F(ServerRefusalTest, TextsAtTheirLimitsAreKept)
{
    const std::string chinese500 = repeated("%E4%B8%AD", 500);
    // Exactly 500 three-byte characters must be accepted and read back decoded.
    auto reply = client().Post("/api/article_rates.json",
        "article_id=2&student_id=4&read_aloud_id=2&comment=" + chinese500, "application/x-www-form-urlencoded");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
    EXPECT_EQ(ownReading(2).at("comment").at("comment"), repeated("中", 500));
}

TEST_F(ServerRefusalTest, PagesPastAnyListAreEmptyNotAnOverflow)
{
    // The first value is the largest signed 64-bit number, the second is one less, and the third
    // is a tenth of the largest. Multiplying any of them by a page size would overflow, yet each
    // list must answer 200 with `[]`.
    for (const char* page : { "9223372036854775807", "9223372036854775806", "922337203685477580" }) {
        for (std::string list : { "/api/recommend.json?student_id=4&subject_id=0&page=", "/api/results.json?student_id=4&page=",
                 "/api/articles.json?library_id=1&grade_id=0&page=", "/api/photo.json?page=" }) {
            auto reply = client().Get(list + page);
            ASSERT_TRUE(reply) << list << page;
            EXPECT_EQ(reply->status, 200) << list << page;
            EXPECT_EQ(reply->body, "[]") << list << page;
        }
    }
    // The lowest signed 64-bit page number must still get a list, here one whose first reading has
    // id 17.
    EXPECT_EQ(getJson("/api/results.json?student_id=4&page=-9223372036854775808").at(0).at("id"), 17);
}

TEST_F(ServerRefusalTest, StoredTextThatIsNotUtf8NeverBreaksAList)
{
    {
        // The block scope closes this database handle before the server reads the row.
        standin::SqliteDatabase db(m_dataDir / "tamsola-server.db");
        auto insert = db.prepare("INSERT INTO comments (read_aloud_id, article_id, student_id, comment, created_at) "
                                 "VALUES (2, 2, 4, ?, '2024-01-01 00:00:00')");
        // The bytes 0xFF and 0xFE are not valid UTF-8. The literal is split so that "cd" is not
        // read as part of the hex escape.
        insert.bind(1, std::string_view("ab\xff\xfe"
                                        "cd"));
        insert.run();
    }
    for (const char* list : { "/api/results.json?student_id=4&page=1", "/api/recommend/search.json?student_id=4&keyword=cd&page=1" }) {
        auto reply = client().Get(list);
        ASSERT_TRUE(reply) << list;
        EXPECT_EQ(reply->status, 200) << list;
        json readings = json::parse(reply->body);
        bool found = false;
        for (const auto& reading : readings) {
            if (reading.at("id") == 2) {
                found = true;
                // Each of the two invalid bytes comes back as one three-byte replacement sequence,
                // and "ab" and "cd" stay as they were.
                EXPECT_EQ(reading.at("comment").at("comment"), "ab\xEF\xBF\xBD\xEF\xBF\xBD"
                                                               "cd");
            }
        }
        EXPECT_TRUE(found) << list;
    }
}

TEST_F(ServerRefusalTest, NoRequestCanWriteALogLineOfItsOwn)
{
    m_server->setLogging(true);
    ::testing::internal::CaptureStderr();
    // The encoded line breaks must be logged as the escapes `%0A` and `%0D%0A`, while `%20` is
    // decoded to a space. Each log line therefore ends with the real status, 404, after the forged
    // "200".
    exchange(request("GET", "/api/grade.json%0aGET%20/api/forged.json%20200"));
    exchange(request("GET", "/api/grade.json%0d%0aPOST%20/x%20200"));
    exchange(request("GET", "/api/grade.json"));
    // Stopping the server before reading stderr makes sure all three log lines have been written.
    m_server->stop();
    std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(log, "GET /api/grade.json%0AGET /api/forged.json 200 404\n"
                   "GET /api/grade.json%0D%0APOST /x 200 404\n"
                   "GET /api/grade.json 200\n");
}

TEST_F(ServerRefusalTest, UploadsGoToDiskAndTheRecordKeepsABoundedCopy)
{
    // The upload is 5 MiB + 17 bytes of 0x80, with every 4093rd byte set to `i % 251`, so a
    // truncated or shifted copy cannot compare equal.
    std::string take(5 * 1024 * 1024 + 17, '\x80');
    for (size_t i = 0; i < take.size(); i += 4093)
        take[i] = static_cast<char>(i % 251);
    httplib::MultipartFormDataItems items {
        { "article_id", "17", "", "" },
        { "student_id", "4", "", "" },
        { "file_url", "/Rec/2024-05-01 09:30:00.wav", "", "" },
        { "file_url", take, "take.wav", "application/octet-stream" },
    };
    auto reply = client().Post("/api/results.json", items);
    ASSERT_TRUE(reply);
    ASSERT_EQ(reply->status, 200);
    std::string path = json::parse(reply->body).at("read_aloud_file");
    // The reply's `read_aloud_file` is a path from the data directory's root, so its relative part
    // is joined to `m_dataDir`.
    std::ifstream stored(m_dataDir / std::filesystem::path(path).relative_path(), std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(stored)), std::istreambuf_iterator<char>()), take);

    auto received = m_server->receivedRequests("/api/results.json");
    ASSERT_EQ(received.size(), 1u);
    const auto* file = received[0].file("file_url");
    ASSERT_NE(file, nullptr);
    // The record keeps the full size but only the first 4 MiB of content. The `incoming` folder
    // must be empty once the upload has been moved.
    EXPECT_EQ(file->size, take.size());
    EXPECT_EQ(file->content, take.substr(0, 4 * 1024 * 1024));
    EXPECT_TRUE(std::filesystem::is_empty(m_dataDir / "incoming"));
}

TEST_F(ServerRefusalTest, SlowClientsCannotStallTheServer)
{
    // Sixteen clients that send a request line and then a header byte now and then.
    std::vector<std::unique_ptr<RawConnection>> slow;
    // Each slow connection leaves its header unfinished, so it holds whatever the server gives an
    // open request.
    for (int i = 0; i < 16; ++i) {
        slow.push_back(std::make_unique<RawConnection>(m_server->port()));
        slow.back()->send("GET /api/grade.json HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ");
    }
    for (int round = 0; round < 3; ++round) {
        for (auto& connection : slow)
            connection->send("a");
        auto started = std::chrono::steady_clock::now();
        auto reply = client(2).Get("/api/grade.json");
        ASSERT_TRUE(reply) << "round " << round;
        EXPECT_EQ(reply->status, 200);
        // Every round, after each slow client has sent one more byte, a normal request must still
        // be answered within one second.
        EXPECT_LT(std::chrono::steady_clock::now() - started, 1s);
    }
}

// The deadlines themselves, on a server with a small pool and short limits.
TEST_F(ServerRefusalTest, SilentAndTricklingClientsAreCutOff)
{
    // The shared fixture server is stopped so that this test's server, with two workers and short
    // deadlines, can use the same data directory.
    m_server->stop();
    standin::HttpLimits limits;
    limits.workers = 2;
    limits.readIdle = 200ms;
    limits.keepAliveIdle = 300ms;
    limits.headerTime = 400ms;
    standin::ReadingServer server(limits);
    server.setLogging(false);
    server.start(m_dataDir);

    auto started = std::chrono::steady_clock::now();
    RawConnection silent(server.port());
    // Sends nothing; the server must close the connection on its own before the 3 s wait ends.
    silent.receiveAll(3000ms);
    EXPECT_TRUE(silent.closedByServer());

    RawConnection halfLine(server.port());
    halfLine.send("GET /api/gra");
    std::string reply = halfLine.receiveAll(3000ms);
    EXPECT_TRUE(halfLine.closedByServer());
    // A request line cut off in the middle must not be answered with a success.
    EXPECT_EQ(reply.find("200 OK"), std::string::npos);

    // A header byte every 100 ms never waits past readIdle, but the headers run out of time.
    RawConnection trickle(server.port());
    trickle.send("GET /api/grade.json HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ");
    std::string trickled;
    // Up to 20 bytes at 100 ms each, about 2 s. The 400 ms header limit should close the
    // connection long before the loop ends.
    for (int i = 0; i < 20 && !trickle.closedByServer(); ++i) {
        trickle.send("a");
        trickled += trickle.receiveAll(100ms);
    }
    EXPECT_TRUE(trickle.closedByServer());
    EXPECT_TRUE(trickled.empty() || statusOf(trickled) == 400) << trickled;
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);

    // Both workers are free again.
    httplib::Client client("127.0.0.1", server.port());
    client.set_read_timeout(2, 0);
    for (int i = 0; i < 2; ++i) {
        auto answer = client.Get("/api/grade.json");
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 200);
    }
    server.stop();
}

}
