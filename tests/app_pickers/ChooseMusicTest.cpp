#include "PickersTest.h"

#include "kit/core/NotificationCenter.h"
#include "kit/media/AudioSession.h"
#include "kit/media/StreamPlayer.h"
#include "kit/net/Url.h"
#include "kit/render/Image.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/Button.h"
#include "kit/ui/Control.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "models/Music.h"
#include "models/Slider.h"
#include "studio/ChooseMusicTableViewCell.h"
#include "studio/ChooseMusicViewController.h"
#include "studio/ChoosePicViewController.h"
#include "studio/ReadViewController.h"
#include "studio/SaiView.h"
#include "support/AddColor.h"
#include "support/CircleButton.h"
#include "support/Notifications.h"
#include "support/ParamName.h"
#include "support/PhoneSizes.h"

using kit::Rect;
using tamsola::AddColor;
using tamsola::ChooseMusicTableViewCell;
using tamsola::ChooseMusicViewController;

class ChooseMusicTest : public PickersTest {
protected:
    // Row names in the picker's own order, for comparing with serverNames on the same target.
    std::vector<std::string> rowNames(ChooseMusicViewController& picker)
    {
        std::vector<std::string> names;
        for (auto& music : picker.musicArr)
            names.push_back(music->name.text());
        return names;
    }
    // Names from a second, direct GET of the target, in the order the server lists them.
    std::vector<std::string> serverNames(const std::string& target)
    {
        std::vector<std::string> names;
        auto list = serverList(target);
        for (size_t i = 0; i < list.count(); ++i)
            names.push_back(list[i]["name"].text());
        return names;
    }
    // Returns the first record whose name matches exactly; when none does, the test is marked
    // failed and nullptr comes back, so callers assert on it before use.
    std::shared_ptr<tamsola::Slider> record(ChooseMusicViewController& picker, const std::string& name)
    {
        for (auto& music : picker.musicArr) {
            if (music->name.text() == name)
                return music;
        }
        ADD_FAILURE() << "no row " << name;
        return nullptr;
    }
    // The rows whose dot is filled, by name.
    std::vector<std::string> filledDots(ChooseMusicViewController& picker)
    {
        std::vector<std::string> names;
        // Only visible cells are looked at, so a row scrolled out of view never counts as filled.
        for (auto& cell : picker.tableView->visibleCells()) {
            auto row = std::dynamic_pointer_cast<ChooseMusicTableViewCell>(cell);
            EXPECT_NE(row, nullptr);
            // A dot counts as filled when its image is the named image the cell class exposes as
            // filledDot.
            if (row->spotImageView->image() == kit::Image::named(ChooseMusicTableViewCell::filledDot))
                names.push_back(row->musicLabel->text());
        }
        return names;
    }
};

class ChooseMusicAtEverySize : public ChooseMusicTest, public testing::WithParamInterface<kit::Size> { };

TEST_P(ChooseMusicAtEverySize, LaysOutTheListOnEveryPhoneSize)
{
    const kit::Size screen = GetParam();
    launch(screen);
    auto picker = openMusic();
    ASSERT_NE(picker, nullptr);
    // Rows are 60 high with no separators and no insets, adjusted ones included.
    EXPECT_EQ(picker->tableView->rowHeight(), 60);
    EXPECT_EQ(picker->tableView->separatorStyle(), kit::TableViewCellSeparatorStyle::None);
    EXPECT_EQ(picker->tableView->contentInset(), kit::EdgeInsets {});
    EXPECT_EQ(picker->tableView->adjustedContentInset(), kit::EdgeInsets {});

    auto row = std::dynamic_pointer_cast<ChooseMusicTableViewCell>(picker->tableView->cellForRowAtIndexPath({ 0, 0 }));
    ASSERT_NE(row, nullptr);
    double w = row->contentView()->bounds().width();
    EXPECT_EQ(row->contentView()->bounds().height(), 60);
    // Dot and label both centre on the row: 25 + 10/2 = 30 and 20 + 20/2 = 30, half of 60; the
    // label runs from x 40 to the content's right edge.
    EXPECT_EQ(row->spotImageView->frame(), (Rect { 20, 25, 10, 10 }));
    EXPECT_EQ(row->musicLabel->frame(), (Rect { 40, 20, w - 40, 20 }));
    EXPECT_EQ(row->selectionStyle(), kit::TableViewCellSelectionStyle::None);
    // Only the 375-wide instance writes the screenshot, so one file is written per run.
    if (screen.width == 375)
        writeScreenshot("music-375x667.png");
}

