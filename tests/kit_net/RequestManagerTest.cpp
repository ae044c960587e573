/*
 * Drives RequestManager against a local fixture server. It checks how replies are judged into
 * success or a coded URLError, how transport failures map to codes, how form and multipart bodies
 * are encoded, and that idle time-outs follow the run loop's manual clock. Outcome and its two
 * recorders turn the success and failure callbacks into one record that also flags a second call.
 * Each case issues a request, checks that no handler ran inside the call, then settles the loop
 * before checking the result.
 */
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>

#include "NetTest.h"
#include "kit/net/RequestManager.h"
#include "support/FixtureServer.h"
#include "support/TemporaryFolder.h"

using namespace kit;

namespace {

// done flags whether either handler has run; reply or error holds the value from whichever one
// ran.
struct Outcome {
    bool done { false };
    std::optional<RequestManager::Reply> reply;
    std::optional<URLError> error;
};

RequestManager::Success recordSuccess(Outcome& outcome)
{
    // Captures outcome by reference, so the Outcome must outlive the request. The EXPECT_FALSE
    // fails the test if a handler had already run.
    return [&outcome](const RequestManager::Reply& reply) {
        EXPECT_FALSE(outcome.done);
        outcome.done = true;
        outcome.reply = reply;
    };
}

RequestManager::Failure recordFailure(Outcome& outcome)
{
    return [&outcome](const URLError& error) {
        EXPECT_FALSE(outcome.done);
        outcome.done = true;
        outcome.error = error;
    };
}

}

class RequestManagerTest : public NetTest {
protected:
    FixtureServer server;
};

TEST_F(RequestManagerTest, RepliesJudgedByStatusContentTypeAndBody)
{
    using Code = URLError::Code;
    // The 1200 brackets nest 600 levels deep, past the 512 limit checked in the JsonDocument test,
    // so a Json reply carrying them fails to parse.
    std::string deep(600, '[');
    deep += std::string(600, ']');
    struct Case {
        ResponseKind kind;
        FixtureServer::Reply reply;
        std::optional<Code> failure;
    };
    // The Json kind accepts any 2xx status with a JSON or JavaScript content type, matched without
    // regard to case or parameters. Its body must be a top-level object or array in valid UTF-8.
    // The Raw kind judges only the status.
    const Case cases[] = {
        { ResponseKind::Json, { 200, "application/json", R"({"id":3,"name":"李"})" }, std::nullopt },
        { ResponseKind::Json, { 201, "text/json; charset=utf-8", "[1,2]" }, std::nullopt },
        { ResponseKind::Json, { 299, "Text/JavaScript", "[]" }, std::nullopt },
        { ResponseKind::Json, { 200, "text/html", "<html>error</html>" }, Code::UnacceptableContentType },
        { ResponseKind::Json, { 200, "", R"({"a":1})" }, Code::UnacceptableContentType },
        { ResponseKind::Json, { 200, "application/x-unknown", R"({"a":1})" }, Code::UnacceptableContentType },
        { ResponseKind::Json, { 200, "application/json", "{\"a\":" }, Code::CannotParseResponse },
        { ResponseKind::Json, { 200, "application/json", "3" }, Code::CannotParseResponse },
        { ResponseKind::Json, { 200, "application/json", "" }, Code::CannotParseResponse },
        { ResponseKind::Json, { 200, "application/json", "[\"\xff\xfe\"]" }, Code::CannotParseResponse },
        { ResponseKind::Json, { 200, "application/json", deep }, Code::CannotParseResponse },
        { ResponseKind::Json, { 500, "application/json", "{}" }, Code::BadStatus },
        { ResponseKind::Json, { 302, "application/json", "{}" }, Code::BadStatus },
        { ResponseKind::Raw, { 200, "text/html", "<html>" }, std::nullopt },
        { ResponseKind::Raw, { 200, "image/x-odd", "\xff\x00\xfe" }, std::nullopt },
        { ResponseKind::Raw, { 200, "", "" }, std::nullopt },
        { ResponseKind::Raw, { 404, "application/json", "[]" }, Code::BadStatus },
        { ResponseKind::Raw, { 503, "text/plain", "down" }, Code::BadStatus },
    };
    int index = 0;
    for (auto& c : cases) {
        // Each case gets its own path and a fresh manager, so replies and the response kind do not
        // carry over.
        auto path = "/case" + std::to_string(index++);
        server.setReply(path, c.reply);
        RequestManager manager;
        manager.setResponseKind(c.kind);
        Outcome outcome;
        manager.get(server.url(path), recordSuccess(outcome), recordFailure(outcome));
        EXPECT_FALSE(outcome.done) << "handlers never run inside the call";
        ASSERT_TRUE(settle());
        ASSERT_TRUE(outcome.done) << path;
        if (c.failure) {
            ASSERT_TRUE(outcome.error) << path << " " << c.reply.body;
            EXPECT_EQ(outcome.error->code(), *c.failure) << path;
            // A BadStatus error carries the server's status, for example 302 or 503.
            if (*c.failure == Code::BadStatus) {
                EXPECT_EQ(outcome.error->statusCode(), c.reply.status);
            }
            continue;
        }
        ASSERT_TRUE(outcome.reply) << path << " " << outcome.error->description();
        EXPECT_EQ(outcome.reply->body, c.reply.body);
        EXPECT_EQ(outcome.reply->response.statusCode, c.reply.status);
        // Json replies hold the parsed body in json, while Raw replies leave it nil.
        if (c.kind == ResponseKind::Json)
            EXPECT_EQ(outcome.reply->json, *Value::parseJson(c.reply.body));
        else
            EXPECT_TRUE(outcome.reply->json.isNil());
    }
}

