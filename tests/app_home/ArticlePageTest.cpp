/*
 * Tests the article reading page pushed from the home screen. The fixture's open() hands a
 * ReadViewController an article, the home flow's upload dictionary and a user of a given teacher
 * role, pushes it without animation and settles; row() then fetches its table cells. Parameterised
 * cases check the text row's height and label placement by text length and screen size, every line
 * of every sample article at every phone size, and the blurred, consistently repainted text under
 * the translucent bar. Other tests cover the title row against name length, the white-on-dark
 * form, the start button by role and network flag, and which flow dictionaries are shared and
 * which are rebuilt on each appearance.
 */
#include "HomeTest.h"

#include "app/AppDelegate.h"
#include "home/MainViewController.h"
#include "kit/render/Image.h"
#include "kit/render/TextLayout.h"
#include "kit/store/UserDefaults.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationBar.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/ViewRenderer.h"
#include "kit/ui/Window.h"
#include "models/Login.h"
#include "models/Slider.h"
#include "server/SampleArticles.h"
#include "studio/ReadContentTableViewCell.h"
#include "studio/ReadTableViewCell.h"
#include "studio/ReadViewController.h"
#include "support/AddColor.h"
#include "support/CircleButton.h"
#include "support/LayoutInvariants.h"
#include "support/PhoneSizes.h"
#include "support/RepaintCheck.h"

using kit::f32;
using kit::Rect;
using tamsola::AddColor;
using tamsola::ReadContentTableViewCell;
using tamsola::ReadTableViewCell;
using tamsola::ReadViewController;

namespace {

// Height of the text in the 18-point system font at the given width, with 10000 as a height that
// never limits it; the expected row height is built from this, while the label itself is set in 17
// points.
double measured(const std::string& text, double width)
{
    return kit::TextLayout::measure(text, kit::Font::systemFont(18), { width, 10000 }).height;
}

// The user always has id 4; is_teacher is set only for a non-nil value, so a nil argument stands
// for a user dictionary that lacks the key rather than one holding a null.
std::shared_ptr<tamsola::Login> userWithRole(const kit::Value& isTeacher)
{
    auto dic = kit::Value::dictionary();
    dic.set("id", 4);
    if (!isTeacher.isNil())
        dic.set("is_teacher", isTeacher);
    return tamsola::Login::initWithDic(dic);
}

}

class ArticlePageTest : public HomeTest {
protected:
    // Every input is set before the push, and settling lets layout and any requests finish before
    // the caller checks anything. The default role is the text "false".
    std::shared_ptr<ReadViewController> open(std::shared_ptr<tamsola::Slider> article, const kit::Value& isTeacher = kit::Value("false"))
    {
        auto page = kit::make<ReadViewController>();
        page->setRead(std::move(article));
        page->setUploadDic(uploadDic());
        page->setAlogin(userWithRole(isTeacher));
        navigation()->pushViewController(page, kit::Animated::No);
        driver().settle();
        return page;
    }
    // Undoes open(); tests that loop over cases call it before opening the next page.
    void close()
    {
        navigation()->popViewController(kit::Animated::No);
        driver().settle();
    }
    // Null when the cell at that row of section 0 is not of type Cell, so callers assert non-null
    // before using it.
    template<typename Cell>
    std::shared_ptr<Cell> row(ReadViewController& page, long index)
    {
        return std::dynamic_pointer_cast<Cell>(page.tableView->cellForRowAtIndexPath({ 0, index }));
    }
};