// One instance per entry of kit::Screen::phoneSizes, named by screenSizeName.
INSTANTIATE_TEST_SUITE_P(PhoneSizes, ChooseMusicAtEverySize, testing::ValuesIn(kit::Screen::phoneSizes), tamsola::test::screenSizeName);

TEST_F(ChooseMusicTest, ListsAllMusicThenOneStyleThenAllAgain)
{
    launch();
    auto picker = openMusic();
    ASSERT_NE(picker, nullptr);
    // Opening sends exactly one unfiltered list request, and its reply has six entries.
    EXPECT_EQ(targets("/api/musics.json"), std::vector<std::string> { "/api/musics.json" });
    EXPECT_EQ(rowNames(*picker), serverNames("/api/musics.json"));
    EXPECT_EQ(picker->musicArr.size(), 6u);
    EXPECT_EQ(picker->tableView->numberOfRowsInSection(0), 6);

    struct Step {
        const char* style;
        const char* request;
        size_t rows;
    };
    // The order includes a style with no rows and a return to 全部, so the list must both empty and
    // refill.
    const Step steps[] = {
        { "民乐", "/api/musics.json?music_style_id=3", 2 },
        { "摇滚", "/api/musics.json?music_style_id=4", 0 },
        { "古典", "/api/musics.json?music_style_id=1", 2 },
        { "全部", "/api/musics.json", 6 },
        { "轻音乐", "/api/musics.json?music_style_id=2", 2 },
    };
    // The style chosen in the previous step, which each freshly built pop-up must show as
    // selected; nullopt before any choice.
    std::optional<std::string> current;
    for (auto& step : steps) {
        SCOPED_TRACE(step.style);
        // Cleared each round so targets() sees only this step's requests.
        server().clearReceivedRequests();
        tapStyleButton();
        // Each tap of the style button fetches the styles again and builds a new pop-up and cover.
        EXPECT_EQ(targets("/api/music_styles.json"), std::vector<std::string> { "/api/music_styles.json" });
        ASSERT_NE(picker->sai, nullptr);
        ASSERT_NE(picker->cover, nullptr);
        EXPECT_EQ(picker->sai->selectName, current);
        EXPECT_EQ(picker->musicTypeArr.size(), 5u);
        EXPECT_EQ(picker->musicTypeArr.front()->name, kit::Value("全部"));
        if (std::string(step.style) == "古典")
            writeScreenshot("music-styles-375x667.png");

        tap(step.style);
        settle();
        // Choosing a style tears down the pop-up and its cover and leaves no SaiView in the view
        // tree.
        EXPECT_EQ(picker->sai, nullptr);
        EXPECT_EQ(picker->cover, nullptr);
        EXPECT_EQ(driver->viewsOfType<tamsola::SaiView>().size(), 0u);
        // One list request per choice: 全部 sends no music_style_id, the others send their own.
        EXPECT_EQ(targets("/api/musics.json"), std::vector<std::string> { step.request });
        EXPECT_EQ(picker->cir->myLabel->text(), step.style);
        EXPECT_EQ(picker->music_name, std::optional<std::string>(step.style));
        // music_name holds the label in every case, but music_id is set only for a real style, not
        // for 全部.
        EXPECT_EQ(picker->music_id.has_value(), std::string(step.style) != "全部");
        EXPECT_EQ(picker->musicArr.size(), step.rows);
        EXPECT_EQ(rowNames(*picker), serverNames(step.request));
        current = step.style;
    }
}

