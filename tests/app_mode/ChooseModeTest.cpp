/*
 * Drives the reading-mode picker without touches. Each test launches the signed-in application,
 * fills the flow dictionaries with a music name and address, pushes a ChooseModeViewController and
 * settles. It then selects tiles through didSelectItemAtIndexPath and calls beginRead. The checks
 * cover the roles list and tile colours, the alerts beginRead raises from the "network" default
 * and the choice, and the music download that comes before the recording screen: where the file
 * lands, that a file already on disk skips the download, how the address is escaped, and that
 * failed or non-audio downloads leave no file.
 */
#include <gtest/gtest.h>

#include <optional>

#include "kit/store/Files.h"
#include "kit/store/Paths.h"
#include "kit/store/UserDefaults.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/ProgressView.h"
#include "models/Slider.h"
#include "studio/ChooseModeCollectionViewCell.h"
#include "studio/ChooseModeViewController.h"
#include "studio/SoundReadViewController.h"
#include "support/AppFixture.h"
#include "support/FixtureServer.h"

using tamsola::ChooseModeCollectionViewCell;
using tamsola::ChooseModeViewController;
using tamsola::SoundReadViewController;

namespace {

// The tapped tile's title turns this colour; every other tile's title stays black.
const kit::Color purple = kit::Color::rgb(0.5, 0, 0.5);

}

// The mode picker as the picture picker leaves it: pushed over the signed-in application with
// a music chosen in the flow dictionaries.
class ChooseModeTest : public AppFixture {
protected:
    // `rolesServer`: another server for the screen's requests.
    void open(const std::string& musicName = "春江花月", const std::string& file = "/uploads/music/chunjiang.mp3", const std::string& rolesServer = {})
    {
        // Order matters: the application is launched before the server address is swapped, the
        // dictionaries are filled, and the screen is pushed.
        launch();
        if (!rolesServer.empty())
            useServerUrl(rolesServer);
        finallDic.set("musicName", musicName);
        finallDic.set("file_url", serverUrl() + file);
        uploadDic.set("student_id", 4);
        screen = kit::make<ChooseModeViewController>();
        screen->setFinallDic(finallDic);
        screen->setUploadDic(uploadDic);
        navigation()->pushViewController(screen, kit::Animated::No);
        // An ASSERT inside this helper returns only from open(), so the calling test keeps running
        // after a failed settle.
        ASSERT_TRUE(settle());
    }
    std::shared_ptr<ChooseModeViewController> screen;
    std::string musicFile(const std::string& name) const
    {
        // For "春江花月" this is library/Caches/Music/春江花月/春江花月.mp3; the tests check it to see whether
        // a download was kept.
        return kit::Paths::library() + "/Caches/Music/" + name + "/" + name + ".mp3";
    }
    std::shared_ptr<SoundReadViewController> recordingScreen() const
    {
        // Null while any other controller is on top, so runUntil can poll it until the recording
        // screen is pushed.
        return std::dynamic_pointer_cast<SoundReadViewController>(topController());
    }
    void choose(long item)
    {
        // Calls the selection handler directly with the item in section 0; no touch goes through
        // the collection view.
        screen->didSelectItemAtIndexPath(*screen->collectionView, kit::IndexPath::forItem(item, 0));
    }
    std::string alertMessage() const
    {
        // Empty when no alert is visible, so comparing against an expected message fails with a
        // readable value.
        auto alert = kit::AlertView::visibleAlert();
        return alert ? alert->message() : std::string();
    }
    kit::Value finallDic = kit::Value::dictionary();
    kit::Value uploadDic = kit::Value::dictionary();
};

TEST_F(ChooseModeTest, TilesListTheRolesAndTheTappedNameTurnsPurple)
{
    open();
    ASSERT_EQ(screen->modeArr.size(), 4u);
    // The frame is inset by 7 on each side of the 375-wide screen (width 361), starts at y 71, and
    // is 122 shorter than the view.
    EXPECT_EQ(screen->collectionView->frame(), (kit::Rect { 7, 71, 375 - 14, screen->view()->bounds().height() - 122 }));

    // Choosing 3 and then 0 shows that a later choice replaces the earlier one: only item 0 ends
    // up purple.
    choose(3);
    choose(0);
    if (const char* shots = getenv("TAMSOLA_SHOTS")) {
        driver().settle();
        driver().screenshot(std::string(shots) + "/mode.png");
    }
    EXPECT_TRUE(screen->isChoose);
    // The chosen role's idd is written into the upload dictionary as reading_role_id.
    EXPECT_EQ(uploadDic["reading_role_id"], screen->modeArr[0]->idd);
    for (auto& cell : screen->collectionView->visibleCells()) {
        auto tile = std::dynamic_pointer_cast<ChooseModeCollectionViewCell>(cell);
        ASSERT_TRUE(tile);
        EXPECT_EQ(tile->titleLabel->textColor(), tile->indexPath_item == 0 ? purple : kit::Color::black()) << tile->indexPath_item;
        EXPECT_EQ(tile->titleLabel->text(), screen->modeArr[static_cast<size_t>(tile->indexPath_item)]->name.text());
    }
}

