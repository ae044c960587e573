#include "PickersTest.h"

#include "kit/store/UserDefaults.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/RefreshFooter.h"
#include "kit/ui/RefreshHeader.h"
#include "models/Music.h"
#include "models/Slider.h"
#include "studio/ChooseModeViewController.h"
#include "studio/ChooseMusicViewController.h"
#include "studio/ChoosePicCollectionViewCell.h"
#include "studio/ChoosePicViewController.h"
#include "studio/ReadViewController.h"
#include "studio/SaiView.h"
#include "support/AddColor.h"
#include "support/CircleButton.h"
#include "support/PhoneSizes.h"

using kit::Rect;
using tamsola::AddColor;
using tamsola::ChoosePicCollectionViewCell;
using tamsola::ChoosePicViewController;

class ChoosePicTest : public PickersTest {
protected:
    // The cell at item in section 0, or nullptr if that cell is not a ChoosePicCollectionViewCell.
    std::shared_ptr<ChoosePicCollectionViewCell> tile(ChoosePicViewController& picker, long item)
    {
        return std::dynamic_pointer_cast<ChoosePicCollectionViewCell>(picker.collectionView->cellForItemAtIndexPath({ 0, item }));
    }
    std::vector<int64_t> ids(ChoosePicViewController& picker)
    {
        std::vector<int64_t> found;
        for (auto& picture : picker.picArr)
            found.push_back(picture->idd.integerValue());
        return found;
    }
    // Ids from a direct GET of each page, joined in the given order, to match a grid built by
    // appending pages.
    std::vector<int64_t> serverIds(const std::vector<std::string>& pages)
    {
        std::vector<int64_t> found;
        for (auto& page : pages) {
            auto list = serverList(page);
            for (size_t i = 0; i < list.count(); ++i)
                found.push_back(list[i]["id"].integerValue());
        }
        return found;
    }
    // Starting the footer must close it at once, before any reply arrives; settle() then lets the
    // page request finish.
    void pullUp(ChoosePicViewController& picker)
    {
        picker.collectionView->refreshFooter()->beginRefreshing();
        EXPECT_FALSE(picker.collectionView->refreshFooter()->isRefreshing());
        settle();
    }
    void pullDown(ChoosePicViewController& picker)
    {
        picker.collectionView->refreshHeader()->beginRefreshing();
        EXPECT_FALSE(picker.collectionView->refreshHeader()->isRefreshing());
        settle();
    }
    void chooseStyle(const std::string& name)
    {
        tapStyleButton();
        tap(name);
        settle();
    }
};

class ChoosePicAtEverySize : public ChoosePicTest, public testing::WithParamInterface<kit::Size> { };

TEST_P(ChoosePicAtEverySize, LaysOutAGridOfThreeColumnsOnEveryPhoneSize)
{
    const kit::Size screen = GetParam();
    launch(screen);
    auto picker = openPictures();
    ASSERT_NE(picker, nullptr);
    double W = screen.width;
    double H = screen.height;
    EXPECT_EQ(picker->collectionView->backgroundColor(), kit::Color::white());
    auto& layout = *picker->collectionView->collectionViewLayout();
    // Tiles are W/3.5 by H/6.23; on 375 by 667 that is about 107.1 by 107.1, so three fit across
    // with the insets and spacing but a fourth does not.
    EXPECT_EQ(layout.itemSize(), (kit::Size { W / 3.5, H / 6.23 }));
    EXPECT_EQ(layout.minimumInteritemSpacing(), 1);
    // Insets scale with the screen: for 375 by 667 the four values are 10, 10, 15 and 10.
    EXPECT_EQ(layout.sectionInset(), (kit::EdgeInsets { W / 37.5, H / 66.7, W / 25, H / 66.7 }));

    ASSERT_GE(picker->picArr.size(), 4u);
    auto first = tile(*picker, 0);
    auto third = tile(*picker, 2);
    auto fourth = tile(*picker, 3);
    ASSERT_TRUE(first && third && fourth);
    // Items 0 and 2 share a row and item 3 starts a new one, which shows there are three columns.
    EXPECT_EQ(first->frame().y(), third->frame().y());
    EXPECT_GT(fourth->frame().y(), first->frame().y());
    EXPECT_EQ(first->frame().size, (kit::Size { W / 3.5, H / 6.23 }));
    EXPECT_EQ(first->picImageView->frame(), (Rect { 0, 0, W / 3.5, H / 6.23 }));
    EXPECT_EQ(first->picImageView->contentMode(), kit::ContentMode::ScaleAspectFill);
    EXPECT_TRUE(first->picImageView->clipsToBounds());
    // The logo is a third of the tile each way and centred on it; logo and block overlay stay
    // hidden until a tile is chosen.
    EXPECT_EQ(first->logo->frame().size, (kit::Size { W / 3.5 / 3, H / 6.23 / 3 }));
    EXPECT_EQ(first->logo->center(), (kit::Point { W / 3.5 / 2, H / 6.23 / 2 }));
    EXPECT_TRUE(first->blockView->isHidden());
    EXPECT_TRUE(first->logo->isHidden());

    // Collects the pull, release and refreshing texts, in that order.
    auto refreshTexts = [](const kit::RefreshView& view) {
        return std::vector<std::string> { view.pullText(), view.releaseText(), view.refreshingText() };
    };
    EXPECT_EQ(refreshTexts(*picker->collectionView->refreshHeader()), (std::vector<std::string> { "下拉可以刷新了", "松开马上刷新了", "正在加载" }));
    EXPECT_EQ(refreshTexts(*picker->collectionView->refreshFooter()),
        (std::vector<std::string> { "上拉可以加载更多数据了", "松开马上加载更多数据了", "正在加载" }));
}

