/*
 * Tests the home grid's header on its own: the banner of titles and image URLs, the grade strip
 * beneath it, and the notifications each posts when tapped. The fixture first shows the home
 * screen at 320x568. It then lays out a 320x200 header with supplementary-view attributes at the
 * origin, inside the home window. gradeList builds Slider models from id and name dictionaries
 * through the model's own initializer. The fixture releases the header before the base teardown
 * runs.
 */
#include "HomeTest.h"

#include <cfloat>

#include "home/ClassButtonCollectionViewCell.h"
#include "home/SlideCollectionReusableView.h"
#include "kit/core/NotificationCenter.h"
#include "kit/render/TextLayout.h"
#include "kit/ui/Label.h"
#include "models/Slider.h"
#include "support/AddColor.h"
#include "support/Notifications.h"

using tamsola::AddColor;
using tamsola::SlideCollectionReusableView;

namespace {

// Builds each grade through Slider::initWithDic from a dictionary with "id" and "name", the same
// shape the initializer takes from any other caller.
std::vector<std::shared_ptr<tamsola::Slider>> gradeList(std::initializer_list<std::pair<int, const char*>> grades)
{
    std::vector<std::shared_ptr<tamsola::Slider>> list;
    for (auto& [id, name] : grades) {
        auto dic = kit::Value::dictionary();
        dic.set("id", id);
        dic.set("name", name);
        list.push_back(tamsola::Slider::initWithDic(dic));
    }
    return list;
}

}

// The header on its own, laid out as the grid places it, in the home screen's window.
class SlideHeaderTest : public HomeTest {
protected:
    void SetUp() override
    {
        HomeTest::SetUp();
        showHomeAndSettle({ 320, 568 });
        header = kit::make<SlideCollectionReusableView>(kit::Rect { 0, 0, 320, 200 });
        header->applyLayoutAttributes({ kit::CollectionElementCategory::SupplementaryView, "", {}, { 0, 0, 320, 200 } });
        window()->addSubview(header);
        driver().layout();
    }
    void TearDown() override
    {
        // Drops the test's reference before the base fixture tears the app down.
        header.reset();
        HomeTest::TearDown();
    }
    std::shared_ptr<SlideCollectionReusableView> header;
};

TEST_F(SlideHeaderTest, BannerKeepsTheFirstNonEmptyListsItIsGiven)
{
    struct Step {
        std::vector<std::string> given;
        std::vector<std::string> banner;
    };
    // An empty list leaves the banner empty, and the first non-empty list reaches it. Any later
    // list, empty or not, is stored in titleGroup and urlGroup but leaves the banner unchanged.
    const Step steps[] = {
        { {}, {} },
        { { "a", "b" }, { "a", "b" } },
        { { "c" }, { "a", "b" } },
        { {}, { "a", "b" } },
    };
    for (auto& step : steps) {
        header->setTitleGroup(step.given);
        header->setUrlGroup(step.given);
        EXPECT_EQ(header->titleGroup, step.given);
        EXPECT_EQ(header->urlGroup, step.given);
        EXPECT_EQ(header->slider->titles(), step.banner);
        EXPECT_EQ(header->slider->imageURLs(), step.banner);
    }
    // The banner fills the top 160 points, and the 40-point grade strip lies below it.
    EXPECT_EQ(header->slider->frame(), (kit::Rect { 0, 0, 320, 160 }));
    EXPECT_EQ(header->slider->pageControlAlignment(), kit::BannerPageControlAlignment::Right);
    EXPECT_EQ(header->slider->pageDotSize(), (kit::Size { 5, 5 }));
    EXPECT_EQ(header->slider->dotColor(), kit::Color::white());
}

