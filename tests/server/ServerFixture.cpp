/*
 * Seeds a server data folder once per test binary and hour, copies it into a fresh temporary
 * folder for each test, and runs a ReadingServer over that copy, reached over HTTP on 127.0.0.1.
 * SetUp must run before any helper, because client() reads the port from m_server. TearDown stops
 * the server before the folder it reads is deleted. The form helpers share encodeForm, which
 * percent-encodes every byte outside the unreserved set.
 */
#include "ServerFixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// The sample folder is built once (its first start draws all media) and copied for every test.
// It is kept beside the test binary, keyed by the binary's build time and the hour, since the
// sample readings' ages (and so the week and month rankings) count from the first start.
fs::path sampleTemplate()
{
    // Reading the /proc/self/exe link gives the running binary's path, so the template folder is
    // kept beside the test binary. This relies on the Linux /proc file system.
    fs::path binary = fs::read_symlink("/proc/self/exe");
    struct stat self { };
    ::stat(binary.c_str(), &self);
    auto hour = std::chrono::duration_cast<std::chrono::hours>(std::chrono::system_clock::now().time_since_epoch());
    // The stamp changes when the binary is rebuilt or when the hour turns. For example, mtime
    // seconds 100, nanoseconds 5 and hour 7 give the stamp "100-5-7".
    auto stamp = std::to_string(self.st_mtim.tv_sec) + "-" + std::to_string(self.st_mtim.tv_nsec) + "-"
        + std::to_string(hour.count());
    fs::path root = binary.parent_path() / "tamsola-server-sample";
    fs::path ready = root / stamp;
    // The "complete" marker is written only after seeding has finished, so a folder where the
    // build stopped partway is never reused.
    if (fs::exists(ready / "complete"))
        return ready;
    // Each process builds under its own pid suffix, so test processes running in parallel never
    // seed the same folder.
    fs::path building = root / (stamp + "." + std::to_string(::getpid()));
    {
        standin::ReadingServer server;
        server.setLogging(false);
        // Starting on the empty folder seeds it. The server is stopped and destroyed, at the end
        // of this scope, before the folder is marked and moved.
        server.start(building);
        server.stop();
    }
    std::ofstream(building / "complete") << "ok";
    std::error_code error;
    // If another process has already moved its build into place, this rename fails. This copy is
    // then removed, and both processes use the same ready folder.
    fs::rename(building, ready, error);
    if (error)
        fs::remove_all(building, error);
    // Removes folders left by earlier stamps. The prefix check keeps both the ready folder and any
    // build still running for this stamp.
    for (const auto& entry : fs::directory_iterator(root, error)) {
        if (!entry.path().filename().string().starts_with(stamp))
            fs::remove_all(entry.path(), error);
    }
    return ready;
}
}

void ServerFixture::SetUp()
{
    // A function-local static, so the template is built or found only once per process, on the
    // first test.
    static const fs::path source = sampleTemplate();
    m_folder.emplace("tamsola-server-test-");
    m_dataDir = m_folder->path();
    // Each test writes to its own copy, so uploads, praises and ratings never leak into the next
    // test.
    fs::copy(source, m_dataDir, fs::copy_options::recursive);
    m_server = std::make_unique<standin::ReadingServer>();
    m_server->setLogging(false);
    m_server->setAdminEnabled(true);
    m_server->start(m_dataDir);
}

void ServerFixture::TearDown()
{
    // The server is stopped before the folder is reset, so it is no longer serving files when the
    // folder is deleted.
    m_server->stop();
    m_server.reset();
    m_folder.reset();
}

httplib::Client ServerFixture::client(time_t readTimeoutSeconds) const
{
    httplib::Client client("127.0.0.1", m_server->port());
    client.set_read_timeout(readTimeoutSeconds, 0);
    return client;
}

nlohmann::json ServerFixture::getJson(const std::string& target) const
{
    auto result = client().Get(target);
    if (!result || result->status != 200) {
        ADD_FAILURE() << "GET " << target << " failed";
        return nullptr;
    }
    // With exceptions off, bad JSON gives a discarded value instead of a throw. The null returned
    // above iterates as an empty range in the tests' loops.
    return nlohmann::json::parse(result->body, nullptr, false);
}

std::string ServerFixture::encodeForm(const Fields& fields)
{
    auto escape = [](const std::string& text) {
        static constexpr char digits[] = "0123456789ABCDEF";
        std::string out;
        for (unsigned char c : text) {
            if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
                out.push_back(static_cast<char>(c));
            } else {
                out.push_back('%');
                // The high nibble, then the low nibble, as two hex digits. For example, a space
                // (0x20) becomes "%20" and '&' (0x26) becomes "%26".
                out.push_back(digits[c >> 4]);
                out.push_back(digits[c & 15]);
            }
        }
        return out;
    };
    std::string body;
    for (const auto& [name, value] : fields) {
        if (!body.empty())
            body += '&';
        body += escape(name) + "=" + escape(value);
    }
    return body;
}

httplib::Result ServerFixture::postForm(const std::string& path, const Fields& fields) const
{
    return client().Post(path, encodeForm(fields), "application/x-www-form-urlencoded");
}

httplib::Result ServerFixture::putForm(const std::string& path, const Fields& fields) const
{
    return client().Put(path, encodeForm(fields), "application/x-www-form-urlencoded");
}
