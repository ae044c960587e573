/*
 * Tests the style pop-up view by itself. Each test builds the pop-up from a list of names through
 * the same SaiView::stylesFromReply used for server replies, so item 0 is always the 全部 entry and
 * the given names follow from item 1. popUp sets the selected name before the styles, then lays
 * out both the view and its grid so that visible cells can be queried. highlighted() reads every
 * visible cell and cross-checks its image colour, label colour and highlight flag. The tests
 * therefore only compare lists of lit names.
 */
#include <gtest/gtest.h>

#include "kit/core/NotificationCenter.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "models/Music.h"
#include "studio/SaiCollectionViewCell.h"
#include "studio/SaiView.h"
#include "support/AddColor.h"
#include "support/Notifications.h"

using kit::Rect;
using tamsola::AddColor;
using tamsola::Music;
using tamsola::SaiCollectionViewCell;
using tamsola::SaiView;

namespace {

// Builds an array of dictionaries whose ids run 1, 2, 3 in name order. For example, {"古典", "轻音乐"}
// gives 古典 id 1 and 轻音乐 id 2, which the tap test expects back as the texts "1" and "2".
std::vector<std::shared_ptr<Music>> styles(const std::vector<std::string>& names)
{
    auto reply = kit::Value::array();
    int64_t id = 1;
    for (auto& name : names) {
        auto style = kit::Value::dictionary();
        style.set("id", id++);
        style.set("name", name);
        reply.append(style);
    }
    return SaiView::stylesFromReply(reply);
}

// selectName is set only when given, so std::nullopt leaves the view never told of a current
// style. Both layout passes run so that cellForItemAtIndexPath has cells to return.
std::shared_ptr<SaiView> popUp(const std::vector<std::string>& names, std::optional<std::string> selectName)
{
    auto sai = kit::make<SaiView>(Rect { 0, 0, 261, 276 });
    if (selectName)
        sai->setSelectName(selectName);
    sai->setMusicTypeArr(styles(names));
    sai->layoutIfNeeded();
    sai->collectionView->layoutIfNeeded();
    return sai;
}

// The names of the items in sight that show the highlighted colours, in item order.
std::vector<std::string> highlighted(SaiView& sai)
{
    std::vector<std::string> names;
    // Only visible index paths are read, so an item scrolled out of the grid counts neither as lit
    // nor as unlit.
    for (auto& path : sai.collectionView->indexPathsForVisibleItems()) {
        auto cell = std::dynamic_pointer_cast<SaiCollectionViewCell>(sai.collectionView->cellForItemAtIndexPath(path));
        EXPECT_NE(cell, nullptr);
        // A cell counts as lit by its image background alone. The checks that follow require the
        // highlight flag and label colour to agree, and an unlit cell to show the grey background,
        // so a half-updated cell fails here rather than in the caller.
        bool lit = cell->myImageView->backgroundColor() == AddColor::colorFromHexCode("#8fe32e");
        EXPECT_EQ(lit, cell->isShowingHighlight());
        EXPECT_EQ(cell->myLabel->textColor(), lit ? kit::Color::white() : AddColor::colorFromHexCode("#464646"));
        if (!lit) {
            EXPECT_EQ(cell->myImageView->backgroundColor(), AddColor::colorFromHexCode("#e6e6e6"));
        }
        if (lit)
            names.push_back(cell->myLabel->text());
    }
    return names;
}

}

TEST(SaiViewTest, LayoutBetweenTwoHairlines)
{
    auto sai = popUp({ "古典", "轻音乐" }, std::nullopt);
    EXPECT_EQ(sai->backgroundColor(), kit::Color::white());
    EXPECT_EQ(sai->cornerRadius(), 8);
    // The grid fills the gap between the two 0.5-point lines. It starts at 30.5 (30 + 0.5), and
    // its 215 points of height end at 245.5, where the second line begins.
    EXPECT_EQ(sai->lineView1->frame(), (Rect { 16, 30, 229, 0.5 }));
    EXPECT_EQ(sai->collectionView->frame(), (Rect { 0, 30.5, 261, 215 }));
    EXPECT_EQ(sai->lineView2->frame(), (Rect { 16, 245.5, 229, 0.5 }));
    EXPECT_EQ(sai->lineView1->backgroundColor(), AddColor::CCCCCC_Gray());
    EXPECT_EQ(sai->lineView2->backgroundColor(), AddColor::CCCCCC_Gray());

    // Item 1 holds the first given name, because item 0 is the 全部 entry that stylesFromReply puts
    // in front.
    auto cell = std::dynamic_pointer_cast<SaiCollectionViewCell>(sai->collectionView->cellForItemAtIndexPath({ 0, 1 }));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->frame().size, (kit::Size { 86, 30 }));
    EXPECT_EQ(cell->myImageView->frame(), (Rect { 0, 0, 86, 30 }));
    EXPECT_EQ(cell->myLabel->frame(), (Rect { 0, 0, 86, 30 }));
    EXPECT_EQ(cell->myImageView->cornerRadius(), 15);
    EXPECT_EQ(cell->myLabel->font(), kit::Font::systemFont(15));
    EXPECT_EQ(cell->myLabel->textAlignment(), kit::TextAlignment::Center);
    EXPECT_EQ(cell->myLabel->text(), "古典");
}