namespace {

// An article text of a given length on one screen size, with what the row and its label make of
// it: extra row height, how far the label is lifted, and whether the text is centred.
struct TextRowCase {
    kit::Size size;
    size_t length;
    // Points added to the 18-point measure to give the expected height of the text row.
    double extraHeight;
    // How far the label is moved up: its y is expected to be -lift.
    double lift;
    bool centred;
    // The lift would take the first line out of the row: the label stops short of it.
    bool liftStopsAtTheFirstLine { false };
};

// Lets googletest print a case as size and length in failure messages.
void PrintTo(const TextRowCase& c, std::ostream* out)
{
    *out << c.size.width << "x" << c.size.height << ", " << c.length << " characters";
}

// Each entry gives screen, length, extra height, lift and centring. For example, at 320x480 a
// 501-character text gets 50 extra points and no lift, while at 375x667 there is no extra height
// but a lift of 10 from 498 characters and 30 from 1501. Only the 199-character texts are centred,
// and at 414x736 with 1501 characters the lift of 20 is cut short at the first line.
const TextRowCase textRowCases[] = {
    { { 320, 480 }, 199, 0, 0, true },
    { { 320, 480 }, 200, 0, 0, false },
    { { 320, 480 }, 500, 0, 0, false },
    { { 320, 480 }, 501, 50, 0, false },
    { { 320, 480 }, 1501, 50, 0, false },
    { { 320, 568 }, 500, 0, 0, false },
    { { 320, 568 }, 501, 50, 0, false },
    { { 320, 568 }, 1501, 50, 0, false },
    { { 375, 667 }, 199, 0, 0, true },
    { { 375, 667 }, 497, 0, 0, false },
    { { 375, 667 }, 498, 0, 10, false },
    { { 375, 667 }, 501, 0, 10, false },
    { { 375, 667 }, 1500, 0, 10, false },
    { { 375, 667 }, 1501, 0, 30, false },
    { { 414, 736 }, 200, 0, 0, false },
    { { 414, 736 }, 1500, 0, 0, false },
    { { 414, 736 }, 1501, 0, 20, false, true },
};

}

// Combines the page helpers with one TextRowCase per test.
class ArticleTextRowTest : public ArticlePageTest, public testing::WithParamInterface<TextRowCase> { };

TEST_P(ArticleTextRowTest, TextRowHeightAndPlacementFollowTheTextLengthAndScreen)
{
    const TextRowCase& c = GetParam();
    // The home screen is shown at the case's size, so every width below derives from it.
    showHomeAndSettle(c.size);
    double W = c.size.width;
    auto article = articleWithLengths(c.length);
    auto page = open(article);
    std::string text = article->content.text();
    // Case lengths count UTF-16 code units, so the generated article must have exactly that many.
    ASSERT_EQ(kit::utf16Length(text), c.length);

    // The title row is always 80 points high.
    EXPECT_DOUBLE_EQ(page->tableView->rectForRowAtIndexPath({ 0, 0 }).height(), 80);
    double labelText = kit::TextLayout::measure(text, kit::Font::systemFont(17), { W - 34, 10000 }).height;
    // The text row is the 18-point measure at full width plus the case's extra height, but never
    // lower than the 17-point label at W - 34, so the row always holds the label's whole text.
    EXPECT_DOUBLE_EQ(page->tableView->rectForRowAtIndexPath({ 0, 1 }).height(), std::max(measured(text, W) + c.extraHeight, labelText));

    // Brings the text row to the top so its cell exists and has been laid out before it is read.
    page->tableView->scrollToRowAtIndexPath({ 0, 1 }, kit::TableViewScrollPosition::Top, kit::Animated::No);
    driver().layout();
    auto cell = row<ReadContentTableViewCell>(*page, 1);
    ASSERT_NE(cell, nullptr);
    double w = cell->contentView()->bounds().width();
    double h = cell->contentView()->bounds().height();
    EXPECT_EQ(w, W);
    // The label: 20 points in, 34 points narrower than the row, lifted by the given amount,
    // inside the row and showing every line of its text.
    Rect label = cell->contentLabel->frame();
    EXPECT_EQ(label.x(), 20);
    EXPECT_EQ(label.width(), w - 34);
    // Here the label is moved up, but by less than the full lift.
    if (c.liftStopsAtTheFirstLine) {
        EXPECT_LT(label.y(), 0);
        EXPECT_GT(label.y(), -c.lift);
    } else {
        EXPECT_EQ(label.y(), -c.lift);
    }
    // A tiny tolerance absorbs floating-point rounding in the bottom edge.
    EXPECT_LE(label.maxY(), h + 1e-9);
    // Only views matching "^Label" may leave their parent; any other layout violation fails the
    // test.
    const tamsola::test::LayoutAllowance lifted { tamsola::test::LayoutAllowance::Kind::OutsideParent, "^Label", "a long text is lifted by the given amount" };
    for (auto& violation : tamsola::test::layoutViolations(*cell, { lifted }))
        ADD_FAILURE() << violation;
    EXPECT_EQ(cell->contentLabel->textAlignment(), c.centred ? kit::TextAlignment::Center : kit::TextAlignment::Left);
    EXPECT_EQ(cell->contentLabel->numberOfLines(), 0);
    EXPECT_EQ(cell->contentLabel->text(), text);
    // The white card is inset 7 points on each side and spans the row's full height.
    EXPECT_EQ(cell->bgImageView->frame(), (Rect { 7, 0, w - 14, h }));
    EXPECT_EQ(cell->bgImageView->backgroundColor(), kit::Color::white());
    EXPECT_EQ(cell->contentView()->backgroundColor(), AddColor::readBgColor());
}