INSTANTIATE_TEST_SUITE_P(PhoneSizes, ChoosePicAtEverySize, testing::ValuesIn(kit::Screen::phoneSizes), tamsola::test::screenSizeName);

TEST_F(ChoosePicTest, PagesUpAndStartsAgainOnPullDown)
{
    launch();
    auto picker = openPictures();
    ASSERT_NE(picker, nullptr);
    // The first load asks for page 1 and leaves page at 2.
    EXPECT_EQ(targets("/api/photo.json"), std::vector<std::string> { "/api/photo.json?page=1" });
    EXPECT_EQ(ids(*picker), serverIds({ "/api/photo.json?page=1" }));
    EXPECT_EQ(picker->picArr.size(), 12u);
    EXPECT_EQ(picker->page, 2);

    struct Step {
        bool pullUp;
        const char* request;
        size_t tiles;
        long page;
    };
    // Page 2 adds 8 tiles to 12, making 20; pages 3 and 4 add none yet still advance page; a
    // pull-down returns to page 1 with 12 tiles and page 2, and a pull-up then fetches page 2
    // again.
    const Step steps[] = {
        { true, "/api/photo.json?page=2", 20, 3 },
        { true, "/api/photo.json?page=3", 20, 4 },
        { true, "/api/photo.json?page=4", 20, 5 },
        { false, "/api/photo.json?page=1", 12, 2 },
        { true, "/api/photo.json?page=2", 20, 3 },
    };
    for (auto& step : steps) {
        SCOPED_TRACE(step.request);
        server().clearReceivedRequests();
        if (step.pullUp)
            pullUp(*picker);
        else
            pullDown(*picker);
        EXPECT_EQ(targets("/api/photo.json"), std::vector<std::string> { step.request });
        EXPECT_EQ(picker->picArr.size(), step.tiles);
        EXPECT_EQ(picker->collectionView->numberOfItemsInSection(0), static_cast<long>(step.tiles));
        EXPECT_EQ(picker->page, step.page);
    }
    // After the reload and one more page, the grid holds exactly pages 1 and 2, in order.
    EXPECT_EQ(ids(*picker), serverIds({ "/api/photo.json?page=1", "/api/photo.json?page=2" }));
}

TEST_F(ChoosePicTest, HeaderAndFooterCloseAtOnceWhileTheirRequestsRun)
{
    launch();
    auto picker = openPictures();
    ASSERT_NE(picker, nullptr);
    // Each photo reply is held back a second, so both refresh controls are started while their
    // requests are still running.
    standin::Fault slow { standin::Fault::Kind::Delay };
    slow.delaySeconds = 1;
    server().setFault("/api/photo.json", slow);
    picker->collectionView->refreshFooter()->beginRefreshing();
    EXPECT_FALSE(picker->collectionView->refreshFooter()->isRefreshing());
    // Page is still 2 and the list still 12: nothing changes until a reply is applied.
    EXPECT_EQ(picker->page, 2);
    picker->collectionView->refreshHeader()->beginRefreshing();
    EXPECT_FALSE(picker->collectionView->refreshHeader()->isRefreshing());
    EXPECT_EQ(picker->picArr.size(), 12u);
    settle();
    // The two replies apply as they come: page 1 resets the list and the counter, page 2 appends.
    EXPECT_EQ(targets("/api/photo.json").size(), 3u);
    EXPECT_TRUE(picker->picArr.size() == 12u || picker->picArr.size() == 20u);
    EXPECT_TRUE(picker->page == 2 || picker->page == 3);

    // Like every list's header, the grid's keeps its last-refresh time under "table".
    auto stored = kit::UserDefaults::standard().objectForKey("table");
    // The header stores its last refresh time as a number, under the key it reports as dateKey.
    ASSERT_TRUE(stored.isNumber());
    auto header = std::dynamic_pointer_cast<kit::RefreshHeader>(picker->collectionView->refreshHeader());
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->dateKey(), "table");
    EXPECT_EQ(header->lastRefreshTime(), stored.doubleValue());
    EXPECT_TRUE(kit::UserDefaults::standard().objectForKey("photo").isNil());
}

