/*
 * Tests Paths, Files and FileWriteQueue on the real filesystem, most tests inside a TemporaryHome.
 * Paths derives a default home from environment variables in a fixed order and gives each home
 * standard folders. Files covers creating and removing directories, atomic writes that replace a
 * file whole, sweeping temporary files left by writes cut short, and reads that yield nothing for
 * what is not a file. FileWriteQueue writes in the background: reads see the newest queued bytes
 * at once, and callbacks arrive in order on the main RunLoop. ScopedEnvironment changes one
 * variable for a scope and restores it afterwards.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "TemporaryHome.h"
#include "kit/core/RunLoop.h"
#include "kit/store/FileWriteQueue.h"
#include "kit/store/Files.h"
#include "kit/store/Paths.h"

using kit::Files;
using kit::Paths;

namespace {

// Sorted so comparisons do not depend on directory iteration order.
std::vector<std::string> entriesOf(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Sets or unsets one environment variable; the destructor restores the saved value, or unsets the
// variable if it had none. Only the name pointer is kept, so the name must outlive the object;
// here it is always a literal.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const char* value)
        : m_name(name)
    {
        // The old value is copied because setenv may invalidate the pointer getenv returned.
        if (const char* old = std::getenv(name))
            m_old = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnvironment()
    {
        if (m_old)
            ::setenv(m_name, m_old->c_str(), 1);
        else
            ::unsetenv(m_name);
    }

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

}

// The application's own variable is the application's to read: kit goes by the platform's.
TEST(Paths, HomeComesFromThePlatformEnvironmentInOrder)
{
    struct Case {
        const char* tamsolaHome;
        const char* xdgDataHome;
        const char* home;
        const char* expected;
    };
    // The application's own variable never counts, and an empty value counts as unset.
    // XDG_DATA_HOME is used when set, otherwise HOME with "/.local/share" appended; either way the
    // application folder goes under it.
    const Case cases[] = {
        { "/srv/app/home/", "/data", "/users/a", "/data/tamsola" },
        { nullptr, "/data", "/users/a", "/data/tamsola" },
        { "", "/data", "/users/a", "/data/tamsola" },
        { nullptr, nullptr, "/users/a", "/users/a/.local/share/tamsola" },
        { nullptr, "", "/users/a", "/users/a/.local/share/tamsola" },
    };
    for (const auto& c : cases) {
        // The three objects are destroyed in reverse order at the end of each iteration, so every
        // case starts from the restored environment.
        ScopedEnvironment a("TAMSOLA_HOME", c.tamsolaHome);
        ScopedEnvironment b("XDG_DATA_HOME", c.xdgDataHome);
        ScopedEnvironment d("HOME", c.home);
        EXPECT_EQ(Paths::defaultHome(), c.expected) << (c.tamsolaHome ? c.tamsolaHome : "(unset)");
    }
}

TEST(Paths, AHomeGetsTheStandardFolders)
{
    TemporaryHome home;
    // The trailing slash is dropped, and the standard folders exist as soon as the home is set.
    Paths::setHome(home.path() + "/phone/");

    EXPECT_EQ(Paths::home(), home.path() + "/phone");
    EXPECT_EQ(Paths::documents(), home.path() + "/phone/Documents");
    EXPECT_EQ(Paths::library(), home.path() + "/phone/Library");
    EXPECT_EQ(Paths::caches(), home.path() + "/phone/Library/Caches");
    for (const auto& folder : { Paths::documents(), Paths::library(), Paths::caches() })
        EXPECT_TRUE(Files::isDirectory(folder)) << folder;
    EXPECT_TRUE(Files::isDirectory(Paths::home() + "/Documents"));
}

TEST(Files, CreateDirectoryWithAndWithoutIntermediates)
{
    TemporaryHome home;
    const std::string caches = Paths::caches();
    using enum Files::Intermediates;
    struct Case {
        std::string path;
        Files::Intermediates intermediates;
        bool created;
    };
    // The cases run in order and build on one another. A second create without intermediates fails
    // because the folder exists, yet with intermediates an existing folder counts as success. A
    // nested path fails without intermediates because its parent is missing, and an empty path
    // fails.
    const Case cases[] = {
        { caches + "/Music", No, true },
        { caches + "/Music", No, false },
        { caches + "/Music", Yes, true },
        { caches + "/Music/Spring/Spring", No, false },
        { caches + "/Music/Spring/Spring", Yes, true },
        { caches + "/Music/a/b", No, false },
        { "", Yes, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(Files::createDirectory(c.path, c.intermediates), c.created) << c.path;
    EXPECT_TRUE(Files::isDirectory(caches + "/Music/Spring/Spring"));
    // The failed call without intermediates leaves no partial folder behind.
    EXPECT_FALSE(Files::exists(caches + "/Music/a"));

    ASSERT_TRUE(Files::writeAtomically(caches + "/file", "x"));
    // A file at the path, or in the middle of it, makes creation fail even with intermediates.
    EXPECT_FALSE(Files::createDirectory(caches + "/file", Yes));
    EXPECT_FALSE(Files::createDirectory(caches + "/file/sub", Yes));
}

TEST(Files, RemoveTakesFilesAndWholeFolders)
{
    TemporaryHome home;
    const std::string library = Paths::library();
    ASSERT_TRUE(Files::writeAtomically(library + "/ud.plist", "x"));
    ASSERT_TRUE(Files::createDirectory(library + "/Caches/Music/Spring", Files::Intermediates::Yes));
    ASSERT_TRUE(Files::writeAtomically(library + "/Caches/Music/Spring/Spring.mp3", "mp3"));

    EXPECT_TRUE(Files::remove(library + "/ud.plist"));
    EXPECT_FALSE(Files::exists(library + "/ud.plist"));
    // Removing what is already gone returns false. A folder is removed with everything in it,
    // while its parent stays.
    EXPECT_FALSE(Files::remove(library + "/ud.plist"));
    EXPECT_TRUE(Files::remove(library + "/Caches/Music"));
    EXPECT_FALSE(Files::exists(library + "/Caches/Music"));
    EXPECT_TRUE(Files::isDirectory(library + "/Caches"));
    EXPECT_FALSE(Files::remove(""));
}

TEST(Files, AtomicWriteReplacesWholeAndLeavesNoTemporaryFile)
{
    TemporaryHome home;
    const std::string documents = Paths::documents();
    const std::string path = documents + "/123.aa";
    // 3 MiB followed by a tail containing a NUL checks that large, binary content round-trips
    // whole.
    std::string big(3 * 1024 * 1024, 'b');
    big += std::string("\0end", 4);

    ASSERT_TRUE(Files::writeAtomically(path, "first, longer content"));
    ASSERT_TRUE(Files::writeAtomically(path, "second"));
    EXPECT_EQ(Files::read(path), "second");
    ASSERT_TRUE(Files::writeAtomically(path, big));
    EXPECT_EQ(Files::read(path), big);
    ASSERT_TRUE(Files::writeAtomically(path, ""));
    EXPECT_EQ(Files::read(path), "");
    // Only the target remains, so no write left a temporary file.
    EXPECT_EQ(entriesOf(documents), std::vector<std::string> { "123.aa" });

    EXPECT_FALSE(Files::writeAtomically(documents + "/missing/file", "x"));
    // A folder at the target is not replaced, and the folder's contents stay as they were.
    EXPECT_FALSE(Files::writeAtomically(documents, "a folder is not replaced"));
    EXPECT_TRUE(Files::isDirectory(documents));
    EXPECT_EQ(entriesOf(documents), std::vector<std::string> { "123.aa" });
}

TEST(Files, WritesCutShortLeaveTemporaryFilesThatAreRemovedLater)
{
    TemporaryHome home;
    const std::string documents = Paths::documents();
    const std::string folder = documents + "/Caches/replies";
    ASSERT_TRUE(Files::createDirectory(folder, Files::Intermediates::Yes));

    // A write cut off part way: the process ends at the file-size limit, as at a kill.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        struct rlimit limit {
            4096, 4096
        };
        setrlimit(RLIMIT_FSIZE, &limit);
        (void)Files::writeAtomically(folder + "/123.aa", std::string(1 << 20, 'x'));
        // Reached only if the signal did not end the child, in which case the parent's assertion
        // fails.
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ);
    auto left = entriesOf(folder);
    ASSERT_EQ(left.size(), 1u);
    // The one entry left over must be recognised as an interrupted write.
    EXPECT_TRUE(Files::isInterruptedWriteName(left[0])) << left[0];

    // Files of other names stay, and so does what a link leads to.
    const std::vector<std::string> kept { ".123.aa.partial-12345", ".hidden", "123.aa", "notes.partial-abcdef" };
    for (auto& name : kept)
        ASSERT_TRUE(Files::writeAtomically(folder + "/" + name, "kept"));
    // A second home moves Paths::documents() to another folder, outside the first documents
    // folder.
    TemporaryHome elsewhere;
    const std::string outside = Paths::documents() + "/.x.partial-abcdef";
    ASSERT_TRUE(Files::writeAtomically(outside, "not ours"));
    // A folder link leads into the other home, and a file link points at the file there.
    std::filesystem::create_directory_symlink(Paths::documents(), documents + "/link");
    std::filesystem::create_symlink(outside, documents + "/.y.partial-abcdef");

    // The leftover two levels down is found, so the sweep descends into real subfolders. Exactly
    // one removal, with the outside file intact, shows it neither followed the folder link nor
    // counted the file link.
    EXPECT_EQ(Files::removeInterruptedWrites(documents), 1u);
    EXPECT_EQ(entriesOf(folder), kept);
    EXPECT_TRUE(Files::exists(outside));
    // A missing folder gives 0 rather than an error.
    EXPECT_EQ(Files::removeInterruptedWrites(documents + "/missing"), 0u);
}

TEST(Files, ReadOfWhatIsNoFileGivesNothing)
{
    TemporaryHome home;
    EXPECT_EQ(Files::read(Paths::documents() + "/absent"), std::nullopt);
    EXPECT_EQ(Files::read(Paths::documents()), std::nullopt);
    // A missing file, a folder and an empty path all give nullopt.
    EXPECT_EQ(Files::read(""), std::nullopt);
}

TEST(Files, BackgroundWritesAreReadAtOnceLandInOrderAndReportOnTheMainThread)
{
    TemporaryHome home;
    auto& loop = kit::RunLoop::main();
    loop.adoptCurrentThread();
    loop.reset();
    auto& queue = kit::FileWriteQueue::shared();
    const std::string path = Paths::documents() + "/7.aa";
    std::string big(2 * 1024 * 1024, 'x');
    std::vector<std::string> done;
    // note makes a callback that records its label with the outcome.
    auto note = [&done](std::string what) { return [&done, what](bool written) { done.push_back(what + (written ? " written" : " failed")); }; };

    queue.writeAtomically(path, "first", note("first"));
    queue.writeAtomically(path, big, note("big"));
    queue.writeAtomically(Paths::documents() + "/missing/8.aa", "x", note("missing"));
    // Right after queueing, a read already gives the newest bytes queued for the path, before any
    // write has finished.
    EXPECT_EQ(Files::read(path), big) << "a reader sees the newest bytes before they land";
    EXPECT_FALSE(queue.isIdle());

    // Callbacks are delivered on the main loop, so it must run until the queue is idle, for at
    // most 10 seconds.
    ASSERT_TRUE(loop.runUntil([&] { return queue.isIdle(); }, 10));
    // Callbacks come in queue order, and the write into a missing folder reports failure.
    EXPECT_EQ(done, (std::vector<std::string> { "first written", "big written", "missing failed" }));
    EXPECT_EQ(Files::read(path), big);
    // Once idle, nothing is pending for the path and no temporary file remains beside it.
    EXPECT_FALSE(queue.pendingChange(path));
    EXPECT_EQ(entriesOf(Paths::documents()), std::vector<std::string> { "7.aa" });
    loop.reset();
}
