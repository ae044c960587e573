/*
 * Runs the same style pop-up and layout tests against both the music picker and the picture
 * picker, which share StylePickerViewController. A PickerCase holds one picker's endpoints,
 * expected style counts and texts. StylePickerTest drives the chosen picker through the
 * PickersTest fixture: launch, the open helpers, taps, settle and the server's recorded requests.
 * The free list() and the static helpers cast down to the concrete controller to reach its list
 * and choice fields. A second suite crosses both pickers with every size in
 * kit::Screen::phoneSizes to check frames that depend on the screen.
 */
#include "PickersTest.h"

#include <optional>
#include <ostream>
#include <string>

#include "kit/core/NotificationCenter.h"
#include "kit/render/Image.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/Button.h"
#include "kit/ui/Control.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationItem.h"
#include "kit/ui/Screen.h"
#include "models/Music.h"
#include "studio/ChooseMusicViewController.h"
#include "studio/ChoosePicViewController.h"
#include "studio/SaiView.h"
#include "support/AddColor.h"
#include "support/CircleButton.h"
#include "support/Notifications.h"

using kit::Rect;
using tamsola::ChooseMusicViewController;
using tamsola::ChoosePicViewController;
using tamsola::StylePickerViewController;

namespace {

// What the music and the picture picker share, with each one's endpoints, sample styles and
// texts: the style pop-up from the style button to the choice, and the footer's "下一步".
struct PickerCase {
    const char* name;
    // Selects openPictures over openMusic in the fixture.
    bool pictures;
    const char* stylesPath;
    const char* listPath;
    // Entries of the pop-up over the sample styles, "全部" first.
    size_t styles;
    // The sample style the test taps and posts, with styleId as the id text the pop-up sends for
    // it.
    const char* style;
    const char* styleId;
    // The first list request for that style, and for all styles.
    const char* filtered;
    // For the pictures case, this first unfiltered request carries page=1 like the filtered one.
    const char* unfiltered;
    // The alert message shown when 下一步 is tapped with nothing chosen.
    const char* noChoiceMessage;
    // The expected text of the navigation bar's title label.
    const char* title;
};

// Lets gtest print a case by its name in failure messages instead of as raw bytes.
void PrintTo(const PickerCase& c, std::ostream* out)
{
    *out << c.name;
}

// The picture list filters on background_imgs_style_id where music uses music_style_id. The counts
// 5 and 4 include 全部, so the sample data offers four and three styles.
const PickerCase pickerCases[] = {
    { "Music", false, "/api/music_styles.json", "/api/musics.json", 5, "民乐", "3", "/api/musics.json?music_style_id=3", "/api/musics.json",
        "请选择一个背景音乐", "选择音乐" },
    { "Pictures", true, "/api/photo_styles.json", "/api/photo.json", 4, "风景", "1", "/api/photo.json?background_imgs_style_id=1&page=1",
        "/api/photo.json?page=1", "请选择一个背景图片", "选择图片" },
};

// The music list or the picture grid.
kit::View* list(StylePickerViewController& picker)
{
    // A picker of neither kind makes the reference cast below throw std::bad_cast rather than
    // return null.
    if (auto* music = dynamic_cast<ChooseMusicViewController*>(&picker))
        return music->tableView.get();
    return dynamic_cast<ChoosePicViewController&>(picker).collectionView.get();
}

}

class StylePickerTest : public PickersTest, public testing::WithParamInterface<PickerCase> {
protected:
    // launch() runs before either open helper; the case parameter decides which helper.
    std::shared_ptr<StylePickerViewController> open()
    {
        launch();
        if (GetParam().pictures)
            return openPictures();
        return openMusic();
    }
    // The field compared here with the chosen style is music_name or pic_name, depending on the
    // controller type.
    static std::optional<std::string> chosenName(StylePickerViewController& picker)
    {
        if (auto* music = dynamic_cast<ChooseMusicViewController*>(&picker))
            return music->music_name;
        return dynamic_cast<ChoosePicViewController&>(picker).pic_name;
    }
    static std::optional<std::string> chosenId(StylePickerViewController& picker)
    {
        if (auto* music = dynamic_cast<ChooseMusicViewController*>(&picker))
            return music->music_id;
        return dynamic_cast<ChoosePicViewController&>(picker).pic_id;
    }
    // The number of loaded entries, used to compare the list before and after filtering.
    static size_t rows(StylePickerViewController& picker)
    {
        if (auto* music = dynamic_cast<ChooseMusicViewController*>(&picker))
            return music->musicArr.size();
        return dynamic_cast<ChoosePicViewController&>(picker).picArr.size();
    }
};