// Names instances like "375x667_498chars".
INSTANTIATE_TEST_SUITE_P(LengthsAndSizes, ArticleTextRowTest, testing::ValuesIn(textRowCases), [](const testing::TestParamInfo<TextRowCase>& info) {
    return std::to_string(int(info.param.size.width)) + "x" + std::to_string(int(info.param.size.height)) + "_" + std::to_string(info.param.length)
        + "chars";
});

// Calls the static labelFrame directly, with no page or table. slack is half the gap between the
// 18-point row measure and the 17-point text height, i.e. how far the label can rise before its
// first line leaves the row.
TEST(ArticleTextLabel, KeepsItsPlaceWhereTheRowHoldsItAndStaysInsideOtherwise)
{
    std::string text = articleWithLengths(600)->content.text();
    kit::Font font = kit::Font::systemFont(17);
    double w = 375;
    // The row measure uses the card's inner width w - 14, while the label lays out at w - 34.
    double measuredHeight = measured(text, w - 14);
    double whole = kit::TextLayout::measure(text, font, { w - 34, 10000 }).height;
    ASSERT_LT(whole, measuredHeight) << "17-point lines are lower than 18-point ones";
    double slack = (measuredHeight - whole) / 2;
    // Preconditions: the row must be taller than the label's text, and slack must exceed 10 so the
    // 10-point lift cases fit inside it.
    ASSERT_GT(slack, 10);
    struct Case {
        const char* what;
        double row;
        double lift;
        Rect frame;
    };
    // Expected frames: x is 20 and width w - 34 throughout. The height follows the row only when
    // the row is lower than the measure; a taller row still gets measuredHeight. The lift is cut
    // to the slack: a lift of slack + 30 yields y = -slack, and in a row of whole + 4 the slack is
    // (whole + 4 - whole) / 2 = 2, so a lift of 10 yields y = -2.
    const Case cases[] = {
        { "a row as high as the text", measuredHeight, 0, { 20, 0, w - 34, measuredHeight } },
        { "a lifted text", measuredHeight, 10, { 20, -10, w - 34, measuredHeight } },
        { "a taller row", measuredHeight + 100, 10, { 20, -10, w - 34, measuredHeight } },
        { "a lift past the first line", measuredHeight, slack + 30, { 20, -slack, w - 34, measuredHeight } },
        { "a row lower than the label", whole + 4, 0, { 20, 0, w - 34, whole + 4 } },
        { "a row lower than the label, lifted", whole + 4, 10, { 20, -2, w - 34, whole + 4 } },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto frame = ReadContentTableViewCell::labelFrame(text, font, { w, c.row }, c.lift);
        EXPECT_EQ(frame.x(), c.frame.x());
        // y and height come from subtraction and halving, so they are compared within a tolerance,
        // while x and width are compared exactly.
        EXPECT_NEAR(frame.y(), c.frame.y(), 1e-9);
        EXPECT_EQ(frame.width(), c.frame.width());
        EXPECT_NEAR(frame.height(), c.frame.height(), 1e-9);
    }
}

// The parameter is a phone screen size.
class ArticlePageAtEverySize : public ArticlePageTest, public testing::WithParamInterface<kit::Size> { };