TEST(SaiViewTest, EightStylesFillFourRowsOfTwoAndMoreScroll)
{
    // Seven names plus 全部 make eight items, exactly four rows of two, so nothing scrolls. The
    // eighth name further down makes a ninth item and a fifth row.
    auto sai = popUp({ "A", "B", "C", "D", "E", "F", "G" }, std::nullopt);
    EXPECT_EQ(sai->collectionView->indexPathsForVisibleItems().size(), 8u);
    EXPECT_FALSE(sai->collectionView->canScrollVertically());
    // Items pair up as (0,1), (2,3), (4,5) and (6,7). Each pair shares a row with left before
    // right, inside a 27-point margin on both sides of the 261-wide grid.
    for (long item : { 0, 2, 4, 6 }) {
        auto left = sai->collectionView->cellForItemAtIndexPath({ 0, item });
        auto right = sai->collectionView->cellForItemAtIndexPath({ 0, item + 1 });
        ASSERT_TRUE(left && right);
        EXPECT_EQ(left->frame().y(), right->frame().y());
        EXPECT_LT(left->frame().x(), right->frame().x());
        EXPECT_GE(left->frame().x(), 27);
        EXPECT_LE(right->frame().maxX(), 261 - 27);
    }
    // Rows start 15 points into the grid and lie 50 apart: 30-point cells plus 20 points of
    // spacing.
    EXPECT_EQ(sai->collectionView->cellForItemAtIndexPath({ 0, 0 })->frame().y(), 15);
    EXPECT_EQ(sai->collectionView->cellForItemAtIndexPath({ 0, 2 })->frame().y(), 65);

    auto more = popUp({ "A", "B", "C", "D", "E", "F", "G", "H" }, std::nullopt);
    EXPECT_TRUE(more->collectionView->canScrollVertically());
}

TEST(SaiViewTest, HighlightRule)
{
    struct Case {
        const char* what;
        std::vector<std::string> names;
        std::optional<std::string> selectName;
        std::vector<std::string> lit;
    };
    // Each case gives the names offered, the earlier choice and the names expected lit, in item
    // order. No choice lights 全部, a duplicated name lights both of its cells, and a name no longer
    // offered lights nothing, not even 全部.
    const Case cases[] = {
        { "no current style", { "古典", "轻音乐" }, std::nullopt, { "全部" } },
        { "全部 chosen earlier", { "古典", "轻音乐" }, "全部", { "全部" } },
        { "a style", { "古典", "轻音乐", "民乐" }, "轻音乐", { "轻音乐" } },
        { "two styles of that name", { "古典", "民乐", "古典" }, "古典", { "古典", "古典" } },
        { "a style no longer offered", { "古典" }, "摇滚", {} },
    };
    for (auto& c : cases) {
        // Tags the per-cell checks inside highlighted() with the case description, since those run
        // once for every visible cell.
        SCOPED_TRACE(c.what);
        auto sai = popUp(c.names, c.selectName);
        EXPECT_EQ(highlighted(*sai), c.lit);
    }
}