TEST_F(ChoosePicTest, OnlyThePickerWhosePopUpIsOnScreenTakesTheChosenStyle)
{
    launch();
    auto music = openMusic();
    ASSERT_NE(music, nullptr);
    // The music picker's styles answer only after its next step has covered it.
    standin::Fault slow { standin::Fault::Kind::Delay };
    slow.delaySeconds = 1;
    // The delay applies to a single styles request, so later pop-ups are answered at once.
    slow.times = 1;
    server().setFault("/api/music_styles.json", slow);
    music->fenlei(nullptr);
    tap("春江花月");
    tap("下一步");
    settle();
    auto pictures = std::dynamic_pointer_cast<ChoosePicViewController>(navigation->topViewController());
    ASSERT_NE(pictures, nullptr);
    // The late reply builds a pop-up on the covered music picker, but that pop-up is in no window.
    ASSERT_NE(music->sai, nullptr) << "the late reply built its pop-up on the covered picker";
    EXPECT_EQ(music->sai->window(), nullptr);

    // 风景, chosen from the picture picker's own pop-up, goes to that picker alone: the music picker
    // keeps no music_name, its label stays 全部, no music list is requested, and its stray pop-up
    // remains.
    server().clearReceivedRequests();
    tapStyleButton();
    tap("风景");
    settle();
    EXPECT_EQ(pictures->pic_name, std::optional<std::string>("风景"));
    EXPECT_EQ(pictures->sai, nullptr);
    EXPECT_FALSE(music->music_name.has_value());
    EXPECT_EQ(music->cir->myLabel->text(), "全部");
    EXPECT_TRUE(targets("/api/musics.json").empty());
    EXPECT_NE(music->sai, nullptr);

    // Back on the music picker its pop-up is on screen, and a style chosen there is its own.
    goBack();
    server().clearReceivedRequests();
    // The music picker's pop-up is already on screen, so the style is tapped without the style
    // button.
    tap("民乐");
    settle();
    EXPECT_EQ(music->music_name, std::optional<std::string>("民乐"));
    EXPECT_EQ(music->sai, nullptr);
    EXPECT_EQ(targets("/api/musics.json").size(), 1u);
    EXPECT_EQ(pictures->pic_name, std::optional<std::string>("风景"));
}

// Every page of a chosen style is of that style, until "全部" is chosen.
TEST_F(ChoosePicTest, StyleChoiceFiltersEveryPageUntilAllIsChosen)
{
    launch();
    auto picker = openPictures();
    ASSERT_NE(picker, nullptr);
    server().clearReceivedRequests();
    tapStyleButton();
    writeScreenshot("pictures-styles-375x667.png");
    tap("风景");
    settle();
    pullUp(*picker);
    // With a style chosen, both the reload and the next page carry the style id ahead of page.
    EXPECT_EQ(targets("/api/photo.json"),
        (std::vector<std::string> { "/api/photo.json?background_imgs_style_id=1&page=1", "/api/photo.json?background_imgs_style_id=1&page=2" }));
    // Only page 1 of this style has tiles, 8 of them; page moves on to 3 after the empty page 2.
    EXPECT_EQ(picker->picArr.size(), 8u);
    EXPECT_EQ(ids(*picker), serverIds({ "/api/photo.json?background_imgs_style_id=1&page=1" }));
    EXPECT_EQ(picker->page, 3);

    server().clearReceivedRequests();
    chooseStyle("全部");
    pullUp(*picker);
    // 全部 drops the style id and starts again at page 1.
    EXPECT_EQ(targets("/api/photo.json"), (std::vector<std::string> { "/api/photo.json?page=1", "/api/photo.json?page=2" }));
}