TEST_P(ArticlePageAtEverySize, EveryLineOfEverySampleArticleLiesInsideItsRow)
{
    const kit::Size size = GetParam();
    showHomeAndSettle(size);
    // SCOPED_TRACE puts the size and title of the failing sample in each failure message.
    for (auto& sample : standin::sampleArticles()) {
        SCOPED_TRACE(testing::Message() << size.width << "x" << size.height << " " << sample.title);
        // The article dictionary has the same fields as the article records the page is given
        // elsewhere.
        auto dic = kit::Value::dictionary();
        dic.set("id", 1);
        dic.set("title", sample.title);
        dic.set("name", sample.author);
        dic.set("content", sample.content);
        dic.set("count", sample.count);
        auto page = open(tamsola::Slider::initWithDic(dic));
        // Scrolling to the bottom of the text row lays out its last lines.
        page->tableView->scrollToRowAtIndexPath({ 0, 1 }, kit::TableViewScrollPosition::Bottom, kit::Animated::No);
        driver().layout();
        auto cell = row<ReadContentTableViewCell>(*page, 1);
        ASSERT_NE(cell, nullptr);
        double rowHeight = cell->contentView()->bounds().height();
        // The cell's height must match the table's own rect for the row.
        ASSERT_DOUBLE_EQ(rowHeight, page->tableView->rectForRowAtIndexPath({ 0, 1 }).height());
        auto& label = *cell->contentLabel;
        auto frame = label.frame();
        EXPECT_LE(frame.maxY(), rowHeight + 1e-9);

        // The label centres the lines it has room for; they start inside the row.
        auto drawn = kit::TextLayout::measureLines(sample.content, label.font(), frame.size, 0, kit::LineBreakMode::WordWrap);
        EXPECT_GE(frame.y() + (frame.height() - drawn.height) / 2, -1e-9);
        // The row holds the label's whole text, and the label shows all of it.
        EXPECT_EQ(label.font(), kit::Font::systemFont(ReadContentTableViewCell::labelFontSize));
        double whole = kit::TextLayout::measure(sample.content, label.font(), { frame.width(), 10000 }).height;
        EXPECT_LE(whole, rowHeight + 1e-9);
        // When the drawn height equals the unbounded height, no line has been cut off.
        EXPECT_DOUBLE_EQ(drawn.height, whole);
        // One sample is also saved as a screenshot for each size.
        if (sample.title == "长恨歌 琵琶行")
            writeScreenshot(kit::format("article-end-%ldx%ld.png", static_cast<long>(size.width), static_cast<long>(size.height)));
        close();
    }
}

// The text scrolled under the translucent bar shows blurred: where the bar has nothing of its
// own, neighbouring pixels differ little. Scrolling repaints as a whole repaint would, and a
// change away from the bar leaves the bar's strip alone.
TEST_P(ArticlePageAtEverySize, TextUnderTheTranslucentBarIsBlurred)
{
    const kit::Size size = GetParam();
    showHomeAndSettle(size);
    // The dictionary is filled only by the one matching sample; the assertion below stops the test
    // if there is no such sample.
    auto dic = kit::Value::dictionary();
    for (auto& sample : standin::sampleArticles()) {
        if (sample.title != "长恨歌 琵琶行")
            continue;
        dic.set("id", 1);
        dic.set("title", sample.title);
        dic.set("name", sample.author);
        dic.set("content", sample.content);
        dic.set("count", sample.count);
    }
    ASSERT_FALSE(dic["content"].isNil());
    auto page = open(tamsola::Slider::initWithDic(dic));
    ASSERT_TRUE(navigation()->navigationBar()->isTranslucent());
    kit::Window& window = *app().window;
    // repaintAndCompare returns an empty string when the incremental repaint matches a full one.
    RepaintCheck check(window);
    // Between the back button and the right edge, above the bar's bottom line: the largest step
    // from one pixel to the next, in any colour channel, as lines of text pass under the bar.
    int largestStep = 0;
    // Twelve steps of 25 points scroll the text 300 points under the bar.
    for (int step = 1; step <= 12; ++step) {
        page->tableView->setContentOffset({ 0, 25.0 * step });
        driver().layout();
        EXPECT_EQ(check.repaintAndCompare(), "") << "step " << step;
        auto shot = kit::ViewRenderer::snapshot(window);
        // The snapshot is at twice the point size: pixel rows 44 to 123 are points 22 to 62, and
        // the columns run from 72% to 96% of the width.
        for (int y = 2 * 22; y < 2 * 62; ++y) {
            for (int x = int(2 * size.width * 0.72); x < int(2 * size.width * 0.96); ++x) {
                uint32_t a = shot->pixelAt(x, y), b = shot->pixelAt(x + 1, y);
                // Compares the three low bytes of each pixel with its right-hand neighbour's.
                for (int c = 0; c < 24; c += 8)
                    largestStep = std::max(largestStep, std::abs(int((a >> c) & 0xFF) - int((b >> c) & 0xFF)));
            }
        }
    }
    writeScreenshot(kit::format("article-under-bar-%ldx%ld.png", static_cast<long>(size.width), static_cast<long>(size.height)));
    // A step of at most 3 in any channel counts as blurred.
    EXPECT_LE(largestStep, 3);

    // The round start button goes away: the bar's strip is not painted again.
    ASSERT_TRUE(page->cir);
    // Hiding the button must repaint something, but less than the share of a 64-point strip of the
    // screen's height.
    page->cir->setHidden(true);
    EXPECT_EQ(check.repaintAndCompare(), "");
    EXPECT_GT(check.paintedShare(), 0);
    EXPECT_LT(check.paintedShare(), 64 / size.height);
    close();
}

