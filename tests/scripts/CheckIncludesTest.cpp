/*
 * Runs the include-check script against a throwaway copy of the project's layout and compares its
 * output and exit status with each case's expectation. The output covers stdout and stderr
 * together. SetUp builds a tree whose includes all pass. Each parameterized case then writes one
 * file holding a single include and runs the script through runCheck. An empty complaint means
 * silence and status 0; any other means exactly that line and status 1.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>

#include "support/TemporaryFolder.h"

namespace fs = std::filesystem;

namespace {

// One parameter of the suite. JudgesOneInclude puts the include on the file's third line, hence
// ":3:" in each complaint that carries a line number.
struct IncludeCase {
    const char* file;
    const char* include;
    // Empty when the include is allowed; otherwise the one line the check prints.
    const char* complaint;
};

// Lets GoogleTest name a failing case by file and include instead of dumping the struct's bytes.
void PrintTo(const IncludeCase& c, std::ostream* out) { *out << c.file << " includes " << c.include; }

// Overwrites any file already at path, so a case on src/app/main.cpp replaces the includes SetUp
// gave it.
void writeFile(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // script reads it.
    std::ofstream(path) << text;
}

// A copy of the include check with the real kit/CMakeLists.txt (so the real module uses) and
// a small application tree whose includes are all allowed: no src/lists, as before that area
// has files.
class CheckIncludesTest : public ::testing::TestWithParam<IncludeCase> {
protected:
    void SetUp() override
    {
        fs::path source = TAMSOLA_SOURCE_DIR;
        fs::create_directories(root / "scripts");
        fs::copy_file(source / "scripts/check-includes", root / "scripts/check-includes");
        fs::create_directories(root / "kit");
        fs::copy_file(source / "kit/CMakeLists.txt", root / "kit/CMakeLists.txt");
        writeFile(root / "kit/core/Value.h", "#pragma once\n");
        // Each kit header includes only a module below it, so the starting tree raises no
        // complaint.
        writeFile(root / "kit/shell/Shell.h", "#pragma once\n\n#include \"kit/core/Value.h\"\n");
        writeFile(root / "kit/testing/Driver.h", "#pragma once\n\n#include \"kit/shell/Shell.h\"\n");
        for (const char* header : { "support/Palette.h", "models/Record.h", "api/Endpoints.h", "studio/Take.h", "review/Vote.h",
                 "search/SearchViewController.h", "home/MainViewController.h", "home/RecoReadTableViewCell.h", "signin/Login.h" })
            writeFile(root / "src" / header, "#pragma once\n");
        writeFile(root / "src/app/main.cpp", "#include \"signin/Login.h\"\n#include \"kit/core/Value.h\"\n");
        // Gives the cases that reach into tests/ from application code a file that exists.
        writeFile(root / "tests/support/AppFixture.h", "#pragma once\n");
    }

    // The check's output and exit status.
    std::pair<std::string, int> runCheck() const
    {
        // bash runs the copy whatever its permission bits, and 2>&1 lets a complaint count
        // wherever the script prints it.
        std::string command = "bash " + (root / "scripts/check-includes").string() + " 2>&1";
        FILE* pipe = ::popen(command.c_str(), "r");
        if (!pipe)
            return { "cannot run " + command, -1 };
        std::string output;
        std::array<char, 512> buffer;
        // Stops when fread returns 0. Each chunk is appended with its byte count, as the buffer
        // has no terminating NUL.
        while (size_t read = std::fread(buffer.data(), 1, buffer.size(), pipe))
            output.append(buffer.data(), read);
        // A script ended by a signal gives -1, which matches neither expected status.
        int status = ::pclose(pipe);
        return { output, WIFEXITED(status) ? WEXITSTATUS(status) : -1 };
    }

    // Must stay declared before root, which is initialized from folder.path().
    TemporaryFolder folder;
    fs::path root = folder.path();
};

}

// The tree exactly as SetUp leaves it, with no src/lists, passes silently.
TEST_F(CheckIncludesTest, AcceptsATreeWithoutTheListsArea)
{
    auto [output, status] = runCheck();
    EXPECT_EQ(output, "");
    EXPECT_EQ(status, 0);
}

TEST_P(CheckIncludesTest, JudgesOneInclude)
{
    const auto& c = GetParam();
    writeFile(root / c.file, std::string("#pragma once\n\n#include \"") + c.include + "\"\n");
    auto [output, status] = runCheck();
    if (*c.complaint) {
        EXPECT_EQ(output, std::string(c.complaint) + "\n");
        EXPECT_EQ(status, 1);
    } else {
        EXPECT_EQ(output, "");
        EXPECT_EQ(status, 0);
    }
}

// In kit, no module includes the test-support library, and kit_testing includes only modules that
// kit/CMakeLists.txt lets it use. Core includes nothing above it, and an application header is
// refused.
INSTANTIATE_TEST_SUITE_P(KitModules, CheckIncludesTest,
    ::testing::Values(
        IncludeCase { "kit/core/Log.cpp", "kit/testing/Driver.h",
            "kit/core/Log.cpp:3: includes kit/testing/Driver.h, of the test-support library, which kit's modules never include" },
        IncludeCase { "kit/shell/QuitSignals.cpp", "kit/testing/Driver.h",
            "kit/shell/QuitSignals.cpp:3: includes kit/testing/Driver.h, of the test-support library, which kit's modules never include" },
        IncludeCase { "kit/testing/Reach.cpp", "kit/shell/Shell.h", "" },
        IncludeCase { "kit/testing/Reach.cpp", "kit/media/AudioDevice.h",
            "kit/testing/Reach.cpp:3: includes kit/media/AudioDevice.h, but kit_testing does not use kit_media (kit/CMakeLists.txt)" },
        IncludeCase { "kit/core/Log.cpp", "kit/shell/Shell.h", "kit/core/Log.cpp:3: core includes kit/shell/Shell.h, up the stack" },
        IncludeCase { "kit/core/Log.cpp", "home/MainViewController.h",
            "kit/core/Log.cpp:3: includes \"home/MainViewController.h\", which is not part of kit" }));

// Including a lower area passes, and a higher one is "up the stack". A file outside the listed
// areas or directly in src/ is refused. So are includes of missing files, unknown areas or kit
// modules, and outside headers.
INSTANTIATE_TEST_SUITE_P(ApplicationAreas, CheckIncludesTest,
    ::testing::Values(
        IncludeCase { "src/signin/Login.cpp", "home/MainViewController.h", "" },
        IncludeCase { "src/home/MainViewController.cpp", "search/SearchViewController.h", "" },
        IncludeCase { "src/api/Endpoints.cpp", "support/Palette.h", "" },
        IncludeCase { "src/lists/ReadingCell.cpp", "models/Record.h", "" },
        IncludeCase { "src/models/Record.cpp", "home/MainViewController.h",
            "src/models/Record.cpp:3: models includes home/MainViewController.h, up the stack" },
        IncludeCase { "src/support/Palette.cpp", "api/Endpoints.h", "src/support/Palette.cpp:3: support includes api/Endpoints.h, up the stack" },
        IncludeCase { "src/lists/ReadingCell.cpp", "home/MainViewController.h",
            "src/lists/ReadingCell.cpp:3: lists includes home/MainViewController.h, up the stack" },
        IncludeCase { "src/studio/Take.cpp", "review/Vote.h", "src/studio/Take.cpp:3: studio includes review/Vote.h, up the stack" },
        IncludeCase { "src/home/MainViewController.cpp", "signin/Login.h",
            "src/home/MainViewController.cpp:3: home includes signin/Login.h, up the stack" },
        IncludeCase { "src/signin/Login.cpp", "home/Missing.h", "src/signin/Login.cpp:3: includes home/Missing.h, which is no file of src/" },
        IncludeCase { "src/search/SearchViewController.cpp", "home/RecoReadTableViewCell.h",
            "src/search/SearchViewController.cpp:3: search includes home/RecoReadTableViewCell.h, up the stack" },
        IncludeCase { "src/search/SearchViewController.cpp", "home/MainViewController.h",
            "src/search/SearchViewController.cpp:3: search includes home/MainViewController.h, up the stack" },
        IncludeCase { "src/extras/Thing.cpp", "kit/core/Value.h",
            "src/extras/Thing.cpp: src/extras is not an area of the stack (scripts/check-includes lists them)" },
        IncludeCase { "src/Thing.cpp", "kit/core/Value.h", "src/Thing.cpp: is in no area of src/" },
        IncludeCase { "src/home/Cell.cpp", "nosuch/Cell.h", "src/home/Cell.cpp:3: includes nosuch/Cell.h, which is in no area of src/" },
        IncludeCase { "src/home/Cell.cpp", "kit/nosuch/Cell.h", "src/home/Cell.cpp:3: includes kit/nosuch/Cell.h, which is in no module of kit" },
        IncludeCase { "src/home/Cell.cpp", "httplib.h",
            "src/home/Cell.cpp:3: includes \"httplib.h\", which is in no area of src/ and not part of kit" }));

// Only src/app/drive_main.cpp may include kit/testing. No application file may reach tests/,
// whether by a path resolving there, a tests/ prefix or "..".
INSTANTIATE_TEST_SUITE_P(TestCodeStaysOut, CheckIncludesTest,
    ::testing::Values(
        IncludeCase { "src/app/drive_main.cpp", "kit/testing/Driver.h", "" },
        IncludeCase { "src/app/main.cpp", "kit/testing/Driver.h",
            "src/app/main.cpp:3: includes kit/testing/Driver.h, of the test-support library, which the application never includes" },
        IncludeCase { "src/home/Cell.cpp", "kit/testing/TestReachability.h",
            "src/home/Cell.cpp:3: includes kit/testing/TestReachability.h, of the test-support library, which the application never includes" },
        IncludeCase { "src/home/Cell.cpp", "support/AppFixture.h",
            "src/home/Cell.cpp:3: includes support/AppFixture.h, which is a file of tests/, not of src/: the application never includes tests" },
        IncludeCase { "src/home/Cell.cpp", "tests/support/AppFixture.h",
            "src/home/Cell.cpp:3: includes \"tests/support/AppFixture.h\", outside src/ and kit: the application never includes tests" },
        IncludeCase { "src/home/Cell.cpp", "support/../../tests/support/AppFixture.h",
            "src/home/Cell.cpp:3: includes \"support/../../tests/support/AppFixture.h\", outside src/ and kit: the application never includes tests" }));