// The pop-up opens over a dimming cover with the current style marked; the cover closes it
// without a request; a choice announced while it is closed is not taken; a style chosen in it
// becomes the picker's and narrows the list, and "全部" widens it again.
TEST_P(StylePickerTest, StylePopUpMarksTheCurrentStyleAndTakesTheChoice)
{
    const PickerCase& c = GetParam();
    auto picker = open();
    ASSERT_NE(picker, nullptr);
    // The unfiltered row count, compared later once 全部 is chosen again.
    size_t allRows = rows(*picker);

    // Clearing first means only the requests caused by the style button are checked.
    server().clearReceivedRequests();
    tapStyleButton();
    EXPECT_EQ(targets(c.stylesPath), std::vector<std::string> { c.stylesPath });
    ASSERT_NE(picker->sai, nullptr);
    ASSERT_NE(picker->cover, nullptr);
    // A first opening has no current style, so selectName is empty rather than 全部.
    EXPECT_FALSE(picker->sai->selectName.has_value());
    EXPECT_EQ(picker->sai->musicTypeArr.size(), c.styles);
    EXPECT_EQ(picker->sai->musicTypeArr.front()->name, kit::Value("全部"));
    // The pop-up is centred on a 375 by 667 view: (375 - 261) / 2 = 57 and (667 - 276) / 2 =
    // 195.5.
    EXPECT_EQ(picker->sai->frame(), (Rect { 57, 195.5, 261, 276 }));
    EXPECT_EQ(picker->cover->frame(), picker->view()->bounds());
    EXPECT_EQ(picker->cover->backgroundColor(), (kit::Color { 0, 0, 0, 0.5 }));
    // The pop-up is the top subview and the cover sits right under it, so any tap outside the
    // pop-up lands on the cover.
    EXPECT_EQ(picker->view()->subviews().back(), picker->sai);
    EXPECT_EQ(picker->view()->subviews()[picker->view()->subviews().size() - 2], picker->cover);

    server().clearReceivedRequests();
    // The point (20, 150) is left of the pop-up's x of 57, so the tap hits the cover. Closing must
    // drop both views and send no request.
    driver->tapAt({ 20, 150 });
    settle();
    EXPECT_EQ(picker->sai, nullptr);
    EXPECT_EQ(picker->cover, nullptr);
    EXPECT_EQ(driver->viewsOfType<tamsola::SaiView>().size(), 0u);
    EXPECT_TRUE(server().receivedRequests().empty());
    EXPECT_EQ(picker->cir->myLabel->text(), "全部");
    EXPECT_FALSE(chosenName(*picker).has_value());

    // A choice posted while no pop-up is open must be ignored: no list request, unchanged chip
    // text and unchanged rows.
    auto choice = kit::Value::dictionary();
    choice.set("id", c.styleId);
    choice.set("name", c.style);
    kit::NotificationCenter::defaultCenter().post(tamsola::notification::styleChosen, choice);
    settle();
    EXPECT_TRUE(server().receivedRequests().empty());
    EXPECT_EQ(picker->cir->myLabel->text(), "全部");
    EXPECT_EQ(rows(*picker), allRows);

    tapStyleButton();
    // The clear comes after the styles request, so only the list request caused by the choice is
    // recorded.
    server().clearReceivedRequests();
    tap(c.style);
    settle();
    EXPECT_EQ(picker->sai, nullptr);
    EXPECT_EQ(picker->cover, nullptr);
    EXPECT_EQ(driver->viewsOfType<tamsola::SaiView>().size(), 0u);
    EXPECT_EQ(picker->cir->myLabel->text(), c.style);
    EXPECT_EQ(chosenName(*picker), std::optional<std::string>(c.style));
    EXPECT_EQ(chosenId(*picker), std::optional<std::string>(c.styleId));
    // The choice narrows the list with exactly one request, the filtered one.
    EXPECT_EQ(targets(c.listPath), std::vector<std::string> { c.filtered });

    tapStyleButton();
    ASSERT_NE(picker->sai, nullptr);
    // Reopening marks the style chosen last.
    EXPECT_EQ(picker->sai->selectName, std::optional<std::string>(c.style));
    server().clearReceivedRequests();
    tap("全部");
    settle();
    // Choosing 全部 clears the id and sends the list request without a style parameter.
    EXPECT_FALSE(chosenId(*picker).has_value());
    EXPECT_EQ(picker->cir->myLabel->text(), "全部");
    EXPECT_EQ(targets(c.listPath), std::vector<std::string> { c.unfiltered });
    EXPECT_EQ(rows(*picker), allRows);

    tapStyleButton();
    ASSERT_NE(picker->sai, nullptr);
    // After 全部 is chosen, the mark is the name 全部 itself, unlike the empty selectName of a first
    // opening.
    EXPECT_EQ(picker->sai->selectName, std::optional<std::string>("全部"));
    // Calls the cover's action directly instead of tapping it.
    picker->coverClick();
    EXPECT_EQ(driver->viewsOfType<tamsola::SaiView>().size(), 0u);
}