namespace {

// Faults of the music list and of the styles, the rows then listed and the entries of the style
// pop-up (none: no pop-up).
struct MusicReplyCase {
    const char* what;
    std::optional<standin::Fault::Kind> musicFault;
    std::optional<standin::Fault::Kind> stylesFault;
    size_t rows;
    // Expected number of pop-up entries; nullopt means tapping the style button builds no pop-up.
    std::optional<size_t> popUpEntries;
};

// Lets gtest print a case by its description.
void PrintTo(const MusicReplyCase& c, std::ostream* out)
{
    *out << c.what;
}

// A list reply that is not an array leaves no rows, yet the pop-up still shows five styles; a
// styles reply that is not an array still lists six rows but gives a one-entry pop-up; when both
// fail outright, there are no rows and no pop-up.
const MusicReplyCase musicReplyCases[] = {
    { "a JSON object for the list", standin::Fault::Kind::ObjectForArray, std::nullopt, 0, 5 },
    { "an HTML page for the list", standin::Fault::Kind::HtmlBody, std::nullopt, 0, 5 },
    { "a JSON object for the styles", std::nullopt, standin::Fault::Kind::ObjectForArray, 6, 1 },
    { "no reply and nothing cached", standin::Fault::Kind::ServerError, standin::Fault::Kind::ServerError, 0, std::nullopt },
};

}

class MusicRepliesTest : public ChooseMusicTest, public testing::WithParamInterface<MusicReplyCase> { };

TEST_P(MusicRepliesTest, RepliesThatAreNotListsAndMissingReplies)
{
    const MusicReplyCase& c = GetParam();
    launch();
    // Faults are set after launch but before openMusic, so the picker's first requests already
    // meet them.
    if (c.musicFault)
        server().setFault("/api/musics.json", standin::Fault { *c.musicFault });
    if (c.stylesFault)
        server().setFault("/api/music_styles.json", standin::Fault { *c.stylesFault });
    auto picker = openMusic();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->musicArr.size(), c.rows);
    EXPECT_EQ(picker->tableView->numberOfRowsInSection(0), static_cast<long>(c.rows));
    tapStyleButton();
    // The pop-up exists exactly when the case expects entries, and its count is checked only then.
    EXPECT_EQ(picker->sai != nullptr, c.popUpEntries.has_value());
    if (c.popUpEntries && picker->sai) {
        EXPECT_EQ(picker->sai->musicTypeArr.size(), *c.popUpEntries);
    }
}

INSTANTIATE_TEST_SUITE_P(Replies, MusicRepliesTest, testing::ValuesIn(musicReplyCases),
    [](const testing::TestParamInfo<MusicReplyCase>& info) { return tamsola::test::paramName(info.param.what); });

TEST_F(ChooseMusicTest, TappedRowPlaysItsPreviewAndFillsTheFlow)
{
    launch();
    auto picker = openMusic();
    ASSERT_NE(picker, nullptr);
    // identical() checks that the picker holds the article's display dictionary and the fixture's
    // uploadDic, so the picker's writes are read back through these handles.
    kit::Value finallDic = article->finallDic;
    EXPECT_TRUE(picker->finallDic.identical(finallDic));
    EXPECT_TRUE(picker->uploadDic.identical(uploadDic));
    EXPECT_EQ(filledDots(*picker), std::vector<std::string> {});

    struct Case {
        const char* name;
        const char* fileName;
    };
    // 清晨 is tapped twice in a row: a repeat tap must still build a new player and fetch the file
    // again. fileName is the piece expected inside each record's file_url.
    for (auto& c : { Case { "古筝 小调", "古筝 小调" }, Case { "清晨", "qingchen" }, Case { "清晨", "qingchen" } }) {
        SCOPED_TRACE(c.name);
        auto music = record(*picker, c.name);
        ASSERT_NE(music, nullptr);
        std::string fileUrl = music->file_url.text();
        ASSERT_NE(fileUrl.find(c.fileName), std::string::npos);
        server().clearReceivedRequests();
        // Raw pointer kept only for comparison, to show each tap replaces the player.
        auto* previous = picker->player.get();

        tap(c.name);
        ASSERT_NE(picker->player, nullptr);
        EXPECT_NE(picker->player.get(), previous);
        EXPECT_TRUE(picker->player->isPlaying());
        EXPECT_EQ(kit::AudioSession::sharedInstance().category(), kit::AudioSession::Category::Playback);
        // With the null audio device the stream must leave Loading and reach ReadyToPlay; the
        // player's error is printed if it does not.
        EXPECT_TRUE(runUntil([&] { return picker->player->status() != kit::StreamPlayer::Status::Loading; }));
        EXPECT_EQ(picker->player->status(), kit::StreamPlayer::Status::ReadyToPlay) << picker->player->error();
        // The player asks for the escaped file address on the test server, and the server receives
        // that escaped form, while finallDic keeps the unescaped address.
        EXPECT_EQ(picker->player->url(), serverUrl() + kit::net::escapeAddress(fileUrl));
        EXPECT_EQ(picker->player->currentTime(), 0);
        EXPECT_EQ(targets(fileUrl), std::vector<std::string> { kit::net::escapeAddress(fileUrl) });

        EXPECT_EQ(finallDic["file_url"], kit::Value(serverUrl() + fileUrl));
        EXPECT_EQ(finallDic["musicName"], kit::Value(c.name));
        // music_id goes into uploadDic as the record's number, not as text.
        EXPECT_EQ(uploadDic["music_id"], music->idd);
        EXPECT_TRUE(uploadDic["music_id"].isNumber());
        EXPECT_TRUE(picker->isChoose);
        EXPECT_EQ(filledDots(*picker), std::vector<std::string> { c.name });
    }
    writeScreenshot("music-chosen-375x667.png");
    // After choosing, the display dictionary has gained file_url and musicName beside the article
    // fields, and uploadDic has gained music_id.
    EXPECT_EQ(finallDic.keys(), (std::vector<std::string> { "content", "count", "file_url", "musicName", "name", "title" }));
    EXPECT_EQ(uploadDic.keys(), (std::vector<std::string> { "article_id", "music_id", "student_id" }));

    // Another style empties the dots but keeps the choice.
    tapStyleButton();
    tap("古典");
    settle();
    EXPECT_EQ(filledDots(*picker), std::vector<std::string> {});
    EXPECT_TRUE(picker->isChoose);
    // The last choice, 清晨, survives the style change.
    EXPECT_EQ(finallDic["musicName"], kit::Value("清晨"));
}

