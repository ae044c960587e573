/*
 * Makes a self-signed certificate with the openssl command and runs an httplib TLS server on
 * loopback with it. A RequestManager GET to that server must fail as SecureConnectionFailed, with
 * neither the success callback nor the server's handler running. The test is skipped when the
 * command fails.
 */
#include <httplib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <unistd.h>

#include "NetTest.h"
#include "kit/net/RequestManager.h"
#include "support/TemporaryFolder.h"

using namespace kit;

// Peers are verified: a loopback server with a self-signed certificate is refused before any
// request reaches it.
TEST_F(NetTest, HttpsRefusesAnUntrustedCertificate)
{
    TemporaryFolder folder("kit-net-tls-");
    auto cert = folder.file("cert.pem");
    auto key = folder.file("key.pem");
    auto command = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout "
        + key + " -out " + cert + " >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0)
        GTEST_SKIP() << "no openssl command to make a certificate";

    httplib::SSLServer server(cert.c_str(), key.c_str());
    bool reached = false;
    server.Get("/json", [&](const httplib::Request&, httplib::Response& response) {
        reached = true;
        response.set_content("{}", "application/json");
    });
    // The server listens on its own thread; the loop below waits until it runs, so the connection
    // is not refused.
    int port = server.bind_to_any_port("127.0.0.1");
    std::thread thread([&] { server.listen_after_bind(); });
    while (!server.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));

    std::optional<URLError> error;
    bool succeeded = false;
    RequestManager().get(
        "https://127.0.0.1:" + std::to_string(port) + "/json", [&](const RequestManager::Reply&) { succeeded = true; },
        [&](const URLError& e) { error = e; });
    EXPECT_TRUE(settle());
    // Stopped and joined before the checks, so the server thread never outlives the locals its
    // handler captures.
    server.stop();
    thread.join();

    EXPECT_FALSE(succeeded);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), URLError::Code::SecureConnectionFailed) << error->description();
    EXPECT_FALSE(reached);
}