TEST_P(StylePickerTest, StylesReplyThatIsNoListOffersOnlyAll)
{
    const PickerCase& c = GetParam();
    auto picker = open();
    ASSERT_NE(picker, nullptr);
    // ObjectForArray makes the styles endpoint answer with an object where a list is expected. The
    // pop-up still opens, offering just 全部, as stylesFromReply does for a lone object.
    server().setFault(c.stylesPath, standin::Fault { standin::Fault::Kind::ObjectForArray });
    tapStyleButton();
    ASSERT_NE(picker->sai, nullptr);
    ASSERT_EQ(picker->sai->musicTypeArr.size(), 1u);
    EXPECT_EQ(picker->sai->musicTypeArr[0]->name, kit::Value("全部"));
}

TEST_P(StylePickerTest, OverlappingStyleRequestsLeaveOnePopUp)
{
    const PickerCase& c = GetParam();
    auto picker = open();
    ASSERT_NE(picker, nullptr);
    // The one-second delay keeps earlier requests in flight while the later calls start theirs.
    standin::Fault slow { standin::Fault::Kind::Delay };
    slow.delaySeconds = 1;
    server().setFault(c.stylesPath, slow);
    server().clearReceivedRequests();
    // Three direct calls of fenlei without a sender, each sending its own styles request.
    picker->fenlei(nullptr);
    picker->fenlei(nullptr);
    picker->fenlei(nullptr);
    settle();
    // All three requests go out, yet only one pop-up and one cover remain after they answer.
    EXPECT_EQ(targets(c.stylesPath).size(), 3u);
    EXPECT_EQ(driver->viewsOfType<tamsola::SaiView>().size(), 1u);
    // Covers are counted as subviews that are Controls but not Buttons, which leaves the footer
    // button out.
    size_t covers = 0;
    for (auto& view : picker->view()->subviews())
        covers += std::dynamic_pointer_cast<kit::Control>(view) && !std::dynamic_pointer_cast<kit::Button>(view) ? 1 : 0;
    EXPECT_EQ(covers, 1u);
    picker->coverClick();
    EXPECT_EQ(driver->viewsOfType<tamsola::SaiView>().size(), 0u);
}

TEST_P(StylePickerTest, NextStepWithoutAChoiceAsksForOne)
{
    const PickerCase& c = GetParam();
    auto picker = open();
    ASSERT_NE(picker, nullptr);
    tap("下一步");
    settle();
    // The alert carries the picker's own message, the title 提示 and a single 好 button. Dismissing
    // it leaves the picker on top of the navigation stack.
    ASSERT_TRUE(driver->expectAlert(c.noChoiceMessage));
    auto alert = kit::AlertView::visibleAlert();
    EXPECT_EQ(alert->title(), "提示");
    EXPECT_EQ(alert->numberOfButtons(), 1);
    EXPECT_EQ(alert->buttonTitleAtIndex(0), "好");
    tap("好");
    settle();
    EXPECT_EQ(kit::AlertView::visibleAlert(), nullptr);
    EXPECT_EQ(navigation->topViewController(), picker);
}