TEST_F(ChooseModeTest, RolesThatAreNotObjectsOrHaveNoIdMakeNoTiles)
{
    FixtureServer roles;
    // The reply mixes a number, a string, null, an empty array, an object with no id and one with
    // a null id among two valid roles; only the two objects with an id survive, in their order.
    roles.setReply("/api/reading_roles.json",
        { 200, "application/json",
            R"([{"id": 1, "name": "独自朗读"}, 7, "分角色", null, [], {"name": "无编号"}, {"id": null, "name": "空编号"},
                {"id": 2, "name": "领读"}])" });
    open("春江花月", "/uploads/music/chunjiang.mp3", roles.url(""));

    std::vector<std::string> names;
    for (auto& mode : screen->modeArr)
        names.push_back(mode->name.text());
    EXPECT_EQ(names, (std::vector<std::string> { "独自朗读", "领读" }));
    EXPECT_EQ(screen->collectionView->numberOfItemsInSection(0), 2);
    choose(1);
    // Index 1 is the second surviving role, so tile indexes follow the filtered list and select id
    // 2.
    EXPECT_EQ(uploadDic["reading_role_id"], kit::Value(2));
}

TEST_F(ChooseModeTest, StartChecksTheNetworkFlagThenTheChoice)
{
    open();
    // With "0" the network alert shows whatever the choice is, so the flag is checked first; "1"
    // or no value at all with nothing chosen gives the prompt to choose.
    struct Case {
        kit::Value network;
        bool chosen;
        std::string message;
    } cases[] = {
        { "0", false, "网络较差, 无法阅读" },
        { "0", true, "网络较差, 无法阅读" },
        { "1", false, "请选择一个阅读模式" },
        { kit::Value(), false, "请选择一个阅读模式" },
    };
    for (auto& c : cases) {
        // Clears earlier alerts so each case sees only its own message.
        kit::AlertView::removeAll();
        kit::UserDefaults::standard().setObject(c.network, "network");
        screen->isChoose = c.chosen;
        screen->beginRead();
        EXPECT_EQ(alertMessage(), c.message) << c.network.description() << " " << c.chosen;
        // In every case beginRead stays on the picker and pushes nothing.
        EXPECT_EQ(topController(), screen);
    }
}

TEST_F(ChooseModeTest, DownloadsTheMusicOnceThenGoesStraightToRecording)
{
    open();
    kit::UserDefaults::standard().setObject("1", "network");
    choose(1);
    screen->beginRead();
    // beginRead puts up the blocking overlay and the download box before any bytes arrive.
    ASSERT_TRUE(screen->blockView && screen->dowBaseView);
    EXPECT_EQ(screen->dowLabel->text(), "正在下载背景音乐,请稍候...");
    EXPECT_EQ(screen->dowBaseView->frame().size, (kit::Size { 200, 40 }));
    // Waits until the download finishes and the recording screen is pushed; the bar then reads 1.0
    // and the overlay is hidden.
    ASSERT_TRUE(runUntil([&] { return recordingScreen() != nullptr; }));
    EXPECT_TRUE(screen->blockView->isHidden());
    EXPECT_DOUBLE_EQ(screen->progress->progress(), 1.0);
    auto recording = recordingScreen();
    EXPECT_EQ(recording->musicPath, musicFile("春江花月"));
    EXPECT_TRUE(recording->finallDic.identical(finallDic));
    EXPECT_TRUE(recording->uploadDic.identical(uploadDic));
    EXPECT_TRUE(kit::Files::exists(musicFile("春江花月")));

    // Going back and starting again with the file on disk reaches the recording screen after a
    // plain settle, with no request for the music.
    navigation()->popViewController(kit::Animated::No);
    server().clearReceivedRequests();
    screen->beginRead();
    ASSERT_TRUE(settle());
    EXPECT_TRUE(recordingScreen());
    EXPECT_TRUE(server().receivedRequests("/uploads/music/chunjiang.mp3").empty());
}

// The music's address as the server sent it: raw, escaped, or partly escaped. The download asks
// for the file itself each time, escaped once.
struct MusicAddress {
    const char* label;
    const char* name;
    const char* path;
    const char* file; // the file the server is asked for
};