TEST_F(RequestManagerTest, TransportFailuresReachTheFailureHandler)
{
    RefusingPort refusing;
    DroppingPort dropping;
    struct Case {
        std::string url;
        URLError::Code code;
    };
    // A space or non-ASCII character in the path, an empty URL and a non-HTTP scheme all count as
    // BadURL. They are still reported through the failure handler after the call returns, like
    // network errors.
    const Case cases[] = {
        { refusing.url("/x"), URLError::Code::CannotConnectToHost },
        { dropping.url("/x"), URLError::Code::NetworkConnectionLost },
        { server.url("/a b"), URLError::Code::BadURL },
        { server.url("/春晓"), URLError::Code::BadURL },
        { "", URLError::Code::BadURL },
        { "ftp://127.0.0.1/", URLError::Code::BadURL },
    };
    for (auto& c : cases) {
        Outcome outcome;
        RequestManager().get(c.url, recordSuccess(outcome), recordFailure(outcome));
        EXPECT_FALSE(outcome.done);
        ASSERT_TRUE(settle());
        ASSERT_TRUE(outcome.error) << c.url;
        EXPECT_EQ(outcome.error->code(), c.code) << c.url << ": " << outcome.error->description();
    }
}

TEST_F(RequestManagerTest, FormBodiesArriveEscapedAndSorted)
{
    server.setReply("/api/praise.json", { 200, "application/json", "{}" });
    // Keys go out sorted (comment, read_aloud_id, teacher_id), and numbers become their decimal
    // text. Values are percent-encoded as UTF-8 with a space as %20: for example, 好 becomes
    // %E5%A5%BD, & becomes %26 and = becomes %3D.
    auto parameters = Value::dictionary({
        { "teacher_id", Value(12) },
        { "read_aloud_id", Value("7") },
        { "comment", Value("好听 & a=b") },
    });
    Outcome post;
    Outcome put;
    // Both requests run at once, so the server may receive them in either order, hence the set of
    // methods below.
    RequestManager().post(server.url("/api/praise.json"), parameters, recordSuccess(post), recordFailure(post));
    RequestManager().put(server.url("/api/praise.json"), parameters, recordSuccess(put), recordFailure(put));
    ASSERT_TRUE(settle());
    ASSERT_TRUE(post.reply);
    ASSERT_TRUE(put.reply);
    auto received = server.received();
    ASSERT_EQ(received.size(), 2u);
    for (auto& request : received) {
        EXPECT_EQ(request.contentType, "application/x-www-form-urlencoded");
        EXPECT_EQ(request.body, "comment=%E5%A5%BD%E5%90%AC%20%26%20a%3Db&read_aloud_id=7&teacher_id=12");
    }
    std::set<std::string> methods { received[0].method, received[1].method };
    EXPECT_EQ(methods, (std::set<std::string> { "POST", "PUT" }));
}