TEST(SaiViewTest, ItemsScrolledIntoViewShowOnlyTheCurrentStyle)
{
    std::vector<std::string> names;
    for (int i = 1; i <= 15; ++i)
        names.push_back("风格" + std::to_string(i));
    // This gives sixteen items (全部, then 风格1 to 风格15) for eight visible slots. The current style
    // 风格14 is item 14, off screen, so nothing in view is lit at first.
    auto sai = popUp(names, "风格14");
    EXPECT_EQ(highlighted(*sai), std::vector<std::string> {});

    // A tapped item that scrolls away hands its cell to an item that is not current.
    sai->collectionView->selectItemAtIndexPath(kit::IndexPath { 0, 1 }, kit::Animated::No, kit::CollectionViewScrollPosition::None);
    EXPECT_EQ(highlighted(*sai), std::vector<std::string> { "风格1" });
    // At the maximum offset the bottom rows come into view, and only the current style is lit.
    // Back at the top, item 1 shows its selection again, so the selection outlives cell reuse in
    // both directions.
    sai->collectionView->setContentOffset({ 0, sai->collectionView->maximumContentOffset().y });
    sai->collectionView->layoutIfNeeded();
    EXPECT_EQ(highlighted(*sai), std::vector<std::string> { "风格14" });
    sai->collectionView->setContentOffset({ 0, 0 });
    sai->collectionView->layoutIfNeeded();
    EXPECT_EQ(highlighted(*sai), std::vector<std::string> { "风格1" });
}

TEST(SaiViewTest, TapShowsTheHighlightAndMovesItOff)
{
    auto sai = popUp({ "古典", "轻音乐" }, std::nullopt);
    auto& grid = *sai->collectionView;
    // Selecting 轻音乐 lights it beside 全部, which stays lit because no current style was set.
    // Selecting 古典 next moves the tapped highlight off 轻音乐, so at most one tapped item is lit.
    grid.selectItemAtIndexPath(kit::IndexPath { 0, 2 }, kit::Animated::No, kit::CollectionViewScrollPosition::None);
    EXPECT_EQ(highlighted(*sai), (std::vector<std::string> { "全部", "轻音乐" }));
    grid.selectItemAtIndexPath(kit::IndexPath { 0, 1 }, kit::Animated::No, kit::CollectionViewScrollPosition::None);
    EXPECT_EQ(highlighted(*sai), (std::vector<std::string> { "全部", "古典" }));
}

TEST(SaiViewTest, TappedStylePostsItsIdAndNameAsTexts)
{
    auto sai = popUp({ "古典", "轻音乐" }, "古典");
    std::vector<kit::Value> posted;
    // Each notice must carry the choice as its object with no userInfo. The observer collects the
    // objects in posting order.
    auto token = kit::NotificationCenter::defaultCenter().observe(tamsola::notification::styleChosen, [&](const kit::Notification& note) {
        EXPECT_TRUE(note.userInfo.isNil());
        posted.push_back(note.object);
    });
    // Taps 全部, 古典, 轻音乐 and 古典 again. The repeated tap posts again, so four taps give four notices.
    for (long item : { 0, 1, 2, 1 })
        sai->didSelectItemAtIndexPath(*sai->collectionView, { 0, item });

    auto choice = [](const char* id, const char* name) {
        auto dic = kit::Value::dictionary();
        dic.set("id", id);
        dic.set("name", name);
        return dic;
    };
    // Ids arrive as texts: the 全部 entry's numeric 10000 becomes "10000", and 古典's 1 becomes "1".
    EXPECT_EQ(posted, (std::vector<kit::Value> { choice("10000", "全部"), choice("1", "古典"), choice("2", "轻音乐"), choice("1", "古典") }));
}

TEST(SaiViewTest, StylesFromAReply)
{
    struct Case {
        const char* reply;
        std::vector<std::string> names;
    };
    // Extra keys such as created_at are ignored, and an empty array or a lone object gives only
    // 全部. From the mixed array, only dictionaries with both an id and a name survive, which leaves
    // just 轻音乐.
    const Case cases[] = {
        { R"([{"id": 3, "name": "民乐", "created_at": "x"}, {"id": 1, "name": "古典"}])", { "全部", "民乐", "古典" } },
        { R"([])", { "全部" } },
        { R"({"id": 3, "name": "民乐"})", { "全部" } },
        { R"([1, "古典", null, {"name": "无编号"}, {"id": 5}, {"id": 6, "name": "轻音乐"}])", { "全部", "轻音乐" } },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.reply);
        auto list = SaiView::stylesFromReply(kit::Value::parseJson(c.reply).value());
        std::vector<std::string> names;
        for (auto& style : list)
            names.push_back(style->name.text());
        EXPECT_EQ(names, c.names);
        // Whatever the reply, the first entry is the built-in 全部 with id 10000 and an empty
        // created_at.
        EXPECT_EQ(list.front()->idd, kit::Value(10000));
        EXPECT_EQ(list.front()->created_at, kit::Value(""));
    }
    // An empty Value still yields the single 全部 entry.
    EXPECT_EQ(SaiView::stylesFromReply({}).size(), 1u);
}