// One instance per phone size, named by screenSizeName.
INSTANTIATE_TEST_SUITE_P(PhoneSizes, ArticlePageAtEverySize, testing::ValuesIn(kit::Screen::phoneSizes), tamsola::test::screenSizeName);

// The nickname moves left and widens with the name's length: 3 characters stay put, 4 or 5 move 20
// points left, and 6 or more move 50 left and widen by 50. At w = 375 with a 6-character name, x
// is 375 / 2.67 - 50 ≈ 90.4 and the width is 75 + 50 = 125.
TEST_F(ArticlePageTest, TitleRowMovesLongerNamesLeft)
{
    showHomeAndSettle({ 375, 667 });
    struct Case {
        size_t nameLength;
        double moveLeft;
        double widen;
    };
    for (auto& c : { Case { 3, 0, 0 }, Case { 4, 20, 0 }, Case { 5, 20, 0 }, Case { 6, 50, 50 }, Case { 9, 50, 50 } }) {
        SCOPED_TRACE(c.nameLength);
        auto page = open(articleWithLengths(20, c.nameLength));
        auto cell = row<ReadTableViewCell>(*page, 0);
        ASSERT_NE(cell, nullptr);
        double w = cell->contentView()->bounds().width();
        double h = cell->contentView()->bounds().height();
        // The title row is 80 points high, so h / 4 = 20 and h / 8 + 5 = 15.
        ASSERT_DOUBLE_EQ(h, 80);
        EXPECT_EQ(cell->nickname->frame(), (Rect { w / f32(2.67) - c.moveLeft, h / 2 + 5, w / 5 + c.widen, h / 4 }));
        EXPECT_EQ(cell->bgImageView->frame(), (Rect { 7, 7, w - 14, h - 7 }));
        EXPECT_EQ(cell->titleLabel->frame(), (Rect { 0, h / 8 + 5, w, h / 4 }));
        EXPECT_EQ(cell->logo->frame(), (Rect { w / 1.875, h / f32(1.86) + 5, 15, 15 }));
        EXPECT_EQ(cell->number->frame(), (Rect { w / f32(1.7), h / f32(1.86) + 4, w / 9.375, h / 4 }));
        EXPECT_EQ(cell->lineView->frame(), (Rect { 20, h - 5, w - 40, 1 }));
        EXPECT_EQ(cell->titleLabel->text(), "静夜思");
        EXPECT_EQ(cell->number->text(), "123");
        EXPECT_EQ(cell->titleLabel->textAlignment(), kit::TextAlignment::Center);
        EXPECT_EQ(cell->nickname->textColor(), kit::Color::white(0.5));
        EXPECT_FALSE(cell->bgImageView->isHidden());
        close();
    }
}

