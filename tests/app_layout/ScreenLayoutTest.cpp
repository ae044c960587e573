/*
 * Reaches each app screen by scripted driver steps at every phone size, then checks the final
 * window with layoutViolations. Every finding that the screen's allowances do not cover fails the
 * test. Each case names the role written to the account file, the steps, and the allowances with
 * their reasons. Cases that store data on the server run against a server of their own in a
 * temporary folder, so the shared server's data stays the same for every other case. A screenshot
 * is saved for each screen and size.
 */
#include <cstdlib>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kit/core/Geometry.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/Screen.h"
#include "kit/ui/Window.h"
#include "server/ReadingServer.h"
#include "support/AppFixture.h"
#include "support/LayoutInvariants.h"
#include "support/TemporaryFolder.h"

using tamsola::test::LayoutAllowance;
using Kind = tamsola::test::LayoutAllowance::Kind;

namespace {

// One screen as a user reaches it: the role signed in from the account file ("" for nobody,
// who meets the sign-in screen), the steps from the first screen in the driver's words, and what
// the screen shows on purpose that the layout checks would otherwise report.
struct ScreenCase {
    const char* name;
    const char* role;
    std::vector<std::string> steps;
    std::vector<LayoutAllowance> allowed;
    // The steps store something on the server: they run against a server of their own.
    bool changesTheServer { false };
};

// Steps are lines in the driver's script language. Later screens extend this path with operator+.
const std::vector<std::string> toMusicPicker = { "tap \"静夜思\"", "wait 1", "tap \"开始\\n朗读\"", "wait 1", "settle" };

// Takes a by value so the result is a fresh copy with b appended.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const std::vector<std::string> toPicturePicker = toMusicPicker + std::vector<std::string> { "tap \"春江花月\"", "settle", "tap \"下一步\"", "wait 1", "settle" };
const std::vector<std::string> toModePicker = toPicturePicker + std::vector<std::string> { "tap-at 70 170", "settle", "tap \"下一步\"", "wait 1", "settle" };
const std::vector<std::string> toRecording
    = toModePicker + std::vector<std::string> { "tap \"独自朗读\"", "tap \"开始阅读\"", "settle", "wait 1", "settle", "tap \"同意\"", "wait 1" };

// What several screens share.
const LayoutAllowance barButtons { Kind::OutsideParent, "^TouchView in View$",
    "the search and filter buttons of the home bar are 44 points square 5 points down a 44-point bar, the last one 5 points past its right edge" };
const LayoutAllowance iconAndCaption { Kind::OutsideParent, "^(ImageView|Label \"[^\"]*\") in ImageButtonView$",
    "an icon with its caption keeps the icon 10 points down and the caption under a 40-point square control" };
const LayoutAllowance coverBelowRow { Kind::OutsideParent, "^ImageView in View$",
    "the round cover of a reading card is as high as the row less 8 points, 4 points down: it reaches 1 point below the row" };
const LayoutAllowance timePastCard { Kind::OutsideParent, "^Label \"[0-9: -]+\" in ImageView$",
    "the upload time of a reading card is placed by the width of the row, inside the card, which does not clip: it runs past the card's right edge" };
const LayoutAllowance timeCutAtScreenEdge { Kind::TextCut, "^Label \"[0-9: -]+\" in ImageView$",
    "for the same reason the end of the upload time is cut by the screen's right edge at every size (a defect a user sees, kept as the cell's "
    "frames give it)" };
const LayoutAllowance menuCaptions { Kind::OutsideParent, "^Label \"[^\"]*\" in View$", "the side menu's captions lie under their items" };
const LayoutAllowance allChip { Kind::OutsideParent, "^Label \"全部\" in CircleButton$",
    "the first style chip's caption is 90 points wide from 25 points into a 100-point chip; the short text is centred within the chip" };
// The two leading spaces are part of how the footer's time text is written.
const LayoutAllowance timeOverRateCaption { Kind::TextsOverlap, "^\"  [0-9: -]+\" over \"(评分|未评分)\"$",
    "on 320-point-wide screens the footer's upload time, 130 points in, runs under the rate button's caption" };

const LayoutAllowance rateTimeEllipsis { Kind::TextCut, "^Label \"[0-9: -]+\" in View$",
    "the rated footer's rating time is a quarter of the width less a little, at 13 points: on 375- and 414-point-wide screens its seconds end in an "
    "ellipsis (a defect a user sees, kept as the footer's frames give it)" };

// Role "false" signs in a student and "true" a teacher, as the side menu test shows; "" writes no
// account.
const ScreenCase screens[] = {
    { "SignIn", "", { "expect \"登录\"" }, {} },
    { "Articles", "false", { "expect \"静夜思\"" }, {} },
    { "Recommended", "false", { "tap \"推荐朗读\"", "settle", "wait 1", "expect \"悯农--李绅\"" }, { barButtons, coverBelowRow } },
    { "Rankings", "false", { "tap \"排行榜\"", "settle", "wait 1", "expect \"山居秋暝 & 鸟鸣涧\"" },
        { barButtons,
            { Kind::TextCut, "^Label \"黄鹤楼送孟浩然之广陵\" in View$", "the rank cell's title has a fixed width: a long title ends in an ellipsis on 320-point-wide screens" } } },
    { "SideMenu", "false", { "tap-at 22 42", "wait 1", "expect \"退出登录\"" }, { menuCaptions } },
    { "MyReadings", "false", { "tap-at 22 42", "wait 1", "tap-image icon_recommendation", "settle", "wait 1", "expect \"我的朗读\"" }, { timePastCard, timeCutAtScreenEdge } },
    { "StudentsReadings", "true", { "tap-at 22 42", "wait 1", "tap-image icon_recommendation", "settle", "wait 1", "expect \"学生朗读\"" }, { timePastCard, timeCutAtScreenEdge } },
    { "Search", "false", { "tap \"推荐朗读\"", "wait 1", "tap-image icon_search", "wait 1", "type \"& 鸟鸣涧\"", "settle", "expect \"山居秋暝 & 鸟鸣涧--王维\"" }, { coverBelowRow } },
    { "DetailPageFromSearch", "false",
        { "tap \"推荐朗读\"", "wait 1", "tap-image icon_search", "wait 1", "type \"& 鸟鸣涧\"", "settle", "tap-at 10 200", "settle", "wait 1", "expect \"返回\"" },
        { iconAndCaption, timeOverRateCaption, rateTimeEllipsis } },
    { "RankingFilter", "false", { "tap \"排行榜\"", "settle", "tap-image icon_shaixuan", "wait 1", "settle", "expect \"榜单\"" }, {} },
    { "RecommendedFilter", "true", { "tap \"推荐朗读\"", "settle", "tap-image icon_shaixuan", "wait 1", "settle", "expect \"确定\"" }, {} },
    { "ArticlePage", "false", { "tap \"静夜思\"", "wait 1", "expect \"文章阅读\"" }, {} },
    { "MusicPicker", "false", toMusicPicker + std::vector<std::string> { "expect \"选择音乐\"" }, { allChip } },
    { "PicturePicker", "false", toPicturePicker + std::vector<std::string> { "expect \"选择图片\"" }, { allChip } },
    { "ModePicker", "false", toModePicker + std::vector<std::string> { "expect \"模式选择\"" }, {} },
    { "Recording", "false", toRecording + std::vector<std::string> { "expect \"床前明月光\"" }, {} },
    { "RecordingReview", "false", toRecording + std::vector<std::string> { "tap-image icon_microphone_2", "wait 3", "tap-image iconfont-tingzhi-2", "wait 1", "expect \"重录\"" },
        { iconAndCaption } },
    { "DetailPageTeacher", "true", { "tap \"推荐朗读\"", "settle", "tap \"悯农--李绅\"", "settle", "wait 1", "expect \"评分\"" }, { iconAndCaption, timeOverRateCaption } },
    { "RatingSheet", "true", { "tap \"推荐朗读\"", "settle", "tap \"悯农--李绅\"", "settle", "wait 1", "tap-image iconfont-shixinxingxing", "wait 1", "expect \"请为这次朗读评分\"" },
        { iconAndCaption, timeOverRateCaption } },
    { "SignInTyping", "", { "tap \"账号\"", "type \"s1001\"", "wait 1", "expect \"s1001\"" }, {} },
    { "StylePopUp", "false", toMusicPicker + std::vector<std::string> { "tap \"全部\"", "settle", "wait 1", "expect \"古典\"" }, { allChip } },
    { "FilterChoiceList", "false", { "tap \"排行榜\"", "settle", "tap-image icon_shaixuan", "wait 1", "settle", "tap-at 160 264", "settle", "wait 1", "expect \"东城区\"" }, {} },
    { "CommentEditor", "false",
        toRecording
            + std::vector<std::string> { "tap-image icon_microphone_2", "wait 3", "tap-image iconfont-tingzhi-2", "wait 1", "tap \"上传\"", "tap \"上传\"", "settle",
                "wait 1", "tap \"确定\"", "wait 1", "type \"读得很开心\"", "expect \"发布\"" },
        { iconAndCaption }, true },
    { "DetailPageStudent", "false", { "tap \"推荐朗读\"", "settle", "tap \"悯农--李绅\"", "settle", "wait 1", "expect \"未评分\"" }, { iconAndCaption, timeOverRateCaption } },
};

void PrintTo(const ScreenCase& screen, std::ostream* out)
{
    *out << screen.name;
}

// Turns a size into a name such as "375x667" for screenshots and test names.
std::string sizeName(kit::Size size)
{
    return std::to_string(int(size.width)) + "x" + std::to_string(int(size.height));
}

}

