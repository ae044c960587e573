/*
 * Plants in a fixture home the files a run killed mid-write leaves behind, launches the
 * application, and checks what its start removes. Files named as cut-off writes in the documents,
 * preferences and caches folders are removed, and a finished reply stays. Takes in the take folder
 * are kept or removed by their size.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "kit/store/Files.h"
#include "kit/store/Paths.h"
#include "studio/SoundReadViewController.h"
#include "support/AppFixture.h"

using tamsola::SoundReadViewController;

namespace {

// What a killed run leaves: a reply or a download cut off while it was written, and takes cut off
// as they began.
class StartCleanupTest : public AppFixture { };

bool plant(const std::string& path, size_t bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // Creates the folder first, then fills the file with `bytes` copies of 0x80; only the names
    // and sizes matter to the test.
    return kit::Files::writeAtomically(path, std::string(bytes, '\x80'));
}

}

TEST_F(StartCleanupTest, StartRemovesCutOffWritesAndTakesWithoutSound)
{
    const std::string takes = kit::Paths::library() + SoundReadViewController::takeFolderSuffix;
    const std::string cutOffReply = kit::Paths::documents() + "/.42.aa.partial-Ab12Cd";
    const std::string cutOffDefaults = kit::Paths::library() + "/Preferences/.defaults.plist.partial-000000";
    const std::string cutOffDownload = kit::Paths::caches() + "/.download-4242-1.partial-000000";
    struct Take {
        std::string name;
        size_t bytes;
        bool kept;
    };
    // The sizes straddle the boundary: the 45-byte take is removed and the 46-byte one kept.
    // notes.txt stays at 3 bytes, so a file that isn't a .wav is left alone even when it is that
    // small.
    const Take planted[] = {
        { "20241230120000.wav", 0, false },
        { "20241230120001.wav", 44, false }, // the header alone
        { "20241230120002.wav", 45, false },
        { "20241230120003.wav", 46, true }, // the header and one frame
        { "20241230120004.wav", 4410, true },
        { "notes.txt", 3, true },
    };
    ASSERT_TRUE(plant(cutOffReply, 100));
    ASSERT_TRUE(plant(cutOffDefaults, 100));
    ASSERT_TRUE(plant(cutOffDownload, 100));
    // A finished reply sits beside its cut-off partial, and the cleanup must remove only the
    // partial.
    ASSERT_TRUE(plant(kit::Paths::documents() + "/42.aa", 10));
    for (auto& take : planted)
        ASSERT_TRUE(plant(takes + "/" + take.name, take.bytes));

    launch();

    EXPECT_FALSE(kit::Files::exists(cutOffReply));
    EXPECT_FALSE(kit::Files::exists(cutOffDefaults));
    EXPECT_FALSE(kit::Files::exists(cutOffDownload));
    EXPECT_TRUE(kit::Files::exists(kit::Paths::documents() + "/42.aa"));
    for (auto& take : planted)
        EXPECT_EQ(kit::Files::exists(takes + "/" + take.name), take.kept) << take.name;
}