TEST_F(SlideHeaderTest, GradeStripShowsALateListAtTheReloadTwoSecondsAfterCreation)
{
    header->setClassArr(gradeList({ { 1, "一年级" }, { 2, "二年级" } }));
    driver().layout();
    // The strip only shows cells at its reload two seconds after the header was made: none at 1.9
    // seconds, two at 2.0.
    EXPECT_EQ(header->collectionView->visibleCells().size(), 0u);
    driver().advance(1.9);
    EXPECT_EQ(header->collectionView->visibleCells().size(), 0u);
    driver().advance(0.1);
    ASSERT_EQ(header->collectionView->visibleCells().size(), 2u);
    EXPECT_EQ(header->collectionView->frame(), (kit::Rect { 0, 160, 320, 40 }));
    EXPECT_EQ(header->collectionView->backgroundColor(), AddColor::readBgColor());
}

TEST_F(SlideHeaderTest, GradeTabsAreTheirNameWidePlusTenAndPostTheirIdOnEveryTap)
{
    const char* longName = "一二三四五六七八九十一二三四五六七八九十一二三";
    header->setClassArr(gradeList({ { 3, "一" }, { 12, "三年级" }, { 7, longName } }));
    // Reloads explicitly so the cells appear without waiting for the two-second reload.
    header->collectionView->reloadData();
    driver().layout();

    for (auto [item, name] : { std::pair { 0L, "一" }, std::pair { 1L, "三年级" }, std::pair { 2L, longName } }) {
        // Each tab is as wide as its name in the 13-point system font, measured without limits,
        // plus 10. The long name makes the content wider than 320, so the strip scrolls.
        double textWidth = kit::TextLayout::measure(name, kit::Font::systemFont(13), { FLT_MAX, FLT_MAX }).width;
        auto attributes = header->layout->layoutAttributesForItemAtIndexPath({ 0, item });
        ASSERT_TRUE(attributes);
        EXPECT_DOUBLE_EQ(attributes->frame.width(), textWidth + 10) << name;
        EXPECT_EQ(attributes->frame.height(), 40);
    }
    EXPECT_GT(header->collectionView->contentSize().width, 320);

    std::vector<kit::Value> posted;
    // The grade id is posted as text, so id 12 arrives as "12". Every tap posts, even a repeat tap
    // on a cell that is already selected.
    auto token = kit::NotificationCenter::defaultCenter().observe(tamsola::notification::reloadArticleGrid, [&](const kit::Notification& note) { posted.push_back(note.object); });
    auto cell = std::dynamic_pointer_cast<tamsola::ClassButtonCollectionViewCell>(header->collectionView->cellForItemAtIndexPath({ 0, 1 }));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->classLabel->textColor(), kit::Color::black());
    EXPECT_EQ(cell->chooseView->backgroundColor(), AddColor::readBgColor());

    driver().tapView(*cell);
    driver().tapView(*cell);
    EXPECT_EQ(posted, (std::vector<kit::Value> { kit::Value("12"), kit::Value("12") }));
    EXPECT_TRUE(cell->isSelected());
    EXPECT_EQ(cell->classLabel->textColor(), AddColor::navGreen());
    EXPECT_EQ(cell->chooseView->backgroundColor(), AddColor::navGreen());
    // The selected cell's underline is 5 high at the bottom of its 40-point cell, inset 5 on each
    // side.
    EXPECT_EQ(cell->chooseView->frame(), (kit::Rect { 5, 35, cell->bounds().width() - 10, 5 }));
    EXPECT_EQ(cell->classLabel->textAlignment(), kit::TextAlignment::Center);
}

TEST_F(SlideHeaderTest, BannerTapPostsTheIndexAsText)
{
    // Calling the banner delegate with index 2 posts "2". A user's tap on the banner at its first
    // page posts "0".
    header->setUrlGroup({ "", "", "" });
    std::vector<kit::Value> posted;
    auto token = kit::NotificationCenter::defaultCenter().observe(tamsola::notification::openArticleFromBanner, [&](const kit::Notification& note) { posted.push_back(note.object); });
    header->didSelectItemAtIndex(*header->slider, 2);
    driver().tapView(*header->slider);
    EXPECT_EQ(posted, (std::vector<kit::Value> { kit::Value("2"), kit::Value("0") }));
}
