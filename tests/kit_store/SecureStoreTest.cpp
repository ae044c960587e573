/*
 * Tests for the secure stores behind the `SecureStore` interface: the in-memory store and the
 * Secret Service store over D-Bus. A shared routine checks setting, reading, overwriting and
 * removing secrets by service and account. Another checks that two home folders keep separate
 * secrets under the same service and account. The Secret Service tests cover the case with no
 * session bus and a bus that never answers: secrets must then stay in memory and never reach a
 * file under the home. They also cover a real service when one is present, and items stored by
 * service and account alone. Tests that need a live service are skipped unless
 * `TAMSOLA_EXPECT_SECRET_SERVICE` is set, in which case they fail.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <libsecret/secret.h>

#include "TemporaryHome.h"
#include "kit/store/Paths.h"
#include "kit/store/SecretServiceStore.h"
#include "kit/store/SecureStore.h"
#include "kit/testing/MemorySecureStore.h"

using kit::MemorySecureStore;
using kit::SecretServiceStore;
using kit::SecureStore;

namespace {

// The process id in the service name keeps test runs that share one keyring from touching each
// other's items.
const std::string service = "tamsola-test-" + std::to_string(::getpid());
// The secret holds quotes, an ampersand, an equals sign and multi-byte text, and ends in a
// distinctive tail. A byte search of the home folder for it therefore finds only a leaked copy.
const std::string secretText = "pa&ss=word'\"中文-7f3a91";

// Reads every regular file under the folder in full and returns the paths that contain the bytes.
// Directories and other entries are skipped.
std::vector<std::string> filesContaining(const std::string& folder, const std::string& needle)
{
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (bytes.find(needle) != std::string::npos)
            found.push_back(entry.path().string());
    }
    return found;
}

// What every store does within one process. Leaves nothing of its own behind.
void expectStoreBehaviour(SecureStore& store)
{
    // A second service with the same account checks that secrets are keyed by both names.
    const std::string other = service + "-other";
    EXPECT_EQ(store.secret(service, "2016001"), std::nullopt);
    EXPECT_TRUE(store.setSecret(service, "2016001", secretText));
    // An empty secret is a stored value, distinct from the nullopt of an absent one.
    EXPECT_TRUE(store.setSecret(service, "2016002", ""));
    EXPECT_TRUE(store.setSecret(other, "2016001", "other service"));
    EXPECT_EQ(store.secret(service, "2016001"), secretText);
    EXPECT_EQ(store.secret(service, "2016002"), "");
    EXPECT_EQ(store.secret(other, "2016001"), "other service");

    EXPECT_TRUE(store.setSecret(service, "2016001", "changed"));
    EXPECT_EQ(store.secret(service, "2016001"), "changed");

    EXPECT_TRUE(store.removeSecret(service, "2016001"));
    // Removing what is already gone reports false.
    EXPECT_FALSE(store.removeSecret(service, "2016001"));
    EXPECT_EQ(store.secret(service, "2016001"), std::nullopt);
    EXPECT_EQ(store.secret(other, "2016001"), "other service");
    EXPECT_TRUE(store.removeSecret(service, "2016002"));
    EXPECT_TRUE(store.removeSecret(other, "2016001"));
}

// Two installations (home folders) of the application keep their own secrets under the same
// service and account. Leaves nothing of its own behind, and the home as it was.
void expectTwoHomesApart(SecureStore& store)
{
    // Each `TemporaryHome` makes its folder the home, and its destructor resets the home instead
    // of restoring the previous one. The home is therefore set back to `first` explicitly after
    // `second` ends.
    TemporaryHome first;
    EXPECT_TRUE(store.setSecret(service, "2016001", "first home"));
    {
        TemporaryHome second;
        EXPECT_EQ(store.secret(service, "2016001"), std::nullopt);
        EXPECT_TRUE(store.setSecret(service, "2016001", "second home"));
        EXPECT_EQ(store.secret(service, "2016001"), "second home");
        // Switching the home on the same store object must change which secret is seen, so the
        // store cannot be caching by service and account alone.
        kit::Paths::setHome(first.path());
        EXPECT_EQ(store.secret(service, "2016001"), "first home");
        kit::Paths::setHome(second.path());
        EXPECT_TRUE(store.removeSecret(service, "2016001"));
        kit::Paths::setHome(first.path());
        EXPECT_EQ(store.secret(service, "2016001"), "first home") << "removing one leaves the other";
    }
    kit::Paths::setHome(first.path());
    EXPECT_TRUE(store.removeSecret(service, "2016001"));
}

void expectInstallationsApart(SecureStore& store)
{
    // The helper's `TemporaryHome` destructors leave the home reset. The caller's home is saved
    // here and put back afterwards.
    const std::string outer = kit::Paths::home();
    expectTwoHomesApart(store);
    kit::Paths::setHome(outer);
}

class ScopedUnset {
public:
    explicit ScopedUnset(const char* name)
        : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        ::unsetenv(name);
    }
    ~ScopedUnset()
    {
        if (m_old)
            ::setenv(m_name, m_old->c_str(), 1);
    }

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

}

TEST(SecureStore, MemoryStoreKeepsSecretsByServiceAndAccount)
{
    TemporaryHome home;
    MemorySecureStore store;
    // The memory store reports that it does not persist, so callers can tell that secrets will not
    // outlive the process.
    EXPECT_FALSE(store.isPersistent());
    expectStoreBehaviour(store);
    expectInstallationsApart(store);
}

TEST(SecureStore, SharedStoreCanBeReplaced)
{
    auto memory = std::make_shared<MemorySecureStore>();
    SecureStore::setShared(memory);
    EXPECT_EQ(SecureStore::shared(), memory);
    // Setting nullptr puts back the default shared store, which the next line expects to be a
    // `SecretServiceStore`.
    SecureStore::setShared(nullptr);
    EXPECT_NE(dynamic_cast<SecretServiceStore*>(SecureStore::shared().get()), nullptr);
}

TEST(SecureStore, WithoutASessionBusSecretsStayInMemoryAndOffDisk)
{
    TemporaryHome home;
    // With no session bus address, the store cannot reach a Secret Service and has to fall back.
    ScopedUnset noBus("DBUS_SESSION_BUS_ADDRESS");
    SecretServiceStore store;
    EXPECT_FALSE(store.isPersistent());
    expectStoreBehaviour(store);

    EXPECT_TRUE(store.setSecret(service, "2016001", secretText));
    // A second instance does not see the first one's secret, so the fallback memory belongs to
    // each object and not to the process.
    EXPECT_EQ(SecretServiceStore().secret(service, "2016001"), std::nullopt);
    EXPECT_EQ(filesContaining(home.path(), secretText), std::vector<std::string> {});
}

TEST(SecureStore, AServiceThatNeverAnswersIsGivenUpAfterTheDeadline)
{
    // The threadsafe style runs the statement in a freshly started copy of the test binary, so the
    // bus connection is opened for the first time in the child. The child listens on a Unix socket
    // but never accepts or answers, and with a 200 ms deadline the store must fall back to memory.
    // Exit code 2 means the socket could not be set up, and 1 means a check failed; the flags
    // printed to stderr show which one.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // In a child process of its own, so that the bus connection is made here for the first time.
    EXPECT_EXIT(
        {
            TemporaryHome home;
            // A bus that accepts connections and never says a word.
            std::string socketPath = home.path() + "/bus";
            int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address {};
            address.sun_family = AF_UNIX;
            std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
            if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener, 8) != 0)
                std::_Exit(2);
            ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + socketPath).c_str(), 1);

            SecretServiceStore store(std::chrono::milliseconds(200));
            bool kept = store.setSecret(service, "2016001", secretText);
            bool inMemory = store.secret(service, "2016001") == secretText;
            bool offDisk = filesContaining(home.path(), secretText).empty();
            std::fprintf(stderr, "kept=%d persistent=%d memory=%d offDisk=%d\n", kept, store.isPersistent(), inMemory, offDisk);
            std::_Exit(kept && !store.isPersistent() && inMemory && offDisk ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Runs for real where a Secret Service answers (CI starts gnome-keyring in a private D-Bus
// session for it). TAMSOLA_EXPECT_SECRET_SERVICE=1 turns a missing service into a failure.
TEST(SecureStore, SecretServiceRoundTrip)
{
    TemporaryHome home;
    // Any value of the variable, even an empty one, makes a missing service a failure.
    bool required = std::getenv("TAMSOLA_EXPECT_SECRET_SERVICE") != nullptr;
    auto unavailable = [&](const char* why) {
        if (required)
            FAIL() << why;
        else
            GTEST_SKIP() << why;
    };
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!bus || !*bus)
        return unavailable("no D-Bus session");

    SecretServiceStore store(std::chrono::seconds(10));
    // The probe write succeeds even through the memory fallback, so `isPersistent` afterwards
    // tells whether a real service answered.
    ASSERT_TRUE(store.setSecret(service, "probe", "probe"));
    if (!store.isPersistent())
        return unavailable("no Secret Service answered");
    EXPECT_TRUE(store.removeSecret(service, "probe"));

    expectStoreBehaviour(store);
    expectInstallationsApart(store);
    EXPECT_TRUE(store.isPersistent());

    ASSERT_TRUE(store.setSecret(service, "2016001", secretText));
    {
        // A separate instance reads and removes the item, showing that it lives in the service.
        // The old instance then sees the removal, since it does not keep its own copy.
        SecretServiceStore fresh(std::chrono::seconds(10));
        EXPECT_EQ(fresh.secret(service, "2016001"), secretText);
        EXPECT_TRUE(fresh.removeSecret(service, "2016001"));
    }
    EXPECT_EQ(store.secret(service, "2016001"), std::nullopt);
    EXPECT_TRUE(store.isPersistent());
    // Even with a real service, the secret must not be written under the home folder.
    EXPECT_EQ(filesContaining(home.path(), secretText), std::vector<std::string> {});
}

// An item stored before secrets were kept by installation (service and account only) is still
// read; the installation that reads it first takes it over, and no other one sees it then.
TEST(SecureStore, SecretServiceItemsOfTheEarlierFormStayReadable)
{
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!bus || !*bus) {
        if (std::getenv("TAMSOLA_EXPECT_SECRET_SERVICE"))
            FAIL() << "no D-Bus session";
        GTEST_SKIP() << "no D-Bus session";
    }
    // A schema with only service and account attributes, used to store an item the way the store
    // kept items before they were split by installation.
    static const SecretSchema earlier = { "org.tamsola.SecureStore", SECRET_SCHEMA_NONE,
        { { "service", SECRET_SCHEMA_ATTRIBUTE_STRING }, { "account", SECRET_SCHEMA_ATTRIBUTE_STRING }, { nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING } }, 0,
        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr };
    GError* error = nullptr;
    bool stored = secret_password_store_sync(&earlier, SECRET_COLLECTION_DEFAULT, "earlier", secretText.c_str(), nullptr, &error, "service",
        service.c_str(), "account", "2016009", nullptr);
    if (error)
        g_error_free(error);
    if (!stored) {
        if (std::getenv("TAMSOLA_EXPECT_SECRET_SERVICE"))
            FAIL() << "no Secret Service answered";
        GTEST_SKIP() << "no Secret Service answered";
    }

    TemporaryHome first;
    SecretServiceStore store(std::chrono::seconds(10));
    // The first read finds the old item. The next lookup shows that reading it removed the old
    // item, and the read after that shows the secret is now held for this home.
    EXPECT_EQ(store.secret(service, "2016009"), secretText);
    gchar* left = secret_password_lookup_sync(&earlier, nullptr, nullptr, "service", service.c_str(), "account", "2016009", nullptr);
    EXPECT_EQ(left, nullptr) << "the earlier item is gone";
    secret_password_free(left);
    EXPECT_EQ(store.secret(service, "2016009"), secretText) << "kept for this installation";
    {
        TemporaryHome second;
        // A different home does not see the taken-over item.
        EXPECT_EQ(store.secret(service, "2016009"), std::nullopt);
    }
    // `second`'s destructor reset the home, so `first` is made the home again before the cleanup
    // removal.
    kit::Paths::setHome(first.path());
    EXPECT_TRUE(store.removeSecret(service, "2016009"));
    EXPECT_TRUE(store.isPersistent());
}