INSTANTIATE_TEST_SUITE_P(Pickers, StylePickerTest, testing::ValuesIn(pickerCases),
    [](const testing::TestParamInfo<PickerCase>& info) { return std::string(info.param.name); });

// Each parameter pairs a picker case with a phone screen size.
class StylePickerAtEverySize : public PickersTest, public testing::WithParamInterface<std::tuple<PickerCase, kit::Size>> { };

// The frame both pickers share: the title, the style strip with its chip under the bar, the list
// between the strip and the green "下一步" footer.
TEST_P(StylePickerAtEverySize, TitleStyleStripListAndFooter)
{
    const auto& [c, screen] = GetParam();
    // Launches at the parameter's size, unlike open(), which calls launch() with no arguments.
    launch(screen);
    std::shared_ptr<StylePickerViewController> picker;
    if (c.pictures)
        picker = openPictures();
    else
        picker = openMusic();
    ASSERT_NE(picker, nullptr);
    double W = screen.width;
    double H = screen.height;
    EXPECT_EQ(picker->view()->bounds(), (Rect { 0, 0, W, H }));
    auto title = std::dynamic_pointer_cast<kit::Label>(picker->navigationItem().titleView());
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), c.title);
    EXPECT_EQ(title->textColor(), kit::Color::white());
    EXPECT_EQ(title->frame().height(), 20);
    EXPECT_EQ(picker->view()->backgroundColor(), tamsola::AddColor::readBgColor());
    EXPECT_FALSE(navigation->isNavigationBarHidden());
    EXPECT_FALSE(picker->automaticallyAdjustsScrollViewInsets());

    // The list has 7-point side margins and runs from y 115 to 51 points above the bottom. For 375
    // by 667 this gives 361 by 501 (375 - 14 and 667 - 166).
    EXPECT_EQ(list(*picker)->frame(), (Rect { 7, 115, W - 14, H - 166 }));
    // The 44-point strip starts at 64 and ends at 108, so the list begins 7 points below it at
    // 115.
    EXPECT_EQ(picker->headerImageView->frame(), (Rect { 0, 64, W, 44 }));
    EXPECT_EQ(picker->headerImageView->backgroundColor(), tamsola::AddColor::readBgColor());
    EXPECT_TRUE(picker->headerImageView->isUserInteractionEnabled());
    // The chip is placed in the strip's coordinates, 20 points in and 9 down.
    EXPECT_EQ(picker->cir->frame(), (Rect { 20, 9, 100, 34 }));
    EXPECT_EQ(picker->cir->bgImageView->backgroundColor(), tamsola::AddColor::navGreen());
    EXPECT_EQ(picker->cir->bgImageView->cornerRadius(), 15);
    EXPECT_EQ(picker->cir->myLabel->frame(), (Rect { 25, 5, 90, 24 }));
    EXPECT_EQ(picker->cir->myLabel->text(), "全部");
    EXPECT_EQ(picker->cir->myLabel->textColor(), kit::Color::white());
    EXPECT_EQ(picker->spotView->frame(), (Rect { 65, 12, 10, 10 }));
    // The triangle is a subview of the chip, so it moves with the chip.
    EXPECT_EQ(picker->spotView->superview(), picker->cir.get());
    EXPECT_EQ(picker->spotView->image(), kit::Image::named("icon_triangle"));
    // The footer is 44 points tall and leaves 7 points under it: y = H - 51, which is 616 for a
    // height of 667.
    EXPECT_EQ(picker->footerButton->frame(), (Rect { 7, H - 51, W - 14, 44 }));
    EXPECT_EQ(picker->footerButton->backgroundColor(), tamsola::AddColor::navGreen());
    EXPECT_EQ(picker->footerButton->currentTitle(), "下一步");
}

// Every pair of picker and phone size, with test names such as Music_375x667.
INSTANTIATE_TEST_SUITE_P(PickersAndSizes, StylePickerAtEverySize, testing::Combine(testing::ValuesIn(pickerCases), testing::ValuesIn(kit::Screen::phoneSizes)),
    [](const testing::TestParamInfo<StylePickerAtEverySize::ParamType>& info) {
        kit::Size size = std::get<1>(info.param);
        return std::string(std::get<0>(info.param).name) + "_" + std::to_string(int(size.width)) + "x" + std::to_string(int(size.height));
    });
