/*
 * Tests of the sign-in endpoint: for each pair of user id and password it checks the whole JSON
 * reply and that content type. A wrong password, an unknown user and an empty password all get
 * status 200 with a `text` field rather than an HTTP error. It also checks the decoded fields the
 * server records for each request. Neither the passwords nor a failed one may appear in the
 * server's log or in any file at the top level of its data directory.
 */
#include "ServerFixture.h"

#include <fstream>
#include <iterator>

using nlohmann::json;

namespace {

class ServerSignInTest : public ServerFixture { };

struct SignInCase {
    const char* userId;
    const char* password;
    // The reply must equal this JSON exactly, with no extra keys.
    json expected; // the whole reply
};

TEST_F(ServerSignInTest, RepliesWithTheUserOrARefusalText)
{
    const json refusal { { "text", "用户名或密码错误" } };
    const SignInCase cases[] = {
        { "s1001", "123456", { { "id", studentWang }, { "name", "王小明" }, { "is_teacher", "false" }, { "user_id", "s1001" } } },
        { "t2001", "123456", { { "id", teacherLi }, { "name", "李老师" }, { "is_teacher", "true" }, { "user_id", "t2001" } } },
        { "a1001", "123456", { { "id", officeAccount }, { "name", "教务处" }, { "is_teacher", "admin" }, { "user_id", "a1001" } } },
        { "s1006", "a&b=c +d%", { { "id", studentQian }, { "name", "钱多多" }, { "is_teacher", "false" }, { "user_id", "s1006" } } },
        { "s1001", "654321", refusal },
        { "s1006", "a", refusal },
        { "nobody", "123456", refusal },
        { "s1001", "", refusal },
    };
    for (const auto& c : cases) {
        auto reply = postForm("/api/login.json", { { "user_id", c.userId }, { "password", c.password } });
        ASSERT_TRUE(reply) << c.userId;
        EXPECT_EQ(reply->status, 200);
        EXPECT_EQ(reply->get_header_value("Content-Type"), "application/json; charset=utf-8");
        EXPECT_EQ(json::parse(reply->body), c.expected) << c.userId << " / " << c.password;
    }
}

TEST_F(ServerSignInTest, MissingFieldsAreRefused)
{
    // A form with no password must be answered with a refusal text, not a user.
    auto reply = client().Post("/api/login.json", "user_id=s1001", "application/x-www-form-urlencoded");
    ASSERT_TRUE(reply);
    EXPECT_TRUE(json::parse(reply->body).contains("text"));
}

TEST_F(ServerSignInTest, ReceivedFieldsAreKeptDecoded)
{
    postForm("/api/login.json", { { "user_id", "s1006" }, { "password", "a&b=c +d%" } });
    auto received = m_server->receivedRequests("/api/login.json");
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].method, "POST");
    EXPECT_EQ(received[0].contentType, "application/x-www-form-urlencoded");
    EXPECT_EQ(received[0].field("user_id"), "s1006");
    // The recorded password equals the exact text sent, so the record holds decoded values rather
    // than the encoded form body.
    EXPECT_EQ(received[0].field("password"), "a&b=c +d%");
    EXPECT_EQ(received[0].status, 200);
}

TEST_F(ServerSignInTest, PasswordsAreNeitherStoredInClearNorLogged)
{
    m_server->setLogging(true);
    ::testing::internal::CaptureStderr();
    postForm("/api/login.json", { { "user_id", "s1006" }, { "password", "a&b=c +d%" } });
    postForm("/api/login.json", { { "user_id", "s1001" }, { "password", "wrong-password" } });
    m_server->stop();
    std::string log = ::testing::internal::GetCapturedStderr();

    // The log has only method, path and status, with no form fields.
    EXPECT_EQ(log, "POST /api/login.json 200\nPOST /api/login.json 200\n");
    // `directory_iterator` scans only the top level of the data directory, not its subfolders.
    for (const auto& entry : std::filesystem::directory_iterator(m_dataDir)) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(bytes.find("a&b=c +d%"), std::string::npos) << entry.path();
        EXPECT_EQ(bytes.find("wrong-password"), std::string::npos) << entry.path();
    }
}

}