TEST_F(ChoosePicTest, TappedTileIsMarkedAndWrittenIntoTheFlow)
{
    launch();
    auto picker = openPictures();
    ASSERT_NE(picker, nullptr);
    EXPECT_TRUE(picker->finallDic.identical(article->finallDic));
    EXPECT_TRUE(picker->uploadDic.identical(uploadDic));
    auto finallDic = article->finallDic;

    // Item 4 first, then item 1, to check that the mark moves rather than piling up.
    for (long item : { 4, 1 }) {
        SCOPED_TRACE(item);
        auto cell = tile(*picker, item);
        ASSERT_NE(cell, nullptr);
        driver->tapView(*cell);
        settle();
        auto picture = picker->picArr[static_cast<size_t>(item)];
        // The display dictionary takes the full image address on the test server, and uploadDic
        // takes the picture's id.
        EXPECT_EQ(finallDic["img_url"], kit::Value(serverUrl() + picture->img_url.text()));
        EXPECT_EQ(uploadDic["background_img_id"], picture->idd);
        EXPECT_TRUE(picker->isChoose);
        // Of the first six tiles, only the tapped one shows the block overlay and the logo.
        for (long other = 0; other < 6; ++other) {
            auto shown = tile(*picker, other);
            EXPECT_EQ(shown->blockView->isHidden(), other != item) << other;
            EXPECT_EQ(shown->logo->isHidden(), other != item) << other;
        }
    }
    auto blockColor = tile(*picker, 1)->blockView->backgroundColor();
    // The overlay is black at half opacity.
    EXPECT_EQ(blockColor, (kit::Color { 0, 0, 0, 0.5 }));
    writeScreenshot("pictures-375x667.png");
    auto chosen = picker->picArr[1];

    // Reloads leave no tile marked; the choice stays.
    pullDown(*picker);
    // A reload clears the selection and hides the overlay. isChoose and background_img_id still
    // point at the earlier tile, even after switching to 星空.
    EXPECT_TRUE(picker->collectionView->indexPathsForSelectedItems().empty());
    EXPECT_TRUE(tile(*picker, 1)->blockView->isHidden());
    chooseStyle("星空");
    EXPECT_TRUE(picker->isChoose);
    EXPECT_EQ(uploadDic["background_img_id"], chosen->idd);

    tap("下一步");
    settle();
    auto modes = std::dynamic_pointer_cast<tamsola::ChooseModeViewController>(navigation->topViewController());
    ASSERT_NE(modes, nullptr);
    EXPECT_TRUE(modes->finallDic.identical(finallDic));
    EXPECT_TRUE(modes->uploadDic.identical(uploadDic));
    // By now the two dictionaries hold every choice of the flow: file_url, img_url and musicName
    // for display, and background_img_id and music_id for upload.
    EXPECT_EQ(finallDic.keys(), (std::vector<std::string> { "content", "count", "file_url", "img_url", "musicName", "name", "title" }));
    EXPECT_EQ(uploadDic.keys(), (std::vector<std::string> { "article_id", "background_img_id", "music_id", "student_id" }));

    // Back from the mode picker the grid is as it was left, and paging goes on from there.
    size_t tiles = picker->picArr.size();
    long page = picker->page;
    goBack();
    EXPECT_EQ(navigation->topViewController(), picker);
    EXPECT_EQ(picker->picArr.size(), tiles);
    EXPECT_EQ(picker->page, page);
    EXPECT_EQ(picker->cir->myLabel->text(), "星空");
}

TEST_F(ChoosePicTest, PagesThatAreNotListsAndMissingPages)
{
    launch();
    auto picker = openPictures();
    ASSERT_NE(picker, nullptr);
    ASSERT_EQ(picker->picArr.size(), 12u);

    // A failing page with nothing cached for it changes nothing.
    server().setFault("/api/photo.json", standin::Fault { standin::Fault::Kind::ServerError });
    pullUp(*picker);
    EXPECT_EQ(picker->picArr.size(), 12u);
    EXPECT_EQ(picker->page, 2);

    // A page that is an object rather than an array adds no tiles, yet still advances page to 3.
    server().setFault("/api/photo.json", standin::Fault { standin::Fault::Kind::ObjectForArray });
    pullUp(*picker);
    EXPECT_EQ(picker->picArr.size(), 12u);
    EXPECT_EQ(picker->page, 3);
    // A reload that gets an object empties the grid and sets page back to 2.
    pullDown(*picker);
    EXPECT_EQ(picker->picArr.size(), 0u);
    EXPECT_EQ(picker->page, 2);
}
