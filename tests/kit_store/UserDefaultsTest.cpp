/*
 * Tests for `UserDefaults`, a dictionary of values kept per domain in a property-list file under
 * the preferences folder. Changes are written when `synchronize` is called, when the object ends,
 * when the standard instance moves to another home, and when the process exits. The writes go
 * through the shared `FileWriteQueue` off the calling thread, in the order they were asked for,
 * and readers see the newest state before it lands. Domain removal, failure logging and files that
 * are not dictionaries are covered as well.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <optional>

#include "TemporaryHome.h"
#include "kit/core/Log.h"
#include "kit/store/FileWriteQueue.h"
#include "kit/store/Files.h"
#include "kit/store/Paths.h"
#include "kit/store/PropertyList.h"
#include "kit/store/UserDefaults.h"

using kit::Files;
using kit::FileWriteQueue;
using kit::Paths;
using kit::PropertyList;
using kit::UserDefaults;
using kit::Value;

namespace {

constexpr const char* domain = "org.example.reader";

// Write system calls the calling thread has made so far.
// Bytes this thread has handed to write calls. The sanitizers make small writes of their own
// (they probe memory through a pipe), so a test compares this with what a file write would be.
long bytesWrittenByThisThread()
{
    // Each line of this file is a name and a count. The loop stops at "wchar:" and gives -1 if the
    // file cannot be read or has no such line.
    std::ifstream io("/proc/thread-self/io");
    std::string name;
    long count = -1;
    while (io >> name >> count) {
        if (name == "wchar:")
            return count;
    }
    return -1;
}

}

TEST(UserDefaults, ValuesPersistAcrossAFreshInstance)
{
    TemporaryHome home;
    const std::string folder = Paths::preferences();
    {
        UserDefaults defaults(domain, folder);
        defaults.setObject("0", "network");
        defaults.setObject("李白", "name");
        defaults.setObject(1700000000.5, "table");
        defaults.setObject("gone", "removed");
        defaults.removeObjectForKey("removed");
        EXPECT_TRUE(defaults.synchronize());
        EXPECT_EQ(defaults.filePath(), folder + "/" + domain + ".plist");
    }
    UserDefaults fresh(domain, folder);
    EXPECT_EQ(fresh.stringForKey("network"), "0");
    EXPECT_EQ(fresh.stringForKey("name"), "李白");
    EXPECT_EQ(fresh.objectForKey("table"), Value(1700000000.5));
    // A real is not turned into text: asking for a string gives nothing.
    EXPECT_EQ(fresh.stringForKey("table"), std::nullopt);
    EXPECT_EQ(fresh.stringForKey("removed"), std::nullopt);
    EXPECT_TRUE(fresh.objectForKey("absent").isNil());

    auto file = PropertyList::readFile(fresh.filePath());
    ASSERT_TRUE(file);
    EXPECT_EQ((*file)["network"], Value("0"));
}

TEST(UserDefaults, ChangesNotSynchronizedAreWrittenWhenTheObjectEnds)
{
    TemporaryHome home;
    {
        UserDefaults defaults(domain, Paths::preferences());
        defaults.setObject("1", "network");
    }
    EXPECT_EQ(UserDefaults(domain, Paths::preferences()).stringForKey("network"), "1");
}

TEST(UserDefaults, RemovingTheDomainDeletesItsFileAndValues)
{
    TemporaryHome home;
    UserDefaults defaults(domain, Paths::preferences());
    defaults.setObject("1", "network");
    ASSERT_TRUE(defaults.synchronize());
    // The removal below is tested against a file that has already landed, not one still in the
    // queue.
    FileWriteQueue::shared().waitUntilWritten();
    ASSERT_TRUE(Files::exists(defaults.filePath()));

    defaults.removePersistentDomain();
    EXPECT_EQ(defaults.stringForKey("network"), std::nullopt);
    // A fresh instance already reads the domain as empty while the removal may still be queued.
    EXPECT_EQ(UserDefaults(domain, Paths::preferences()).stringForKey("network"), std::nullopt) << "before the removal lands";
    EXPECT_TRUE(defaults.synchronize());
    FileWriteQueue::shared().waitUntilWritten();
    EXPECT_FALSE(Files::exists(defaults.filePath()));
    EXPECT_EQ(UserDefaults(domain, Paths::preferences()).stringForKey("network"), std::nullopt);

    // After a removal, setting values and synchronizing writes the file again.
    defaults.setObject("0", "network");
    ASSERT_TRUE(defaults.synchronize());
    EXPECT_EQ(UserDefaults(domain, Paths::preferences()).stringForKey("network"), "0");
}

// The main thread never writes the file itself: the queue writes it in the order asked for
// (a removal right after a write is not undone by that write landing late), and a reader sees
// the newest version before it lands.
TEST(UserDefaults, SynchronizeQueuesTheWriteInOrderWithRemovals)
{
    TemporaryHome home;
    UserDefaults defaults(domain, Paths::preferences());
    long before = bytesWrittenByThisThread();
    ASSERT_GE(before, 0);
    // At 524,288 bytes, the string is far larger than the sanitizers' own small writes. A measured
    // count below it shows that the file was not written on this thread.
    std::string big(512 * 1024, 'x');
    defaults.setObject(big, "big");
    ASSERT_TRUE(defaults.synchronize());
    // Each removal is queued between two writes. If an earlier write landed after a removal, the
    // "big" entry would reappear, which the check on `big` below rules out.
    defaults.removePersistentDomain();
    defaults.setObject("1", "network");
    ASSERT_TRUE(defaults.synchronize());
    defaults.removePersistentDomain();
    defaults.setObject("2", "network");
    ASSERT_TRUE(defaults.synchronize());
    EXPECT_EQ(UserDefaults(domain, Paths::preferences()).stringForKey("network"), "2");
    EXPECT_LT(bytesWrittenByThisThread() - before, long(big.size())) << "the calling thread wrote the file";

    FileWriteQueue::shared().waitUntilWritten();
    auto file = PropertyList::readFile(defaults.filePath());
    ASSERT_TRUE(file);
    EXPECT_EQ((*file)["network"], Value("2"));
    EXPECT_TRUE((*file)["big"].isNil());

    defaults.removePersistentDomain();
    FileWriteQueue::shared().waitUntilWritten();
    EXPECT_FALSE(Files::exists(defaults.filePath()));
}

// Changes handed to the queue land before the process ends, as the cache's writes do. The
// process that exits is a fresh run of this test, told the home folder through the environment.
TEST(UserDefaults, QueuedWritesLandWhenTheProcessExits)
{
    const char* variable = "TAMSOLA_TEST_EXITING_HOME";
    // The parent makes the home and passes it through the environment. The child, a fresh run of
    // this test under the threadsafe death-test style, finds the variable set and skips making its
    // own home.
    std::optional<TemporaryHome> home;
    if (!std::getenv(variable)) {
        home.emplace();
        setenv(variable, home->path().c_str(), 1);
    }
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The first value is synchronized but the second is not. `std::exit` must still flush both
    // into the file that the parent reads afterwards.
    EXPECT_EXIT(
        {
            Paths::setHome(std::getenv(variable));
            UserDefaults::standard().setObject("1", "network");
            UserDefaults::standard().synchronize();
            UserDefaults::standard().setObject("李白", "name");
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
    // Cleared so that a later run of this test in this process makes a fresh home again.
    unsetenv(variable);
    auto file = PropertyList::readFile(Paths::preferences() + "/" + UserDefaults::standardDomain() + ".plist");
    ASSERT_TRUE(file);
    EXPECT_EQ((*file)["network"], Value("1"));
    EXPECT_EQ((*file)["name"], Value("李白"));
}

// A write that cannot be made is logged, whether it was asked for by synchronize, by the end of
// the object or by a move to another home; the values stay readable in memory.
TEST(UserDefaults, AWriteThatFailsIsLogged)
{
    enum class Blocker {
        FileWhereTheFolderShouldBe,
        ValuesThatAreNoPropertyList,
    };
    enum class Trigger {
        Synchronize,
        End,
        Rebind,
    };
    struct Case {
        const char* name;
        Blocker blocker;
        Trigger trigger;
        std::vector<std::string> logged;
    };
    // A file in the folder's place makes the folder impossible to create. A nil inside an array
    // makes the values impossible to encode. The Rebind case uses the standard instance, which
    // writes pending changes when it moves to a new home.
    const Case cases[] = {
        { "no folder, synchronize", Blocker::FileWhereTheFolderShouldBe, Trigger::Synchronize, { "user defaults: cannot make the folder" } },
        { "no folder, end of the object", Blocker::FileWhereTheFolderShouldBe, Trigger::End, { "user defaults: cannot make the folder" } },
        { "no folder, another home", Blocker::FileWhereTheFolderShouldBe, Trigger::Rebind, { "user defaults: cannot make the folder" } },
        { "no property list, synchronize", Blocker::ValuesThatAreNoPropertyList, Trigger::Synchronize, { "no property list" } },
        { "no property list, end of the object", Blocker::ValuesThatAreNoPropertyList, Trigger::End, { "no property list" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> lines;
        std::mutex linesMutex;
        // Log lines can come from the write queue's thread, so the sink appends under a mutex.
        kit::Log::setSink([&](const std::string& line) {
            std::lock_guard lock(linesMutex);
            lines.push_back(line);
        });
        {
            TemporaryHome home;
            if (c.blocker == Blocker::FileWhereTheFolderShouldBe) {
                EXPECT_TRUE(Files::createDirectory(Paths::library(), Files::Intermediates::Yes));
                // A plain file is written where the preferences folder should be, so making that
                // folder fails.
                EXPECT_TRUE(Files::writeAtomically(Paths::preferences(), "x"));
            }
            Value value = c.blocker == Blocker::ValuesThatAreNoPropertyList ? Value::array({ Value("1"), Value() }) : Value("1");
            if (c.trigger == Trigger::Rebind) {
                UserDefaults::standard().setObject(value, "network");
                TemporaryHome other;
                (void)UserDefaults::standard();
            } else {
                UserDefaults defaults(domain, Paths::preferences());
                defaults.setObject(value, "network");
                if (c.trigger == Trigger::Synchronize) {
                    // With the folder blocked, `synchronize` still returns true, because the
                    // failure happens later in the queue. Values that cannot be encoded make it
                    // return false at once. Either way the value stays readable in memory.
                    EXPECT_EQ(defaults.synchronize(), c.blocker != Blocker::ValuesThatAreNoPropertyList);
                    EXPECT_EQ(defaults.objectForKey("network"), value);
                }
            }
        }
        // Reset before `lines` goes out of scope at the end of this iteration, so the sink never
        // holds a dangling reference.
        kit::Log::setSink({});
        for (const auto& expected : c.logged) {
            EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& line) { return line.find(expected) != std::string::npos; }))
                << expected;
        }
    }
}

TEST(UserDefaults, StandardFollowsTheHomeFolder)
{
    TemporaryHome first;
    UserDefaults::standard().setObject("0", "network");
    ASSERT_TRUE(UserDefaults::standard().synchronize());
    FileWriteQueue::shared().waitUntilWritten();
    EXPECT_EQ(UserDefaults::standard().filePath(),
        first.path() + "/Library/Preferences/" + UserDefaults::standardDomain() + ".plist");
    EXPECT_TRUE(Files::exists(UserDefaults::standard().filePath()));
    std::string secondPath;
    {
        TemporaryHome second;
        secondPath = second.path();
        EXPECT_EQ(UserDefaults::standard().stringForKey("network"), std::nullopt);
        UserDefaults::standard().setObject("1", "network");
    }
    // `second`'s destructor reset the home, so `first` is made the home again by hand.
    Paths::setHome(first.path());
    EXPECT_EQ(UserDefaults::standard().stringForKey("network"), "0");
    // The unsaved change of the removed home does not bring that home back.
    EXPECT_FALSE(Files::exists(secondPath));
}

TEST(UserDefaults, AFileThatIsNoDictionaryStartsEmpty)
{
    TemporaryHome home;
    const std::string folder = Paths::preferences();
    ASSERT_TRUE(Files::createDirectory(folder, Files::Intermediates::Yes));
    // Unparseable bytes and a valid list that is an array both leave the defaults empty. The next
    // synchronize overwrites the file with a dictionary.
    const char* contents[] = { "garbage", "<plist version=\"1.0\"><array><string>x</string></array></plist>" };
    for (const char* bytes : contents) {
        ASSERT_TRUE(Files::writeAtomically(folder + "/" + domain + ".plist", bytes));
        UserDefaults defaults(domain, folder);
        EXPECT_TRUE(defaults.objectForKey("x").isNil());
        defaults.setObject("1", "network");
        EXPECT_TRUE(defaults.synchronize());
        EXPECT_EQ(UserDefaults(domain, folder).stringForKey("network"), "1");
    }
}