TEST_F(RequestManagerTest, MultipartSendsTextPartsInOrderThenTheFileFromDisk)
{
    server.setReply("/api/results.json", { 200, "application/json", R"({"read_aloud_id":41})" });
    TemporaryFolder folder("kit-net-multipart-");
    auto take = folder.file("take.wav");
    std::string content;
    // The 300000 bytes follow a repeating pattern that includes zero bytes, so the file part is
    // both large and binary.
    for (int i = 0; i < 300000; ++i)
        content += static_cast<char>(i * 7);
    std::ofstream(take, std::ios::binary) << content;

    // The file path is also sent as an ordinary text field. Text parts go out sorted by name, and
    // the file part comes last.
    auto fields = Value::dictionary({
        { "student_id", Value(3) },
        { "music_id", Value("5") },
        { "file_url", Value(take) },
        { "article_id", Value("中文") },
    });
    auto fileName = "2026-01-02 03:04:05 +0000.wav";
    Outcome withFile;
    RequestManager().postMultipart(server.url("/api/results.json"), fields, { { "file_url", take, fileName } }, recordSuccess(withFile), recordFailure(withFile));
    ASSERT_TRUE(settle());
    ASSERT_TRUE(withFile.reply);
    EXPECT_EQ(withFile.reply->json["read_aloud_id"].integerValue(), 41);

    Outcome absentFile;
    // A missing file is left out rather than failing the request: the server gets only the four
    // text parts, and the request still succeeds.
    RequestManager().postMultipart(server.url("/api/results.json"), fields, { { "file_url", folder.file("gone.wav"), fileName } }, recordSuccess(absentFile), recordFailure(absentFile));
    ASSERT_TRUE(settle());
    EXPECT_TRUE(absentFile.reply);

    auto received = server.received();
    ASSERT_EQ(received.size(), 2u);
    auto& full = received[0].parts;
    ASSERT_EQ(full.size(), 5u);
    std::vector<std::pair<std::string, std::string>> texts;
    for (size_t i = 0; i < 4; ++i)
        texts.emplace_back(full[i].name, full[i].content);
    EXPECT_EQ(texts, (std::vector<std::pair<std::string, std::string>> { { "article_id", "中文" }, { "file_url", take }, { "music_id", "5" }, { "student_id", "3" } }));
    EXPECT_EQ(full[4].name, "file_url");
    EXPECT_EQ(full[4].fileName, fileName);
    EXPECT_EQ(full[4].contentType, "application/octet-stream");
    // The comparison uses == inside EXPECT_TRUE, so a mismatch does not print both 300000-byte
    // strings.
    EXPECT_TRUE(full[4].content == content);
    EXPECT_EQ(received[1].parts.size(), 4u);
}

TEST_F(RequestManagerTest, IdleTimeOutOnTheRunLoopClock)
{
    RequestManager manager;
    Outcome outcome;
    // The fixture answers /hold only after release, so this request sits idle with no bytes
    // arriving.
    manager.get(server.url("/hold"), recordSuccess(outcome), recordFailure(outcome));
    ASSERT_TRUE(runUntil([&] { return !server.received().empty(); }));
    // After 59 seconds of manual time the request is still in flight. The next 1.5 seconds pass
    // 60, so the idle limit lies between 59 and 60.5 seconds, and the failure is delivered from
    // inside advance.
    kit::RunLoop::main().advance(59);
    EXPECT_FALSE(outcome.done);
    EXPECT_EQ(net::inFlight(), 1u);
    kit::RunLoop::main().advance(1.5);
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->code(), URLError::Code::TimedOut);
    EXPECT_EQ(net::inFlight(), 0u);
    // Once the time-out has fired, releasing the held reply and turning the loop must deliver
    // nothing more. The done flag also catches any late second handler.
    server.release();
    kit::RunLoop::main().runOnce(0.2);
    EXPECT_FALSE(outcome.reply) << "nothing arrives after the time-out";
}

TEST(JsonDocument, OnlyObjectsAndArraysWithinDepth)
{
    // Only an object or array counts as a whole document, with at most 512 levels of nesting.
    // Brackets inside strings do not count toward nesting. Scalars, a second trailing document and
    // unclosed input are all rejected.
    EXPECT_TRUE(RequestManager::parseJsonDocument("[]"));
    EXPECT_TRUE(RequestManager::parseJsonDocument(" {\"a\":[\"]]]]\"]} "));
    EXPECT_TRUE(RequestManager::parseJsonDocument(std::string(512, '[') + std::string(512, ']')));
    EXPECT_FALSE(RequestManager::parseJsonDocument(std::string(513, '[') + std::string(513, ']')));
    EXPECT_FALSE(RequestManager::parseJsonDocument(std::string(100000, '[')));
    EXPECT_FALSE(RequestManager::parseJsonDocument("\"text\""));
    EXPECT_FALSE(RequestManager::parseJsonDocument("null"));
    EXPECT_FALSE(RequestManager::parseJsonDocument("[1] [2]"));
}