TEST_F(ArticlePageTest, WhiteOnDarkFormHidesTheCardsAndWhitensTheTexts)
{
    showHomeAndSettle({ 320, 568 });
    auto article = articleWithLengths(300, 4);
    // Cells are built on their own, outside any table, so only setRead, setIsFinall and the layout
    // decide their frames and colours.
    auto title = kit::make<ReadTableViewCell>(kit::TableViewCellStyle::Default, "read");
    auto text = kit::make<ReadContentTableViewCell>(kit::TableViewCellStyle::Default, "content");
    title->setFrame({ 0, 0, 320, 80 });
    text->setFrame({ 0, 0, 320, 600 });
    // true runs first, so the false pass also checks that switching back restores the cards and
    // the half-white texts.
    for (bool finall : { true, false }) {
        SCOPED_TRACE(finall);
        title->setRead(article);
        title->setIsFinall(finall);
        text->setRead(article);
        text->setIsFinall(finall);
        title->layoutIfNeeded();
        text->layoutIfNeeded();
        auto ink = finall ? kit::Color::white() : kit::Color::black();
        // In the finall form the card is hidden and grows to the cell's whole bounds; otherwise it
        // keeps its 7-point inset.
        EXPECT_EQ(title->bgImageView->isHidden(), finall);
        EXPECT_EQ(title->bgImageView->frame(), (finall ? Rect { 0, 0, 320, 80 } : Rect { 7, 7, 306, 73 }));
        EXPECT_EQ(title->titleLabel->textColor(), ink);
        EXPECT_EQ(title->nickname->textColor(), finall ? kit::Color::white() : kit::Color::white(0.5));
        EXPECT_EQ(title->number->textColor(), finall ? kit::Color::white() : kit::Color::white(0.5));
        EXPECT_EQ(title->lineView->backgroundColor(), finall ? kit::Color::white() : kit::Color::white(0.5));
        EXPECT_EQ(text->bgImageView->isHidden(), finall);
        EXPECT_EQ(text->bgImageView->frame(), (finall ? Rect { 0, 0, 320, 600 } : Rect { 7, 0, 306, 600 }));
        EXPECT_EQ(text->contentLabel->textColor(), ink);
    }
}

TEST_F(ArticlePageTest, StartButtonForEveryoneButATeacher)
{
    showHomeAndSettle({ 414, 736 });
    struct Case {
        kit::Value isTeacher;
        bool button;
    };
    // Only the text "true" counts as a teacher: "false", an empty string, a missing key and the
    // integer 1 all show the button.
    const Case cases[] = { { kit::Value("true"), false }, { kit::Value("false"), true }, { kit::Value(""), true }, { kit::Value(), true },
        { kit::Value(1), true } };
    for (auto& c : cases) {
        SCOPED_TRACE(c.isTeacher.description());
        auto page = open(articleWithLengths(40), c.isTeacher);
        // cir is null whenever there is no button.
        EXPECT_EQ(page->cir != nullptr, c.button);
        EXPECT_EQ(driver().expect("开始\n朗读"), c.button);
        if (c.button) {
            auto bounds = page->view()->bounds();
            // A 50-point button 10 points from the bottom-right corner; a radius of 25 makes it
            // round.
            EXPECT_EQ(page->cir->frame(), (Rect { bounds.width() - 60, bounds.height() - 60, 50, 50 }));
            EXPECT_EQ(page->cir->superview(), page->view().get());
            EXPECT_EQ(page->cir->bgImageView->backgroundColor(), AddColor::pinkColor());
            EXPECT_EQ(page->cir->bgImageView->cornerRadius(), 25);
            EXPECT_EQ(page->cir->myLabel->numberOfLines(), 2);
            EXPECT_EQ(page->cir->myLabel->textColor(), kit::Color::white());
            EXPECT_EQ(page->cir->myLabel->font(), kit::Font::systemFont(13));
            EXPECT_EQ(page->cir->myLabel->textAlignment(), kit::TextAlignment::Center);
        }
        close();
    }
}