class MusicAddressTest : public ChooseModeTest, public testing::WithParamInterface<MusicAddress> { };

// Each row gives the path as sent and the file the server should be asked for; the Raw and Escaped
// rows expect the same file.
INSTANTIATE_TEST_SUITE_P(Addresses, MusicAddressTest,
    testing::Values(MusicAddress { "Raw", "古筝 小调", "/uploads/music/古筝 小调.mp3", "/uploads/music/古筝 小调.mp3" },
        MusicAddress { "Escaped", "古筝 小调", "/uploads/music/%E5%8F%A4%E7%AD%9D%20%E5%B0%8F%E8%B0%83.mp3", "/uploads/music/古筝 小调.mp3" },
        MusicAddress { "PartlyEscaped", "春江花月", "/uploads/music/chunji%61ng.mp3", "/uploads/music/chunjiang.mp3" }),
    [](const testing::TestParamInfo<MusicAddress>& info) { return std::string(info.param.label); });

TEST_P(MusicAddressTest, IsEscapedOnceForTheDownload)
{
    open(GetParam().name, GetParam().path);
    kit::UserDefaults::standard().setObject("1", "network");
    server().clearReceivedRequests();
    choose(0);
    screen->beginRead();
    ASSERT_TRUE(runUntil([&] { return recordingScreen() != nullptr; }));
    EXPECT_TRUE(kit::Files::exists(musicFile(GetParam().name)));
    auto asked = server().receivedRequests(GetParam().file);
    // One request for that file, answered 200, for every way the address was written.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].status, 200);
}

TEST_F(ChooseModeTest, FailedDownloadLeavesTheOverlayUpAndTheBarWhereTheFilePutIt)
{
    struct Case {
        const char* name;
        const char* path;
        std::optional<standin::Fault::Kind> fault;
    };
    const Case cases[] = {
        { "missing", "/uploads/music/missing.mp3", std::nullopt },
        { "春江花月", "/uploads/music/chunjiang.mp3", standin::Fault::Kind::ServerError },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The fault is set before open so it is in place when the download asks.
        if (c.fault)
            server().setFault(c.path, { *c.fault, 70, 1 });
        open(c.name, c.path);
        kit::UserDefaults::standard().setObject("1", "network");
        choose(0);
        screen->beginRead();
        ASSERT_TRUE(settle());
        EXPECT_FALSE(screen->blockView->isHidden());
        EXPECT_EQ(topController(), screen);
        EXPECT_FALSE(kit::Files::exists(musicFile(c.name)));
        // A failed transfer leaves the bar at 0, and the overlay and the picker stay up with no
        // file saved.
        EXPECT_EQ(screen->progress->progress(), 0.0) << "the error page's bytes are not the file's";
        navigation()->popViewController(kit::Animated::No);
        ASSERT_TRUE(settle());
    }
}

TEST_F(ChooseModeTest, MusicThatIsNotAudioIsNotKeptAndTheNextVisitFetchesItAgain)
{
    const std::string path = "/uploads/music/chunjiang.mp3";
    // An HTML body or a mismatched JSON shape must be rejected like a failed transfer, with no
    // file kept.
    for (auto fault : { standin::Fault::Kind::HtmlBody, standin::Fault::Kind::ObjectForArray }) {
        SCOPED_TRACE(standin::Fault::nameOf(fault));
        open();
        kit::UserDefaults::standard().setObject("1", "network");
        server().setFault(path, { fault, 70, 1 });
        choose(0);
        screen->beginRead();
        ASSERT_TRUE(settle());
        EXPECT_EQ(topController(), screen) << "fails like a transfer";
        EXPECT_FALSE(screen->blockView->isHidden());
        EXPECT_FALSE(kit::Files::exists(musicFile("春江花月")));

        // The user leaves with the back button; the next visit downloads the music.
        navigation()->popViewController(kit::Animated::No);
        ASSERT_TRUE(settle());
        server().clearReceivedRequests();
        open();
        choose(0);
        screen->beginRead();
        // The second visit sends exactly one request and reaches the recording screen, so the
        // rejected body was never cached.
        ASSERT_TRUE(runUntil([&] { return recordingScreen() != nullptr; }));
        EXPECT_EQ(server().receivedRequests(path).size(), 1u);
        EXPECT_TRUE(kit::Files::exists(musicFile("春江花月")));
        // Removes the downloaded file and returns to the root so the next fault kind starts with
        // no music on disk; otherwise beginRead would skip the download.
        kit::Files::remove(musicFile("春江花月"));
        navigation()->popToRootViewController(kit::Animated::No);
        ASSERT_TRUE(settle());
    }
}