TEST_F(ChooseMusicTest, NextStepHandsTheSameDictionariesOn)
{
    launch();
    auto picker = openMusic();
    ASSERT_NE(picker, nullptr);

    // Tapping 月光 starts its preview; 下一步 then pushes the picture picker with the same two
    // dictionaries and pauses that preview.
    tap("月光");
    tap("下一步");
    settle();
    auto pictures = std::dynamic_pointer_cast<tamsola::ChoosePicViewController>(navigation->topViewController());
    ASSERT_NE(pictures, nullptr);
    EXPECT_TRUE(pictures->finallDic.identical(article->finallDic));
    EXPECT_TRUE(pictures->uploadDic.identical(uploadDic));
    EXPECT_FALSE(picker->player->isPlaying());

    // Back on the music picker: paused, as it was left; another row overwrites the choice.
    goBack();
    EXPECT_EQ(navigation->topViewController(), picker);
    EXPECT_FALSE(picker->player->isPlaying());
    // The dot of 月光 is still filled after coming back.
    EXPECT_EQ(filledDots(*picker), std::vector<std::string> { "月光" });
    tap("小溪");
    EXPECT_TRUE(picker->player->isPlaying());
    EXPECT_EQ(article->finallDic["musicName"], kit::Value("小溪"));
    EXPECT_EQ(uploadDic["music_id"], record(*picker, "小溪")->idd);
    tap("下一步");
    settle();
    pictures = std::dynamic_pointer_cast<tamsola::ChoosePicViewController>(navigation->topViewController());
    ASSERT_NE(pictures, nullptr);
    EXPECT_EQ(pictures->finallDic["musicName"], kit::Value("小溪"));

    // Back to the article page: a fresh display dictionary, the upload fields stay.
    goBack();
    goBack();
    EXPECT_EQ(navigation->topViewController(), article);
    // After leaving the picker, the article's display dictionary has no file_url or musicName,
    // while uploadDic still holds the last music_id.
    EXPECT_EQ(article->finallDic.keys(), (std::vector<std::string> { "content", "count", "name", "title" }));
    EXPECT_EQ(uploadDic["music_id"], record(*picker, "小溪")->idd);
    // Once the test's own references are gone and settle() lets queued work run, nothing else may
    // keep the popped picker alive.
    std::weak_ptr<ChooseMusicViewController> gone = picker;
    picker.reset();
    pictures.reset();
    settle();
    EXPECT_TRUE(gone.expired());

    // Opening again yields a fresh picker that shares the new display dictionary, has nothing
    // chosen and shows 全部.
    auto again = openMusic();
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->finallDic.identical(article->finallDic));
    EXPECT_FALSE(again->isChoose);
    EXPECT_EQ(again->cir->myLabel->text(), "全部");
}