TEST_F(ArticlePageTest, StartButtonIsRefusedOnlyWhenTheNetworkFlagIsZero)
{
    showHomeAndSettle();
    struct Case {
        kit::Value flag;
        bool refused;
    };
    // The flag is read from UserDefaults under "network": the text "0" refuses, while "1" and a
    // missing value do not.
    for (auto& c : { Case { kit::Value("0"), true }, Case { kit::Value("1"), false }, Case { kit::Value(), false } }) {
        SCOPED_TRACE(c.flag.description());
        kit::UserDefaults::standard().setObject(c.flag, "network");
        auto page = open(articleWithLengths(40));
        // The tap must succeed in every case; only the alert differs.
        ASSERT_TRUE(driver().tap("开始\n朗读"));
        EXPECT_EQ(driver().expectAlert("您的网络不好, 无法朗读"), c.refused);
        if (c.refused) {
            auto alert = kit::AlertView::visibleAlert();
            EXPECT_EQ(alert->title(), "提示");
            EXPECT_EQ(alert->numberOfButtons(), 1);
            EXPECT_EQ(alert->buttonTitleAtIndex(0), "确定");
            ASSERT_TRUE(driver().tap("确定"));
            driver().settle();
            EXPECT_EQ(kit::AlertView::visibleAlert(), nullptr);
            // Dismissing the refusal leaves the user on the article page.
            EXPECT_EQ(navigation()->topViewController(), page);
        }
        // Returns to home whatever the tap opened, so the next case starts from the same stack.
        navigation()->popToViewController(home.get(), kit::Animated::No);
        driver().settle();
    }
}

TEST_F(ArticlePageTest, FlowDictionariesAreSharedAndTheDisplayValuesStartAfreshOnEveryAppearance)
{
    showHomeAndSettle();
    // uploadDic() returns the dictionary the page shares, so the values checked below, read after
    // the page opened, are ones the page wrote into it: article 7 and student 4, the id that
    // userWithRole gives.
    auto upload = uploadDic();
    upload.set("music_id", 9);
    auto article = articleWithLengths(40);
    auto page = open(article);

    EXPECT_TRUE(page->uploadDic.identical(home->uploadDic));
    EXPECT_EQ(upload["article_id"], kit::Value(7));
    EXPECT_EQ(upload["music_id"], kit::Value(9));
    EXPECT_EQ(upload["student_id"], kit::Value(4));

    // finallDic starts with the article's four display fields; a key added through this handle
    // must not be there after the next appearance.
    auto first = page->finallDic;
    EXPECT_EQ(first.keys(), (std::vector<std::string> { "content", "count", "name", "title" }));
    EXPECT_EQ(first["title"], article->title);
    EXPECT_EQ(first["name"], article->name);
    EXPECT_EQ(first["content"], article->content);
    EXPECT_EQ(first["count"], kit::Value(123));
    first.set("musicName", "春江");

    // Pushing and popping another controller makes the page appear again, which rebuilds
    // finallDic.
    navigation()->pushViewController(kit::make<kit::ViewController>(), kit::Animated::No);
    driver().settle();
    navigation()->popViewController(kit::Animated::No);
    driver().settle();
    EXPECT_FALSE(page->finallDic.identical(first));
    EXPECT_EQ(page->finallDic.keys(), (std::vector<std::string> { "content", "count", "name", "title" }));

    EXPECT_FALSE(navigation()->isNavigationBarHidden());
    EXPECT_EQ(navigation()->navigationBar()->barTintColor(), AddColor::navGreen());
    EXPECT_EQ(navigation()->navigationBar()->tintColor(), kit::Color::white());
    // The back button has only a generic title because the home screen has none.
    EXPECT_EQ(navigation()->navigationBar()->backButton()->currentTitle(), "\u2039 返回") << "the home screen has no title";
    auto titleView = std::dynamic_pointer_cast<kit::Label>(page->navigationItem().titleView());
    ASSERT_NE(titleView, nullptr);
    EXPECT_EQ(titleView->text(), "文章阅读");
    EXPECT_EQ(titleView->textColor(), kit::Color::white());
    EXPECT_EQ(titleView->frame().height(), 20);
    auto bounds = page->view()->bounds();
    EXPECT_EQ(page->tableView->frame(), bounds);
    EXPECT_EQ(page->tableView->tableHeaderView(), page->headerImageView);
    EXPECT_EQ(page->headerImageView->frame(), (Rect { 0, 0, bounds.width(), bounds.height() / 3 }));
    EXPECT_EQ(page->tableView->separatorStyle(), kit::TableViewCellSeparatorStyle::None);

    close();
    // Closing the page returns to home, which hides the bar again.
    EXPECT_TRUE(navigation()->isNavigationBarHidden());
}