// Every screen at every phone size, reached by taps against the stand-in server: each view
// inside its parent or clipped by it, no two texts over each other and every label's text whole,
// unless the screen's table says why it is meant so.
class ScreenLayoutTest : public AppFixture, public testing::WithParamInterface<std::tuple<ScreenCase, kit::Size>> {
protected:
    // Tears down the app before stopping its own server, so the app is gone before the server it
    // used.
    void TearDown() override
    {
        AppFixture::TearDown();
        if (m_ownServer)
            m_ownServer->stop();
    }
    void useServerOfItsOwn()
    {
        // The folder is declared before the server, so the server is destroyed first. Logging is
        // turned off, and the app is pointed at this server's URL, which must happen before
        // launch.
        m_ownData.emplace("tamsola-server-");
        m_ownServer = std::make_unique<standin::ReadingServer>();
        m_ownServer->setLogging(false);
        m_ownServer->start(m_ownData->path());
        useServerUrl(m_ownServer->baseUrl());
    }

private:
    std::optional<TemporaryFolder> m_ownData;
    std::unique_ptr<standin::ReadingServer> m_ownServer;
};

TEST_P(ScreenLayoutTest, ViewsInsideTextsApartAndWhole)
{
    const auto& [screen, size] = GetParam();
    // The server and the account have to be in place before launch, which reads them.
    if (screen.changesTheServer)
        useServerOfItsOwn();
    if (*screen.role)
        writeSampleAccount(screen.role);
    launch(size);
    ASSERT_TRUE(settle());
    for (const auto& step : screen.steps) {
        std::string error;
        // runLine fills error when a step fails, and the test stops at that step.
        ASSERT_TRUE(driver().runLine(step, error)) << step << ": " << error;
    }
    ASSERT_TRUE(settle());
    // Three more seconds let timed work, such as the grade strip's two-second reload, finish
    // before the screenshot and the check.
    driver().advance(3);
    writeScreenshot(std::string("layout-") + screen.name + "-" + sizeName(size) + ".png");
    ASSERT_NE(driver().window(), nullptr);
    auto violations = tamsola::test::layoutViolations(*driver().window(), screen.allowed);
    // Each violation is its own failure, so every one is reported.
    for (auto& violation : violations)
        ADD_FAILURE() << violation;
}

// Every screen runs at every size, in tests named like "SideMenu_320x568".
INSTANTIATE_TEST_SUITE_P(EveryScreen, ScreenLayoutTest, testing::Combine(testing::ValuesIn(screens), testing::ValuesIn(kit::Screen::phoneSizes)),
    [](const testing::TestParamInfo<ScreenLayoutTest::ParamType>& info) {
        return std::string(std::get<0>(info.param).name) + "_" + sizeName(std::get<1>(info.param));
    });
